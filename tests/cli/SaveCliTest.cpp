/*
 * Drives the tool's save subcommands against stores in a scratch folder: creating one, showing its
 * records, exporting them as one JSON payload and importing such a payload. The first test follows
 * a backup from one store into another. The others make a command fail, through a bad payload,
 * wrong arguments, a damaged file, a file size limit or a lock held by a running game, and check
 * the exit code, the message and that the store file keeps its exact bytes. Tests that need a
 * backup export it while the store is still good.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <fstream>

#include "CliRun.h"
#include "engine/KeyValueStore.h"
#include "helpers/FullDisk.h"

namespace {

using namespace cli_test;

class SaveCliTest : public ::testing::Test {
protected:
    std::string Store(const std::string& name) const { return scratch_ / name; }
    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(scratch_ / name, std::ios::binary) << text;
    }
    // Takes the arguments as a list, not as a line to split, and puts the command name in front.
    CliResult Save(std::vector<std::string> args) const {
        args.insert(args.begin(), "save");
        return RunCli(args);
    }
    // One record's JSON without its save stamp.
    static std::string WithoutStamp(std::string json) {
        // Cuts from the key up to, but not including, the comma or brace that ends its value:
        // {"TIME_FLAG":5,"a":1} becomes {,"a":1}. The result is no longer valid JSON and is good
        // only for comparing two records treated the same way.
        size_t at = json.find("\"TIME_FLAG\":");
        if (at != std::string::npos) {
            size_t end = json.find_first_of(",}", at);
            json.erase(at, end - at);
        }
        return json;
    }

    ScratchDir scratch_;
};

TEST_F(SaveCliTest, InitShowExportImportRoundTrip) {
    CliResult init = Save({"init", "--store", Store("a")});
    ASSERT_EQ(init.code, 0) << init.err;
    EXPECT_TRUE(std::filesystem::exists(Store("a") + "/store.kv"));

    CliResult all = Save({"show", "--store", Store("a")});
    ASSERT_EQ(all.code, 0) << all.err;
    std::istringstream lines(all.out);
    std::vector<std::string> keys;
    // Each line is a record's key, one space and its JSON object, so the key ends at the first
    // space and a brace must follow it.
    for (std::string line; std::getline(lines, line);) {
        keys.push_back(line.substr(0, line.find(' ')));
        EXPECT_EQ(line[line.find(' ') + 1], '{') << line;
    }
    // The order is part of the check. The export below starts with A_D instead, so the two
    // commands do not list records alike.
    EXPECT_EQ(keys, (std::vector<std::string>{"H_D", "C_D", "M_D", "A_D", "S_D", "Q_D", "T_D",
                                              "R_D", "I_D", "SH_D", "G_D"}));

    CliResult stat = Save({"show", "--store", Store("a"), "T_D"});
    ASSERT_EQ(stat.code, 0) << stat.err;
    EXPECT_NE(stat.out.find("\"nGem\":300"), std::string::npos) << stat.out;
    // The store file holds the encoded records, not the plain JSON.
    EXPECT_EQ(ReadWhole(Store("a") + "/store.kv").find("\"nGem\""), std::string::npos);

    CliResult exported = Save({"export", "--store", Store("a")});
    ASSERT_EQ(exported.code, 0) << exported.err;
    EXPECT_EQ(exported.out.rfind("{\"A_D\":{", 0), 0u) << exported.out.substr(0, 40);
    EXPECT_EQ(exported.err, "");  // the game's log stays out of the way

    // Restored over another, newer store, with the backup's balance changed.
    std::string payload = exported.out;
    // 10 is the length of the text "nGem":300 with its quotes. The changed balance tells the
    // backup's data apart from the 300 that a new store starts with.
    payload.replace(payload.find("\"nGem\":300"), 10, "\"nGem\":12345");
    Write("backup.json", payload);
    ASSERT_EQ(Save({"init", "--store", Store("b")}).code, 0);
    CliResult imported = Save({"import", "--store", Store("b"), scratch_ / "backup.json"});
    ASSERT_EQ(imported.code, 0) << imported.err;
    CliResult restored = Save({"show", "--store", Store("b"), "T_D"});
    EXPECT_NE(restored.out.find("\"nGem\":12345"), std::string::npos) << restored.out;
    // A record that was not edited must come through unchanged. The save stamp is left out because
    // the two stores were not saved at the same moment.
    CliResult original = Save({"show", "--store", Store("a"), "H_D"});
    CliResult copied = Save({"show", "--store", Store("b"), "H_D"});
    EXPECT_EQ(WithoutStamp(copied.out), WithoutStamp(original.out));
}

TEST_F(SaveCliTest, ABadPayloadIsRefusedAndLeavesTheStoreAsItWas) {
    ASSERT_EQ(Save({"init", "--store", Store("a")}).code, 0);
    std::string good = Save({"export", "--store", Store("a")}).out;
    const std::string before = ReadWhole(Store("a") + "/store.kv");

    // Takes the SH_D record out of a good backup, starting at the comma before it, to get a
    // payload that lacks a required record.
    std::string withoutShop = good;
    size_t at = withoutShop.find(", \"SH_D\":");
    withoutShop.erase(at, withoutShop.find(", \"G_D\":") - at);
    const std::string bad[] = {"", "not json", "[1]", good.substr(0, good.size() / 2), withoutShop};
    // The payloads fail at different depths: nothing at all, no JSON, JSON that is not an object,
    // a backup cut in half and one with a record missing. The store has to stay the same to the
    // byte, so a payload must be checked before any of it is written.
    for (const auto& payload : bad) {
        Write("bad.json", payload);
        CliResult result = Save({"import", "--store", Store("a"), scratch_ / "bad.json"});
        EXPECT_EQ(result.code, 1) << payload.substr(0, 40);
        EXPECT_NE(result.err.find("nothing restored"), std::string::npos) << result.err;
        EXPECT_EQ(ReadWhole(Store("a") + "/store.kv"), before);
    }
}

TEST_F(SaveCliTest, ClearErrorsOnBadInput) {
    // Exit code 1 is for a well-formed command that cannot be carried out, 2 for a command line
    // that is itself wrong. The import row names a missing store and a missing payload, and the
    // message has to be about the payload.
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string message;
    } cases[] = {
        {{"show", "--store", Store("none")}, 1, "no store in"},
        {{"export", "--store", Store("none")}, 1, "no store in"},
        {{"import", "--store", Store("none"), scratch_ / "missing.json"}, 1, "cannot read"},
        {{"show", "--store", Store("a"), "X_D"}, 1, "unknown record"},
        {{"show"}, 2, "usage"},
        {{"init"}, 2, "usage"},
        {{"frobnicate", "--store", Store("a")}, 2, "usage"},
        {{"init", "--store", Store("a"), "extra"}, 2, "usage"},
    };
    ASSERT_EQ(Save({"init", "--store", Store("a")}).code, 0);
    for (const auto& c : cases) {
        CliResult result = Save(c.args);
        EXPECT_EQ(result.code, c.code) << c.args[0] << " " << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
    // The refused commands must not create the store folder they were pointed at.
    EXPECT_FALSE(std::filesystem::exists(Store("none")));
}

TEST_F(SaveCliTest, ADamagedStoreFileIsRefusedAndLeftAsItIs) {
    ASSERT_EQ(Save({"init", "--store", Store("a")}).code, 0);
    const std::string whole = ReadWhole(Store("a") + "/store.kv");
    Write("backup.json", Save({"export", "--store", Store("a")}).out);
    // An empty file counts as damage, not as a new store, so even init has to refuse it.
    const std::string damaged[] = {"garbage", "", whole.substr(0, whole.size() / 2)};
    for (const auto& content : damaged) {
        Write("a/store.kv", content);
        // The file is not written again between commands, so each one meets the damage exactly as
        // the one before left it.
        for (const auto& args : std::vector<std::vector<std::string>>{
                 {"show", "--store", Store("a")},
                 {"export", "--store", Store("a")},
                 {"import", "--store", Store("a"), scratch_ / "backup.json"},
                 {"init", "--store", Store("a")}}) {
            CliResult result = Save(args);
            EXPECT_EQ(result.code, 1) << args[0] << " " << content.size();
            EXPECT_NE(result.err.find("is damaged"), std::string::npos) << result.err;
            EXPECT_EQ(result.out, "");
            // Nothing moved aside or rewritten: the file is there for whoever can mend it.
            EXPECT_EQ(ReadWhole(Store("a") + "/store.kv"), content) << args[0];
            // The store file has to be the only entry, which rules out a leftover temporary file
            // or a renamed copy beside it.
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Store("a")),
                                    std::filesystem::directory_iterator()),
                      1)
                << args[0];
        }
    }
}

// The tool's files may grow to `bytes` at most: a full disk for every write it makes.
std::function<void()> FileSizeLimit(uintmax_t bytes) {
    // The limit is set in the child just before the tool starts, so the test process can still
    // write its own files. `bytes` is captured by value because the lambda runs after this
    // function has returned.
    return [bytes] { LimitFileSize(bytes); };
}

TEST_F(SaveCliTest, ARestoreThatCannotBeWrittenRestoresNothingAndSaysSo) {
    ASSERT_EQ(Save({"init", "--store", Store("a")}).code, 0);
    std::string payload = Save({"export", "--store", Store("a")}).out;
    const std::string name = "\"strUserName\":\"";
    ASSERT_NE(payload.find(name), std::string::npos);
    // Lengthening the player's name makes a payload that is still valid but much larger than the
    // store it is to replace.
    payload.insert(payload.find(name) + name.size(), std::string(30000, 'B'));
    Write("bigger.json", payload);
    const std::string file = Store("a") + "/store.kv";
    const std::string before = ReadWhole(file);

    // The limit leaves 4096 bytes beyond the old file's size, while the longer name alone adds
    // 30000 characters. The payload passes its checks and the failure comes only when the store is
    // written.
    CliResult full = RunCli({"save", "import", "--store", Store("a"), scratch_ / "bigger.json"}, "",
                            FileSizeLimit(before.size() + 4096));
    EXPECT_EQ(full.code, 1);
    EXPECT_NE(full.err.find("cannot write the store"), std::string::npos) << full.err;
    EXPECT_NE(full.err.find("nothing restored"), std::string::npos) << full.err;
    EXPECT_EQ(full.out, "");
    EXPECT_EQ(ReadWhole(file), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Store("a")),
                            std::filesystem::directory_iterator()),
              1);

    // With room on the disk the same backup goes in whole.
    CliResult room = Save({"import", "--store", Store("a"), scratch_ / "bigger.json"});
    // The same payload now succeeds, so the refusal above came from the limit and not from the
    // content.
    ASSERT_EQ(room.code, 0) << room.err;
    EXPECT_NE(Save({"show", "--store", Store("a"), "H_D"}).out.find(std::string(30000, 'B')),
              std::string::npos);
}

TEST_F(SaveCliTest, AStoreThatTheGameWritesIsRefusedToWritersAndOpenToReaders) {
    ASSERT_EQ(Save({"init", "--store", Store("a")}).code, 0);
    const std::string file = Store("a") + "/store.kv";
    Write("backup.json", Save({"export", "--store", Store("a")}).out);
    const std::string before = ReadWhole(file);

    // Opened in the test's own process and kept until the test ends, so the lock is held during
    // every command below. The store is created and exported before this line because init would
    // be refused after it.
    engine::KeyValueStore game(file);  // the game, running on this store
    ASSERT_TRUE(game.HoldsLock());
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"import", "--store", Store("a"), scratch_ / "backup.json"},
             {"init", "--store", Store("a")}}) {
        CliResult refused = Save(args);
        EXPECT_EQ(refused.code, 1) << args[0];
        // The process named is the test itself, since it plays the part of the running game.
        EXPECT_NE(refused.err.find("in use by process " + std::to_string(::getpid())),
                  std::string::npos)
            << refused.err;
        EXPECT_NE(refused.err.find("nothing changed"), std::string::npos) << refused.err;
    }
    EXPECT_EQ(ReadWhole(file), before);
    // Reading needs no lock: the last committed state.
    CliResult shown = Save({"show", "--store", Store("a"), "T_D"});
    EXPECT_EQ(shown.code, 0) << shown.err;
    EXPECT_NE(shown.out.find("\"nGem\":300"), std::string::npos);
    CliResult exported = Save({"export", "--store", Store("a")});
    EXPECT_EQ(exported.code, 0) << exported.err;
    EXPECT_EQ(exported.out.rfind("{\"A_D\":{", 0), 0u);
    // Showing and exporting must not have touched the file either.
    EXPECT_EQ(ReadWhole(file), before);
}

}  // namespace

#include "engine/KeyValueStore.h"

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Clock.h"
#include "engine/Log.h"

namespace {

class KeyValueStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/realmtap-kv-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        path_ = dir_ + "/store.kv";
    }
    void TearDown() override {
        engine::SetLogSink(nullptr, nullptr);
        engine::WallClock::Reset();
        ::chmod(dir_.c_str(), 0700);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        if (DIR* d = ::opendir(dir_.c_str())) {
            while (dirent* e = ::readdir(d)) {
                std::string name = e->d_name;
                if (name != "." && name != "..") {
                    names.push_back(name);
                }
            }
            ::closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    void WriteRaw(const std::string& text) { WriteRawAt(path_, text); }
    static void WriteRawAt(const std::string& path, const std::string& text) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }

    std::string ReadRaw(const std::string& path) const {
        std::ifstream in(path, std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        return buffer.str();
    }

    std::string dir_;
    std::string path_;
};

TEST_F(KeyValueStoreTest, ValuesSurviveAReopenByteForByte) {
    std::string binary("a\0b\n\"\\\xff end 3\n", 14);
    {
        engine::KeyValueStore store(path_);
        EXPECT_FALSE(store.Has("H_D"));
        store.SetString("H_D", "{\"nGem\":5}");
        store.SetString("bin", binary);
        store.SetString("", "empty key");
        store.SetString("empty", "");
        ASSERT_TRUE(store.Flush());
        store.SetString("unflushed", "x");
    }
    engine::KeyValueStore store(path_);
    EXPECT_EQ(store.GetString("H_D"), "{\"nGem\":5}");
    EXPECT_EQ(store.GetString("bin"), binary);
    EXPECT_EQ(store.GetString(""), "empty key");
    EXPECT_EQ(store.Get("empty"), std::optional<std::string>(""));
    EXPECT_FALSE(store.Get("unflushed"));
    EXPECT_EQ(store.GetString("missing", "fallback"), "fallback");
    // The writer's lock file stands beside the store while a writer has it open.
    EXPECT_EQ(Files(), (std::vector<std::string>{"store.kv", "store.kv.lock"}));
}

TEST_F(KeyValueStoreTest, DecodeRejectsEveryDamagedForm) {
    std::string good = engine::KeyValueStore::Encode({{"A", "1"}, {"BB", "22"}});
    ASSERT_TRUE(engine::KeyValueStore::Decode(good));
    std::vector<std::string> bad = {
        "",
        "{\"A\":\"1\"}",
        good.substr(0, good.size() - 1),             // trailer cut
        good.substr(0, good.size() / 2),             // torn in the middle
        good + "x",                                  // junk after the trailer
        "realmtap-kv 1\n1 1\nA1\nend 2\n",           // count disagrees
        "realmtap-kv 1\n1 5\nA1\nend 1\n",           // value runs past the end
        "realmtap-kv 1\n1 1\nA1\n1 1\nA2\nend 2\n",  // duplicate key
        "realmtap-kv 1\n-1 1\nA1\nend 1\n",
        "realmtap-kv 1\n1 1\nA1Xend 1\n",
        "realmtap-kv 2\nend 0\n",
    };
    for (const auto& text : bad) {
        EXPECT_FALSE(engine::KeyValueStore::Decode(text)) << text;
    }
}

void CollectLog(const std::string& line, void* context) {
    static_cast<std::vector<std::string>*>(context)->push_back(line);
}

TEST_F(KeyValueStoreTest, ACorruptFileIsKeptAsideAndTheStoreStartsEmpty) {
    std::vector<std::string> lines;
    engine::SetLogSink(CollectLog, &lines);
    engine::WallClock::Set(1700000000);
    const std::string garbage = "realmtap-kv 1\n3 4\nH_Dtorn";
    WriteRaw(garbage);

    engine::KeyValueStore store(path_);
    EXPECT_TRUE(store.Values().empty());
    std::string aside = path_ + ".corrupt-1700000000";
    EXPECT_EQ(ReadRaw(aside), garbage);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(aside), std::string::npos) << lines[0];

    // A second corrupt file in the same second does not overwrite the first one kept aside.
    WriteRaw("garbage two");
    engine::KeyValueStore again(path_);
    EXPECT_EQ(ReadRaw(aside), garbage);
    EXPECT_EQ(ReadRaw(aside + "-1"), "garbage two");

    store.SetString("H_D", "fresh");
    ASSERT_TRUE(store.Flush());
    EXPECT_EQ(engine::KeyValueStore(path_).GetString("H_D"), "fresh");
}

TEST_F(KeyValueStoreTest, AStoreFileThatCannotBeReadIsKeptAsideNotOverwritten) {
    // A folder where the store file should be: it opens but every read fails (EISDIR), the same
    // path as an I/O error on a real file. Whatever it holds must survive the next save.
    std::vector<std::string> lines;
    engine::SetLogSink(CollectLog, &lines);
    engine::WallClock::Set(1700000000);
    ASSERT_EQ(::mkdir(path_.c_str(), 0700), 0);
    WriteRawAt(path_ + "/inside", "progress");

    engine::KeyValueStore store(path_);
    EXPECT_TRUE(store.Values().empty());
    const std::string aside = path_ + ".unreadable-1700000000";
    EXPECT_EQ(ReadRaw(aside + "/inside"), "progress");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(aside), std::string::npos) << lines[0];

    store.SetString("H_D", "fresh");
    ASSERT_TRUE(store.Flush());
    EXPECT_EQ(engine::KeyValueStore(path_).GetString("H_D"), "fresh");
    EXPECT_EQ(ReadRaw(aside + "/inside"), "progress");
}

TEST_F(KeyValueStoreTest, AFailedSaveReportsFalseAndKeepsTheValues) {
    // The store's folder goes away under it: no temporary file can be made, whoever runs the test.
    std::vector<std::string> lines;
    engine::SetLogSink(CollectLog, &lines);
    const std::string gone = dir_ + "/gone";
    ASSERT_EQ(::mkdir(gone.c_str(), 0700), 0);
    engine::KeyValueStore store(gone + "/store.kv");
    ASSERT_EQ(::unlink((gone + "/store.kv.lock").c_str()), 0);
    ASSERT_EQ(::rmdir(gone.c_str()), 0);
    store.SetString("k", "new");
    EXPECT_FALSE(store.Flush());
    EXPECT_EQ(store.GetString("k"), "new");
    EXPECT_EQ(lines.size(), 1u);
}

TEST_F(KeyValueStoreTest, AFailedSaveLeavesThePreviousFile) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root ignores folder permissions";
    }
    engine::KeyValueStore store(path_);
    store.SetString("k", "old");
    ASSERT_TRUE(store.Flush());
    ::chmod(dir_.c_str(), 0500);
    store.SetString("k", "new");
    EXPECT_FALSE(store.Flush());
    ::chmod(dir_.c_str(), 0700);
    EXPECT_EQ(engine::KeyValueStore(path_).GetString("k"), "old");
}

// A full disk: the write stops short. Run in a child so the file size limit stays there.
TEST_F(KeyValueStoreTest, ASaveCutShortByAFullDiskLeavesThePreviousFile) {
    {
        engine::KeyValueStore store(path_);
        store.SetString("k", "old");
        ASSERT_TRUE(store.Flush());
    }
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = 4096;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        engine::KeyValueStore store(path_);
        store.SetString("k", std::string(100000, 'x'));
        ::_exit(store.Flush() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the short save must report failure";
    EXPECT_EQ(engine::KeyValueStore(path_).GetString("k"), "old");
    EXPECT_EQ(Files(), std::vector<std::string>{"store.kv"});
}

TEST_F(KeyValueStoreTest, OpeningRemovesTemporariesOfAnInterruptedSave) {
    std::ofstream(path_ + ".tmp-abc123") << "half";
    std::ofstream(dir_ + "/other.tmp-abc123") << "not ours";
    engine::KeyValueStore store(path_);
    auto files = Files();
    EXPECT_EQ(files, (std::vector<std::string>{"other.tmp-abc123", "store.kv.lock"}));
}

// A writer killed at an arbitrary moment of a save must leave a store that opens with one
// complete generation of the data: the previous one or the new one.
TEST_F(KeyValueStoreTest, AWriterKilledMidSaveLeavesACompleteGeneration) {
    const int kKeys = 11;
    auto valueFor = [](int generation, int key) {
        return std::string(40000 + key * 1000, static_cast<char>('a' + generation % 26)) +
               std::to_string(generation);
    };
    {
        engine::KeyValueStore store(path_);
        for (int k = 0; k < kKeys; ++k) {
            store.SetString("K" + std::to_string(k), valueFor(0, k));
        }
        ASSERT_TRUE(store.Flush());
    }
    int lastGeneration = 0;
    for (int round = 0; round < 12; ++round) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            engine::KeyValueStore store(path_);
            for (int generation = lastGeneration + 1;; ++generation) {
                for (int k = 0; k < kKeys; ++k) {
                    store.SetString("K" + std::to_string(k), valueFor(generation, k));
                }
                store.Flush();
            }
        }
        ::usleep(2000 + round * 1500);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        std::vector<std::string> lines;
        engine::SetLogSink(CollectLog, &lines);
        engine::KeyValueStore store(path_);
        engine::SetLogSink(nullptr, nullptr);
        EXPECT_TRUE(lines.empty()) << lines.front();
        ASSERT_EQ(store.Values().size(), static_cast<size_t>(kKeys));
        std::string first = store.GetString("K0");
        int generation = std::atoi(first.c_str() + 40000);
        EXPECT_GE(generation, lastGeneration);
        for (int k = 0; k < kKeys; ++k) {
            EXPECT_EQ(store.GetString("K" + std::to_string(k)), valueFor(generation, k))
                << "round " << round << " key " << k;
        }
        lastGeneration = generation;
    }
    EXPECT_EQ(Files(), std::vector<std::string>{"store.kv"});
}

TEST_F(KeyValueStoreTest, TheSharedStoreFollowsTheApplicationPath) {
    engine::KeyValueStore::OpenShared(path_);
    engine::KeyValueStore::Shared().SetString("M_D", "m");
    ASSERT_TRUE(engine::KeyValueStore::Shared().Flush());
    engine::KeyValueStore::OpenShared("");
    EXPECT_FALSE(engine::KeyValueStore::Shared().Has("M_D"));
    engine::KeyValueStore::OpenShared(path_);
    EXPECT_EQ(engine::KeyValueStore::Shared().GetString("M_D"), "m");
    engine::KeyValueStore::OpenShared("");
}

}  // namespace

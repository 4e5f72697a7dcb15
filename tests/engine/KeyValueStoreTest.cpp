#include "engine/KeyValueStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Clock.h"
#include "engine/Log.h"
#include "helpers/FullDisk.h"
#include "helpers/TempDir.h"

namespace {

class KeyValueStoreTest : public ::testing::Test {
protected:
    void TearDown() override {
        engine::SetLogSink(nullptr, nullptr);
        engine::WallClock::Reset();
        ::chmod(dir_.c_str(), 0700);  // a test may have taken the rights away; the folder goes next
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

    TempDir folder_{"realmtap-kv"};
    std::string dir_ = folder_.Path();
    std::string path_ = dir_ + "/store.kv";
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
        LimitFileSize(4096);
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

// A child process that holds the store as a writer until told to go.
class WriterChild {
public:
    explicit WriterChild(const std::string& path) {
        int up[2], down[2];
        if (::pipe(up) != 0 || ::pipe(down) != 0) {
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(up[0]);
            ::close(down[1]);  // so that the parent closing its end is seen as the end
            engine::KeyValueStore store(path);
            char byte = store.HoldsLock() ? 'y' : 'n';
            [[maybe_unused]] auto sent = ::write(up[1], &byte, 1);
            [[maybe_unused]] auto got = ::read(down[0], &byte, 1);
            ::_exit(0);
        }
        ::close(up[1]);
        ::close(down[0]);
        toChild_ = down[1];
        char byte = 0;
        holds_ = ::read(up[0], &byte, 1) == 1 && byte == 'y';
        ::close(up[0]);
    }
    ~WriterChild() { Finish(); }
    bool Holds() const { return holds_; }
    pid_t Pid() const { return pid_; }
    void Finish() {
        if (pid_ > 0) {
            ::close(toChild_);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
    int toChild_ = -1;
    bool holds_ = false;
};

TEST_F(KeyValueStoreTest, ASecondWriterProcessIsRefusedAndTouchesNothing) {
    {
        engine::KeyValueStore store(path_);
        store.SetString("k", "committed");
        ASSERT_TRUE(store.Flush());
    }
    WriterChild writer(path_);
    ASSERT_TRUE(writer.Holds());
    // The writer is in the middle of a save: its temporary file must survive the second open.
    std::ofstream(path_ + ".tmp-abc123") << "being written";
    std::vector<std::string> lines;
    engine::SetLogSink(CollectLog, &lines);
    {
        engine::KeyValueStore second(path_);
        EXPECT_EQ(second.OpenStatus(), engine::KeyValueStore::Status::kInUse);
        EXPECT_FALSE(second.HoldsLock());
        EXPECT_NE(second.StatusText().find("in use by process " + std::to_string(writer.Pid())),
                  std::string::npos)
            << second.StatusText();
        EXPECT_EQ(second.GetString("k"), "committed");  // it still reads the last commit
        second.SetString("k", "lost update");
        EXPECT_FALSE(second.Flush());
        std::string error;
        EXPECT_FALSE(
            engine::KeyValueStore::OpenShared(path_, engine::KeyValueStore::Access::kWriter,
                                              engine::KeyValueStore::Damaged::kKeepAside, &error));
        EXPECT_NE(error.find("in use"), std::string::npos) << error;
        engine::KeyValueStore::OpenShared("");
    }
    // Nor does a refused writer move a damaged file aside: that is the holder's business.
    const std::string committed = ReadRaw(path_);
    WriteRaw("garbage");
    { engine::KeyValueStore second(path_); }
    EXPECT_EQ(ReadRaw(path_), "garbage");
    EXPECT_EQ(Files(),
              (std::vector<std::string>{"store.kv", "store.kv.lock", "store.kv.tmp-abc123"}));
    ASSERT_FALSE(lines.empty());
    WriteRaw(committed);

    // Once the writer is gone the next writer takes over, and clears what was left behind.
    writer.Finish();
    engine::SetLogSink(nullptr, nullptr);
    engine::KeyValueStore next(path_);
    EXPECT_EQ(next.OpenStatus(), engine::KeyValueStore::Status::kOpen);
    EXPECT_TRUE(next.HoldsLock());
    EXPECT_EQ(next.GetString("k"), "committed");
    EXPECT_EQ(Files(), (std::vector<std::string>{"store.kv", "store.kv.lock"}));
}

TEST_F(KeyValueStoreTest, WritersOfOneProcessShareTheLockAndTheLastRemovesIt) {
    // A lock file left by a process that was killed: nobody holds it, so it is simply taken.
    WriteRawAt(path_ + ".lock", "999999\n");
    auto first = std::make_unique<engine::KeyValueStore>(path_);
    EXPECT_TRUE(first->HoldsLock());
    EXPECT_EQ(ReadRaw(path_ + ".lock"), std::to_string(::getpid()) + "\n");
    auto second = std::make_unique<engine::KeyValueStore>(path_);
    EXPECT_TRUE(second->HoldsLock());
    first.reset();
    EXPECT_TRUE(std::filesystem::exists(path_ + ".lock"));
    second.reset();
    EXPECT_EQ(Files(), std::vector<std::string>{});
}

TEST_F(KeyValueStoreTest, SnapshotsAndRefusingOpensLeaveADamagedFileAsItIs) {
    using Store = engine::KeyValueStore;
    engine::SetLogSink([](const std::string&, void*) {}, nullptr);
    WriteRaw("realmtap-kv 1\n3 4\nH_Dtorn");
    {
        Store snapshot(path_, Store::Access::kSnapshot);
        EXPECT_EQ(snapshot.OpenStatus(), Store::Status::kDamaged);
        EXPECT_TRUE(snapshot.Values().empty());
        Store refusing(path_, Store::Access::kWriter, Store::Damaged::kRefuse);
        EXPECT_EQ(refusing.OpenStatus(), Store::Status::kDamaged);
        EXPECT_NE(refusing.StatusText().find("is damaged"), std::string::npos);
        refusing.SetString("H_D", "fresh");
        EXPECT_FALSE(refusing.Flush());
    }
    EXPECT_EQ(ReadRaw(path_), "realmtap-kv 1\n3 4\nH_Dtorn");
    // A refused writer lets go of the lock at once: the folder holds only the damaged file.
    EXPECT_EQ(Files(), std::vector<std::string>{"store.kv"});

    // A snapshot's changes stay in its memory.
    WriteRaw(engine::KeyValueStore::Encode({{"k", "committed"}}));
    Store snapshot(path_, Store::Access::kSnapshot);
    snapshot.SetString("k", "changed");
    EXPECT_TRUE(snapshot.Flush());
    EXPECT_EQ(Store(path_, Store::Access::kSnapshot).GetString("k"), "committed");
    EXPECT_EQ(Files(), std::vector<std::string>{"store.kv"});
}

// Readers (and refused writers) opening the store over and over beside a writer that saves all
// the time: every save succeeds and every reader sees one complete generation.
TEST_F(KeyValueStoreTest, ReadersBesideAWriterNeverBreakASave) {
    const int kKeys = 11, kSaves = 150;
    auto valueFor = [](int generation, int key) {
        return std::string(3000 + key * 10, 'x') + " " + std::to_string(generation);
    };
    {
        engine::KeyValueStore store(path_);
        for (int k = 0; k < kKeys; ++k) {
            store.SetString("K" + std::to_string(k), valueFor(0, k));
        }
        ASSERT_TRUE(store.Flush());
    }
    // The writer tells when it starts and when its saves are done, and holds the store until the
    // test has stopped reading, so that every open below meets it.
    int ready[2], done[2], hold[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    ASSERT_EQ(::pipe(hold), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(hold[1]);
        engine::SetLogSink([](const std::string&, void*) {}, nullptr);
        engine::KeyValueStore store(path_);
        [[maybe_unused]] auto sent = ::write(ready[1], "y", 1);
        int failures = store.HoldsLock() ? 0 : 1000;
        for (int generation = 1; generation <= kSaves; ++generation) {
            for (int k = 0; k < kKeys; ++k) {
                store.SetString("K" + std::to_string(k), valueFor(generation, k));
            }
            failures += store.Flush() ? 0 : 1;
        }
        sent = ::write(done[1], "d", 1);
        char byte = 0;
        [[maybe_unused]] auto got = ::read(hold[0], &byte, 1);
        ::_exit(failures == 0 ? 0 : 1);
    }
    ::close(hold[0]);
    ::close(done[1]);
    ::fcntl(done[0], F_SETFL, O_NONBLOCK);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    engine::SetLogSink([](const std::string&, void*) {}, nullptr);
    int reads = 0, status = 0;
    while (::read(done[0], &byte, 1) != 1) {
        engine::KeyValueStore reader(path_, engine::KeyValueStore::Access::kSnapshot);
        ASSERT_EQ(reader.OpenStatus(), engine::KeyValueStore::Status::kOpen);
        ASSERT_EQ(reader.Values().size(), static_cast<size_t>(kKeys));
        const std::string first = reader.GetString("K0");
        const int generation = std::stoi(first.substr(first.rfind(' ') + 1));
        for (int k = 0; k < kKeys; ++k) {
            ASSERT_EQ(reader.GetString("K" + std::to_string(k)), valueFor(generation, k));
        }
        engine::KeyValueStore refused(path_);
        ASSERT_EQ(refused.OpenStatus(), engine::KeyValueStore::Status::kInUse);
        ++reads;
    }
    ::close(hold[1]);
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    engine::SetLogSink(nullptr, nullptr);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a save of the writer failed beside the readers";
    EXPECT_GT(reads, 0);
    EXPECT_EQ(engine::KeyValueStore(path_).GetString("K0"), valueFor(kSaves, 0));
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

// Something else at the lock's name: the writer refuses to save rather than write its pid
// through a link into another file (a dangling link would create its target) or into a fifo.
TEST_F(KeyValueStoreTest, ALockThatIsNotARegularFileOfOursIsRefusedAndLeftAlone) {
    const std::string lock = path_ + ".lock";
    const std::string target = dir_ + "/precious";
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* why;
        bool needsRoot = false;
    };
    const std::vector<Case> cases = {
        {"link to a file",
         [&] {
             WriteRawAt(target, "keep me\n");
             ASSERT_EQ(::symlink(target.c_str(), lock.c_str()), 0);
         },
         "symbolic link"},
        {"dangling link", [&] { ASSERT_EQ(::symlink(target.c_str(), lock.c_str()), 0); },
         "symbolic link"},
        {"fifo", [&] { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }, "not a regular file"},
        {"folder", [&] { ASSERT_EQ(::mkdir(lock.c_str(), 0700), 0); }, ""},
        {"another user's file",
         [&] {
             WriteRawAt(lock, "1\n");
             ASSERT_EQ(::chown(lock.c_str(), 65534, 65534), 0);
         },
         "another user", true},
    };
    engine::SetLogSink([](const std::string&, void*) {}, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0) {
            continue;  // only root can give a file away
        }
        std::filesystem::remove_all(lock);
        std::filesystem::remove(target);
        std::filesystem::remove(path_);
        c.make();
        const bool hadTarget = std::filesystem::exists(target);
        {
            engine::KeyValueStore store(path_);
            EXPECT_EQ(store.OpenStatus(), engine::KeyValueStore::Status::kNoLock);
            EXPECT_FALSE(store.HoldsLock());
            EXPECT_NE(store.StatusText().find(c.why), std::string::npos) << store.StatusText();
            store.SetString("k", "v");
            EXPECT_FALSE(store.Flush());
        }
        EXPECT_EQ(std::filesystem::exists(target), hadTarget);
        if (hadTarget) {
            EXPECT_EQ(ReadRaw(target), "keep me\n");
        }
        // What was at the lock's name is still there, as it was.
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(lock)));
        EXPECT_FALSE(std::filesystem::exists(path_));
    }
    std::filesystem::remove_all(lock);
}

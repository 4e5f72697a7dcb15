/*
 * Checks that saves grouped by a StoreCommit reach the store's file as one whole or not at all. A
 * test sets and flushes values in a KeyValueStore while a commit is open, then compares the live
 * store with the file, which a second store reads back as a snapshot; the file's inode number
 * tells whether a write took place. Commits nest on one store, and the file waits for the
 * outermost. The last two tests fork children that run into a file size limit or are killed, and
 * the parent judges the file they leave behind.
 */
#include "engine/StoreCommit.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "engine/KeyValueStore.h"
#include "engine/Log.h"
#include "helpers/FullDisk.h"
#include "helpers/TempDir.h"

namespace {

using engine::KeyValueStore;
using engine::StoreCommit;

class StoreCommitTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = dir_ + "/store.kv";
        engine::SetLogSink([](const std::string&, void*) {}, nullptr);
    }
    // The log sink is not part of the fixture and would stay silent for later tests if it were not
    // reset here.
    void TearDown() override { engine::SetLogSink(nullptr, nullptr); }

    // What a new process would read.
    std::map<std::string, std::string> OnDisk() const {
        return KeyValueStore(path_, KeyValueStore::Access::kSnapshot).Values();
    }
    // Changes of the file itself (a rename puts a new inode in its place).
    ino_t FileId() const {
        struct stat info {};
        // 0 stands for a file that does not exist, so a first save changes the id as well.
        return ::stat(path_.c_str(), &info) == 0 ? info.st_ino : 0;
    }

    // Must stay above dir_, which is initialised from it; members are built in the order they are
    // declared.
    TempDir folder_{"realmtap-commit"};
    std::string dir_ = folder_.Path();
    std::string path_;
};

TEST_F(StoreCommitTest, SavesInsideACommitReachTheFileOnceAtItsEnd) {
    KeyValueStore store(path_);
    store.SetString("A", "old");
    ASSERT_TRUE(store.Flush());
    const ino_t before = FileId();
    {
        StoreCommit commit(store);
        for (const char* key : {"A", "B", "C"}) {
            store.SetString(key, "new");
            EXPECT_TRUE(store.Flush());
            EXPECT_EQ(FileId(), before) << "a flush inside a commit must not write";
        }
        EXPECT_EQ(OnDisk(), (std::map<std::string, std::string>{{"A", "old"}}));
        ASSERT_TRUE(commit.Commit());
    }
    EXPECT_NE(FileId(), before);
    EXPECT_EQ(OnDisk(),
              (std::map<std::string, std::string>{{"A", "new"}, {"B", "new"}, {"C", "new"}}));
    // A single save on its own is its own commit again.
    store.SetString("D", "alone");
    ASSERT_TRUE(store.Flush());
    EXPECT_EQ(OnDisk().at("D"), "alone");
}

TEST_F(StoreCommitTest, AnInnerCommitJoinsTheOuterOne) {
    KeyValueStore store(path_);
    // Nothing has been saved yet, so this is 0 and stays 0 until the outer commit writes.
    const ino_t before = FileId();
    {
        StoreCommit outer(store);
        store.SetString("A", "1");
        store.Flush();
        {
            StoreCommit inner(store);
            EXPECT_FALSE(inner.IsOutermost());
            store.SetString("B", "2");
            store.Flush();
            // Success here means only that the values were handed on to the outer commit; the file
            // is still untouched.
            EXPECT_TRUE(inner.Commit());
        }
        EXPECT_EQ(FileId(), before);
        ASSERT_TRUE(outer.Commit());
    }
    EXPECT_EQ(OnDisk(), (std::map<std::string, std::string>{{"A", "1"}, {"B", "2"}}));
}

TEST_F(StoreCommitTest, ACommitLeftUnfinishedPutsTheValuesBack) {
    KeyValueStore store(path_);
    store.SetString("A", "old");
    ASSERT_TRUE(store.Flush());
    try {
        StoreCommit commit(store);
        store.SetString("A", "half");
        store.SetString("B", "half");
        store.Flush();
        // Leaving the block by the exception destroys the commit without a call to Commit, and
        // that alone has to bring back "old" for A and drop B.
        throw std::runtime_error("stopped halfway");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(store.Values(), (std::map<std::string, std::string>{{"A", "old"}}));
    // The next single save does not carry the abandoned half with it.
    store.SetString("C", "later");
    ASSERT_TRUE(store.Flush());
    EXPECT_EQ(OnDisk(), (std::map<std::string, std::string>{{"A", "old"}, {"C", "later"}}));
}

TEST_F(StoreCommitTest, AnInnerRollbackUndoesOnlyItsOwnPart) {
    KeyValueStore store(path_);
    {
        StoreCommit outer(store);
        store.SetString("A", "kept");
        store.Flush();
        {
            StoreCommit inner(store);
            store.SetString("B", "dropped");
            store.Flush();
            // Goes back to the state at the start of the inner commit: B disappears, while A, set
            // before it, stays and is written by the outer one.
            inner.Rollback();
        }
        ASSERT_TRUE(outer.Commit());
    }
    EXPECT_EQ(OnDisk(), (std::map<std::string, std::string>{{"A", "kept"}}));
}

TEST_F(StoreCommitTest, AFailedWriteLeavesTheOldFileAndTheOldValues) {
    // A store in a folder that is gone: no temporary file can be made, whoever runs the test.
    const std::string gone = dir_ + "/gone";
    ASSERT_EQ(::mkdir(gone.c_str(), 0700), 0);
    KeyValueStore store(gone + "/store.kv");
    store.SetString("A", "old");
    ASSERT_TRUE(store.Flush());
    std::filesystem::remove_all(gone);
    StoreCommit commit(store);
    store.SetString("A", "new");
    store.SetString("B", "new");
    store.Flush();
    EXPECT_FALSE(commit.Commit());
    EXPECT_FALSE(store.LastWriteError().empty());
    // The values in memory must go back too, or a later save would carry values whose commit was
    // reported as failed.
    EXPECT_EQ(store.Values(), (std::map<std::string, std::string>{{"A", "old"}}));
}

TEST_F(StoreCommitTest, ACommitWithoutAFlushWritesNothing) {
    KeyValueStore store(path_);
    store.SetString("A", "1");
    ASSERT_TRUE(store.Flush());
    const ino_t before = FileId();
    StoreCommit commit(store);
    // With no flush since the commit began there is nothing to write, and that counts as success.
    EXPECT_TRUE(commit.Commit());
    EXPECT_EQ(FileId(), before);
}

// A full disk in the middle of a commit: the write stops short, the commit reports it, and the
// file keeps every value of the old state. Run in a child so the file size limit stays there.
TEST_F(StoreCommitTest, ACommitCutShortByAFullDiskLeavesTheWholeOldState) {
    {
        KeyValueStore store(path_);
        for (int k = 0; k < 11; ++k) {
            store.SetString("K" + std::to_string(k), "old");
        }
        ASSERT_TRUE(store.Flush());
    }
    const auto before = OnDisk();
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child has to leave through _exit: returning from here would run the fixture's
    // destructors, temporary folder included, and go on with the parent's tests.
    if (child == 0) {
        LimitFileSize(4096);
        KeyValueStore store(path_);
        StoreCommit commit(store);
        // Eleven values of 1000 characters need more than 11000 bytes, well past the limit of
        // 4096, while the short old values fit.
        for (int k = 0; k < 11; ++k) {
            store.SetString("K" + std::to_string(k), std::string(1000, 'n'));
            store.Flush();
        }
        ::_exit(commit.Commit() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal fails here, before its exit status is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the short commit must report failure";
    EXPECT_EQ(OnDisk(), before);
}

// Writers killed at random moments of commits of eleven keys, some in nested commits: the store
// always opens with all eleven keys of one generation, never a mix of two.
TEST_F(StoreCommitTest, AWriterKilledMidCommitLeavesOneGeneration) {
    const int kKeys = 11;
    // Generation 27 of key 2 is 2200 times 'b' (27 % 26 = 1) followed by " 27". Lengths differ by
    // key, so a value stored under the wrong key is noticed too.
    auto valueFor = [](int generation, int key) {
        return std::string(2000 + key * 100, static_cast<char>('a' + generation % 26)) + " " +
               std::to_string(generation);
    };
    auto generationOf = [](const std::string& value) {
        // Reads the number after the last space. Without a space, npos + 1 wraps to 0 and atoi
        // makes 0 of the leading letters.
        return std::atoi(value.c_str() + value.rfind(' ') + 1);
    };
    {
        KeyValueStore store(path_);
        for (int k = 0; k < kKeys; ++k) {
            store.SetString("K" + std::to_string(k), valueFor(0, k));
        }
        ASSERT_TRUE(store.Flush());
    }
    // The seed repeats the delays only; where in a commit the kill lands still depends on timing.
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delay(200, 12000);
    int lastGeneration = 0;
    for (int round = 0; round < 40; ++round) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            KeyValueStore store(path_);
            // The loop has no end, so the child never runs into the parent's code below; the kill
            // stops it. Generations go on from the last one found on disk.
            for (int generation = lastGeneration + 1;; ++generation) {
                StoreCommit commit(store);
                for (int k = 0; k < kKeys; ++k) {
                    // Every third key saves inside a commit of its own, as SaveDataAll does
                    // inside a return after time away.
                    std::optional<StoreCommit> inner;
                    if (k % 3 == 0) {
                        inner.emplace(store);
                    }
                    store.SetString("K" + std::to_string(k), valueFor(generation, k));
                    store.Flush();
                    if (inner) {
                        inner->Commit();
                    }
                }
                commit.Commit();
            }
        }
        ::usleep(static_cast<useconds_t>(delay(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        const auto values = OnDisk();
        ASSERT_EQ(values.size(), static_cast<size_t>(kKeys)) << "seed " << seed;
        const int generation = generationOf(values.at("K0"));
        // Equal is allowed: a child killed before its first commit is written leaves the file as
        // it was.
        EXPECT_GE(generation, lastGeneration);
        for (int k = 0; k < kKeys; ++k) {
            ASSERT_EQ(values.at("K" + std::to_string(k)), valueFor(generation, k))
                << "round " << round << " key " << k << " seed " << seed;
        }
        lastGeneration = generation;
    }
    EXPECT_GT(lastGeneration, 0) << "the writers never committed: the test proves nothing";
}

}  // namespace

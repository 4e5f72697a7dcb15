// The saves that must reach the store whole: SaveDataAll, a restore of a backup and a return after
// time away. Killed at random moments, stopped by a full disk or by an error, they leave the
// store with every record of one moment: the old game or the new one.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <stdexcept>

#include <gtest/gtest.h>

#include "AppFixture.h"
#include "engine/KeyValueStore.h"
#include "engine/Log.h"
#include "helpers/FullDisk.h"
#include "logic/AwayReturn.h"
#include "logic/GameHelper.h"
#include "logic/StatManager.h"
#include "store/records/CoolTimeData.h"
#include "store/records/GameHelperData.h"
#include "store/records/StatData.h"

namespace {

using Store = engine::KeyValueStore;

class WholeGameCommitTest : public AppTest {
protected:
    void SetUp() override {
        engine::SetLogSink([](const std::string&, void*) {}, nullptr);
        AppTest::SetUp();
        app_->InitSetting();
        ASSERT_TRUE(app_->SaveDataAll());
    }
    void TearDown() override {
        engine::SetLogSink(nullptr, nullptr);
        AppTest::TearDown();
    }

    // The records as the file holds them (what the next launch would load), by store key.
    std::map<std::string, std::shared_ptr<Dictionary>> StoredRecords() const {
        Store file(store_.Path(), Store::Access::kSnapshot);
        std::map<std::string, std::shared_ptr<Dictionary>> records;
        for (const auto& key : GameApplication::RecordKeys()) {
            records[key] =
                JsonConverter::getInstance()->dictionaryFrom(GameData::Decode(file.GetString(key)));
        }
        return records;
    }
    // The one save stamp that every stored record carries, or -1 when they disagree.
    int OneGeneration() const {
        int stamp = 0;
        for (const auto& [key, record] : StoredRecords()) {
            if (!record) {
                ADD_FAILURE() << key << " is not stored whole";
                return -1;
            }
            const int own = GetIntFromDictionary("TIME_FLAG", record.get());
            if (stamp != 0 && own != stamp) {
                ADD_FAILURE() << key << " was saved at " << own << ", the others at " << stamp;
                return -1;
            }
            stamp = own;
        }
        return stamp;
    }

    // Kills a child that repeats `step` (given a growing number) at random moments; after every
    // kill the store must hold one generation, also checked by `consistent`. The child reports
    // each finished step, and most rounds let it finish a few before the kill, so that the test
    // also sees new generations on a busy machine.
    void KillRepeatedly(const std::function<void(int)>& step,
                        const std::function<void()>& consistent = {}) {
        const unsigned seed = std::random_device{}();
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> steps(0, 2), delay(0, 15000);
        SCOPED_TRACE("seed " + std::to_string(seed));
        int last = OneGeneration();
        bool moved = false;
        for (int round = 0; round < 25; ++round) {
            int done[2];
            ASSERT_EQ(::pipe(done), 0);
            pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::close(done[0]);
                for (int n = 1;; ++n) {
                    step(round * 1000 + n);
                    [[maybe_unused]] auto sent = ::write(done[1], "s", 1);
                }
            }
            ::close(done[1]);
            char byte = 0;
            for (int wait = steps(random); wait > 0; --wait) {
                ASSERT_EQ(::read(done[0], &byte, 1), 1);
            }
            ::usleep(static_cast<useconds_t>(delay(random)));
            ::kill(child, SIGKILL);
            int status = 0;
            ::waitpid(child, &status, 0);
            ::close(done[0]);
            ASSERT_TRUE(WIFSIGNALED(status));
            const int now = OneGeneration();
            ASSERT_NE(now, -1) << "round " << round;
            EXPECT_GE(now, last);
            moved = moved || now != last;
            last = now;
            if (consistent) {
                consistent();
            }
        }
        EXPECT_TRUE(moved) << "no child ever committed: the test proves nothing";
    }
};

TEST_F(WholeGameCommitTest, SaveDataAllKilledAtAnyMomentLeavesOneGeneration) {
    KillRepeatedly([this](int n) {
        engine::WallClock::Set(kStart + n);
        StatManager::getInstance()->GetData()->nSilver = n;
        app_->SaveDataAll();
    });
}

TEST_F(WholeGameCommitTest, ARestoreKilledAtAnyMomentLeavesOneOfTheTwoGames) {
    // Two backups that differ in every record's stamp and in a name and a balance.
    StatManager::getInstance()->GetData()->nSilver = 1;
    GameHelper::getInstance()->GetData()->strUserName = "Alpha";
    const std::string alpha = app_->DataForClude();
    StatManager::getInstance()->GetData()->nSilver = 2;
    GameHelper::getInstance()->GetData()->strUserName = "Beta";
    const std::string beta = app_->DataForClude();

    KillRepeatedly(
        [&](int n) {
            engine::WallClock::Set(kStart + n);
            app_->LoadDataByCloud(n % 2 ? alpha : beta);
        },
        [this] {
            auto records = StoredRecords();
            const std::string name = GetStringFromDictionary("strUserName", records["H_D"].get());
            const double silver = GetDoubleFromDictionary("nSilver", records["T_D"].get());
            EXPECT_TRUE((name == "Alpha" && silver == 1) || (name == "Beta" && silver == 2))
                << name << " with " << silver << " silver: two backups mixed";
        });
}

TEST_F(WholeGameCommitTest, AReturnAfterTimeAwayKilledAtAnyMomentIsKeptWholeOrNotAtAll) {
    KillRepeatedly(
        [this](int n) {
            engine::WallClock::Set(kStart + n * 1300);
            ReturnAfterAway(1200, [this] { app_->SaveDataAll(); });
        },
        [this] {
            // The clock of the return and the stamps of its save are one moment: a
            // reward kept without the clock would be paid again by the next return.
            auto records = StoredRecords();
            EXPECT_EQ(GetIntFromDictionary("nLastPrevTime", records["C_D"].get()),
                      GetIntFromDictionary("TIME_FLAG", records["C_D"].get()));
        });
}

// A full disk while a backup is restored: the write stops short, the restore says so, and the
// store and the game in memory are the old game, whole. Run in a child so the file size limit
// stays there.
TEST_F(WholeGameCommitTest, AFullDiskDuringARestoreKeepsTheWholeOldGame) {
    GameHelper::getInstance()->GetData()->strUserName = std::string(20000, 'B');
    StatManager::getInstance()->GetData()->nSilver = 777;
    const std::string bigger = app_->DataForClude();
    GameHelper::getInstance()->GetData()->strUserName = "Old";
    StatManager::getInstance()->GetData()->nSilver = 5;
    ASSERT_TRUE(app_->SaveDataAll());
    const auto before = Store(store_.Path(), Store::Access::kSnapshot).Values();
    const auto fileSize = std::filesystem::file_size(store_.Path());

    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        LimitFileSize(fileSize + 4096);
        std::string error;
        const bool restored = app_->LoadDataByCloud(bigger, &error);
        const bool truthful = error.find("nothing restored") != std::string::npos;
        // Memory holds the old game too, so that a later save cannot write the backup after all.
        const bool oldInMemory = StatManager::getInstance()->GetData()->nSilver == 5 &&
                                 GameHelper::getInstance()->GetData()->strUserName == "Old";
        ::_exit(restored ? 1 : !truthful ? 2 : !oldInMemory ? 3 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported restored, 2: message, 3: memory";
    EXPECT_EQ(Store(store_.Path(), Store::Access::kSnapshot).Values(), before);
}

TEST_F(WholeGameCommitTest, AnErrorDuringARestoreRestoresNothing) {
    StatManager::getInstance()->GetData()->nSilver = 777;
    const std::string backup = app_->DataForClude();
    StatManager::getInstance()->GetData()->nSilver = 5;
    ASSERT_TRUE(app_->SaveDataAll());
    const auto before = store_.Store().Values();

    // The host's save encoding fails on the sixth record of the restore.
    int calls = 0;
    host_->AnswerWith("Encode_data", [&calls](const std::vector<std::string>& args) {
        if (++calls == 6) {
            throw std::runtime_error("encoder out of memory");
        }
        return args.at(0);
    });
    std::string error;
    EXPECT_FALSE(app_->LoadDataByCloud(backup, &error));
    EXPECT_NE(error.find("encoder out of memory"), std::string::npos) << error;
    EXPECT_NE(error.find("nothing restored"), std::string::npos) << error;
    host_->Forget("Encode_data");
    EXPECT_EQ(store_.Store().Values(), before);
    EXPECT_EQ(StatManager::getInstance()->GetData()->nSilver, 5);
    // The next save writes the device's game, not half of the backup.
    ASSERT_TRUE(app_->SaveDataAll());
    EXPECT_EQ(GetDoubleFromDictionary("nSilver", StoredRecords()["T_D"].get()), 5);
}

}  // namespace

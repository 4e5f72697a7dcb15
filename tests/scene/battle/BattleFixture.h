#pragma once

// The play scene (PlaySceneFixture.h) with the side modes against the reference server: a real
// realmtap-server on loopback (its own database, wars started and ended by admin commands, the
// opponent choice seeded), virtual time, and helpers to wait for its replies and find the modes'
// buttons and popups.

#include <memory>
#include <string>
#include <vector>

#include "common/Settings.h"
#include "engine/Http.h"
#include "engine/Log.h"
#include "engine/MainThreadQueue.h"
#include "helpers/RealmtapServerProcess.h"
#include "scene/PlaySceneFixture.h"
#include "scene/battle/BattleStage.h"

class BattleTest : public PlaySceneTest {
protected:
    static testing_helpers::ServerSettings ServerConfig() {
        testing_helpers::ServerSettings settings;
        settings.extra = {{"war_schedule", "admin"}, {"opponent_seed", "7"}};
        return settings;
    }

    void SetUp() override {
        PlaySceneTest::SetUp();
        for (const char* image : {"button4_off.png", "button4_on.png", "Catsle_Blank.png",
                                  "castle_button.png", "exit.png", "war_icon.png"}) {
            engine::ImageCatalog::Register(image, {60, 30});
        }
        engine::SetLogSink([](const std::string& line,
                              void* self) { static_cast<BattleTest*>(self)->log_.push_back(line); },
                           this);
        Helper()->bOnline = true;
        GameHelperData* settings = Settings();
        settings->nChrType = RACE_HUMAN;
        settings->strUserName = "Arin";
        settings->strTempUserId = "KIV-arin";
        settings->bIdFix = true;
        settings->strUserId = "KIV-arin";
        settings->bReviewOK = true;
        settings->bBR = true;
        settings->bBG = settings->bGG = true;
        // The one-time opening notices of the war and the dungeons were seen long ago.
        settings->bRG = settings->bDG = true;
    }

    void TearDown() override {
        // Replies still on their way are handled here, not in the next test.
        Settle();
        engine::SetLogSink(nullptr, nullptr);
        PlaySceneTest::TearDown();
    }

    void UseServer() { Settings::getInstance().Set("game_server_url", server().GameUrl()); }

    testing_helpers::RealmtapServerProcess& server() {
        if (!server_) {
            server_ = std::make_unique<testing_helpers::RealmtapServerProcess>(ServerConfig());
        }
        return *server_;
    }

    void Admin(const std::vector<std::string>& command) {
        const auto result = server().Admin(command);
        ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    }

    // Every request sent so far answered and handled, a few ticks of play in between.
    static void Settle() {
        for (int i = 0; i < 10; ++i) {
            engine::HttpClient::getInstance().WaitIdle();
            engine::DrainMainThreadQueue();
            Advance(kTick);
        }
    }

    static battle::BattleStage* Stage() { return Game()->BattleStageShown(); }
    static bool StageShows(const std::string& text) {
        return Stage() != nullptr && engine::FindText(*Stage(), text) != nullptr;
    }

    // A menu item tagged `tag` under `root` (the play layer when null).
    static engine::MenuItem* ButtonTagged(int tag, engine::Node* root = nullptr) {
        engine::Node* from = root != nullptr ? root : Game();
        for (engine::Node* node : engine::FindInTree(*from, [tag](engine::Node& n) {
                 return n.Tag() == tag && dynamic_cast<engine::MenuItem*>(&n) != nullptr;
             })) {
            return static_cast<engine::MenuItem*>(node);
        }
        return nullptr;
    }

    // A popup of the play layer (any tag) shows `text`.
    static bool AnyPopupShows(const std::string& text) {
        for (int tag : {6, 12, 18, 19}) {
            for (engine::Node* node : Game()->GetChildrenByTag(tag)) {
                if (engine::FindText(*node, text) != nullptr) {
                    return true;
                }
            }
        }
        return false;
    }

    // The play scene is back to normal play.
    static void ExpectNormalPlay() {
        EXPECT_FALSE(Logic()->battleMode);
        EXPECT_FALSE(Logic()->dungeonActive);
        EXPECT_EQ(Stage(), nullptr);
        EXPECT_EQ(Game()->GetChildByTag(12), nullptr);
        EXPECT_FALSE(engine::Director::getInstance()->IsPaused());
    }

    bool Logged(const std::string& start) const {
        for (const std::string& line : log_) {
            if (line.rfind(start, 0) == 0) {
                return true;
            }
        }
        return false;
    }

    // A companion bought and in attack mode.
    static void OwnFighter(double attack, int race = RACE_HUMAN) {
        auto item = std::make_shared<FriendItem>();
        item->nItemId =
            900 + static_cast<double>(SkillManager::getInstance()->GetData()->arFriendList.size());
        item->nRaceType = race;
        item->nRaceId = 1;
        item->nGrade = 1;
        item->nAttack = attack;
        item->nCooltime = 4;
        item->bBuy = item->bAttackMode = true;
        SkillManager::getInstance()->GetData()->arFriendList.push_back(std::move(item));
    }

    std::vector<std::string> log_;
    std::unique_ptr<testing_helpers::RealmtapServerProcess> server_;
};

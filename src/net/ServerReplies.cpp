// The game server's replies, routed by their tag to the rules and screens that consume them.

#include "common/Enums.h"
#include "common/QuillCommon.h"
#include "engine/Log.h"
#include "logic/GameHelper.h"
#include "logic/GameLogicManager.h"
#include "logic/ScreenPorts.h"
#include "logic/ShopManager.h"
#include "net/ServerHelper.h"
#include "store/records/ShopData.h"

namespace {

std::string Text(const std::string& key) {
    return QuillCommon::getInstance()->GetTextOrFallback(key, key);
}

bool PlaySceneUp() {
    return Ports::Play().IsInstalled();
}

// A failed opponent or war-time request while the play scene is up: back to the normal game
// with the server error notice.
void BackToGameWithServerError() {
    if (!PlaySceneUp()) {
        return;
    }
    Ports::BattleRules().Get().ReturnToGame();
    if (engine::Node* layer = Ports::PlayLayer()) {
        GameHelper::getInstance()->NotifyPopup(layer, Text("server_err"), true);
    }
}

}  // namespace

void ServerHelper::ControllServerData(const std::string& tag, long status,
                                      const std::string& body) {
    engine::Log("%s %ld\n%s", tag.c_str(), status, body.c_str());
    QuillCommon::getInstance()->HideSystemLoadingUI();
    const bool ok = status == 200;

    if (tag == "INSERT_DATA") {
        engine::Log("INSERT_DATA: %s", body.c_str());
    } else if (tag == "GET_ENEMY") {
        if (ok) {
            Ports::BattleRules().Get().MakeBattleEnemyFromServer(body);
        } else {
            BackToGameWithServerError();
        }
    } else if (tag == "GET_TIME") {
        if (ok) {
            Ports::BattleRules().Get().SetRaceWarTimeNDestroy(body, true);
        } else {
            BackToGameWithServerError();
            GameLogicManager::getInstance()->battleMode = false;
            QuillCommon::getInstance()->PlayBackGround("BGM.mp3", true);
        }
    } else if (tag == "INSERT_RACE") {
        if (ok) {
            Ports::BattleRules().Get().SetRaceWarTimeNDestroy(body, false);
            Ports::BattleRules().Get().MakeReMapForRaceWar();
        } else {
            Ports::BattleRules().Get().InsertResultRaceWar();
        }
    } else if (tag == "GET_REWARD") {
        engine::Log("GET_REWARD: %s", body.c_str());
        if (ok) {
            const int gems = QuillCommon::StringToInt(body);
            // A reply that is not a positive number (cut short, an error page) grants nothing
            // rather than an inbox entry of no gems or of a debt.
            if (gems > 0) {
                ShopManager::getInstance()->InsertRewardList(GIFT_GIFT, MONEY_GEM, gems,
                                                             Text("racewar_reward"));
                // The server pays a war's reward once: it is kept at once, not at the next save.
                if (ShopData* inbox = ShopManager::getInstance()->GetData()) {
                    inbox->SaveData();
                }
            }
        }
    } else if (tag == "GET_RESULT") {
        engine::Log("GET_RESULT: %s", body.c_str());
        if (ok) {
            Ports::BattleRules().Get().MakeSetDataRaceWarResult(body, false);
        }
    } else if (tag == "GET_RESULT2") {
        engine::Log("GET_RESULT: %s", body.c_str());
        if (ok) {
            Ports::BattleRules().Get().MakeSetDataRaceWarResult(body, true);
        }
    } else if (tag == "DELETE_TEMP") {
        engine::Log("DELETE_TEMP: %s", body.c_str());
    } else if (tag == "CHK_NAME") {
        if (Ports::Title().IsInstalled()) {
            Ports::Title().Get().GetResultChkName(body);
        }
        engine::Log("CHK_NAME: %s", body.c_str());
    }
}

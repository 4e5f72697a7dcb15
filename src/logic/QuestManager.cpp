/*
 * Tracks quests from progress to payout. CheckQuestReached compares live counters with a goal and
 * latches bEnable, which GetRewardFromQuest requires before it pays into the Purse and sets bDone.
 * Achievement unlocks go through ClearAchieveDo, both on a progress report and on a claim. The
 * quest flags live in the replaceable record, while the selected tab lives in the manager.
 */
#include "logic/QuestManager.h"

#include "common/QuillCommon.h"
#include "common/Settings.h"
#include "logic/GameCounters.h"
#include "logic/GameHelper.h"
#include "logic/GameLogicManager.h"
#include "logic/ScreenPorts.h"
#include "logic/StatManager.h"
#include "store/records/GameLogicData.h"
#include "store/records/QuestData.h"

namespace {

constexpr int kQuestCount = 39;

}  // namespace

QuestManager* QuestManager::getInstance() {
    static QuestManager* instance = new QuestManager();
    return instance;
}

QuestManager::QuestManager() = default;
QuestManager::~QuestManager() = default;

QuestData* QuestManager::GetData() {
    return record_.get();
}

// The old record is destroyed here, so QuestItem pointers taken from it must not be kept across a
// replacement.
void QuestManager::ReplaceData(std::unique_ptr<QuestData> record) {
    record_ = std::move(record);
}

void QuestManager::ResetTransient() {
    questTab_ = 1;
}

std::string QuestManager::AchievementSettingKey(int id) {
    return "achievement_" + std::to_string(id);
}

void QuestManager::ClearAchieve(QUEST_TYPE type, int value) {
    if (!record_) {
        return;
    }
    // Stops at the first match, so a second quest with the same type and goal would not be
    // reported.
    for (const auto& quest : record_->arQuestList) {
        if (quest && quest->nType == type && quest->nGoal == value) {
            ClearAchieveDo(quest->nQuest_id);
            return;
        }
    }
}

void QuestManager::ClearAchieveDo(int id) {
    if (id < 1 || id > kQuestCount) {
        return;
    }
    const std::string achievement = Settings::getInstance().Get(AchievementSettingKey(id));
    // A build without game-service ids has nothing to unlock.
    if (achievement.empty()) {
        return;
    }
    GameHelper::getInstance()->AchievementsClear(achievement);
}

QuestItem* QuestManager::GetQuestItem(int id) {
    if (!record_) {
        return nullptr;
    }
    for (const auto& quest : record_->arQuestList) {
        if (quest && quest->nQuest_id == id) {
            return quest.get();
        }
    }
    return nullptr;
}

bool QuestManager::CheckQuestReached(QuestItem& quest) {
    int value = 0;
    GameLogicData* stage = GameLogicManager::getInstance()->GetData();
    // A missing stage record counts as 0, which leaves any positive goal unmet. Types without a
    // counter here keep their stored bEnable.
    switch (quest.nType) {
        case QUEST_TOUCH:
            value = stage ? stage->nTouch : 0;
            break;
        case QUEST_LEVEL:
            value = StatManager::getInstance()->GetLevel();
            break;
        case QUEST_STAGE:
            value = stage ? stage->nNowStage : 0;
            break;
        default:
            return quest.bEnable;
    }
    // Uses "at least", unlike ClearAchieve: with a goal of 50, a value of 53 enables the quest
    // here but matches nothing there.
    if (value >= quest.nGoal) {
        quest.bEnable = true;
    }
    return quest.bEnable;
}

void QuestManager::GetRewardFromQuest(int id) {
    QuestItem* quest = GetQuestItem(id);
    // The claim button is only drawn for a reached quest not yet claimed; a second press of a
    // stale button must not pay twice.
    if (!quest || quest->bDone || !quest->bEnable) {
        return;
    }
    QuillCommon::getInstance()->PlayEffect("BtnTouch.mp3");
    if (quest->nRewardType == MONEY_GEM) {
        Purse::Add(MONEY_GEM, quest->nReward);
        // The counter is refreshed after the Purse changes; every reward type other than gems is
        // paid as gold.
        Ports::Play().Get().UpdateGem();
    } else {
        Purse::Add(MONEY_GOLD, quest->nReward);
        Ports::Play().Get().UpdateOrb();
    }
    ClearAchieveDo(id);
    // Set before RedrawRow, so a row drawn from the quest already sees it as claimed.
    quest->bDone = true;
    Ports::Achievements().Get().RedrawRow(id);
}

void QuestManager::CheckBtnEnable() {
    Ports::Achievements().Get().CheckBtnEnable();
}

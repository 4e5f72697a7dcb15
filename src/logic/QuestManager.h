#pragma once

#include <memory>
#include <string>

#include "common/Enums.h"

class QuestData;
class QuestItem;

// The 39 fixed quests (taps, player levels, stages), each mirrored by a game-service
// achievement whose id is a setting ("achievement_1" .. "achievement_39"). Owns "Q_D".
class QuestManager {
public:
    static QuestManager* getInstance();

    QuestData* GetData();
    void ReplaceData(std::unique_ptr<QuestData> record);
    // The achievements screen's tab back to 1 (touch).
    void ResetTransient();

    // Progress report: the first quest of this type whose goal EQUALS value unlocks its
    // achievement. A value that skips a goal unlocks it only when the reward is claimed.
    void ClearAchieve(QUEST_TYPE type, int value);
    // The game-service unlock of quest `id` (1..39); other ids do nothing.
    void ClearAchieveDo(int id);
    // The quest with that id, or nullptr.
    QuestItem* GetQuestItem(int id);
    // Whether the quest's goal is met now ("nTouch", the player level or "nNowStage"); a met goal
    // sets bEnable, which is never cleared. Run whenever the quest's row is drawn.
    bool CheckQuestReached(QuestItem& quest);
    // The claim button of a row (tag = quest id): pays the reward, reports the achievement again,
    // marks the quest claimed. Does nothing for a quest that is not reached or already claimed.
    void GetRewardFromQuest(int id);
    // The top bar's once-a-second refresh.
    void CheckBtnEnable();

    // The achievements screen's tab: 1 touch, 2 level, 3 stage.
    int GetQuestTab() const { return questTab_; }
    void SetQuestTab(int tab) { questTab_ = tab; }

    // The settings key of quest n's game-service achievement id.
    static std::string AchievementSettingKey(int id);

private:
    QuestManager();
    ~QuestManager();
    QuestManager(const QuestManager&) = delete;
    QuestManager& operator=(const QuestManager&) = delete;

    std::unique_ptr<QuestData> record_;
    int questTab_ = 1;
};

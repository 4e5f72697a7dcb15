#pragma once

#include <map>

#include "engine/Node.h"
#include "logic/ScreenPorts.h"
#include "scene/ScrollLayer.h"

class Game;
class QuestItem;

// The achievements screen of the play scene: the quests of one kind (touch, level, stage) with
// the player's current value, each row claimable once its goal is reached. The rules are
// QuestManager's.
//
// Contract:
// - Game::ShowAchievement adds it to the play layer (tag 17, above everything, the scene paused);
//   Game::CloseAchievement removes it. It is the AchievementScreen port while it shows, and the
//   stage counts as suspended meanwhile.
// - Rows are tagged quest id + 1000; a quest of an unknown kind gets no row.
class AchievementsPopup : public PortNode<engine::Node, AchievementScreen, Ports::Achievements> {
public:
    static constexpr int kRowTagBase = 1000;

    static engine::Ref<AchievementsPopup> create(Game& game);
    explicit AchievementsPopup(Game& game);
    const char* Kind() const override { return "Achievements"; }

    // Draws the board for the tab of QuestManager (1 touch, 2 level, 3 stage).
    void ShowAchievementReal();
    // The tab buttons: switch and draw again ("BtnTouch.mp3").
    void ShowTab(int tab);

    // Gone with its scene (a reload) rather than closed: the popup marks and the pause go too,
    // so the next play scene does not start frozen behind a popup it does not have.
    void OnExit() override;

    // ---- the port ----
    void RedrawRow(int questId) override;
    void CheckBtnEnable() override;

private:
    engine::Ref<engine::Node> MakeQuestBlock(QuestItem& quest);

    Game& game_;
    engine::Ref<engine::Node> container_;
    float contentHeight_ = 0;
    // The drawn rows by quest id: the node, its place, and whether it was drawn reached.
    struct DrawnRow {
        engine::Ref<engine::Node> node;
        int index = 0;
        bool reached = false;
    };
    std::map<int, DrawnRow> rows_;
};

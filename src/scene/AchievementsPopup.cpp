/*
 * Draws the achievements board and keeps its rows up to date. ShowAchievementReal rebuilds
 * everything for the tab stored in QuestManager, records each listed quest in rows_ and has
 * RedrawRow draw it. Later changes replace single rows: RedrawRow swaps one node in place, and
 * CheckBtnEnable finds the rows whose goal has been reached since they were drawn. Quest state and
 * rewards stay with QuestManager; only the drawn nodes and their places are held here.
 */
#include "scene/AchievementsPopup.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/Director.h"
#include "engine/Menu.h"
#include "logic/QuestManager.h"
#include "scene/DeckWidgets.h"
#include "scene/Game.h"
#include "scene/GameSupport.h"
#include "scene/PopupBoard.h"
#include "scene/ScrollLayer.h"
#include "scene/ScrollMenu.h"
#include "store/records/QuestData.h"

using namespace game_scene;

namespace {

using PopupBoard::kRow;
using PopupBoard::kSize;
constexpr float kWindowHeight = 172;
constexpr float kWindowY = 40;

QuestManager* Quests() {
    return QuestManager::getInstance();
}

struct TabText {
    int type;
    const char* tabKey;
    const char* tabFallback;
    const char* nowKey;
    const char* rowKey;
};
// Order matters: tab n is entry n - 1.
constexpr TabText kTabs[] = {
    {QUEST_TOUCH, "touch", "Touch", "now_touch", "touch_de"},
    {QUEST_LEVEL, "level", "Level", "now_level", "level_de"},
    {QUEST_STAGE, "stage", "Stage", "now_stage", "stage_de"},
};

const TabText& TabOf(int tab) {
    // Out-of-range numbers take the nearest tab: 0 gives the first and 7 the last. MakeQuestBlock
    // passes a quest type here, not a tab number, so its row text is right only while the three
    // QUEST_ constants match tabs 1, 2 and 3.
    return kTabs[std::clamp(tab, 1, 3) - 1];
}

// Without a stage the touch and stage values read 0, while the level comes from StatManager and
// needs none. Any other type is treated as stage.
int CurrentValue(int type) {
    const GameLogicData* stage = Stage();
    switch (type) {
        case QUEST_TOUCH:
            return stage != nullptr ? stage->nTouch : 0;
        case QUEST_LEVEL:
            return StatManager::getInstance()->GetLevel();
        default:
            return stage != nullptr ? stage->nNowStage : 0;
    }
}

}  // namespace

engine::Ref<AchievementsPopup> AchievementsPopup::create(Game& game) {
    engine::Ref<AchievementsPopup> popup = engine::Make<AchievementsPopup>(game);
    // The constructor only sets anchor and size; the popup stays blank until this call draws it.
    popup->ShowAchievementReal();
    return popup;
}

AchievementsPopup::AchievementsPopup(Game& game) : game_(game) {
    SetAnchorPoint({0, 0});
    SetContentSize(engine::Director::getInstance()->VisibleSize());
}

void AchievementsPopup::ShowTab(int tab) {
    Effect("BtnTouch.mp3");
    // Stored first, because ShowAchievementReal takes the tab from QuestManager and not from an
    // argument.
    Quests()->SetQuestTab(tab);
    ShowAchievementReal();
}

void AchievementsPopup::ShowAchievementReal() {
    RemoveAllChildren();
    // Entries of the previous tab must go with their nodes. A leftover one would let RedrawRow
    // draw a quest of another kind into the new list.
    rows_.clear();
    AddChild(GameHelper::MakeBackdrop());
    engine::Ref<engine::Node> board = DeckWidgets::Block("popup_2.png", kSize);
    board->SetPosition(PopupBoard::Centre());
    AddChild(board);
    PopupBoard::AddTitle(*board, kSize.width, Text("achievement", "Achievements"));

    const int tab = std::clamp(Quests()->GetQuestTab(), 1, 3);
    engine::Ref<engine::Menu> menu = engine::Menu::Create();
    PopupBoard::AddCloseButtons(game_, *menu, kSize.width, 18,
                                [this] { game_.CloseAchievement(); });
    std::string captions[3];
    for (int n = 1; n <= 3; ++n) {
        captions[n - 1] = Text(TabOf(n).tabKey, TabOf(n).tabFallback);
    }
    PopupBoard::AddTabs(game_, *menu, captions, tab, [this](int n) { ShowTab(n); });
    board->AddChild(menu, 2);

    const TabText& text = TabOf(tab);
    engine::Ref<engine::Node> status = DeckWidgets::Block("Achievements_slot.png", {268, 32});
    status->SetPosition(kSize.width / 2, 230);
    engine::Ref<engine::Label> now = OutlinedLabel(
        Text(text.nowKey, text.nowKey) + " : " + std::to_string(CurrentValue(text.type)), 13);
    now->SetPosition(134, 16);
    status->AddChild(now);
    board->AddChild(status);

    // Borrowed pointers into the record's list, used only until this method returns. Without a
    // record the list stays empty and the board shows no rows.
    std::vector<QuestItem*> quests;
    if (QuestData* record = Quests()->GetData()) {
        for (const auto& quest : record->arQuestList) {
            if (quest && quest->nType == text.type) {
                quests.push_back(quest.get());
            }
        }
    }
    // Never smaller than the window, so a short list still starts at its top. If a row were 40
    // high, two quests would give 172 (not 80) and six would give 240.
    contentHeight_ = std::max(kWindowHeight, kRow.height * static_cast<float>(quests.size()));
    container_ = engine::Node::Create();
    PopupBoard::AddList(*board, {(kSize.width - kRow.width) / 2, kWindowY},
                        {kRow.width, kWindowHeight}, container_, contentHeight_, 1);
    for (size_t i = 0; i < quests.size(); ++i) {
        // The entry has to exist before RedrawRow, which ignores ids it cannot find and takes the
        // row's place from the index. Ids must be unique, since a repeated one would overwrite the
        // earlier entry.
        rows_[quests[i]->nQuest_id] = DrawnRow{nullptr, static_cast<int>(i), false};
        RedrawRow(quests[i]->nQuest_id);
    }
}

// Builds a row in one of three forms: done, claimable or not yet reached. The caller positions it
// and adds it to the list.
engine::Ref<engine::Node> AchievementsPopup::MakeQuestBlock(QuestItem& quest) {
    const bool reached = Quests()->CheckQuestReached(quest);
    engine::Ref<engine::Node> row =
        DeckWidgets::Block(reached ? "slot_rewards.png" : "slot_rewards_Inactive.png", kRow);
    const TabText& text = TabOf(quest.nType);
    engine::Ref<engine::Label> description = OutlinedLabel(
        QuillCommon::FormatOne(Text(text.rowKey, "%s"), std::to_string(quest.nGoal)), 11);
    description->SetAnchorPoint({0, 0.5f});
    description->SetPosition(10, kRow.height / 2);
    row->AddChild(description);

    engine::Ref<engine::Node> reward = DeckWidgets::PriceTag(
        quest.nRewardType == MONEY_GEM ? "gem.png" : "gold.png", std::to_string(quest.nReward), 11);
    reward->SetPosition(160, kRow.height / 2);
    // Outlined as the description: a row half scrolled out of the window still reads on the
    // board's cream.
    DeckWidgets::PriceTagLabel(reward.get())->EnableOutline(engine::kBlack, 1);
    row->AddChild(reward);

    // The claim callback outlives this call, so it captures the id by value and not the quest
    // reference.
    const int id = quest.nQuest_id;
    if (quest.bDone) {
        engine::Ref<engine::Node> done =
            DeckWidgets::Block("button_rewards_Inactive_blank.png", {70, 30});
        done->SetPosition(228, kRow.height / 2);
        engine::Ref<engine::Label> label = OutlinedLabel(Text("get_reward", "Done"), 11);
        label->SetPosition(35, 15);
        done->AddChild(label);
        row->AddChild(done);
    } else {
        engine::Ref<ScrollMenu> menu = ScrollMenu::create();
        menu->SetPosition(0, 0);
        // A goal not yet reached still gets a button, but with the inactive picture for both
        // images, no caption and an empty callback, so tapping it claims nothing.
        engine::Ref<engine::MenuItemImage> button =
            reached ? game_.MakeButton("button_rewards.png", "button_rewards_Inactive.png",
                                       Text("reward_get", "Claim"), 11,
                                       [id] { Quests()->GetRewardFromQuest(id); })
                    : game_.MakeButton("button_rewards_Inactive.png", "button_rewards_Inactive.png",
                                       "", 0, [] {});
        button->SetTag(id);
        button->SetPosition(228, kRow.height / 2);
        menu->AddItem(button);
        row->AddChild(menu);
    }
    return row;
}

void AchievementsPopup::RedrawRow(int questId) {
    auto found = rows_.find(questId);
    QuestItem* quest = Quests()->GetQuestItem(questId);
    // A quest outside the current tab has no entry, so a call for it does nothing.
    if (found == rows_.end() || quest == nullptr || !container_) {
        return;
    }
    if (found->second.node) {
        found->second.node->RemoveFromParent();
    }
    engine::Ref<engine::Node> row = MakeQuestBlock(*quest);
    // Places count down from the top of the content. With a content height of 240 and rows 40
    // high, index 0 lands at 220 and index 5 at 20, each the middle of its row.
    row->SetPosition(
        kRow.width / 2,
        contentHeight_ - kRow.height * (static_cast<float>(found->second.index) + 0.5f));
    row->SetTag(kRowTagBase + questId);
    container_->AddChild(row);
    found->second.node = row;
    // Once this is true, CheckBtnEnable passes the row over.
    found->second.reached = quest->bEnable;
}

void AchievementsPopup::CheckBtnEnable() {
    // Ids are collected first and redrawn afterwards, which keeps the walk over rows_ apart from
    // the calls that write to its entries. Only the change to reached is looked for, never the way
    // back.
    std::vector<int> changed;
    for (auto& [id, row] : rows_) {
        QuestItem* quest = Quests()->GetQuestItem(id);
        if (quest != nullptr && !row.reached && Quests()->CheckQuestReached(*quest)) {
            changed.push_back(id);
        }
    }
    for (int id : changed) {
        RedrawRow(id);
    }
}

void AchievementsPopup::OnExit() {
    // Used without a null test, so the helper must still exist when the popup leaves its scene.
    GameHelper* helper = Helper();
    helper->bPopupOpen = false;
    helper->bGamePopupOpen = false;
    engine::Director::getInstance()->Resume();
    PortNode::OnExit();
}

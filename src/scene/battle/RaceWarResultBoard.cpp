/*
 * Turns the text of a finished war into a popup with three race tabs and up to one extra block for
 * the player's own row. The text is parsed into warResults and resultWinner, the popup is opened
 * once, and every drawing then reads those members. A tab change tears the popup down and draws it
 * again from the same rows; closing it empties them. shown_ spans the whole time from opening to
 * closing, tab changes included.
 */
#include "scene/battle/RaceWarResultBoard.h"

#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "scene/Game.h"
#include "scene/GameSupport.h"
#include "scene/battle/BattleMenus.h"
#include "scene/battle/BattleStage.h"

using namespace game_scene;

namespace battle {

namespace {

constexpr int kTagBoardBackdrop = POPUP_TAG_HELD;

}  // namespace

// The stored rows are replaced only after the whole text has been read, so a reply that fails
// leaves the earlier members untouched.
void RaceWarResultBoard::MakeSetDataRaceWarResult(const std::string& text, bool fromButton) {
    engine::Log("MakeSetDataRaceWarResult: %s", text.c_str());
    const std::optional<battle_texts::WarResult> result = battle_texts::ReadWarResult(text);
    if (!result) {
        // Nothing to show: the map (or normal play) stays as it was.
        game_.BattleNotice("server_err");
        return;
    }
    warResults = result->rows;
    resultWinner = result->winner;
    ShowRaceWarResult(fromButton);
}

// Opens the board only while no popup is open. The first tab is the player's own race, because the
// own-row block is drawn on that tab alone.
void RaceWarResultBoard::ShowRaceWarResult(bool fromButton) {
    resultFromButton = fromButton;
    GameHelper* helper = Helper();
    if (helper->bPopupOpen || shown_) {
        return;
    }
    Effect("popup.mp3");
    helper->bPopupOpen = true;
    resultTab = PlayerRace();
    shown_ = true;
    ShowRaceWarResultReal();
    Logic()->battleMode = true;
}

// The own row travels in the same list and is told apart by the race value kOwnRowRace. The
// pointer leads into warResults, so it must not be kept once the vector changes; null means the
// list has no such row.
const RaceWarResultItem* RaceWarResultBoard::OwnRow() const {
    for (const RaceWarResultItem& item : warResults) {
        if (item.race == battle_texts::kOwnRowRace) {
            return &item;
        }
    }
    return nullptr;
}

// Draws the whole popup from the members, for the first opening and for each tab change. The
// reward is copied into the closing callbacks because closing clears warResults, which own points
// into.
void RaceWarResultBoard::ShowRaceWarResultReal() {
    const RaceWarResultItem* own = OwnRow();
    const int ownReward = own != nullptr ? own->reward : 0;
    BattlePanel panel = OpenBattlePanel(
        game_, "popup_2.png",
        QuillCommon::FormatOne(Text("recewar_result", "recewar_result"), RaceName(resultWinner)),
        [this, ownReward] { CloseRaceWarResult(ownReward); }, kTagBoardBackdrop);
    const float w = panel.width, h = panel.height;
    panel.menu->AddItem(MakeBattleButton("button4_off.png", "button4_off_t.png", Text("ok", "OK"),
                                         16, {w / 2, 24},
                                         [this, ownReward] { CloseRaceWarResult(ownReward); }));
    const int races[] = {RACE_HUMAN, RACE_ELF, RACE_DEMON};
    for (int i = 0; i < 3; ++i) {
        // The offset (i - 1) * 90 puts human 90 left of the centre, elf on it and demon 90 right.
        const int race = races[i];
        const bool on = race == resultTab;
        panel.menu->AddItem(MakeBattleButton(
            on ? "button4_on.png" : "button4_off.png", on ? "button4_on.png" : "button4_off_t.png",
            RaceName(race), 13, {w / 2 + (i - 1) * 90.0f, h - 60},
            [this, race] { ShowRaceWarResultData(race); }, race));
    }
    // The own row's block is centred at h - 110 and moves the top of the list from h - 90 to h -
    // 135.
    float listTop = h - 90;
    if (own != nullptr && resultTab == PlayerRace()) {
        engine::Ref<engine::Sprite> block = QuillCommon::GetSprite("Achievements_slot.png");
        block->SetPosition(w / 2, listTop - 20);
        panel.board->AddChild(block);
        MakeRowTexts(block.get(), own->rank, own->kills, own->name, own->reward);
        listTop -= 45;
    }
    // As many rows as stand between the own row (or the tabs) and the note above OK.
    constexpr float kRowStep = 30, kListFoot = 62;
    // A row is drawn while its lower edge, y - 15, is at least 62. In a panel 320 high without the
    // own row, rows stand at 214, 184, 154, 124 and 94; the next, at 64, would reach down to 49
    // and is left out.
    float y = listTop - 16;
    for (const RaceWarResultItem& item : warResults) {
        // y moves only for a drawn row, so once the space is used up the remaining rows are
        // skipped too. Rows keep the order of warResults; nothing is sorted here.
        if (item.race != resultTab || y - kRowStep / 2 < kListFoot) {
            continue;
        }
        engine::Ref<engine::Sprite> row = QuillCommon::GetSprite(
            item.rank == 1 ? "slot_rewards_row.png" : "slot_rewards_row_Inactive.png");
        row->SetPosition(w / 2, y);
        panel.board->AddChild(row, 3);
        MakeRowTexts(row.get(), item.rank, item.kills, item.name, item.reward);
        y -= kRowStep;
    }
    engine::Ref<engine::Label> below = TextLabel(Text("reward_below", "reward_below"), 12);
    below->SetTextColor({9, 255, 0});
    below->EnableOutline(engine::kBlack, 1);
    below->SetPosition(w / 2, 52);
    panel.board->AddChild(below);
    engine::Director::getInstance()->Pause();
    Helper()->bPopupOpen = true;
}

// A rank or kill count of zero or less is shown as a dash: rank 2 with 15 kills begins "2. 15",
// rank 0 without kills "-. -".
void RaceWarResultBoard::MakeRowTexts(engine::Node* row, int rank, int kills,
                                      const std::string& name, int reward) {
    const engine::Size size = row->ContentSize();
    const float mid = size.height / 2;
    const std::string place = rank > 0 ? std::to_string(rank) + ". " : "-. ";
    engine::Ref<engine::Label> line = TextLabel(
        place + (kills > 0 ? std::to_string(kills) : std::string("-")) + Text("time", "time"), 12);
    line->SetTextColor({242, 255, 3});
    line->EnableOutline(engine::kBlack, 1);
    line->SetAnchorPoint({0, 0.5f});
    line->SetPosition(8, mid);
    QuillCommon::AutoChangeSizeForLabel(line.get(), 84);
    row->AddChild(line);
    engine::Ref<engine::Label> who = TextLabel(name, 12);
    who->EnableOutline(engine::kBlack, 1);
    who->SetPosition(size.width / 2 + 10, mid);
    QuillCommon::AutoChangeSizeForLabel(who.get(), 104);
    row->AddChild(who);
    engine::Ref<engine::Sprite> gem = QuillCommon::GetSprite("gem.png");
    gem->SetPosition(size.width - 54, mid);
    row->AddChild(gem);
    engine::Ref<engine::Label> amount = NumberLabel(std::to_string(reward), 12);
    amount->SetAnchorPoint({1, 0.5f});
    amount->SetPosition(size.width - 8, mid);
    QuillCommon::AutoChangeSizeForLabel(amount.get(), 36);
    row->AddChild(amount);
}

// The new tab must be stored before the redraw, which reads it. The old panel and its backdrop go
// first so that they do not pile up under the new ones; shown_ stays true throughout.
void RaceWarResultBoard::ShowRaceWarResultData(int race) {
    Effect("BtnTouch.mp3");
    resultTab = race;
    CloseBattlePanel(game_);
    game_.RemoveChildrenByTag(kTagBoardBackdrop);
    ShowRaceWarResultReal();
}

// A second call finds shown_ false and does nothing, so the reward list cannot open twice for one
// board.
void RaceWarResultBoard::CloseRaceWarResult(int ownReward) {
    if (!shown_) {
        return;
    }
    Effect("BtnTouch.mp3");
    shown_ = false;
    game_.RemoveChildrenByTag(kTagBoardBackdrop);
    CloseBattlePanel(game_);
    warResults.clear();
    // A board opened by the button leaves battleMode as it is and does not lead on to the reward
    // list.
    if (resultFromButton) {
        return;
    }
    // Opening the board set battleMode; it is dropped only when no war map is up that still needs
    // it.
    if (!game_.WarMapShown()) {
        Logic()->battleMode = false;
    }
    if (ownReward > 0) {
        game_.ShowRewardList(3);
    }
}

}  // namespace battle

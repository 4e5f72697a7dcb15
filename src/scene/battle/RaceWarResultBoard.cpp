#include "scene/battle/RaceWarResultBoard.h"

#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "scene/Game.h"
#include "scene/GameSupport.h"
#include "scene/ScrollLayer.h"
#include "scene/battle/BattleMenus.h"
#include "scene/battle/BattleStage.h"

using namespace game_scene;

namespace battle {

namespace {

constexpr int kTagBoardBackdrop = POPUP_TAG_HELD;

}  // namespace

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

const RaceWarResultItem* RaceWarResultBoard::OwnRow() const {
    for (const RaceWarResultItem& item : warResults) {
        if (item.race == battle_texts::kOwnRowRace) {
            return &item;
        }
    }
    return nullptr;
}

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
        const int race = races[i];
        const bool on = race == resultTab;
        panel.menu->AddItem(MakeBattleButton(
            on ? "button4_on.png" : "button4_off.png", on ? "button4_on.png" : "button4_off_t.png",
            RaceName(race), 13, {w / 2 + (i - 1) * 90.0f, h - 60},
            [this, race] { ShowRaceWarResultData(race); }, race));
    }
    float listTop = h - 90;
    if (own != nullptr && resultTab == PlayerRace()) {
        engine::Ref<engine::Sprite> block = QuillCommon::GetSprite("Achievements_slot.png");
        block->SetPosition(w / 2, listTop - 20);
        panel.board->AddChild(block);
        const std::string rank = own->rank > 0 ? std::to_string(own->rank) + ".  " : "-.  ";
        const std::string kills =
            (own->kills > 0 ? std::to_string(own->kills) : std::string("-")) + Text("time", "time");
        engine::Ref<engine::Label> line = TextLabel(rank + kills, 13);
        line->SetAnchorPoint({0, 0.5f});
        line->SetPosition(w / 2 - 120, listTop - 20);
        panel.board->AddChild(line, 2);
        engine::Ref<engine::Label> name =
            engine::Label::Create(own->name, QuillCommon::getInstance()->GetSystemFont(),
                                  QuillCommon::getInstance()->GetFontSize(12));
        name->SetPosition(w / 2, listTop - 20);
        panel.board->AddChild(name, 2);
        engine::Ref<engine::Sprite> reward =
            QuillCommon::GetSprite("button_rewards_Inactive_blank.png");
        reward->SetPosition(w / 2 + 95, listTop - 20);
        panel.board->AddChild(reward, 1);
        engine::Ref<engine::Sprite> gem = QuillCommon::GetSprite("gem.png");
        gem->SetPosition(w / 2 + 85, listTop - 20);
        panel.board->AddChild(gem, 2);
        engine::Ref<engine::Label> gems = NumberLabel(std::to_string(own->reward), 12);
        gems->SetPosition(w / 2 + 108, listTop - 20);
        panel.board->AddChild(gems, 2);
        listTop -= 45;
    }
    const float listHeight = own != nullptr && resultTab == PlayerRace() ? 145 : 174;
    engine::Ref<engine::Node> list = engine::Node::Create();
    list->SetPosition(w / 2 - 134, listTop - listHeight);
    list->SetContentSize({268, listHeight});
    panel.board->AddChild(list, 3);
    float y = listHeight - 16;
    for (const RaceWarResultItem& item : warResults) {
        if (item.race != resultTab || y < 0) {
            continue;
        }
        engine::Ref<engine::Sprite> row = QuillCommon::GetSprite("slot_rewards_blank.png");
        row->SetPosition(134, y);
        list->AddChild(row);
        MakeRaceWarBlock(row.get(), item);
        y -= 32;
    }
    engine::Ref<engine::Label> below = TextLabel(Text("reward_below", "reward_below"), 12);
    below->SetTextColor({9, 255, 0});
    below->EnableOutline(engine::kBlack, 1);
    below->SetPosition(w / 2, 52);
    panel.board->AddChild(below);
    engine::Director::getInstance()->Pause();
    Helper()->bPopupOpen = true;
}

void RaceWarResultBoard::MakeRaceWarBlock(engine::Node* row, const RaceWarResultItem& item) {
    engine::Ref<engine::Sprite> picture =
        QuillCommon::GetSprite(item.rank == 1 ? "slot_rewards.png" : "slot_rewards_Inactive.png");
    picture->SetPosition(0, 0);
    picture->SetAnchorPoint({0, 0});
    row->AddChild(picture);
    engine::Ref<engine::Label> line = TextLabel(
        std::to_string(item.rank) + ". " + std::to_string(item.kills) + Text("time", "time"), 12);
    line->SetTextColor({242, 255, 3});
    line->SetAnchorPoint({0, 0.5f});
    line->SetPosition(8, 14);
    row->AddChild(line);
    engine::Ref<engine::Label> name = TextLabel(item.name, 12);
    name->SetPosition(134, 14);
    row->AddChild(name);
    engine::Ref<engine::Sprite> gem = QuillCommon::GetSprite("gem.png");
    gem->SetPosition(220, 14);
    row->AddChild(gem);
    engine::Ref<engine::Label> reward = NumberLabel(std::to_string(item.reward), 12);
    reward->SetPosition(245, 14);
    row->AddChild(reward);
}

void RaceWarResultBoard::ShowRaceWarResultData(int race) {
    Effect("BtnTouch.mp3");
    resultTab = race;
    CloseBattlePanel(game_);
    game_.RemoveChildrenByTag(kTagBoardBackdrop);
    ShowRaceWarResultReal();
}

void RaceWarResultBoard::CloseRaceWarResult(int ownReward) {
    if (!shown_) {
        return;
    }
    Effect("BtnTouch.mp3");
    shown_ = false;
    game_.RemoveChildrenByTag(kTagBoardBackdrop);
    CloseBattlePanel(game_);
    warResults.clear();
    if (resultFromButton) {
        return;
    }
    if (!game_.WarMapShown()) {
        Logic()->battleMode = false;
    }
    if (ownReward > 0) {
        game_.ShowRewardList(3);
    }
}

}  // namespace battle

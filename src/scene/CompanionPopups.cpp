// The companion tab's popups on the play layer: the dictionary of every character, a companion's
// detail, its full-size picture, the dismissal confirmation, the notice that an evolution needs a
// partner, and the success after an evolution.

#include <string>

#include "engine/Director.h"
#include "engine/Menu.h"
#include "logic/SkillManager.h"
#include "logic/TreasureManager.h"
#include "scene/CharacterImages.h"
#include "scene/CompanionTabView.h"
#include "scene/Game.h"
#include "scene/GameSupport.h"
#include "scene/PopupBoard.h"
#include "store/records/SkillData.h"

using namespace game_scene;

namespace {

// The image id of each race's god, the last one in the race sheets, after the characters 0..9.
constexpr int kGod = 10;
// Dictionary measures: a character's column width and row height, and the height of the heading
// above each race. A portrait at scale 0.57 is about 69 wide and 40 high, so it just fills the
// column and leaves room in the row for the name.
constexpr float kDicCell = 70;
constexpr float kDicRow = 54;
constexpr float kDicRaceHead = 22;
constexpr int kDicColumns = 4;

SkillManager* Skills() {
    return SkillManager::getInstance();
}

// The word serves as text key, as fallback text and as part of the "battle_bg_" image name in
// ShowFullShot, so changing it here affects all three.
const char* RaceWord(int race) {
    return race == RACE_HUMAN ? "human" : race == RACE_ELF ? "elf" : "demon";
}

// A sprite without a width would put every child at wrong places, so the fallback size stands in
// for the layout.
engine::Size BoardSize(engine::Sprite* board, engine::Size fallback) {
    const engine::Size size = board->ContentSize();
    return size.width > 0 ? size : fallback;
}

// Text on the light "popup.png" board is dark; on "popup_2.png" light.
engine::Ref<engine::Label> BoardText(const std::string& text, float size, engine::Vec2 at,
                                     engine::Color3 colour = engine::kWhite) {
    engine::Ref<engine::Label> label = TextLabel(text, size);
    label->SetTextColor(colour);
    label->SetPosition(at);
    return label;
}

}  // namespace

// ------------------------------------------------------------------------------------ dictionary

void CompanionTabView::ShowFriendDic() {
    // One popup at a time: a press while another is open does nothing.
    if (Helper()->bPopupOpen) {
        return;
    }
    Effect("popup.mp3");
    engine::Ref<engine::Sprite> board = QuillCommon::GetSprite("popup_2.png");
    const engine::Size size = BoardSize(board.get(), PopupBoard::kSize);
    PopupBoard::AddTitle(*board, size.width, Text("friend_dic", "Dictionary"));

    // Every race's god, then its characters 0..9; beyond the highest owned index, dimmed.
    engine::Ref<engine::Node> container = engine::Node::Create();
    // Eleven cells at four a row take three rows, so a race is 22 + 3 * 54 = 184 high and the
    // whole list 552. A change to the number of characters or columns must change the 3 here as
    // well.
    const float raceHeight = kDicRaceHead + kDicRow * 3;
    const float height = raceHeight * 3;
    StatManager* stats = StatManager::getInstance();
    for (int race = RACE_HUMAN; race <= RACE_DEMON; ++race) {
        // Positions count up from the container's foot, so the first race gets the highest top:
        // 552, then 368, then 184.
        const float top = height - raceHeight * static_cast<float>(race - RACE_HUMAN);
        engine::Ref<engine::Label> head = TextLabel(Text(RaceWord(race), RaceWord(race)), 13);
        head->SetTextColor({120, 60, 0});
        head->SetPosition(kDicCell * kDicColumns / 2, top - kDicRaceHead / 2);
        container->AddChild(head);
        const int order[] = {kGod, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        // `place` is the position in the grid and `index` the character shown there; they differ
        // because the god comes first.
        for (int place = 0; place < 11; ++place) {
            const int index = order[place];
            engine::Ref<engine::Node> cell = engine::Node::Create();
            engine::Ref<engine::Node> picture =
                CharacterImages::MakeChrImageSmall(CharacterImages::GetRaceItem(race, index));
            picture->SetPosition(0, 6);
            cell->AddChild(picture);
            // The three gods share one name text; the other names come from the stats, by race and
            // index.
            const std::string name =
                index == kGod ? Text("god_name", "god") : stats->GetChrName(race, index);
            engine::Ref<engine::Label> label = TextLabel(name, 9);
            label->SetTextColor(engine::kBlack);
            label->SetPosition(0, -19);
            cell->AddChild(label);
            if (!Skills()->HasThisFriend(race, index)) {
                cell->SetOpacity(150);
            }
            // The cell's origin is the middle of its grid square, which is why picture and name
            // sit just above and below zero. For the second race (top 368), place 5 is column 1,
            // row 1: x = 70 * 1.5 = 105 and y = 368 - 22 - 54 * 1.5 = 265.
            cell->SetPosition(
                kDicCell * (static_cast<float>(place % kDicColumns) + 0.5f),
                top - kDicRaceHead - kDicRow * (static_cast<float>(place / kDicColumns) + 0.5f));
            container->AddChild(cell);
        }
    }
    const engine::Size window{kDicCell * kDicColumns, 250};
    // The window shows 250 of the list's 552 points and is centred across the board, 35 above its
    // foot.
    PopupBoard::AddList(*board, {(size.width - window.width) / 2, 35}, window, container, height);

    engine::Ref<engine::Menu> menu = engine::Menu::Create();
    PopupBoard::AddCloseButtons(game_, *menu, size.width, 15, [this] { CloseFriendDic(); });
    board->AddChild(menu);
    game_.OpenScenePopup(board);
}

void CompanionTabView::CloseFriendDic() {
    Effect("BtnTouch.mp3");
    game_.CloseScenePopup();
}

// ------------------------------------------------------------------------------------ detail

void CompanionTabView::ShowStatusInfo(double itemId) {
    // Looked up by id on each call, as the companion may be gone by the time a button acts. An id
    // that finds nothing opens no popup.
    const FriendItem* item = Skills()->GetFriendItem(itemId);
    if (Helper()->bPopupOpen || item == nullptr || !IsDrawable(*item)) {
        return;
    }
    Effect("popup.mp3");
    TreasureManager* treasures = TreasureManager::getInstance();
    // Treasure bonuses: FR_ATK counts for every companion, FR_TA_ATK only for one whose race
    // differs from the player's own.
    double bonus = treasures->GetTreasureVal("FR_ATK");
    if (item->nRaceType != Settings()->nChrType) {
        bonus += treasures->GetTreasureVal("FR_TA_ATK");
    }
    // Kept apart from `bonus`, because the popup shows each sum without it and then, in brackets,
    // with it.
    const double battle = treasures->GetTreasureVal("FR_BAT_ATK");

    engine::Ref<engine::Sprite> board = QuillCommon::GetSprite("popup.png");
    const engine::Size size = BoardSize(board.get(), {260, 190});
    engine::Ref<engine::Node> picture = CharacterImages::MakeChrImage(
        CharacterImages::GetRaceItem(item->nRaceType, item->nRaceId), item->nGrade, item->nStep);
    picture->SetScale(0.6f);
    picture->SetPosition(50, size.height - 32);
    board->AddChild(picture);
    engine::Ref<engine::Label> step = TextLabel(
        QuillCommon::FormatOne(Text("now_step", "%d Step"), std::to_string(item->nStep)), 14);
    step->SetTextColor(engine::kBlack);
    step->SetAnchorPoint({0, 0.5f});
    step->SetPosition(100, size.height - 32);
    board->AddChild(step);
    // With an attack of 100, a bonus of 20 and a battle bonus of 5, the lines show 100, then 20
    // (25), then 120 (125).
    const struct {
        const char* key;
        std::string value;
    } lines[] = {
        {"st_attack", Notation(item->nAttack)},
        {"buff_at", Notation(bonus) + " (" + Notation(bonus + battle) + ")"},
        {"total_attack",
         Notation(item->nAttack + bonus) + " (" + Notation(item->nAttack + bonus + battle) + ")"},
    };
    // On a board 190 high the lines stand at 120, 96 and 72, names flush left and values flush
    // right.
    float y = size.height - 70;
    for (const auto& line : lines) {
        // The key doubles as the fallback, so a missing text shows its key rather than an empty
        // line.
        engine::Ref<engine::Label> name = TextLabel(Text(line.key, line.key), 12);
        name->SetTextColor(engine::kBlack);
        name->SetAnchorPoint({0, 0.5f});
        name->SetPosition(20, y);
        board->AddChild(name);
        engine::Ref<engine::Label> value = NumberLabel(line.value, 12);
        value->SetTextColor(engine::kBlack);
        value->SetAnchorPoint({1, 0.5f});
        value->SetPosition(size.width - 20, y);
        board->AddChild(value);
        y -= 24;
    }
    engine::Ref<engine::Menu> menu = engine::Menu::Create();
    // The button keeps the id and not the item pointer, so ShowFirePopup looks the companion up
    // again when pressed.
    engine::Ref<engine::MenuItemImage> fire =
        game_.MakeButton("button3_off.png", "button3_off_t.png", Text("f_fire", "Fire"), 15,
                         [this, itemId] { ShowFirePopup(itemId); });
    // A negative height puts both buttons below the board's lower edge, 60 to either side of its
    // middle.
    fire->SetPosition(size.width / 2 - 60, -20);
    menu->AddItem(fire);
    engine::Ref<engine::MenuItemImage> ok = game_.MakeButton(
        "button3_on.png", "button3_off_t.png", Text("ok", "Ok"), 15, [this] { CloseStatusInfo(); });
    ok->SetPosition(size.width / 2 + 60, -20);
    menu->AddItem(ok);
    board->AddChild(menu);
    game_.OpenScenePopup(board);
}

void CompanionTabView::CloseStatusInfo() {
    Effect("BtnTouch.mp3");
    game_.CloseScenePopup();
}

// Called from the detail popup's button. That popup is closed first, whatever follows, so the
// toast or the question does not open on top of it.
void CompanionTabView::ShowFirePopup(double itemId) {
    game_.CloseScenePopup();
    const FriendItem* item = Skills()->GetFriendItem(itemId);
    if (item == nullptr) {
        return;
    }
    // A companion in attack mode cannot be dismissed from here: the player gets a two-second
    // notice and no question.
    if (item->bAttackMode) {
        Helper()->ToastPopup(&game_, Text("battle_fire", "battle_fire"), 2.0f);
        return;
    }
    const GameLogicData* stage = Stage();
    // The range shown runs from 30 times the stage to twice that: at stage 60, 1800 ~ 3600.
    // Without stage data it reads from 0 to 0. This is text only; FireReal gets just the id, so a
    // change to the payment there has to be matched here.
    const double reward = stage != nullptr ? 30.0 * stage->nNowStage : 0;
    const std::string range = Notation(reward) + " ~ " + Notation(2 * reward);
    Effect("popup.mp3");
    // Captures the id alone, so the answer does not depend on this view still being there.
    PopupButton fire{[itemId] { Skills()->FireReal(itemId); }, Text("f_fire", "Fire")};
    Helper()->SelectPopup(&game_, QuillCommon::FormatOne(Text("fire_ment", "%s"), range), true,
                          fire);
}

// ------------------------------------------------------------------------------------ pictures

void CompanionTabView::ShowFullShot(double itemId) {
    const FriendItem* item = Skills()->GetFriendItem(itemId);
    if (Helper()->bPopupOpen || item == nullptr || !IsDrawable(*item)) {
        return;
    }
    Effect("popup.mp3");
    // A plain node without a board: the children are placed around its origin, the background
    // first so that the character is drawn over it, and the button 200 below.
    engine::Ref<engine::Node> panel = engine::Node::Create();
    panel->AddChild(
        QuillCommon::GetSprite(std::string("battle_bg_") + RaceWord(item->nRaceType) + ".png"));
    panel->AddChild(Game::GetEnemyImg(item->nRaceType, item->nRaceId));
    engine::Ref<engine::Menu> menu = engine::Menu::Create();
    engine::Ref<engine::MenuItemImage> stop =
        game_.MakeButton("button3_off.png", "button3_off_t.png", Text("stop_show", "Close"), 16,
                         [this] { CloseFullShot(); });
    stop->SetPosition(0, -200);
    menu->AddItem(stop);
    panel->AddChild(menu);
    game_.OpenScenePopup(panel);
}

void CompanionTabView::CloseFullShot() {
    Effect("BtnTouch.mp3");
    game_.CloseScenePopup();
}

// ------------------------------------------------------------------------------------ evolution

void CompanionTabView::NeedFriendForEvolutionPopup(double itemId) {
    const FriendItem* item = Skills()->GetFriendItem(itemId);
    if (Helper()->bPopupOpen || item == nullptr) {
        return;
    }
    Effect("popup.mp3");
    engine::Ref<engine::Sprite> board = QuillCommon::GetSprite("popup.png");
    const engine::Size size = BoardSize(board.get(), {260, 190});
    board->AddChild(BoardText(Text("need_friend", "need_friend"), 15,
                              {size.width / 2, size.height - 20}, engine::kBlack));
    // The text gets a fixed box 40 high. On a board 190 high it spans 118 to 158, between the
    // title at 170 and the partner's picture below.
    engine::Ref<engine::Label> description = engine::Label::Create(
        Text("need_friend_desc", "need_friend_desc"), QuillCommon::getInstance()->GetFont(),
        QuillCommon::getInstance()->GetFontSize(11), {size.width - 30, 40},
        engine::TextHAlign::Center, engine::TextVAlign::Center);
    description->SetTextColor(engine::kBlack);
    description->SetPosition(size.width / 2, size.height - 52);
    board->AddChild(description);
    // The partner is drawn from the companion's own race, image, grade and step, so the player
    // sees what kind of character to look for.
    engine::Ref<engine::Node> partner = CharacterImages::MakeChrImage(
        CharacterImages::GetRaceItem(item->nRaceType, item->nRaceId), item->nGrade, item->nStep);
    partner->SetScale(0.8f);
    partner->SetPosition(size.width / 2, 62);
    board->AddChild(partner);
    // A fixed text, not read from the companion or from a rule, so it does not follow if the level
    // needed for an evolution changes.
    engine::Ref<engine::Label> level = NumberLabel("Lv.10", 12);
    level->SetTextColor(engine::kBlack);
    level->SetPosition(size.width / 2, 26);
    board->AddChild(level);
    engine::Ref<engine::Menu> menu = engine::Menu::Create();
    engine::Ref<engine::MenuItemImage> ok =
        game_.MakeButton("button3_on.png", "button3_off_t.png", Text("ok", "Ok"), 15,
                         [this] { CloseEvolutionPopup(); });
    ok->SetPosition(size.width / 2, -20);
    menu->AddItem(ok);
    board->AddChild(menu);
    game_.OpenScenePopup(board);
}

void CompanionTabView::CloseEvolutionPopup() {
    Effect("BtnTouch.mp3");
    game_.CloseScenePopup();
}

void CompanionTabView::ShowEvolutionSuccess(double itemId) {
    // The list is rebuilt first, even when the id finds nothing, so that it shows the state after
    // the evolution. The item is looked up only afterwards, and the success popup is drawn from
    // its present values.
    ShowFriendList();
    const FriendItem* item = Skills()->GetFriendItem(itemId);
    if (item == nullptr) {
        return;
    }
    // Image id 0, the first character of a race, selects the "success_rest" text; every other id
    // gets "success_evol".
    const bool reborn = item->nRaceId == 0;
    game_.ShowEvolutionSuccess(
        item->nRaceType, item->nRaceId, item->nGrade, item->nStep,
        reborn ? Text("success_rest", "success_rest") : Text("success_evol", "success_evol"),
        false);
}

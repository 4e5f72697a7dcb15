/*
 * Draws the owned treasures as a scrolled column under a bar, and builds the pick popup and the
 * dictionary as boards handed to the play scene. A full redraw reads the player's record, sizes
 * the container from the number of treasures and then draws each row through the same path that
 * refreshes a single one. That path looks up a treasure's place in rows_, so the place must be
 * stored before the row is drawn. Buttons change nothing in the view: their handlers call the
 * treasure manager, and the view is redrawn through the port methods.
 */
#include "scene/TreasureTabView.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/Menu.h"
#include "logic/TreasureManager.h"
#include "scene/DeckWidgets.h"
#include "scene/Game.h"
#include "scene/GameSupport.h"
#include "scene/PopupBoard.h"
#include "scene/ScrollMenu.h"
#include "store/records/TreasureData.h"

using namespace game_scene;

namespace {

constexpr float kPanelWidth = 394;
// The window is 10 points lower than the 240-point panel; placed at y 5, it leaves 5 points free
// above and below.
constexpr float kListWindow = 230;
// The paid level up stops here; a pick may raise a treasure beyond it.
constexpr int kLevelCap = 100;

TreasureManager* Treasures() {
    return TreasureManager::getInstance();
}

// The owned treasures that have a definition, each id once, in the order obtained.
std::vector<TreasureItem*> OwnedDefinitions() {
    // The returned pointers are borrowed, not owned; RedrawList uses them only within the call
    // that asked for them.
    std::vector<TreasureItem*> items;
    TreasureData* record = Treasures()->GetData();
    if (record == nullptr) {
        return items;
    }
    std::set<int> seen;
    for (const auto& owned : record->arTreasureBuyList) {
        // The null test must come first, as the insert reads the id. The insert both tests and
        // marks: owned ids 3, 5, 3 give rows for 3 and 5, at the place where each was first
        // obtained.
        if (!owned || !seen.insert(owned->nTreasure_id).second) {
            continue;
        }
        if (TreasureItem* item = TreasureManager::treasure_data_find(record, owned->nTreasure_id)) {
            items.push_back(item);
        }
    }
    return items;
}

std::string ValueText(double value) {
    return QuillCommon::DoubleToString(value);
}

}  // namespace

engine::Ref<TreasureTabView> TreasureTabView::create(Game& game) {
    engine::Ref<TreasureTabView> view = engine::Make<TreasureTabView>(game);
    // Drawn before the view is handed out, so the caller never gets an empty tab.
    view->RedrawList();
    return view;
}

TreasureTabView::TreasureTabView(Game& game) : game_(game) {
    SetAnchorPoint({0, 0});
    SetContentSize({kPanelWidth, 240});
}

std::string TreasureTabView::EffectText(const TreasureItem& item) {
    const std::string& type = item.strTreasure_type;
    // Matches a part of the type key, not the whole of it, so the order of the tests below counts:
    // a key holding both TIME and GOLD would be labelled as time.
    auto has = [&](const char* part) { return type.find(part) != std::string::npos; };
    const std::string value = ValueText(item.nVal);
    if (has("TIME")) {
        return Text("doing_time", "Time") + " +" + value;
    }
    if (has("CRITICAL")) {
        return Text("critical", "Critical") + " +" + value + "%";
    }
    if (has("AVOID")) {
        return Text("avoid", "Avoid") + " +" + value + "%";
    }
    if (has("REBORN")) {
        return Text("reborn_rate", "Revive") + " +" + value + "%";
    }
    if (has("GOLD")) {
        return Text("get_gold", "Orbs") + " +" + value;
    }
    if (has("GEM")) {
        return Text("get_gem", "Gems") + " +" + value;
    }
    // Every key that matched nothing above, an empty one included, reads as attack and carries no
    // percent sign.
    return Text("attack", "Attack") + " +" + value;
}

// ------------------------------------------------------------------------------------ list

void TreasureTabView::RedrawList() {
    // There is no list yet on the first call, which comes from create.
    if (list_) {
        list_->RemoveFromParent();
    }
    // Drops the references to the old row nodes, so RedrawRow finds no earlier node to remove from
    // the container being replaced.
    rows_.clear();
    const std::vector<TreasureItem*> owned = OwnedDefinitions();
    TreasureData* record = Treasures()->GetData();
    const int defined = record != nullptr ? static_cast<int>(record->arTreasureList.size()) : 0;
    // The content is never shorter than the window. Two treasures need 60 + 120 = 180 and get 230;
    // five need 60 + 300 = 360 and scroll.
    contentHeight_ =
        std::max(kListWindow, kBarHeight + kRowHeight * static_cast<float>(owned.size()));
    container_ = engine::Node::Create();
    engine::Ref<engine::Node> bar = MakeListBar(static_cast<int>(owned.size()), defined);
    bar->SetPosition(kPanelWidth / 2, contentHeight_ - kBarHeight / 2);
    container_->AddChild(bar);
    list_ = ScrollLayer::create();
    // The last argument is the starting offset, which brings the top of the content to the top of
    // the window: 230 - 360 = -130 for five treasures, 0 when everything fits.
    list_->CreateScroll({0, 5}, {kPanelWidth, kListWindow}, container_,
                        {kPanelWidth, contentHeight_}, engine::ScrollView::Direction::Vertical,
                        {0, kListWindow - contentHeight_});
    AddChild(list_);
    for (size_t i = 0; i < owned.size(); ++i) {
        // The place goes in with a null node first, because RedrawRow ignores an id that is not in
        // the map.
        rows_[owned[i]->nTreasure_id] = {nullptr, static_cast<int>(i)};
        RedrawRow(owned[i]->nTreasure_id);
    }
}

void TreasureTabView::RedrawRow(int treasureId) {
    auto found = rows_.find(treasureId);
    TreasureItem* item = TreasureManager::treasure_data_find(Treasures()->GetData(), treasureId);
    // An id without a place in the list, or without a definition, is ignored. A newly obtained
    // treasure therefore needs RedrawList; this method only refreshes rows already there.
    if (found == rows_.end() || item == nullptr) {
        return;
    }
    if (found->second.first) {
        found->second.first->RemoveFromParent();
    }
    engine::Ref<engine::Node> row = MakeTreasureBlock(*item);
    // Places count down from the bar. With a content height of 360, place 0 is centred at 360 - 60
    // - 30 = 270 and place 1 at 210. The stored place keeps a refreshed row where it was.
    row->SetPosition(kPanelWidth / 2,
                     contentHeight_ - kBarHeight -
                         kRowHeight * (static_cast<float>(found->second.second) + 0.5f));
    row->SetTag(kRowTagBase + treasureId);
    container_->AddChild(row);
    // Kept so that the next redraw of this treasure can take the node out before adding its
    // successor.
    found->second.first = row;
}

engine::Ref<engine::Node> TreasureTabView::MakeListBar(int owned, int defined) {
    engine::Ref<engine::Node> bar =
        DeckWidgets::Block("ListBlock_t.png", {kPanelWidth, kBarHeight});
    engine::Ref<ScrollMenu> menu = ScrollMenu::create();
    menu->SetPosition(0, 0);
    engine::Ref<engine::MenuItemImage> pick =
        game_.MakeButton("button3_on.png", "button3_off.png", Text("pick_treasure", "Pick"), 14,
                         [] { Treasures()->PickTreasure(); });
    pick->SetPosition(70, kBarHeight / 2);
    menu->AddItem(pick);
    engine::Ref<engine::MenuItemImage> dictionary =
        game_.MakeButton("button3_on.png", "button3_off.png", Text("treasure_dic", "Dictionary"),
                         14, [] { Treasures()->DicTreasure(); });
    dictionary->SetPosition(180, kBarHeight / 2);
    menu->AddItem(dictionary);
    bar->AddChild(menu);
    // The left number counts distinct treasures with a definition, as the rows do, so duplicates
    // in the save do not raise it.
    engine::Ref<engine::Label> count =
        NumberLabel(std::to_string(owned) + "/" + std::to_string(defined), 18);
    count->EnableOutline(engine::kBlack, 1);
    count->SetPosition(320, kBarHeight / 2);
    bar->AddChild(count);
    return bar;
}

engine::Ref<engine::Node> TreasureTabView::MakeTreasureBlock(const TreasureItem& item) {
    const int id = item.nTreasure_id;
    // One name serves as picture and as text keys: id 7 uses treasure7.png, treasure7 and
    // treasure7_desc.
    const std::string name = "treasure" + std::to_string(id);
    engine::Ref<engine::Node> row =
        DeckWidgets::Block("ListBlock_t.png", {kPanelWidth, kRowHeight});
    engine::Ref<engine::Sprite> icon = QuillCommon::GetSprite(name + ".png");
    icon->SetPosition(32, kRowHeight / 2);
    row->AddChild(icon);

    // Adds one left-aligned text to the row, its y measured from the row's bottom edge.
    auto line = [&](const std::string& text, float size, float y, engine::Color3 colour) {
        engine::Ref<engine::Label> label = TextLabel(text, size);
        label->SetAnchorPoint({0, 0.5f});
        label->SetTextColor(colour);
        label->SetPosition(64, y);
        row->AddChild(label);
        return label;
    };
    line(Text(name, "-"), 13, 48, {255, 255, 0});
    line(Text(name + "_desc", "-"), 9, 32, engine::kWhite);
    line("LV " + std::to_string(item.nNowLevel) + "/" + std::to_string(item.nMaxLevel) + "   " +
             EffectText(item),
         11, 14, {7, 255, 255});

    // Both limits apply. A treasure at level 100 of 120 still shows LV 100/120 but gets neither
    // button nor price.
    if (item.nNowLevel < item.nMaxLevel && item.nNowLevel < kLevelCap) {
        // Being short of money only changes the button's picture; a press still goes to the
        // manager.
        const bool affordable =
            Helper()->IsBuyEnable(static_cast<MONEY_TYPE>(item.strPrice_type), item.nPrice);
        engine::Ref<ScrollMenu> menu = ScrollMenu::create();
        menu->SetPosition(0, 0);
        // The button outlives this call, so its handler keeps the id and not the item reference.
        engine::Ref<engine::MenuItemImage> levelUp = game_.MakeButton(
            affordable ? "button3_on.png" : "button3_off.png", "button3_off_t.png",
            Text("levelup", "Level Up"), 13, [id] { Treasures()->TreasureLevelUp(id); });
        levelUp->SetScale(0.85f);
        levelUp->SetPosition(340, 40);
        menu->AddItem(levelUp);
        row->AddChild(menu);
        engine::Ref<engine::Node> price =
            DeckWidgets::PriceTag(DeckWidgets::MoneyIcon(item.strPrice_type),
                                  DeckWidgets::PriceText(item.strPrice_type, item.nPrice), 11);
        price->SetPosition(345, 12);
        row->AddChild(price);
    }
    return row;
}

// ------------------------------------------------------------------------------------ popups

void TreasureTabView::ShowPickPopup(int price) {
    engine::Ref<engine::Sprite> board = QuillCommon::GetSprite("popup.png");
    // A board picture without a size falls back to 260 x 190, so the positions computed from it
    // below still spread out.
    const engine::Size size =
        board->ContentSize().width > 0 ? board->ContentSize() : engine::Size{260, 190};
    // The text wraps in a box 20 points in from each side. It is 90 high and centred 60 below the
    // top edge, so it spans from 15 to 105 points below that edge.
    engine::Ref<engine::Label> description = engine::Label::Create(
        Text("pick_tre_desc", "pick_tre_desc"), QuillCommon::getInstance()->GetFont(),
        QuillCommon::getInstance()->GetFontSize(13), {size.width - 40, 90},
        engine::TextHAlign::Center, engine::TextVAlign::Center);
    description->SetTextColor(engine::kBlack);
    description->SetPosition(size.width / 2, size.height - 60);
    board->AddChild(description);
    engine::Ref<engine::Label> priceTitle = TextLabel(Text("pick_price", "Price"), 13);
    priceTitle->SetTextColor(engine::kBlack);
    priceTitle->SetPosition(size.width / 2 - 55, 40);
    board->AddChild(priceTitle);
    engine::Ref<engine::Sprite> priceBox = QuillCommon::GetSprite("popup_gemui.png");
    priceBox->SetPosition(size.width / 2 + 40, 40);
    board->AddChild(priceBox);
    // The price is for display only: the pick button passes no amount on to the manager.
    engine::Ref<engine::Label> amount = NumberLabel(std::to_string(price), 14);
    amount->SetPosition(size.width / 2 + 48, 40);
    board->AddChild(amount);

    engine::Ref<engine::Menu> menu = engine::Menu::Create();
    engine::Ref<engine::MenuItemImage> close =
        game_.MakeButton("button3_off.png", "button3_off_t.png", Text("close", "Close"), 15,
                         [] { Treasures()->ClosePickPopup(); });
    close->SetPosition(size.width / 2 - 60, -20);
    menu->AddItem(close);
    engine::Ref<engine::MenuItemImage> pick =
        game_.MakeButton("button3_on.png", "button3_off_t.png", Text("gotchar", "Pick"), 15,
                         [] { Treasures()->TreasureBuyGem(); });
    pick->SetPosition(size.width / 2 + 60, -20);
    menu->AddItem(pick);
    board->AddChild(menu);
    game_.OpenScenePopup(board);
}

void TreasureTabView::RemovePickPopup() {
    game_.CloseScenePopup();
}

void TreasureTabView::ShowDictionary() {
    TreasureData* record = Treasures()->GetData();
    if (record == nullptr) {
        return;
    }
    // Collected once up front, so each dictionary entry below needs only a lookup instead of a
    // walk through the owned list.
    std::set<int> owned;
    for (const auto& entry : record->arTreasureBuyList) {
        if (entry) {
            owned.insert(entry->nTreasure_id);
        }
    }
    engine::Ref<engine::Sprite> board = QuillCommon::GetSprite("popup_2.png");
    const engine::Size size =
        board->ContentSize().width > 0 ? board->ContentSize() : PopupBoard::kSize;
    PopupBoard::AddTitle(*board, size.width, Text("treasure_dic", "Dictionary"));

    constexpr float kEntry = 50;
    const engine::Size window{280, 250};
    // Fifty points per definition, but at least the window's height: eight definitions give 400,
    // with the first entry centred at 375 and the next at 325.
    const float height =
        std::max(window.height, kEntry * static_cast<float>(record->arTreasureList.size()));
    engine::Ref<engine::Node> container = engine::Node::Create();
    float y = height - kEntry / 2;
    for (const auto& item : record->arTreasureList) {
        // Skipped before y moves down, so a null definition leaves no gap between entries; the
        // spare height stays at the bottom.
        if (!item) {
            continue;
        }
        const std::string name = "treasure" + std::to_string(item->nTreasure_id);
        engine::Ref<engine::Node> entry = engine::Node::Create();
        engine::Ref<engine::Sprite> icon = QuillCommon::GetSprite(name + ".png");
        icon->SetScale(0.8f);
        icon->SetPosition(24, 0);
        entry->AddChild(icon);
        engine::Ref<engine::Label> label = TextLabel(Text(name, "-"), 12);
        label->SetTextColor(engine::kBlack);
        label->SetAnchorPoint({0, 0.5f});
        label->SetPosition(52, 9);
        entry->AddChild(label);
        // Dark enough to read at 3:1 on the cream where a treasure not found yet is dimmed.
        engine::Ref<engine::Label> description = TextLabel(Text(name + "_desc", "-"), 10);
        description->SetTextColor({40, 40, 40});
        description->SetAnchorPoint({0, 0.5f});
        description->SetPosition(52, -9);
        entry->AddChild(description);
        if (owned.count(item->nTreasure_id) == 0) {
            entry->SetOpacity(150);
        }
        entry->SetPosition(0, y);
        container->AddChild(entry);
        y -= kEntry;
    }
    // Centres the 280-point window across the board: a 300-point board leaves 10 points on each
    // side.
    PopupBoard::AddList(*board, {(size.width - window.width) / 2, 35}, window, container, height);

    engine::Ref<engine::Menu> menu = engine::Menu::Create();
    PopupBoard::AddCloseButtons(game_, *menu, size.width, 15,
                                [] { Treasures()->CloseDicTreasure(); });
    board->AddChild(menu);
    game_.OpenScenePopup(board);
}

void TreasureTabView::RemoveDictionary() {
    game_.CloseScenePopup();
}

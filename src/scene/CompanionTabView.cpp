/*
 * Draws the companion tab as one scroll list that holds either the owned companions or the recruit
 * offer, with offerShown_ telling which. A screen change sets that flag, lets BuildList replace
 * the container and clear rows_, then hands each built row to PlaceRow, which depends on all of
 * these being ready. Row buttons that change a companion carry its id to SkillManager, and redraw
 * requests come in through the port methods, for a whole list or a single row. CheckBtnEnable
 * compares what was drawn with the current money and cool time and redraws just what differs.
 */
#include "scene/CompanionTabView.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/Saturating.h"
#include "engine/Actions.h"
#include "engine/Menu.h"
#include "logic/CoolTimeManager.h"
#include "logic/SkillManager.h"
#include "scene/CharacterImages.h"
#include "scene/DeckWidgets.h"
#include "scene/Game.h"
#include "scene/GameSupport.h"
#include "scene/ScrollMenu.h"
#include "store/records/SkillData.h"

using namespace game_scene;

namespace {

constexpr float kPanelWidth = 394;
constexpr float kListWindow = 230;
constexpr float kOfferWindow = 190;
constexpr float kHeaderY = 218;  // the offer screen's header row on the panel
constexpr int kTopGrade = 7;
constexpr int kTopLevel = 10;
constexpr int kGod = 10;
const char* const kCoolTimeFriend = "CoolTimeFriend";

SkillManager* Skills() {
    return SkillManager::getInstance();
}

// Keeps the record's order and counts only accepted companions towards the limit, so a null or
// undrawable entry takes no place. The pointers still belong to arFriendList and hold only until
// that list changes, so callers use them at once.
std::vector<FriendItem*> Drawable(bool owned, size_t limit) {
    std::vector<FriendItem*> items;
    SkillData* record = Skills()->GetData();
    if (record == nullptr) {
        return items;
    }
    for (const auto& item : record->arFriendList) {
        if (items.size() >= limit) {
            break;
        }
        if (item && item->bBuy == owned && CompanionTabView::IsDrawable(*item)) {
            items.push_back(item.get());
        }
    }
    return items;
}

bool EvolutionDue(const FriendItem& item) {
    return item.nGrade == kTopGrade && item.nChrLevel == kTopLevel;
}

// The action button's caption by the companion's state.
std::string ActionCaption(const FriendItem& item) {
    // Level is tested before grade: grade 3 at level 10 gives Grade Up, grade 7 at level 9 still
    // gives Level Up, and only grade 7 at level 10 reaches the last line.
    if (item.nChrLevel != kTopLevel) {
        return Text("levelup", "Level Up");
    }
    if (item.nGrade != kTopGrade) {
        return Text("gradeup", "Grade Up");
    }
    return item.nRaceId == kGod ? Text("restart", "Reborn") : Text("evolution", "Evolution");
}

}  // namespace

engine::Ref<CompanionTabView> CompanionTabView::create(Game& game) {
    engine::Ref<CompanionTabView> view = engine::Make<CompanionTabView>(game);
    view->ShowFriendList();
    return view;
}

CompanionTabView::CompanionTabView(Game& game) : game_(game) {
    SetAnchorPoint({0, 0});
    SetContentSize({kPanelWidth, 240});
}

// The row makers hand GetRaceItem's result straight to MakeChrImage, so a companion has to pass
// here before a row is built for it.
bool CompanionTabView::IsDrawable(const FriendItem& item) {
    return CharacterImages::GetRaceItem(item.nRaceType, item.nRaceId) != nullptr;
}

bool CompanionTabView::Affordable(const FriendItem& item) const {
    // An owned companion at top grade and level pays gems at the evolution price; every other
    // case, including an offered one at the top, uses the item's own currency and price.
    // MakeFriendBlock picks its price tag by the same split, so change both together.
    if (item.bBuy && EvolutionDue(item)) {
        return Player()->nGem >= Skills()->GetEvolutionPrice(item);
    }
    return Helper()->IsBuyEnable(static_cast<MONEY_TYPE>(item.nPriceType), item.nPrice);
}

// ------------------------------------------------------------------------------------ lists

void CompanionTabView::BuildList(engine::Ref<engine::Node> top, int rowCount, float windowHeight) {
    if (list_) {
        list_->RemoveFromParent();
    }
    rows_.clear();
    const float topHeight = top ? kBarHeight : 0;
    // Content never gets smaller than the window, so short lists still start at the top. With the
    // bar, two rows need 60 + 140 = 200 and get 230; ten rows need 760, and the offset passed
    // below becomes 230 - 760 = -530, which lines up the tops.
    contentHeight_ = std::max(windowHeight, topHeight + kRowHeight * static_cast<float>(rowCount));
    container_ = engine::Node::Create();
    if (top) {
        top->SetPosition(kPanelWidth / 2, contentHeight_ - kBarHeight / 2);
        container_->AddChild(top);
    }
    list_ = ScrollLayer::create();
    list_->CreateScroll({0, 5}, {kPanelWidth, windowHeight}, container_,
                        {kPanelWidth, contentHeight_}, engine::ScrollView::Direction::Vertical,
                        {0, windowHeight - contentHeight_});
    AddChild(list_);
}

void CompanionTabView::PlaceRow(engine::Ref<engine::Node> row, double itemId, int index) {
    // The offer's header sits on the tab, outside the container, so its rows start at the very
    // top. In an owned list 230 high, row 0 is centred at 230 - 60 - 35 = 135 and row 1 at 65.
    const float topHeight = offerShown_ ? 0 : kBarHeight;
    row->SetPosition(kPanelWidth / 2,
                     contentHeight_ - topHeight - kRowHeight * (static_cast<float>(index) + 0.5f));
    // Keeps the cast and the added base within int; an id outside the range, or NaN, still gets a
    // row but no tag.
    if (itemId >= 0 && itemId < 1e9) {
        row->SetTag(static_cast<int>(itemId) + kRowTagBase);
    }
    auto found = rows_.find(itemId);
    if (found != rows_.end() && found->second.node) {
        found->second.node->RemoveFromParent();
    }
    container_->AddChild(row);
    const FriendItem* item = Skills()->GetFriendItem(itemId);
    rows_[itemId] = DrawnRow{row, index, item != nullptr && Affordable(*item)};
}

void CompanionTabView::ShowFriendList() {
    // Set first because PlaceRow reads it to leave room for the bar. The labels are dropped with
    // the header they belong to.
    offerShown_ = false;
    coolLabel_.reset();
    refreshPrice_.reset();
    RemoveChildrenByTag(kTagShopTop);
    // Sorting comes before Drawable, which stops at the cap, so the companions left out are the
    // last ones in sorted order.
    Skills()->SortByAttack();
    const std::vector<FriendItem*> owned = Drawable(true, kMaxOwnedRows);
    // Counts every owned companion, drawn or not, so the bar can show 5/10 above four rows when
    // one of them cannot be drawn.
    int count = 0;
    for (const auto& item : Skills()->GetData()->arFriendList) {
        count += item && item->bBuy ? 1 : 0;
    }
    BuildList(MakeListBar(count), static_cast<int>(owned.size()), kListWindow);
    for (size_t i = 0; i < owned.size(); ++i) {
        PlaceRow(MakeFriendBlock(*owned[i], false), owned[i]->nItemId, static_cast<int>(i));
    }
}

void CompanionTabView::ShowShopList() {
    offerShown_ = true;
    RemoveChildrenByTag(kTagShopTop);
    // MakeShopTop may call for a new offer, so it has to run before Drawable collects pointers
    // from the record. The header is added to the tab itself and stays in place while the rows
    // scroll.
    AddChild(MakeShopTop(), 1, kTagShopTop);
    const std::vector<FriendItem*> offered = Drawable(false, kMaxOfferRows);
    BuildList(nullptr, static_cast<int>(offered.size()), kOfferWindow);
    for (size_t i = 0; i < offered.size(); ++i) {
        PlaceRow(MakeBuyFriendBlock(*offered[i]), offered[i]->nItemId, static_cast<int>(i));
    }
}

void CompanionTabView::ShowBuyFriend() {
    if (Helper()->bPopupOpen || game_.IsDeckSliding()) {
        return;
    }
    if (Skills()->IsMaxFriend()) {
        Effect("popup.mp3");
        Helper()->NotifyPopup(&game_, Text("full_friend", "error"), true);
        return;
    }
    Effect("BtnTouch.mp3");
    ShowShopList();
}

void CompanionTabView::CloseShop() {
    Effect("BtnTouch.mp3");
    ShowFriendList();
}

engine::Ref<engine::Node> CompanionTabView::MakeListBar(int owned) {
    engine::Ref<engine::Node> bar =
        DeckWidgets::Block("ListBlock_t.png", {kPanelWidth, kBarHeight});
    engine::Ref<ScrollMenu> menu = ScrollMenu::create();
    menu->SetPosition(0, 0);
    engine::Ref<engine::MenuItemImage> buy =
        game_.MakeButton("button3_on.png", "button3_off.png", Text("buy_friend", "Buy"), 14,
                         [this] { ShowBuyFriend(); });
    buy->SetPosition(70, kBarHeight / 2);
    menu->AddItem(buy);
    engine::Ref<engine::MenuItemImage> dictionary =
        game_.MakeButton("button3_on.png", "button3_off.png", Text("friend_dic", "Dictionary"), 14,
                         [this] { ShowFriendDic(); });
    dictionary->SetPosition(180, kBarHeight / 2);
    menu->AddItem(dictionary);
    bar->AddChild(menu);
    engine::Ref<engine::Label> count =
        NumberLabel(std::to_string(owned) + "/" + std::to_string(kMaxOwnedRows), 18);
    count->EnableOutline(engine::kBlack, 1);
    count->SetPosition(320, kBarHeight / 2);
    bar->AddChild(count);
    return bar;
}

engine::Ref<engine::Node> CompanionTabView::MakeShopTop() {
    SkillManager* skills = Skills();
    SkillData* record = skills->GetData();
    bool offered = false;
    for (const auto& item : record->arFriendList) {
        offered = offered || (item && !item->bBuy);
    }
    // A new offer is made when no unbought companion is left or the cool time has run out;
    // otherwise the present offer stays, so closing and reopening the screen is no way to get
    // another.
    if (!offered || CoolTimeManager::getInstance()->CheckCoolTimeDone(kCoolTimeFriend)) {
        skills->MakeFriendThree();
    }
    engine::Ref<engine::Node> top = engine::Node::Create();
    engine::Ref<engine::Sprite> block = QuillCommon::GetSprite("friend_cool_block.png");
    block->SetPosition(135, kHeaderY);
    top->AddChild(block);
    coolLabel_ = TextLabel("", 13);
    coolLabel_->SetPosition(135, kHeaderY);
    top->AddChild(coolLabel_);

    const double price = skills->GetRefreshPrice();
    // Remembered so that CheckBtnEnable can tell when the gems cross the refresh price and rebuild
    // the header with the other button image.
    refreshAffordable_ = Player()->nGem >= price;
    engine::Ref<ScrollMenu> menu = ScrollMenu::create();
    engine::Ref<engine::MenuItemImage> refresh = game_.MakeButton(
        refreshAffordable_ ? "button4_on.png" : "button4_off.png", "button4_off_t.png", "", 0, [] {
            // Price and gems are read again at the press, so the argument follows the current
            // amounts and not the image drawn earlier.
            Skills()->FriendRefesh(
                SkillManager::getInstance()->GetRefreshPrice() <= Player()->nGem ? 1 : 0);
        });
    refresh->SetTag(refreshAffordable_ ? 1 : 0);
    refresh->SetPosition(300, kHeaderY);
    const engine::Size button = refresh->ContentSize();
    engine::Ref<engine::Label> caption = TextLabel(Text("refresh_now", "Refresh"), 10);
    caption->EnableOutline(engine::kBlack, 1);
    caption->SetPosition(button.width / 2, button.height * 0.7f);
    refresh->AddChild(caption);
    engine::Ref<engine::Node> tag = DeckWidgets::PriceTag("gem_small.png", "", 10);
    tag->SetPosition(button.width / 2, button.height * 0.28f);
    refresh->AddChild(tag);
    refreshPrice_ = DeckWidgets::PriceTagLabel(tag.get());
    menu->AddItem(refresh);
    engine::Ref<engine::MenuItemImage> exit = engine::MenuItemImage::Create(
        "exit.png", "exit_t.png", [this](engine::MenuItem*) { CloseShop(); });
    exit->SetPosition(370, kHeaderY);
    menu->AddItem(exit);
    top->AddChild(menu);
    // Needs both label fields set, or the header would appear with blank text until the next
    // CheckBtnEnable.
    CheckBtnEnableLabels();
    return top;
}

void CompanionTabView::CheckBtnEnableLabels() {
    if (coolLabel_) {
        coolLabel_->SetString(
            Text("friends_cooltime", "CoolTime") + " " +
            CoolTimeManager::getInstance()->GetRemainCoolTimeStr(kCoolTimeFriend));
    }
    if (refreshPrice_) {
        refreshPrice_->SetString(QuillCommon::DoubleToString(Skills()->GetRefreshPrice()));
    }
}

// ------------------------------------------------------------------------------------ rows

engine::Ref<engine::Node> CompanionTabView::MakeFriendBlock(const FriendItem& item, bool evolving) {
    // Callbacks capture the id by value, since the item reference is good just for building the
    // row and may be gone by the time of a tap.
    const double id = item.nItemId;
    engine::Ref<engine::Node> row = DeckWidgets::Block("ListBlock.png", {kPanelWidth, kRowHeight});
    engine::Ref<ScrollMenu> menu = ScrollMenu::create();
    menu->SetPosition(0, 0);

    engine::Ref<engine::MenuItemImage> portrait = engine::MenuItemImage::Create(
        "blank_chr.png", "blank_chr_t.png", [this, id](engine::MenuItem*) { ShowFullShot(id); });
    portrait->SetScale(0.75f);
    portrait->SetPosition(50, kRowHeight / 2);
    engine::Ref<engine::Node> picture = CharacterImages::MakeChrImage(
        CharacterImages::GetRaceItem(item.nRaceType, item.nRaceId), item.nGrade, item.nStep);
    picture->SetPosition(portrait->ContentSize().width / 2, portrait->ContentSize().height / 2);
    portrait->AddChild(picture, 0, kTagPicture);
    menu->AddItem(portrait);

    engine::Ref<engine::Node> box = game_.MakeStatBox(
        item.nName, item.nChrLevel, Skills()->GetFriendAttack(item), engine::kWhite, 0.75f);
    box->SetPosition(155, kRowHeight / 2);
    row->AddChild(box);

    engine::Ref<engine::MenuItemImage> help =
        engine::MenuItemImage::Create("help_button.png", "help_button_t.png",
                                      [this, id](engine::MenuItem*) { ShowStatusInfo(id); });
    help->SetPosition(238, kRowHeight / 2);
    menu->AddItem(help);

    // The button's direction is fixed when the row is drawn: after GoRest or GoBattle the row has
    // to be redrawn, or a second tap would send the same request again.
    const bool inDeck = item.bAttackMode;
    engine::Ref<engine::MenuItemImage> toggle = game_.MakeButton(
        inDeck ? "button2_on.png" : "button2_off.png",
        inDeck ? "button2_off.png" : "button2_on.png",
        inDeck ? Text("rest", "Rest") : Text("battle_in", "Battle"), 13, [id, inDeck] {
            if (inDeck) {
                Skills()->GoRest(id);
            } else {
                Skills()->GoBattle(id);
            }
        });
    toggle->SetScale(0.9f);
    toggle->SetPosition(298, 52);
    menu->AddItem(toggle);

    const bool affordable = Affordable(item);
    // The callback is attached even when the price is out of reach; only the image differs.
    // Levelling, grading and evolving all go through FriendLevelUp, whatever the caption says.
    engine::Ref<engine::MenuItemImage> action =
        game_.MakeButton(affordable ? "button3_on.png" : "button3_off.png", "button3_off_t.png",
                         ActionCaption(item), 13, [id] { Skills()->FriendLevelUp(id); });
    action->SetScale(0.9f);
    action->SetPosition(298, 18);
    menu->AddItem(action);
    row->AddChild(menu);

    const bool evolution = EvolutionDue(item);
    engine::Ref<engine::Node> price = DeckWidgets::PriceTag(
        evolution ? "gem.png" : DeckWidgets::MoneyIcon(item.nPriceType),
        DeckWidgets::PriceText(evolution ? MONEY_GEM : item.nPriceType,
                               evolution ? Skills()->GetEvolutionPrice(item) : item.nPrice),
        11);
    price->SetPosition(366, 18);
    row->AddChild(price);

    if (evolving) {
        // The partner rises into the picture and fades; the picture greys once and hops, then
        // the success popup follows.
        const int partnerIndex = item.nRaceId == 0 ? kGod : item.nRaceId - 1;
        // The partner is the race index just below, wrapping at the bottom: index 4 takes 3, and
        // index 0 takes 10.
        engine::Ref<engine::Node> partner = CharacterImages::MakeChrImage(
            CharacterImages::GetRaceItem(item.nRaceType, partnerIndex), item.nGrade,
            SaturatingSubtract(item.nStep, 1));
        partner->SetPosition(picture->Position());
        partner->SetOpacity(0);
        portrait->AddChild(partner, 1);
        partner->RunAction(engine::Sequence::Create({
            engine::Spawn::Create(
                {engine::MoveBy::Create(0.5, {0, 100}), engine::FadeIn::Create(0.5)}),
            engine::FadeOut::Create(0.5),
        }));
        picture->SetCascadeColor(true);
        // 0.5 + 0.25 + 0.25 puts the popup at one second, when the partner has just faded out. The
        // two hops below also take 2 x 0.5 seconds and end where they began, so changing one
        // timing means changing the others.
        picture->RunAction(engine::Sequence::Create({
            engine::DelayTime::Create(0.5),
            engine::TintTo::Create(0.25, 150, 150, 150),
            engine::TintTo::Create(0.25, 255, 255, 255),
            engine::CallFunc::Create([this, id] { ShowEvolutionSuccess(id); }),
        }));
        picture->RunAction(engine::Repeat::Create(
            engine::Sequence::Create(
                {engine::MoveBy::Create(0.25, {0, 5}), engine::MoveBy::Create(0.25, {0, -5})}),
            2));
    }
    return row;
}

engine::Ref<engine::Node> CompanionTabView::MakeBuyFriendBlock(const FriendItem& item) {
    const double id = item.nItemId;
    engine::Ref<engine::Node> row = DeckWidgets::Block("ListBlock.png", {kPanelWidth, kRowHeight});
    engine::Ref<engine::Node> picture = CharacterImages::MakeChrImage(
        CharacterImages::GetRaceItem(item.nRaceType, item.nRaceId), item.nGrade, item.nStep);
    picture->SetScale(0.75f);
    picture->SetPosition(50, kRowHeight / 2);
    row->AddChild(picture);
    engine::Ref<engine::Node> box = game_.MakeStatBox(
        item.nName, item.nChrLevel, Skills()->GetFriendAttack(item), engine::kWhite, 0.75f);
    box->SetPosition(155, kRowHeight / 2);
    row->AddChild(box);

    const bool free = item.nPrice == 0;
    engine::Ref<ScrollMenu> menu = ScrollMenu::create();
    menu->SetPosition(0, 0);
    engine::Ref<engine::MenuItemImage> buy = game_.MakeButton(
        Affordable(item) ? "button3_on.png" : "button3_off.png", "button3_off_t.png",
        free ? Text("free", "Free") : Text("buy", "Buy"), 14, [id] { Skills()->BuyFriend(id); });
    buy->SetPosition(280, kRowHeight / 2);
    menu->AddItem(buy);
    row->AddChild(menu);
    if (!free) {
        engine::Ref<engine::Node> price =
            DeckWidgets::PriceTag(DeckWidgets::MoneyIcon(item.nPriceType),
                                  DeckWidgets::PriceText(item.nPriceType, item.nPrice), 11);
        price->SetPosition(360, kRowHeight / 2);
        row->AddChild(price);
    }
    return row;
}

// ------------------------------------------------------------------------------------ port

void CompanionTabView::RedrawFriendList() {
    // Dropped while the offer is up; nothing is lost, as CloseShop builds the owned list anew from
    // the record.
    if (!offerShown_) {
        ShowFriendList();
    }
}

void CompanionTabView::RedrawShopList() {
    if (offerShown_) {
        ShowShopList();
    }
}

void CompanionTabView::RedrawFriendRow(double itemId, bool evolving) {
    auto found = rows_.find(itemId);
    const FriendItem* item = Skills()->GetFriendItem(itemId);
    if (offerShown_ || found == rows_.end() || item == nullptr || !IsDrawable(*item)) {
        // With no row to animate, the popup that normally ends the animation is shown at once, so
        // an evolution is still announced.
        if (evolving && item != nullptr) {
            ShowEvolutionSuccess(itemId);
        }
        return;
    }
    // The row keeps its old place even if its attack changed; the order is renewed by the next
    // ShowFriendList.
    PlaceRow(MakeFriendBlock(*item, evolving), itemId, found->second.index);
}

void CompanionTabView::RedrawOfferRow(const FriendItem& item) {
    auto found = rows_.find(item.nItemId);
    if (found != rows_.end()) {
        PlaceRow(MakeBuyFriendBlock(item), item.nItemId, found->second.index);
    }
}

// Leaves a gap: other rows keep their index and height, and the count on the bar stays, until a
// list is built again.
void CompanionTabView::RemoveFriendRow(double itemId) {
    auto found = rows_.find(itemId);
    if (found == rows_.end()) {
        return;
    }
    if (found->second.node) {
        found->second.node->RemoveFromParent();
    }
    rows_.erase(found);
}

void CompanionTabView::CheckBtnEnable() {
    if (offerShown_) {
        CheckBtnEnableLabels();
        const bool refreshAffordable = Player()->nGem >= Skills()->GetRefreshPrice();
        // Either change affects the header, so the whole offer is rebuilt; that also refreshes
        // each row's state, hence the return.
        if (CoolTimeManager::getInstance()->CheckCoolTimeDone(kCoolTimeFriend) ||
            refreshAffordable != refreshAffordable_) {
            ShowShopList();
            return;
        }
    }
    std::vector<double> changed;
    for (const auto& [id, row] : rows_) {
        const FriendItem* item = Skills()->GetFriendItem(id);
        // Only a flip counts: at a price of 30, dropping from 50 to 20 redraws the row, while
        // dropping from 50 to 40 leaves it.
        if (item != nullptr && Affordable(*item) != row.affordable) {
            changed.push_back(id);
        }
    }
    for (double id : changed) {
        if (const FriendItem* item = Skills()->GetFriendItem(id)) {
            if (offerShown_) {
                RedrawOfferRow(*item);
            } else {
                RedrawFriendRow(id, false);
            }
        }
    }
}

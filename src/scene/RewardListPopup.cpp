/*
 * Builds the reward inbox from ShopManager's record and draws it again after changes. Tab
 * switches, successful claims and redraws through the port all end in ShowRewardListReal, which
 * drops every child and makes the backdrop, board, buttons and rows anew. The chosen tab and the
 * mark that the gift tab was seen live outside those children, so they survive a redraw. Rows come
 * from MakeLadderBlock on tab 1 and from MakeRewardBlock on tabs 2 and 3, and PopupBoard::AddList
 * puts them into the list window.
 */
#include "scene/RewardListPopup.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/Director.h"
#include "engine/Menu.h"
#include "logic/ShopManager.h"
#include "scene/DeckWidgets.h"
#include "scene/Game.h"
#include "scene/GameSupport.h"
#include "scene/PopupBoard.h"
#include "scene/ScrollLayer.h"
#include "scene/ScrollMenu.h"
#include "store/records/ShopData.h"

using namespace game_scene;

namespace {

using PopupBoard::kRow;
using PopupBoard::kSize;
// The list window covers y 70 to 215 on the board, which keeps it above the two notes at 58 and 45
// and the buttons at 18.
constexpr float kWindowY = 70;
constexpr float kWindowHeight = 145;

ShopManager* Shop() {
    return ShopManager::getInstance();
}

// The collect-all button's place on the board.
constexpr engine::Vec2 kCollectAllOnBoard{kSize.width / 2 + 45, 18};

// The form depends on the kind of money and not on the size of the amount: gold and gems go
// through DoubleToString, other kinds through Notation.
std::string AmountText(int money, double amount) {
    return money == MONEY_GOLD || money == MONEY_GEM ? QuillCommon::DoubleToString(amount)
                                                     : Notation(amount);
}

}  // namespace

// Draws straight after construction, so the caller gets a filled board; the constructor alone
// leaves the node empty.
engine::Ref<RewardListPopup> RewardListPopup::create(Game& game, int tab) {
    engine::Ref<RewardListPopup> popup = engine::Make<RewardListPopup>(game, tab);
    popup->ShowRewardListReal();
    return popup;
}

engine::Vec2 RewardListPopup::TabPoint(int tab) {
    return PopupBoard::OnScreen(PopupBoard::TabOnBoard(tab));
}

// Uses the same constant that places the button in ShowRewardListReal, so the point follows the
// button when it is moved.
engine::Vec2 RewardListPopup::CollectAllPoint() {
    return PopupBoard::OnScreen(kCollectAllOnBoard);
}

// An out-of-range tab is pulled to the nearest one, so 0 opens tab 1 and 7 opens tab 3. The
// drawing code relies on this: it tests for 1 and 3 and takes anything else as the away tab.
RewardListPopup::RewardListPopup(Game& game, int tab) : game_(game), tab_(std::clamp(tab, 1, 3)) {
    SetAnchorPoint({0, 0});
    SetContentSize(engine::Director::getInstance()->VisibleSize());
}

void RewardListPopup::ShowTab(int tab) {
    Effect("BtnTouch.mp3");
    tab_ = std::clamp(tab, 1, 3);
    ShowRewardListReal();
}

void RewardListPopup::ShowRewardListReal() {
    RemoveAllChildren();
    if (tab_ == 3) {
        // Set by drawing, not by the tab button, so an inbox opened directly on the gifts counts
        // too. Later tab switches do not clear it.
        giftTabShown_ = true;
    }
    AddChild(GameHelper::MakeBackdrop());
    engine::Ref<engine::Node> board = DeckWidgets::Block("popup_2.png", kSize);
    board->SetPosition(PopupBoard::Centre());
    AddChild(board);
    PopupBoard::AddTitle(*board, kSize.width, Text("reward_list", "Rewards"));

    engine::Ref<engine::Menu> menu = engine::Menu::Create();
    engine::Ref<engine::MenuItemImage> ok = PopupBoard::AddCloseButtons(
        game_, *menu, kSize.width, 18, [this] { game_.CloseRewardList(); });
    // On the away and gift tabs the OK button makes room for the collect-all one.
    ok->SetPosition(kSize.width / 2 - (tab_ == 1 ? 0 : 45), 18);
    const std::string tabs[3] = {Text("ad", "Video"), Text("not_game", "Away"),
                                 Text("gift", "Gifts")};
    PopupBoard::AddTabs(game_, *menu, tabs, tab_, [this](int n) { ShowTab(n); });
    const bool gift = tab_ == 3;
    if (tab_ != 1) {
        // The count picks only the picture. The button can be tapped in either state, and the
        // callback decides by what was really collected.
        engine::Ref<engine::MenuItemImage> all = game_.MakeButton(
            Shop()->UncollectedRewards(gift) > 0 ? "button4_on.png" : "button4_off.png",
            "button4_off_t.png", Text("get_all", "All"), 13, [this, gift] {
                Effect("BtnTouch.mp3");
                // With nothing collected the board is still right, so it is left as it is.
                if (Shop()->CollectAllRewards(gift) > 0) {
                    ShowRewardListReal();
                }
            });
        all->SetPosition(kCollectAllOnBoard);
        menu->AddItem(all);
    }
    board->AddChild(menu, 2);

    // The rows of the tab: the ladder's eight steps, or the newest entries of one list.
    std::vector<engine::Ref<engine::Node>> rows;
    // Without a record the board still appears with its tabs and buttons, only with no rows.
    ShopData* record = Shop()->GetData();
    if (record != nullptr && tab_ == 1) {
        for (const auto& step : record->arVideoRewardList) {
            if (step) {
                rows.push_back(MakeLadderBlock(step->nVReward_id));
            }
        }
    } else if (record != nullptr) {
        const auto& list = gift ? record->arGiftRewardList : record->arNotGameRewardList;
        std::vector<const GameRewardItem*> shown;
        // Walks back from the newest end and stops once enough matching entries are found. Null
        // entries and those of the other kind do not use up the limit. With a limit of 3 and
        // matching entries 1 to 5, it picks 5, 4, 3.
        for (auto it = list.rbegin();
             it != list.rend() && static_cast<int>(shown.size()) < ShopManager::kRewardListLimit;
             ++it) {
            // Compares two bools: the gift tab takes only GIFT_GIFT entries, the away tab only the
            // others.
            if (*it && ((*it)->nType == GIFT_GIFT) == gift) {
                shown.push_back(it->get());
            }
        }
        // Back to list order, so the picked 5, 4, 3 are shown as 3, 4, 5 with the newest at the
        // bottom.
        std::reverse(shown.begin(), shown.end());
        for (const GameRewardItem* entry : shown) {
            rows.push_back(MakeRewardBlock(*entry, gift));
        }
        engine::Ref<engine::Label> recent =
            OutlinedLabel(Text("recent20", "The latest 20 are kept"), 10);
        recent->SetPosition(kSize.width / 2, 58);
        board->AddChild(recent);
        if (!gift) {
            engine::Ref<engine::Label> desc =
                OutlinedLabel(Text("not_reward_desc", "Earned while you were away"), 10);
            desc->SetPosition(kSize.width / 2, 45);
            board->AddChild(desc);
        }
    }
    // Never less than the window, so a short list still starts at its top edge. If rows were 40
    // high, two rows would need 80 and get 145, while five would get 200.
    const float height = std::max(kWindowHeight, kRow.height * static_cast<float>(rows.size()));
    engine::Ref<engine::Node> container = engine::Node::Create();
    for (size_t i = 0; i < rows.size(); ++i) {
        // Rows are placed by their middle, counting down from the top: in a content height of 200
        // with rows 40 high, the first sits at 180 and the fifth at 20.
        rows[i]->SetPosition(kRow.width / 2, height - kRow.height * (static_cast<float>(i) + 0.5f));
        container->AddChild(rows[i]);
    }
    PopupBoard::AddList(*board, {(kSize.width - kRow.width) / 2, kWindowY},
                        {kRow.width, kWindowHeight}, container, height, 1);
}

engine::Ref<engine::Node> RewardListPopup::MakeRewardBlock(const GameRewardItem& entry, bool gift) {
    engine::Ref<engine::Node> row = DeckWidgets::Block("slot_rewards.png", kRow);
    // The clamp keeps row tags at 1000 or more for a negative nID, and keeps the addition from
    // overflowing for a huge one.
    row->SetTag(kRowTagBase + std::clamp(entry.nID, 0, 1 << 29));
    engine::Ref<engine::Label> text = OutlinedLabel(entry.msg, 10);
    // A message (a server's, a mail's) wraps in the space left of the amount's icon.
    text->SetDimensions({128, kRow.height - 6});
    text->SetVerticalAlignment(engine::TextVAlign::Center);
    text->SetAnchorPoint({0, 0.5f});
    text->SetPosition(8, kRow.height / 2);
    row->AddChild(text);
    engine::Ref<engine::Node> amount =
        DeckWidgets::PriceTag(DeckWidgets::MoneyIcon(entry.nRewardType),
                              AmountText(entry.nRewardType, entry.nReward), 11);
    amount->SetPosition(160, kRow.height / 2);
    row->AddChild(amount);
    // A collected entry gets a plain badge and returns before the menu is made, so only
    // uncollected rows carry a claim button.
    if (entry.bDone) {
        engine::Ref<engine::Node> done =
            DeckWidgets::Block("button_rewards_Inactive_blank.png", {70, 30});
        done->SetPosition(228, kRow.height / 2);
        engine::Ref<engine::Label> label = OutlinedLabel(Text("get_reward", "Done"), 11);
        label->SetPosition(35, 15);
        done->AddChild(label);
        row->AddChild(done);
        return row;
    }
    // The callback keeps the number and not the entry, which belongs to ShopManager's record and
    // may have changed by the time of the tap.
    const int id = entry.nID;
    // A ScrollMenu and not a plain menu, so that a drag starting on the claim button still scrolls
    // the list.
    engine::Ref<ScrollMenu> menu = ScrollMenu::create();
    menu->SetPosition(0, 0);
    engine::Ref<engine::MenuItemImage> collect =
        game_.MakeButton("button_rewards.png", "button_rewards_Inactive.png",
                         Text("reward_get", "Claim"), 11, [this, gift, id] {
                             Effect("BtnTouch.mp3");
                             if (Shop()->CollectReward(gift, id)) {
                                 ShowRewardListReal();
                             }
                         });
    collect->SetTag(id);
    collect->SetPosition(228, kRow.height / 2);
    menu->AddItem(collect);
    row->AddChild(menu);
    return row;
}

// Compares the step with the record's current one: below it is done, equal is the step in
// progress, above is still to come. With nNowVRID at 3, steps 1 and 2 say Done, step 3 has a
// half-faded badge and step 4 onwards uses the inactive pictures. These rows only inform; they
// have no button.
engine::Ref<engine::Node> RewardListPopup::MakeLadderBlock(int step) {
    const ShopData* record = Shop()->GetData();
    const VideoRewardItem* item = Shop()->GetNowRewardVideoItem(step);
    const int now = record != nullptr ? record->nNowVRID : 1;
    engine::Ref<engine::Node> row =
        DeckWidgets::Block(step <= now ? "slot_rewards.png" : "slot_rewards_Inactive.png", kRow);
    engine::Ref<engine::Label> text = OutlinedLabel(
        QuillCommon::FormatOne(Text("reward_step", "%d Step"), std::to_string(step)), 11);
    text->SetAnchorPoint({0, 0.5f});
    text->SetPosition(10, kRow.height / 2);
    row->AddChild(text);
    // A step without a reward item keeps its row and step text, just without the badge.
    if (item == nullptr) {
        return row;
    }
    const bool gem = item->strReward_type == "gem";
    engine::Ref<engine::Node> corner =
        DeckWidgets::Block(step < now    ? "button_rewards_Inactive_blank.png"
                           : step == now ? "button_rewards_Inactive_blank.png"
                                         : "button_rewards_Inactive.png",
                           {70, 30});
    corner->SetPosition(228, kRow.height / 2);
    engine::Ref<engine::Node> reward = DeckWidgets::PriceTag(
        gem ? "gem.png" : "gold.png", QuillCommon::DoubleToString(item->nVal), 11);
    reward->SetPosition(40, 15);
    corner->AddChild(reward);
    if (step < now) {
        reward->SetOpacity(85);
        engine::Ref<engine::Label> done = OutlinedLabel(Text("get_reward", "Done"), 11);
        // The negative x puts the label to the left of the badge's own 70-point box, beside the
        // reward and not over it.
        done->SetPosition(-60, 15);
        corner->AddChild(done);
    } else if (step == now) {
        corner->SetOpacity(127);
    } else {
        reward->SetOpacity(85);
    }
    row->AddChild(corner);
    return row;
}

void RewardListPopup::OnExit() {
    GameHelper* helper = Helper();
    helper->bPopupOpen = false;
    helper->bGamePopupOpen = false;
    engine::Director::getInstance()->Resume();
    PortNode::OnExit();
}

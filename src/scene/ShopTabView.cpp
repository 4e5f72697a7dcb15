/*
 * Draws the shop tab's scrolling list and carries its taps to the code that grants the goods.
 * RedrawShopList rebuilds all rows from the shop record, the stage, the ad data and the settings,
 * using MakeRow for the common layout and MakeRewardBlock for the video reward. The countdown
 * label can also be changed in place through SetRewardTimerLabel. Passes and packages go through
 * ConfirmSimulated, which grants only once the player presses Buy in its popup; for a package,
 * ShowPackage puts a detail board before that. The gem exchange calls ShopManager directly.
 */
#include "scene/ShopTabView.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "engine/Menu.h"
#include "logic/ShopManager.h"
#include "logic/SkillManager.h"
#include "scene/CharacterImages.h"
#include "scene/DeckWidgets.h"
#include "scene/Game.h"
#include "scene/GameSupport.h"
#include "scene/ScrollMenu.h"
#include "services/AdManager.h"
#include "services/ShopGrants.h"
#include "store/records/AdData.h"
#include "store/records/ShopData.h"

using namespace game_scene;

namespace {

constexpr float kPanelWidth = 394;
constexpr float kListWindow = 230;

ShopManager* Shop() {
    return ShopManager::getInstance();
}

std::string ShopText(const std::string& key) {
    return Text(key, "-");
}

// Anchored at the left middle, so texts of any length start at the same x and y gives the middle
// of the label.
engine::Ref<engine::Label> RowLabel(const std::string& text, float size, float y,
                                    engine::Color3 colour) {
    engine::Ref<engine::Label> label = TextLabel(text, size);
    label->SetAnchorPoint({0, 0.5f});
    label->SetTextColor(colour);
    label->SetPosition(ShopTabView::kTextLeft, y);
    return label;
}

}  // namespace

// The first draw is done here, so the view already has its rows when the caller gets it.
engine::Ref<ShopTabView> ShopTabView::create(Game& game) {
    engine::Ref<ShopTabView> view = engine::Make<ShopTabView>(game);
    view->RedrawShopList();
    return view;
}

ShopTabView::ShopTabView(Game& game) : game_(game) {
    SetAnchorPoint({0, 0});
    SetContentSize({kPanelWidth, 240});
}

// `room` is the width at which the description wraps; its height of 0 sets no limit. A row with
// more than one button has to pass its own room, as MakeRewardBlock does, or the text would run
// under the buttons.
engine::Ref<engine::Node> ShopTabView::MakeRow(const std::string& icon, const std::string& name,
                                               const std::string& description, float room) {
    engine::Ref<engine::Node> row =
        DeckWidgets::Block("ListBlock_t.png", {kPanelWidth, kRowHeight});
    engine::Ref<engine::Sprite> picture = QuillCommon::GetSprite(icon);
    picture->SetPosition(32, kRowHeight / 2);
    row->AddChild(picture);
    row->AddChild(RowLabel(name, 13, 42, {255, 255, 0}));
    // The description wraps in the room left of the row's buttons (two lines fit under the name).
    engine::Ref<engine::Label> about = RowLabel(description, 10, 20, engine::kWhite);
    about->SetDimensions({room, 0});
    about->SetHorizontalAlignment(engine::TextHAlign::Left);
    row->AddChild(about);
    return row;
}

void ShopTabView::RedrawShopList() {
    RemoveAllChildren();
    // The old label went with the removed children. Letting go of it keeps SetRewardTimerLabel
    // from writing to a label that is no longer shown; MakeRewardBlock makes the new one below.
    timerLabel_.reset();
    const ShopData* shop = Shop()->GetData();
    const GameLogicData* stage = Stage();
    const AdData* ads = AdManager::getInstance()->GetData();
    std::vector<engine::Ref<engine::Node>> rows;
    // Gives a row its right-hand button in a ScrollMenu of its own, so drags still reach the list.
    // `on` chooses only the picture; the action is attached either way. The item is returned so
    // that a caller can hang more on it.
    auto button = [this](engine::Node* row, const std::string& caption, bool on,
                         std::function<void()> action, int tag) {
        engine::Ref<ScrollMenu> menu = ScrollMenu::create();
        menu->SetPosition(0, 0);
        engine::Ref<engine::MenuItemImage> item =
            game_.MakeButton(on ? "button3_on.png" : "button3_off.png", "button3_off_t.png",
                             caption, 13, std::move(action));
        item->SetTag(tag);
        item->SetScale(0.85f);
        item->SetPosition(340, kRowHeight / 2);
        menu->AddItem(item);
        row->AddChild(menu);
        return item;
    };

    // The share row appears only while settings exist and bSR is not set. TouchShare depends on
    // the first of these, as it reads the settings without a test.
    if (Settings() != nullptr && !Settings()->bSR) {
        engine::Ref<engine::Node> share =
            MakeRow("shop7.png", ShopText("social_guide"), ShopText("invite_guide"));
        button(
            share.get(), Text("share", "Share"), true, [this] { TouchShare(); }, 0);
        rows.push_back(share);
    }
    rows.push_back(MakeRewardBlock());
    // The number builds every key of the row: pass 2 takes the picture shop2.png and the texts
    // shop2 and shop2_desc.
    for (int pass = 1; pass <= 3; ++pass) {
        const std::string name = "shop" + std::to_string(pass);
        engine::Ref<engine::Node> row =
            MakeRow(name + ".png", ShopText(name), ShopText(name + "_desc"));
        row->SetTag(kTagPassRow + pass);
        // Passes 1 and 2 lose their Buy button while their stage value is above 1, so a Speed48 of
        // 2 hides the first one's and a value of 1 shows it. Pass 3 has no such test and can be
        // bought again at any time; it shows its remaining count instead.
        const bool running = stage != nullptr && ((pass == 1 && stage->Speed48 > 1) ||
                                                  (pass == 2 && stage->Buff48 > 1));
        if (!running) {
            button(
                row.get(), Text("buy", "Buy"), true, [this, pass] { BuyPass(pass); }, pass);
        }
        if (pass == 3 && ads != nullptr && ads->nBuffCnt > 0) {
            engine::Ref<engine::Label> left =
                NumberLabel(Text("shop3_t", "Cnt :") + " " + std::to_string(ads->nBuffCnt), 10);
            left->SetPosition(270, 12);
            row->AddChild(left);
        }
        rows.push_back(row);
    }
    for (int package = 1; package <= 3; ++package) {
        // Packages 1 and 2 leave the list once their flag in the record is set, and the rows below
        // move up. Package 3 has no flag here and stays listed.
        if (shop != nullptr && ((package == 1 && shop->bP1) || (package == 2 && shop->bP2))) {
            continue;
        }
        const std::string name = "package" + std::to_string(package);
        engine::Ref<engine::Node> row = MakeRow("Package" + std::to_string(package) + ".png",
                                                ShopText(name), ShopText(name + "_desc"));
        row->SetTag(package);
        button(
            row.get(), Text("show", "Show"), true, [this, package] { ShowPackage(package); },
            package);
        rows.push_back(row);
    }
    engine::Ref<engine::Node> exchange = MakeRow("shop8.png", ShopText("shop8"), "");
    exchange->SetTag(kTagExchange);
    // The 50 decides only which picture the button gets and has to match the price tag below. A
    // plain pointer will do for the item, because the row's menu holds it.
    engine::MenuItemImage* buy = button(
        exchange.get(), Text("buy", "Buy"), Player()->nGem >= 50, [] { Shop()->BuyGemGold(); },
        kTagExchange);
    engine::Ref<engine::Node> price = DeckWidgets::PriceTag("gem.png", "50", 11);
    price->SetPosition(buy->ContentSize().width / 2 + 12, -8);
    // As a child of the button the price moves and scales with it; its y of -8 puts it at the
    // button's lower edge.
    buy->AddChild(price);
    rows.push_back(exchange);

    // At least the window's height, so a short list hangs from the top and the offset below
    // becomes 0.
    contentHeight_ = std::max(kListWindow, kRowHeight * static_cast<float>(rows.size()));
    container_ = engine::Node::Create();
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i]->SetPosition(kPanelWidth / 2,
                             contentHeight_ - kRowHeight * (static_cast<float>(i) + 0.5f));
        container_->AddChild(rows[i]);
    }
    engine::Ref<ScrollLayer> list = ScrollLayer::create();
    // The starting offset shows the top of the list: a content height of 600 gives 230 - 600 =
    // -370. As every redraw builds a new view, it also brings the player back to the top.
    list->CreateScroll({0, 5}, {kPanelWidth, kListWindow}, container_,
                       {kPanelWidth, contentHeight_}, engine::ScrollView::Direction::Vertical,
                       {0, kListWindow - contentHeight_});
    AddChild(list);
}

engine::Ref<engine::Node> ShopTabView::MakeRewardBlock() {
    const ShopData* shop = Shop()->GetData();
    // Without a record no step is looked up, and the row falls back to the gold picture.
    const VideoRewardItem* step =
        shop != nullptr ? Shop()->GetNowRewardVideoItem(shop->nNowVRID) : nullptr;
    const bool gem = step != nullptr && step->strReward_type == "gem";
    engine::Ref<engine::Node> row =
        MakeRow(gem ? "shop_reward_gem.png" : "shop_reward_gold.png", ShopText("reward_video"),
                ShopText("reward_video_desc"), kVideoTextRoom);
    row->SetTag(kTagVideoRow);
    engine::Ref<ScrollMenu> menu = ScrollMenu::create();
    menu->SetPosition(0, 0);
    engine::Ref<engine::MenuItemImage> list =
        game_.MakeButton("button2_on.png", "button2_off.png", Text("reward_list", "Rewards"), 13,
                         [this] { game_.ShowRewardList(1); });
    list->SetScale(0.8f);  // 72 points wide; its caption 10.4 points on the screen
    list->SetPosition(250, kRowHeight / 2);
    menu->AddItem(list);
    // Read once, so that the button's picture, its caption and the countdown agree within one
    // draw.
    const int left = Shop()->RewardTimeLeft();
    engine::Ref<engine::MenuItemImage> claim =
        game_.MakeButton(left > 0 ? "button3_off.png" : "button3_on.png", "button3_off_t.png",
                         left > 0 ? Text("waiting", "Waiting") : Text("get_enable", "Enable"), 12,
                         [] { Shop()->GetReward(); });
    claim->SetScale(0.85f);
    // Raised by 6 to leave room for the countdown under the button.
    claim->SetPosition(340, kRowHeight / 2 + 6);
    menu->AddItem(claim);
    row->AddChild(menu);
    // Made even when no time is left, so that SetRewardTimerLabel has a label to write to.
    timerLabel_ = NumberLabel(left > 0 ? QuillCommon::GetTimeStr(left) : "", 10);
    timerLabel_->EnableOutline(engine::kBlack, 1);
    timerLabel_->SetPosition(340, 8);
    row->AddChild(timerLabel_);
    return row;
}

// Changes only the text, so a running countdown does not disturb the player's place in the list.
// Does nothing while there is no label.
void ShopTabView::SetRewardTimerLabel(const std::string& text) {
    if (timerLabel_) {
        timerLabel_->SetString(text);
    }
}

// Redraws the whole list and not just the one row, since the button, its caption and the picture
// may all change together.
void ShopTabView::RedrawRewardRow() {
    RedrawShopList();
}

void ShopTabView::TouchShare() {
    Effect("BtnTouch.mp3");
    QuillCommon* common = QuillCommon::getInstance();
    const std::string text =
        QuillCommon::FormatOne(Text("post_desc", "%s"), Settings()->strUserName) + " #KIV " +
        common->GetDownLink();
    common->ShareSNS(text, common->GetScreenShotImgPath());
}

// The one gate before a pass or package is granted. It returns without a word while a popup is
// open, the stage is suspended or the deck is sliding, so callers must not take a return as a
// purchase. `what` is the name shown in the question.
void ShopTabView::ConfirmSimulated(const std::string& what, std::function<void()> grant) {
    GameHelper* helper = Helper();
    if (helper->bPopupOpen || Logic()->StageSuspended() || game_.IsDeckSliding()) {
        return;
    }
    Effect("popup.mp3");
    helper->SelectPopup(&game_, QuillCommon::FormatOne(Text("simulated_buy", "%s"), what), true,
                        PopupButton{[grant = std::move(grant)] {
                                        // The question is closed before the grant runs, so a popup
                                        // opened by the grant is not the one closed here.
                                        GameHelper::getInstance()->ClosePopup();
                                        grant();
                                    },
                                    Text("buy", "Buy")});
}

// The pass number is copied into the callback, which runs after this method has returned.
void ShopTabView::BuyPass(int pass) {
    ConfirmSimulated(ShopText("shop" + std::to_string(pass)),
                     [pass] { ShopGrants::getInstance()->BuyDoneAdBuff(pass); });
}

void ShopTabView::BuyPackage(int package) {
    ConfirmSimulated(ShopText("package" + std::to_string(package)),
                     [package] { ShopGrants::getInstance()->BuyDonePackage(package); });
}

void ShopTabView::ShowPackage(int package) {
    GameHelper* helper = Helper();
    if (game_.IsDeckSliding() || Logic()->StageSuspended()) {
        return;
    }
    // The player gets a notice in place of the board, so the purchase cannot be started from here
    // while IsMaxFriend holds.
    if (SkillManager::getInstance()->IsMaxFriend()) {
        Effect("popup.mp3");
        helper->NotifyPopup(&game_, Text("full_friend", "error"), true);
        return;
    }
    helper->ToastClose();
    if (helper->bPopupOpen) {
        return;
    }
    Effect("popup.mp3");
    const ShopGrants::Package contents = ShopGrants::Contents(package);
    const std::string name = "package" + std::to_string(package);
    engine::Ref<engine::Sprite> board = QuillCommon::GetSprite("popup_2.png");
    // The fallback size covers a board picture without a width, where positions worked out from it
    // would go wrong: the close button, for one, would land at x -20.
    const engine::Size size =
        board->ContentSize().width > 0 ? board->ContentSize() : engine::Size{300, 330};
    auto text = [&](const std::string& value, float fontSize, float x, float y) {
        engine::Ref<engine::Label> label = TextLabel(value, fontSize);
        label->SetTextColor(engine::kBlack);
        label->SetPosition(x, y);
        board->AddChild(label);
    };
    text(ShopText(name), 16, size.width / 2, 301);
    engine::Ref<engine::Sprite> picture =
        QuillCommon::GetSprite("Package" + std::to_string(package) + "_detail.png");
    picture->SetPosition(size.width / 2, 220);
    board->AddChild(picture);
    text(Text(name + "_t", "Buy Now!"), 14, size.width / 2, 150);
    const ShopData* shop = Shop()->GetData();
    const int rebirths = shop != nullptr ? shop->nP3 : 0;
    std::string grade = "S";
    // Only package 3 adds the record's nP3 to the grade: a value of 2 gives "S2", while 0 or
    // another package gives plain "S".
    if (package == 3 && rebirths > 0) {
        grade += std::to_string(rebirths);
    }
    // The picture here and the name below are looked up with the same type and index, so they must
    // be changed together.
    engine::Ref<engine::Node> companion = CharacterImages::MakeChrImageSmall(
        CharacterImages::GetRaceItem(Settings()->nChrType, contents.companionIndex));
    companion->SetPosition(60, 115);
    board->AddChild(companion);
    // Each FormatOne call fills one placeholder, the inner one with the grade and the outer one
    // with the companion's name, so the nesting sets the word order.
    text(QuillCommon::FormatOne(
             QuillCommon::FormatOne(Text("package_b", "S %s %s"), grade),
             StatManager::getInstance()->GetChrName(Settings()->nChrType, contents.companionIndex)),
         12, 190, 115);
    engine::Ref<engine::Node> gems =
        DeckWidgets::PriceTag("gem.png", "X " + QuillCommon::DoubleToString(contents.gems), 12);
    gems->SetPosition(90, 80);
    board->AddChild(gems);
    engine::Ref<engine::Node> gold =
        DeckWidgets::PriceTag("gold.png", "X " + QuillCommon::DoubleToString(contents.gold), 12);
    gold->SetPosition(200, 80);
    board->AddChild(gold);
    // Dark on the cream, as the board's other texts.
    for (engine::Node* tag : {gems.get(), gold.get()}) {
        DeckWidgets::PriceTagLabel(tag)->SetTextColor(engine::kBlack);
    }
    engine::Ref<engine::Sprite> treasure =
        QuillCommon::GetSprite("treasure" + std::to_string(contents.treasureId) + ".png");
    treasure->SetScale(0.6f);
    treasure->SetPosition(60, 48);
    board->AddChild(treasure);
    text(Text("treasure" + std::to_string(contents.treasureId), "-"), 12, 180, 48);

    engine::Ref<engine::Menu> menu = engine::Menu::Create();
    engine::Ref<engine::MenuItemImage> close =
        engine::MenuItemImage::Create("exit.png", "exit_t.png", [this](engine::MenuItem*) {
            Effect("BtnTouch.mp3");
            game_.CloseScenePopup();
        });
    close->SetPosition(size.width - 20, 293);
    menu->AddItem(close);
    engine::Ref<engine::MenuItemImage> buy = game_.MakeButton(
        "button3_on.png", "button3_off_t.png", Text("buy", "Buy"), 15, [this, package] {
            // The board must go first: ConfirmSimulated, called through BuyPackage, refuses while
            // a popup is open.
            game_.CloseScenePopup();
            BuyPackage(package);
        });
    buy->SetPosition(size.width / 2, 15);
    menu->AddItem(buy);
    board->AddChild(menu);
    // Handed over last, once all the texts, pictures and buttons are on the board.
    game_.OpenScenePopup(board);
}

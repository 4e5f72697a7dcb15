#include "scene/BoostColumnView.h"

#include <utility>

#include "common/QuillCommon.h"
#include "engine/Director.h"
#include "logic/GameLogicManager.h"
#include "store/records/GameLogicData.h"

namespace {

constexpr float kEdgeGap = 2;  // between a button and the screen's right edge
constexpr float kBoostFontSize = 10;
constexpr float kDungeonCaptionY = 7;  // the dungeon button's caption, from its foot
// The text's place on a boost button: right of the icon (which ends 26 points in), inside the
// frame (3 points wide at the right).
constexpr float kBoostTextLeft = 26;
constexpr float kBoostTextRight = 4;
constexpr float kBoostTextMargin = 4;  // above and below, inside the frame

// Writes a boost's name or time on its button, in the room beside the icon. The button is wide
// enough for every name on one line at the button's size ("HP 10% UP", "공격 1.5배"); a longer
// text would wrap at its spaces, then shrink.
void FitBoostText(engine::Label* label, const engine::Node& button) {
    const engine::Size box = button.ContentSize();
    const float width = box.width - kBoostTextLeft - kBoostTextRight;
    label->SetFontSize(kBoostFontSize);
    // The button's anchor is its bottom left.
    label->SetPosition(button.Position().x + kBoostTextLeft + width / 2,
                       button.Position().y + box.height / 2);
    QuillCommon::FitLabelInBox(label, {width, box.height - 2 * kBoostTextMargin});
}

float ScreenWidth() {
    return engine::Director::getInstance()->VisibleSize().width;
}

// A holder covering the screen from its bottom left, so buttons are placed in screen points.
engine::Ref<engine::Sprite> MakeHolder() {
    engine::Ref<engine::Sprite> holder = engine::Sprite::Create("blank_mid.png");
    holder->SetAnchorPoint({0, 0});
    holder->SetPosition(0, 0);
    return holder;
}

// An image button with its bottom edge at `y` and its right edge 2 points inside the screen.
engine::Ref<engine::MenuItemImage> MakeEdgeButton(const std::string& normal,
                                                  const std::string& pressed, float y,
                                                  std::function<void()> action) {
    engine::Ref<engine::MenuItemImage> item = engine::MenuItemImage::Create(
        normal, pressed, [action = std::move(action)](engine::MenuItem*) {
            if (action) {
                action();
            }
        });
    item->SetAnchorPoint({0, 0});
    item->SetPosition(ScreenWidth() - item->ContentSize().width - kEdgeGap, y);
    return item;
}

engine::Ref<engine::Label> CentredLabel(engine::Node* on, const std::string& text, float size) {
    QuillCommon* common = QuillCommon::getInstance();
    engine::Ref<engine::Label> label = engine::Label::Create(text, common->GetFont(), size);
    const engine::Size box = on->ContentSize();
    label->SetPosition(box.width / 2, box.height / 2);
    on->AddChild(label);
    return label;
}

const char* BoostIcon(BOOST_TYPE boost) {
    switch (boost) {
        case BOOST_SPEED:
            return "boost_speed.png";
        case BOOST_AUTO:
            return "boost_auto.png";
        case BOOST_ATTACK:
            return "boost_attack.png";
        default:
            return "boost_hp.png";
    }
}

float BoostRow(BOOST_TYPE boost) {
    switch (boost) {
        case BOOST_AUTO:
            return BoostColumnView::kAutoY;
        case BOOST_SPEED:
            return BoostColumnView::kSpeedY;
        case BOOST_ATTACK:
            return BoostColumnView::kAttackY;
        default:
            return BoostColumnView::kDungeonHPY;
    }
}

void PressBoost(BOOST_TYPE boost) {
    GameLogicManager* rules = GameLogicManager::getInstance();
    switch (boost) {
        case BOOST_AUTO:
            rules->TouchGameAuto();
            break;
        case BOOST_SPEED:
            rules->TouchGameDouble();
            break;
        case BOOST_ATTACK:
            rules->TouchGameBuff();
            break;
        default:
            rules->TouchDungeonHP();
            break;
    }
}

}  // namespace

engine::Ref<BoostColumnView> BoostColumnView::create(Actions actions) {
    return engine::Make<BoostColumnView>(std::move(actions));
}

BoostColumnView::BoostColumnView(Actions actions) : actions_(std::move(actions)) {
    SetAnchorPoint({0, 0});
    SetPosition(0, 0);
    SetContentSize(engine::Director::getInstance()->VisibleSize());
    serviceHolder_ = MakeHolder();
    boostHolder_ = MakeHolder();
    AddChild(serviceHolder_, 0, kTagServiceHolder);
    AddChild(boostHolder_, 0, kTagBoostHolder);
    BuildServiceButtons();
}

BoostColumnView::~BoostColumnView() = default;

void BoostColumnView::BuildServiceButtons() {
    engine::Ref<engine::Menu> menu = engine::Menu::Create();
    auto add = [&](const char* normal, const char* pressed, float y, int tag,
                   std::function<void()> action) {
        engine::Ref<engine::MenuItemImage> item = MakeEdgeButton(normal, pressed, y, action);
        item->SetTag(tag);
        menu->AddItem(item);
        return item;
    };
    add("option.png", "option.png", kOptionY, kTagOption, actions_.showOption);
    add("Achievements.png", "Achievements.png", kAchievementsY, kTagAchievements,
        actions_.showAchievements);
    add("google.png", "google.png", kRankY, kTagRank, actions_.showRank);
    engine::Ref<engine::MenuItemImage> dungeon = add("castle_button.png", "castle_button.png",
                                                     kDungeonY, kTagDungeon, actions_.enterDungeon);
    // The caption stands at the foot of the button, under the castle, as the race-war button's.
    engine::Ref<engine::Label> caption = CentredLabel(
        dungeon.get(), QuillCommon::getInstance()->GetTextOrFallback("dungeon", "Dungeon"),
        kBoostFontSize);
    caption->EnableOutline(engine::kBlack, 1);
    caption->SetPosition(dungeon->ContentSize().width / 2, kDungeonCaptionY);
    QuillCommon::AutoChangeSizeForLabel(caption.get(), dungeon->ContentSize().width - 8);
    const GameLogicData* stage = GameLogicManager::getInstance()->GetData();
    if (stage == nullptr || stage->nNowStage < kDungeonStage) {
        dungeon->SetOpacity(kDungeonClosedOpacity);
    }
    serviceHolder_->AddChild(menu);
}

void BoostColumnView::Build(BOOST_TYPE boost, engine::Node* holder) {
    if (boost < 0 || boost >= kBoostCount) {
        return;
    }
    if (buttons_[boost]) {
        if (engine::Node* menu = buttons_[boost]->Parent()) {
            menu->RemoveFromParent();
        }
    }
    buttons_[boost].reset();
    labels_[boost].reset();
    if (holder == nullptr) {
        return;
    }
    engine::Ref<engine::MenuItemImage> item = MakeEdgeButton(
        "Videoads.png", "Videoads_t.png", BoostRow(boost), [boost] { PressBoost(boost); });
    // Each boost shows its own icon at the left, so running boosts can be told apart; the time
    // stands in the rest of the button.
    const engine::Size box = item->ContentSize();
    engine::Ref<engine::Sprite> icon = QuillCommon::GetSprite(BoostIcon(boost));
    icon->SetPosition(box.height / 2 + 1, box.height / 2);
    item->AddChild(icon);
    buttons_[boost] = item;
    engine::Ref<engine::Menu> menu = engine::Menu::Create();
    menu->AddItem(item);
    // The text lies over the button, not in it: a running or cooling boost dims its button, and
    // the time left on it stays at full strength (outlined for the cool-down's red on the navy).
    labels_[boost] =
        engine::Label::Create("00:00", QuillCommon::getInstance()->GetFont(), kBoostFontSize);
    labels_[boost]->EnableOutline(engine::kBlack, 1);
    menu->AddChild(labels_[boost], 1);
    FitBoostText(labels_[boost].get(), *item);
    holder->AddChild(menu, 0, kTagBoostMenu + boost);
}

void BoostColumnView::SetOpacity(BOOST_TYPE boost, int opacity) {
    if (boost < 0 || boost >= kBoostCount || !buttons_[boost]) {
        return;
    }
    buttons_[boost]->SetOpacity(static_cast<std::uint8_t>(opacity < 0     ? 0
                                                          : opacity > 255 ? 255
                                                                          : opacity));
}

void BoostColumnView::SetLabel(BOOST_TYPE boost, const BoostLabel& label) {
    if (boost < 0 || boost >= kBoostCount || !labels_[boost]) {
        return;
    }
    labels_[boost]->SetString(label.text);
    labels_[boost]->SetTextColor({label.r, label.g, label.b});
    // A running boost's time or an idle boost's name: either fits beside the icon.
    FitBoostText(labels_[boost].get(), *buttons_[boost]);
}

void BoostColumnView::OnEnter() {
    PortNode::OnEnter();
    // Built through the port, in column order, so the rules remember which buttons exist.
    GameLogicManager* rules = GameLogicManager::getInstance();
    rules->ShowGameAutoBtn(boostHolder_.get());
    rules->ShowGameDoubleBtn(boostHolder_.get());
    rules->ShowGameBuffBtn(boostHolder_.get());
    rules->CheckTimerString();
}

void BoostColumnView::OnExit() {
    PortNode::OnExit();
    // Another column (a new play scene already on screen) keeps its buttons counting.
    if (!Ports::Boosts().IsInstalled()) {
        GameLogicManager::getInstance()->boostBtnExists.fill(false);
    }
}

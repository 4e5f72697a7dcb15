#include "scene/AdStandInPanel.h"

#include "engine/Director.h"
#include "engine/Menu.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "scene/GameSupport.h"

using namespace game_scene;

namespace {

constexpr float kWidth = 394;
constexpr float kHeight = 700;
const char* const kTimer = "AdStandInCountdown";

std::string LeftText(int seconds) {
    return QuillCommon::FormatOne(Text("ad_standin_left", "Reward in %d s"),
                                  std::to_string(seconds));
}

engine::Ref<engine::Label> BoardText(const std::string& text, float size, float width) {
    engine::Ref<engine::Label> label = TextLabel(text, size);
    label->SetColor(engine::kBlack);
    QuillCommon::AutoChangeSizeForLabel(label.get(), width);
    return label;
}

}  // namespace

void AdStandInPanel::Show(AdStandIn::Panel panel, int /*placement*/) {
    engine::Scene* scene = engine::Director::getInstance()->RunningScene();
    // HideMiddle is a request to remove the middle box, not a panel to build, so it returns before
    // anything is made. Find copes with a missing scene, which is why the null check can wait
    // until below.
    if (panel == AdStandIn::Panel::HideMiddle) {
        if (AdStandInPanel* middle = Find(AdStandIn::Panel::Middle)) {
            middle->RemoveFromParent();
        }
        return;
    }
    // One panel of each kind at a time: a second Show of the same kind leaves the first as it is,
    // so a running countdown is not started over. Panels of different kinds may be up together.
    if (scene == nullptr || Find(panel) != nullptr) {
        return;
    }
    engine::Ref<AdStandInPanel> node = engine::Make<AdStandInPanel>(panel);
    node->Build();
    // From here the scene's reference keeps the panel alive, as `node` lets go when this function
    // returns.
    scene->AddChild(node, kZ, kTag);
}

AdStandInPanel* AdStandInPanel::Find(AdStandIn::Panel panel) {
    engine::Scene* scene = engine::Director::getInstance()->RunningScene();
    if (scene == nullptr) {
        return nullptr;
    }
    // Every panel goes on the scene under kTag (Show): the tag rules out the scene's other
    // children without a type check each (the automatic player asks every tick).
    for (const auto& child : scene->Children()) {
        if (child->Tag() != kTag) {
            continue;
        }
        // A tag is only a number that another node could carry too, so the cast confirms the type
        // before panel_ is read.
        auto* shown = dynamic_cast<AdStandInPanel*>(child.get());
        if (shown != nullptr && shown->panel_ == panel) {
            return shown;
        }
    }
    return nullptr;
}

AdStandInPanel::AdStandInPanel(AdStandIn::Panel panel) : panel_(panel) {
    // With the anchor at the bottom left and no position set, the children's positions are design
    // points of the scene.
    SetAnchorPoint({0, 0});
    SetContentSize({kWidth, kHeight});
}

void AdStandInPanel::Build() {
    const bool middle = panel_ == AdStandIn::Panel::Middle;
    // The backdrop takes every touch the panel leaves; the middle box takes none.
    engine::Ref<engine::Node> holder =
        middle ? engine::Node::Create() : engine::Ref<engine::Node>(GameHelper::MakeBackdrop());
    AddChild(holder);

    engine::Ref<engine::Sprite> board =
        engine::Sprite::Create(middle ? "ListBlock_t.png" : "popup_2.png");
    // The height of the board's centre: 120 for the middle box, 350 (half of 700) for the other
    // two. The close button's position below depends on it.
    const float boardY = middle ? 120 : kHeight / 2;
    board->SetPosition(kWidth / 2, boardY);
    holder->AddChild(board);
    const engine::Size size = board->ContentSize();

    engine::Ref<engine::Label> title =
        BoardText(Text("ad_standin", "Stand-in advertisement"), middle ? 16 : 22, size.width - 24);
    title->SetPosition(size.width / 2, size.height - (middle ? 18 : 40));
    board->AddChild(title);
    const char* key = panel_ == AdStandIn::Panel::Video ? "ad_standin_video" : "ad_standin_desc";
    const char* fallback = panel_ == AdStandIn::Panel::Video
                               ? "No real ad: watch to the end for the reward"
                               : "No real ad network is contacted";
    // A sentence: it wraps on the board (anywhere in a Japanese one) rather than shrinking.
    engine::Ref<engine::Label> desc = TextLabel(Text(key, fallback), 14);
    desc->SetColor(engine::kBlack);
    desc->SetDimensions({size.width - 24, 0});
    desc->SetHorizontalAlignment(engine::TextHAlign::Center);
    desc->SetPosition(size.width / 2, middle ? 18 : size.height - 90);
    board->AddChild(desc);
    // The middle box ends here, without a close button or key listener; Show(HideMiddle) is what
    // takes it away.
    if (middle) {
        return;
    }
    if (panel_ == AdStandIn::Panel::Video) {
        // Fitted once, at the starting value: the number only falls, so no later text has more
        // digits than this one.
        countdown_ = BoardText(LeftText(left_), 20, size.width - 24);
        countdown_->SetPosition(size.width / 2, size.height / 2);
        board->AddChild(countdown_);
        // The first Tick comes a second after the panel is built, so the starting number stands
        // for a full second.
        Schedule(kTimer, 1.0f, [this](float) { Tick(); });
    }
    engine::Ref<engine::MenuItemImage> close = engine::MenuItemImage::Create(
        "button3_on.png", "button3_off.png", [this](engine::MenuItem*) { Close(); });
    close->SetTag(1);
    engine::Ref<engine::Label> caption = TextLabel(Text("close", "Close"), 16);
    caption->EnableOutline(engine::kBlack, 2);
    caption->SetPosition(close->ContentSize().width / 2, close->ContentSize().height / 2);
    QuillCommon::AutoChangeSizeForLabel(caption.get(), close->ContentSize().width - 8);
    close->AddChild(caption);
    // CloseButtonPoint() in the scene's points.
    close->SetPosition(size.width / 2, CloseButtonPoint().y - (boardY - size.height / 2));
    engine::Ref<engine::Menu> menu = engine::Menu::Create();
    menu->SetPosition(0, 0);
    menu->AddItem(close);
    board->AddChild(menu);
    // The back key is the close button's: the screens beneath never hear it while the panel is
    // up, as they take none of its touches either.
    auto keys = engine::Make<engine::KeyListener>();
    keys->claimsKeys = true;
    keys->onReleased = [this](engine::KeyCode key) {
        if (key == engine::KeyCode::Back) {
            Close();
        }
    };
    AddKeyListener(keys);
}

// Runs once a second on a video panel only, so countdown_ is set. The last number shown is 1, as
// at zero the panel goes instead of writing a new text.
void AdStandInPanel::Tick() {
    left_ -= 1;
    if (left_ > 0) {
        countdown_->SetString(LeftText(left_));
        return;
    }
    Unschedule(kTimer);
    AdStandIn::Instance().Watched();
    // Kept last: the scene may hold the only reference to the panel, so no member may be used
    // after this.
    RemoveFromParent();
}

// Reached from the button, the back key and callers outside. Only a video has a result to report;
// a full-screen advertisement just goes.
void AdStandInPanel::Close() {
    Effect("BtnTouch.mp3");
    if (panel_ == AdStandIn::Panel::Video) {
        AdStandIn::Instance().ClosedEarly();
    }
    Unschedule(kTimer);
    RemoveFromParent();
}

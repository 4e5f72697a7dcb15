/*
 * Takes a new player from the consent board to the play scene by reading the screen's node tree
 * and answering with recorded input. Step looks for the intro first, then for the title's notice,
 * race, name and story screens, and answers just the first one it finds. Only the typing state is
 * remembered; the rest is read afresh from the nodes and settings. After an action nextAction_
 * holds Step back, so the screen can change before it is read again.
 */
#include "app/HeadlessWayIn.h"

#include <algorithm>
#include <string>

#include "app/Intro.h"
#include "app/Main.h"
#include "engine/Director.h"
#include "engine/EditBox.h"
#include "engine/Menu.h"
#include "engine/TreeDump.h"
#include "logic/GameHelper.h"
#include "store/records/GameHelperData.h"

namespace {

// Half a second at 60 ticks a second: an action on tick 100 lets the next one come on tick 130.
constexpr std::uint64_t kReactionTicks = 30;

engine::Vec2 Middle(const engine::Node& node) {
    const engine::Rect box = node.WorldBoundingBox();
    return {box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2};
}

// The intro puts its layer first in its scene; in another scene the cast gives null, and Step goes
// on to the title.
Intro* RunningIntro() {
    engine::Scene* scene = engine::Director::getInstance()->RunningScene();
    if (scene == nullptr || scene->Children().empty()) {
        return nullptr;
    }
    return dynamic_cast<Intro*>(scene->Children().front().get());
}

// The button of `holder` whose normal image is `image`.
engine::MenuItemImage* ButtonWithImage(engine::Node& holder, const std::string& image) {
    auto found = engine::FindInTree(holder, [&image](engine::Node& node) {
        auto* item = dynamic_cast<engine::MenuItemImage*>(&node);
        return item != nullptr && item->NormalImage() != nullptr &&
               item->NormalImage()->RequestedImage() == image;
    });
    return found.empty() ? nullptr : dynamic_cast<engine::MenuItemImage*>(found.front());
}

engine::Node* FirstItem(engine::Node* menu) {
    return menu != nullptr && !menu->Children().empty() ? menu->Children().front().get() : nullptr;
}

}  // namespace

std::string HeadlessWayIn::NameForAttempt(int attempt) {
    if (attempt <= 0) {
        return kName;
    }
    // Attempt 1 gives 'B', 25 gives 'Z', and later ones stay there. A digit would not do, since
    // the title turns typed digits into blanks.
    return std::string(kName) + static_cast<char>('A' + std::min(attempt, 25));
}

void HeadlessWayIn::Step(std::uint64_t tick, engine::InputRecorder& input) {
    if (tick < nextAction_) {
        return;
    }
    auto tap = [&](const engine::Node& node) {
        input.Tap(Middle(node));
        nextAction_ = tick + kReactionTicks;
    };

    if (Intro* intro = RunningIntro()) {
        engine::Node* board = intro->GetChildByTag(Intro::kTagConsentBoard);
        if (board != nullptr && board->GetChildByTag(Intro::kTagConsentCheck) == nullptr) {
            if (engine::MenuItemImage* agree = ButtonWithImage(*board, "Agree_Btn.png")) {
                tap(*agree);
            }
        }
        return;
    }
    Main* title = Main::Current();
    if (title == nullptr || !title->IsRunning()) {
        return;
    }
    // A notice (a refused name): read, then closed with the back key; the next try types
    // another name.
    if (title->GetChildByTag(POPUP_TAG_POPUP) != nullptr) {
        input.Back();
        // A notice that came before any typing uses up no name.
        if (typed_) {
            typed_ = false;
            ++attempt_;
        }
        nextAction_ = tick + kReactionTicks;
        return;
    }
    engine::Node* ok = FirstItem(title->GetChildByTag(Main::kTagOkMenu));
    engine::Sprite* story = title->StoryBackground();
    if (ok == nullptr || story == nullptr) {
        return;  // the title or the story is still showing
    }
    if (engine::Node* races = story->GetChildByTag(Main::kTagCateScreen)) {
        const GameHelperData* settings = GameHelper::getInstance()->GetData();
        if (settings != nullptr && settings->nChrType != race_) {
            // The chosen race's picture carries its race number as a tag too, but it is a plain
            // sprite; the cast leaves only buttons that can be tapped.
            auto found = engine::FindInTree(*races, [this](engine::Node& node) {
                return dynamic_cast<engine::MenuItem*>(&node) != nullptr && node.Tag() == race_;
            });
            if (!found.empty()) {
                tap(*found.front());
                return;
            }
        }
        tap(*ok);
        return;
    }
    if (engine::Node* names = story->GetChildByTag(Main::kTagNameScreen)) {
        auto* box = dynamic_cast<engine::EditBox*>(names->GetChildByTag(Main::kTagNameBox));
        if (box != nullptr && !typed_) {
            input.Tap(Middle(*box));
            if (engine::EditBox::Focused() == box) {
                // One delete for each byte: a letter of several bytes needs fewer, so this count
                // is enough to empty the box.
                for (size_t i = box->Text().size(); i > 0; --i) {
                    input.DeleteBackward();
                }
                input.Type(NameForAttempt(attempt_));
                input.Return();
            }
            typed_ = true;
            nextAction_ = tick + kReactionTicks;
            return;
        }
        tap(*ok);
        return;
    }
    // The story has scrolled to its OK.
    tap(*ok);
}

// Real input reaching the scene: mouse clicks sent to the X server (xdotool) arrive as taps at the
// right design point through the letterbox, keys as the back key, window events as the lifecycle.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

#include "WindowFixture.h"
#include "engine/EditBox.h"
#include "engine/Node.h"
#include "engine/ScrollView.h"
#include "engine/TouchListener.h"
#include "engine/sdl/Letterbox.h"

using namespace engine;

// The X11 id of an SDL window, 0 when it is not an X11 window (X11Window.cpp: the X headers'
// macros stay out of the tests).
unsigned long X11Window(SDL_Window* window);

namespace {

// What the scene's listener heard, in order of arrival and in design points, not window pixels.
struct Seen {
    std::vector<Vec2> began;
    std::vector<Vec2> moved;
    std::vector<Vec2> ended;
};

}  // namespace

class InputTest : public WindowFixture {
protected:
    void SetUp() override {
        // The base class comes first because the listener below is added to its scene_.
        WindowFixture::SetUp();
        auto listener = Make<TouchListener>();
        // The callbacks look up seen_ when they run, so a test can assign a fresh Seen between
        // clicks and keep the same listener.
        listener->onBegan = [this](const Touch& t) {
            seen_.began.push_back(t.location);
            return true;
        };
        listener->onMoved = [this](const Touch& t) { seen_.moved.push_back(t.location); };
        listener->onEnded = [this](const Touch& t) { seen_.ended.push_back(t.location); };
        scene_->AddTouchListener(listener);
    }

    // Clicks at window pixel (x, y) through the X server and pumps events until the release
    // arrives (or a generous wait ends).
    void ClickAt(int x, int y) {
        unsigned long id = X11Window(window_->Window());
        ASSERT_NE(id, 0u) << "not an X11 window";
        // Let the window map and settle before pointing at it.
        Pump(20);
        char command[160];
        // --sync makes xdotool wait for the pointer to arrive before it presses, so the press
        // cannot land at the old position.
        std::snprintf(command, sizeof command,
                      "xdotool mousemove --sync --window %lu %d %d mousedown 1 mouseup 1", id, x,
                      y);
        ASSERT_EQ(std::system(command), 0) << "xdotool (Debian package xdotool) failed";
        // The click may already be waiting in the queue, but nothing reaches seen_ until Pump
        // polls, so this count is still the one from before the click.
        size_t before = seen_.ended.size();
        // At 5 ms or more a round, 200 rounds wait about a second at least. A click that brings no
        // release uses up the whole wait and then returns without failing; the black bar test
        // relies on that.
        for (int i = 0; i < 200 && seen_.ended.size() == before; ++i) {
            Pump(1);
        }
    }

    // Polls with no lifecycle callbacks and draws, then sleeps so that the X server has time to
    // deliver what is still on its way.
    void Pump(int rounds) {
        for (int i = 0; i < rounds; ++i) {
            window_->PollEvents({});
            window_->DrawFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    Seen seen_;
};

TEST_F(InputTest, AMouseClickIsATapAtTheDesignPointAtEveryWindowSize) {
    struct Case {
        int width, height;
        Vec2 design;
    };
    // The design size itself, a wide window (bars left and right) and a tall one (top and bottom).
    const Case cases[] = {{394, 700, {100, 200}}, {600, 500, {300, 650}}, {300, 800, {50, 20}}};
    for (const Case& c : cases) {
        OpenWindow(c.width, c.height);
        engine::sdl::Letterbox box = window_->CurrentLetterbox();
        Vec2 pixel = box.DesignToPixel(c.design);
        // Forgets the previous size's click, so that the counts of exactly one below hold for this
        // window.
        seen_ = {};
        // The cast drops the fraction, so the click can land up to a pixel away from the exact
        // point; the tolerance below allows for it.
        ClickAt(static_cast<int>(pixel.x), static_cast<int>(pixel.y));
        ASSERT_EQ(seen_.began.size(), 1u) << c.width << "x" << c.height;
        ASSERT_EQ(seen_.ended.size(), 1u);
        // Within one window pixel, in design points.
        const float tolerance = 1.0f / box.scale + 0.01f;
        EXPECT_NEAR(seen_.began[0].x, c.design.x, tolerance) << c.width << "x" << c.height;
        EXPECT_NEAR(seen_.began[0].y, c.design.y, tolerance) << c.width << "x" << c.height;
        EXPECT_NEAR(seen_.ended[0].x, c.design.x, tolerance);
    }
}

TEST_F(InputTest, ADragMovesTheTouchAndALeaveOfTheDesignAreaStaysOnItsEdge) {
    OpenWindow(600, 500);
    engine::sdl::Letterbox box = window_->CurrentLetterbox();
    Vec2 from = box.DesignToPixel({200, 300});
    Vec2 to = box.DesignToPixel({200, 500});
    unsigned long id = X11Window(window_->Window());
    ASSERT_NE(id, 0u);
    Pump(20);
    char command[256];
    // Down at design (200, 300), up through (200, 500), then released out on the right bar.
    std::snprintf(command, sizeof command,
                  "xdotool mousemove --sync --window %lu %d %d mousedown 1 "
                  "mousemove --sync --window %lu %d %d mousemove --sync --window %lu %d %d "
                  "mouseup 1",
                  id, int(from.x), int(from.y), id, int(to.x), int(to.y), id, 590, int(to.y));
    ASSERT_EQ(std::system(command), 0);
    // Stops at the first release. The moves come before it in the queue, so they have been
    // recorded by then.
    for (int i = 0; i < 200 && seen_.ended.empty(); ++i) {
        Pump(1);
    }
    ASSERT_EQ(seen_.began.size(), 1u);
    ASSERT_FALSE(seen_.moved.empty());
    ASSERT_EQ(seen_.ended.size(), 1u);
    const float tolerance = 1.0f / box.scale + 0.01f;
    EXPECT_NEAR(seen_.began[0].y, 300, tolerance);
    bool passed = false;
    for (Vec2 point : seen_.moved) {
        // Any one move at that height will do, since the number of moves reported along the way is
        // not fixed.
        passed = passed || std::abs(point.y - 500) <= tolerance;
    }
    EXPECT_TRUE(passed) << "a move went through (200, 500)";
    // Pixel 590 lies right of the design area, which ends near pixel 441 in this window, so x is
    // held at the design width of 394 while y still follows the pointer.
    EXPECT_NEAR(seen_.ended[0].x, 394, 0.01) << "released on the bar: the design area's edge";
    EXPECT_NEAR(seen_.ended[0].y, 500, tolerance);
}

TEST_F(InputTest, APressOnTheBlackBarsIsNoTouch) {
    OpenWindow(600, 500);
    engine::sdl::Letterbox box = window_->CurrentLetterbox();
    // Makes sure there is a left bar wide enough to hit. With the 394x700 design in 600x500 it is
    // about 159 pixels, which puts the click near x = 79.
    ASSERT_GT(box.x, 20);
    ClickAt(static_cast<int>(box.x / 2), 250);
    EXPECT_TRUE(seen_.began.empty());
}

TEST_F(InputTest, EscapeAndBackspaceAreTheBackKeyUnlessABoxIsEdited) {
    std::vector<KeyCode> released;
    auto keys = Make<KeyListener>();
    keys->onReleased = [&](KeyCode key) { released.push_back(key); };
    scene_->AddKeyListener(keys);
    // Hands a key down and a key up straight to the window, with no X server between, so the
    // result does not depend on keyboard focus.
    auto press = [&](SDL_Keycode key) {
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event event{};
            event.type = type;
            event.key.keysym.sym = key;
            window_->HandleEvent(event, {});
        }
    };
    press(SDLK_ESCAPE);
    press(SDLK_BACKSPACE);
    press(SDLK_a);
    // Two entries for three keys: the letter is not reported as a back key.
    EXPECT_EQ(released, (std::vector<KeyCode>{KeyCode::Back, KeyCode::Back}));

    auto box = EditBox::Create({200, 30}, "nametab.png");
    scene_->AddChild(box);
    box->SetText("Alex");
    box->BeginEditing();
    // While the box is edited the same key deletes a letter: "Alex" becomes "Ale", the typed "ia"
    // makes it "Aleia", and Return ends the editing.
    press(SDLK_BACKSPACE);
    SDL_Event typed{};
    typed.type = SDL_TEXTINPUT;
    std::snprintf(typed.text.text, sizeof typed.text.text, "%s", "ia");
    window_->HandleEvent(typed, {});
    press(SDLK_RETURN);
    EXPECT_EQ(box->Text(), "Aleia");
    EXPECT_FALSE(box->IsEditing());
    EXPECT_EQ(released.size(), 2u) << "typing is not the back key";
}

TEST_F(InputTest, WindowEventsAreTheLifecycle) {
    std::vector<std::string> heard;
    engine::sdl::WindowEvents events;
    events.onQuit = [&] { heard.push_back("quit"); };
    events.onBackground = [&] { heard.push_back("background"); };
    events.onForeground = [&] { heard.push_back("foreground"); };
    // Losing focus and being minimized both count as going to the background, and their opposites
    // as coming back. Each event must give exactly one call, in this order.
    for (Uint8 kind :
         {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_MINIMIZED,
          SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_CLOSE}) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = kind;
        window_->HandleEvent(event, events);
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"background", "foreground", "background",
                                               "foreground", "quit"}));
}

TEST_F(InputTest, TheWheelScrollsTheListUnderThePointer) {
    auto list = ScrollView::Create({200, 100});
    list->SetPosition(50, 300);
    list->SetScrollContentSize({200, 400});
    // With 400 points of content in a 100 point view, the offset runs from -300 at the top to 0 at
    // the bottom.
    list->SetContentOffset(list->MinContentOffset());  // showing the top
    scene_->AddChild(list);
    auto other = ScrollView::Create({200, 100});
    other->SetPosition(50, 100);
    other->SetScrollContentSize({200, 400});
    scene_->AddChild(other);
    engine::sdl::Letterbox box = window_->CurrentLetterbox();
    // The pointer position travels inside the event, so the real mouse does not matter. Negative
    // notches turn the wheel down.
    auto wheel = [&](Vec2 at, int notches) {
        Vec2 pixel = box.DesignToPixel(at);
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.y = notches;
        event.wheel.mouseX = static_cast<Sint32>(pixel.x);
        event.wheel.mouseY = static_cast<Sint32>(pixel.y);
        window_->HandleEvent(event, {});
    };
    const float top = list->MinContentOffset().y;
    wheel({100, 350}, -1);  // down a notch: the content moves up
    // One notch is 40 points: -300 becomes -260.
    EXPECT_EQ(list->ContentOffset().y, top + 40);
    // 100 notches would move 4000 points, far past the end, so this checks the limit.
    wheel({100, 350}, -100);
    EXPECT_EQ(list->ContentOffset().y, 0) << "no further than the bottom";
    // Two notches up from the bottom give 0 - 80 = -80, away from both ends, so a stray scroll in
    // either direction would show in the checks that follow.
    wheel({100, 350}, 2);
    EXPECT_EQ(list->ContentOffset().y, -80);
    // The other list starts at its bottom, where a downward turn would change nothing; the upward
    // turn just made is the one that would have given it away.
    EXPECT_EQ(other->ContentOffset().y, 0) << "only the list under the pointer";
    wheel({300, 600}, -1);  // over no list
    EXPECT_EQ(list->ContentOffset().y, -80);

    // Behind a popup's dimmer the list stays put.
    ImageCatalog::Register("Black_blank.png", {394, 700});
    auto dimmer = Sprite::Create("Black_blank.png");
    dimmer->SetPosition(197, 350);
    scene_->AddChild(dimmer, 100);
    wheel({100, 350}, 1);
    // Had the notch got through to the list, the offset would now be -120.
    EXPECT_EQ(list->ContentOffset().y, -80);
}

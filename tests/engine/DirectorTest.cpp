/*
 * Sends touches, keys, scene changes and lifecycle events through the director and checks who
 * hears them and in what order. Most touch tests attach listeners or buttons that write a line to
 * the fixture's shared log, tap, and compare the whole log, so a missing, extra or misplaced call
 * shows up. The key tests keep lists of their own. Scene changes take effect only in a tick, so
 * those tests call Tick before they look at the new scene.
 */
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/Actions.h"
#include "engine/Application.h"
#include "engine/Menu.h"

namespace {

using namespace engine;
using enginetest::EngineTest;

// The handlers made here capture the fixture and append to its log, so a test that taps more than
// once either clears the log in between or compares its growing size.
class DirectorTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The size gives a button its touch area: centred on {100, 100} it spans x 50 to 150 and y
        // 75 to 125.
        ImageCatalog::Register("button.png", {100, 50});
    }

    // The claim value is what onBegan returns; a listener that returns false hears no later part
    // of that touch. The returned Ref lets a test change the listener after it was added.
    Ref<TouchListener> Listen(Node* node, const std::string& name, bool claim, bool swallow) {
        auto listener = Make<TouchListener>();
        listener->swallowTouches = swallow;
        listener->onBegan = [this, name, claim](const Touch& t) {
            // Logging x lets each tap be told from the one before, as tests tap at a different x
            // each time.
            log.push_back(name + " began " + std::to_string(int(t.location.x)));
            return claim;
        };
        listener->onMoved = [this, name](const Touch&) { log.push_back(name + " moved"); };
        listener->onEnded = [this, name](const Touch&) { log.push_back(name + " ended"); };
        listener->onCancelled = [this, name](const Touch&) { log.push_back(name + " cancelled"); };
        node->AddTouchListener(listener);
        return listener;
    }

    // Each button gets a Menu of its own, so the item's Parent() is that menu, which tests hide or
    // remove as a whole.
    Ref<MenuItemImage> AddButton(Node* parent, Vec2 at, const std::string& name) {
        auto item = MenuItemImage::Create("button.png", "button_t.png", [this, name](MenuItem* i) {
            // The tag is read at the press, so one set after creation still appears in the log.
            log.push_back(name + " pressed tag " + std::to_string(i->Tag()));
        });
        item->SetPosition(at);
        auto menu = Menu::Create({item});
        parent->AddChild(menu);
        return item;
    }

    std::vector<std::string> log;
};

TEST_F(DirectorTest, MenusTakeATouchBeforeTheSceneListener) {
    auto layer = Layer::Create();
    scene->AddChild(layer);
    // Claims and swallows, so if drawing order decided, the button behind would never hear the
    // tap.
    Listen(layer, "layer", true, true);
    // Even a menu drawn behind the layer's own listener is asked first.
    auto behind = Layer::Create();
    scene->AddChild(behind, -1);
    auto item = AddButton(behind, {100, 100}, "button");
    item->SetTag(42);

    director->Tap({100, 100});
    // No layer line here: the menu keeps a touch that lands on its button. Off the button it lets
    // the touch pass, as the next tap shows.
    EXPECT_EQ(log, (std::vector<std::string>{"button pressed tag 42"}));
    log.clear();
    director->Tap({300, 300});  // off the button
    EXPECT_EQ(log, (std::vector<std::string>{"layer began 300", "layer ended"}));
}

TEST_F(DirectorTest, MenuPressesFollowTheFingerAndTheEnabledFlag) {
    auto item = AddButton(scene, {100, 100}, "button");
    director->TouchBegan({100, 100});
    EXPECT_TRUE(item->IsSelected());
    EXPECT_EQ(item->ShownImage(), item->PressedImage());
    // Sliding off takes the highlight away, and lifting the finger there must not count as a
    // press.
    director->TouchMoved({300, 300});
    EXPECT_FALSE(item->IsSelected());
    director->TouchEnded({300, 300});
    EXPECT_TRUE(log.empty());

    item->SetEnabled(false);
    director->Tap({100, 100});
    EXPECT_TRUE(log.empty());
    item->SetEnabled(true);
    director->Tap({150, 75});  // edges count
    EXPECT_EQ(log.size(), 1u);
    // Hiding the menu is enough; the item itself stays visible and enabled.
    item->Parent()->SetVisible(false);
    director->Tap({100, 100});
    EXPECT_EQ(log.size(), 1u);
    item->Parent()->SetVisible(true);

    // Taken away in the middle of a press and put back: it presses again.
    Ref<Node> menu = item->Parent();
    director->TouchBegan({100, 100});
    menu->RemoveFromParent();
    // The press was cut off by the removal, so this end fires nothing. The tap after the menu is
    // added again works only if no half-finished press is left behind.
    director->TouchEnded({100, 100});
    EXPECT_EQ(log.size(), 1u);
    scene->AddChild(menu);
    director->Tap({100, 100});
    EXPECT_EQ(log.size(), 2u);
}

// Both nodes have the same z order, so the one added later is drawn on top and asked first. As
// neither swallows, both claim the tap and both hear its end, in the same order.
TEST_F(DirectorTest, SwallowingAndClaimingFollowDrawingOrder) {
    auto back = AddNode();
    auto front = AddNode();
    Listen(back, "back", true, false);
    Listen(front, "front", true, false);
    director->Tap({1, 1});
    EXPECT_EQ(log, (std::vector<std::string>{"front began 1", "back began 1", "front ended",
                                             "back ended"}));
    log.clear();
    front->RemoveListeners();
    // Swallowing counts only together with a claim: this listener has the flag set, yet the touch
    // still reaches the node behind.
    Listen(front, "front", false, true);  // declines: the touch goes on
    // Listeners of one node are asked in the order they were added, so "back" has already claimed
    // the touch when this one swallows it.
    Listen(back, "back2", true, true);    // same node, added later, swallows
    director->Tap({2, 2});
    EXPECT_EQ(log, (std::vector<std::string>{"front began 2", "back began 2", "back2 began 2",
                                             "back ended", "back2 ended"}));
}

TEST_F(DirectorTest, ListenersDeepInABranchAreAskedWhereverTheBranchGoes) {
    // Dispatch skips branches that count no listeners: the counts must follow every way a
    // listener or a branch comes and goes.
    auto branch = Node::Create();
    auto middle = Node::Create();
    auto leaf = Node::Create();
    branch->AddChild(middle);
    // The leaf already counts one listener here, so AddChild has to bring the count of the joining
    // branch along to its new ancestors.
    Listen(leaf, "leaf", true, false);  // before the leaf joins the branch
    middle->AddChild(leaf);
    auto other = AddNode();
    Listen(other, "other", true, false);
    scene->AddChild(branch);
    EXPECT_EQ(scene->TouchListenersInTree(), 2);
    director->Tap({1, 1});
    EXPECT_EQ(log, (std::vector<std::string>{"leaf began 1", "other began 1", "leaf ended",
                                             "other ended"}));

    log.clear();
    branch->RemoveFromParent();  // a removed node drops its listeners, the whole branch's
    EXPECT_EQ(scene->TouchListenersInTree(), 1);
    EXPECT_EQ(branch->TouchListenersInTree(), 0);
    // The branch has no scene now, but the count must still climb from the leaf through the middle
    // node to the branch.
    Listen(leaf, "leaf again", true, false);
    EXPECT_EQ(branch->TouchListenersInTree(), 1);
    // Adding the branch elsewhere must raise the scene's count again, or dispatch would skip it
    // and the leaf would stay silent.
    other->AddChild(branch);  // in front of other's own listener, as its child
    director->Tap({2, 2});
    EXPECT_EQ(log, (std::vector<std::string>{"leaf again began 2", "other began 2",
                                             "leaf again ended", "other ended"}));

    log.clear();
    leaf->RemoveListeners();
    other->RemoveListeners();
    EXPECT_EQ(scene->TouchListenersInTree(), 0);
    director->Tap({3, 3});
    EXPECT_TRUE(log.empty());
}

// The listeners in front-to-back order are kept from one touch to the next: every change that
// can reorder them must show at the next touch, and the effects coming and going meanwhile
// (nodes without listeners) must not.
TEST_F(DirectorTest, TheOrderOfListenersFollowsEveryChangeBetweenTouches) {
    auto a = AddNode();
    auto b = AddNode();
    auto c = AddNode();
    auto inner = AddNode(c.get());
    auto la = Listen(a, "a", false, false);
    auto lb = Listen(b, "b", false, false);
    Listen(inner, "inner", false, false);
    // Returns the listeners' names in the order one tap asks them. They neither claim nor swallow,
    // so each tap reaches all of them and leaves nothing pending for the next.
    auto began = [this] {
        log.clear();
        director->Tap({5, 5});
        std::vector<std::string> names;
        for (const auto& line : log) {
            if (line.find(" began ") != std::string::npos) {
                names.push_back(line.substr(0, line.find(" began ")));
            }
        }
        return names;
    };
    using Names = std::vector<std::string>;
    // Front to back is the reverse of the order of adding; inner stands where its parent c stands.
    EXPECT_EQ(began(), (Names{"inner", "b", "a"}));
    AddNode(b.get());  // an effect: no listener
    AddNode(scene.get())->RemoveFromParent();
    EXPECT_EQ(began(), (Names{"inner", "b", "a"}));
    a->SetLocalZOrder(5);
    EXPECT_EQ(began(), (Names{"a", "inner", "b"}));
    c->SetLocalZOrder(-1);  // the branch goes behind the others
    EXPECT_EQ(began(), (Names{"a", "b", "inner"}));
    // A lower priority value is asked earlier, whatever the drawing order. It is a plain field
    // written without a call on any node, so a kept order must still notice the change.
    lb->priority = -5;
    EXPECT_EQ(began(), (Names{"b", "a", "inner"}));
    Listen(b, "b2", false, false);  // same node, found after the first
    lb->priority = 0;
    EXPECT_EQ(began(), (Names{"a", "b", "b2", "inner"}));
    Ref<Node> keep = inner;
    inner->RemoveFromParent();
    a->AddChild(inner);
    // The removal dropped inner's first listener, so it needs a new one. As a child of a it is now
    // drawn over a and comes first.
    Listen(inner, "inner again", false, false);
    EXPECT_EQ(began(), (Names{"inner again", "a", "b", "b2"}));
    auto next = Scene::Create();
    director->ReplaceScene(next);
    // Even an empty tick performs the switch; without it the tap would still go to the old scene.
    director->Tick(0);
    Listen(AddNode(next.get()), "next", false, false);
    EXPECT_EQ(began(), (Names{"next"}));
}

TEST_F(DirectorTest, ARemovedListenerNodeHearsNothingMore) {
    auto node = AddNode();
    Listen(node, "node", true, true);
    // The claim would normally bring the moved and ended calls too. The node is removed and its
    // Ref released in mid-touch, so the director must have let go of the listener by then.
    director->TouchBegan({5, 5});
    node->RemoveFromParent();
    node.reset();
    director->TouchMoved({6, 6});
    director->TouchEnded({6, 6});
    EXPECT_EQ(log, (std::vector<std::string>{"node began 5"}));
}

// A popup closes itself from its own handler and then finishes its work; nothing else holds it.
class ClosingPanel : public Node {
public:
    int closes = 0;
    // When the scene holds the only reference, RemoveFromParent gives it up, and the increment is
    // valid only if the dispatcher keeps the node alive until the handler returns.
    void Close() {
        RemoveFromParent();
        ++closes;  // still this panel's memory
    }
};

// Each round closes the panel from a different handler, so every path of dispatch has to hold the
// node during its call.
TEST_F(DirectorTest, AHandlerMayRemoveItsOwnNode) {
    enum Phase { Began, Moved, Ended, Cancelled, Key };
    for (Phase phase : {Began, Moved, Ended, Cancelled, Key}) {
        auto panel = Make<ClosingPanel>();
        scene->AddChild(panel);
        // The handlers capture a plain pointer, so that they add no reference and the removal
        // really gives up the last one.
        ClosingPanel* raw = panel.get();
        auto listener = Make<TouchListener>();
        listener->onBegan = [raw, phase](const Touch&) {
            if (phase == Began) {
                raw->Close();
            }
            return true;
        };
        listener->onMoved = [raw, phase](const Touch&) {
            if (phase == Moved) {
                raw->Close();
            }
        };
        listener->onEnded = [raw, phase](const Touch&) {
            if (phase == Ended) {
                raw->Close();
            }
        };
        listener->onCancelled = [raw, phase](const Touch&) {
            if (phase == Cancelled) {
                raw->Close();
            }
        };
        panel->AddTouchListener(listener);
        auto keys = Make<KeyListener>();
        keys->onPressed = [raw, phase](KeyCode) {
            if (phase == Key) {
                raw->Close();
            }
        };
        panel->AddKeyListener(keys);
        // From here on only the scene holds the panel.
        panel.reset();

        director->TouchBegan({5, 5});
        director->TouchMoved({6, 6});
        if (phase == Cancelled) {
            director->TouchCancelled();
        } else {
            director->TouchEnded({6, 6});
        }
        // In the touch phases the panel is gone by now and the key finds no listener; only in the
        // Key phase does this call close it.
        director->KeyPressed(KeyCode::Back);
        EXPECT_EQ(scene->ChildCount(), 0u) << phase;
    }
}

// Scale 0 shrinks the button to a point and cannot be inverted to map a touch into its space. The
// three taps try a far corner, the origin and the button's own place, as a bad mapping could seem
// to hit from anywhere.
TEST_F(DirectorTest, ACollapsedButtonTakesNoTouch) {
    // A popup scaled to 0 before it pops in, or a button scaled to 0 itself.
    for (bool wholePopup : {true, false}) {
        auto popup = Layer::Create();
        scene->AddChild(popup);
        auto item = AddButton(popup, {100, 100}, "button");
        Node* collapsed = wholePopup ? static_cast<Node*>(popup.get()) : item.get();
        collapsed->SetScale(0);
        director->Tap({380, 690});
        director->Tap({0, 0});
        director->Tap({100, 100});
        EXPECT_TRUE(log.empty()) << wholePopup;
        // Scaling back must make the button work at once. The log is then cleared and the popup
        // removed, so the second case starts alone.
        collapsed->SetScale(1);
        director->Tap({100, 100});
        EXPECT_EQ(log.size(), 1u) << wholePopup;
        log.clear();
        popup->RemoveFromParent();
    }
}

TEST_F(DirectorTest, ReplacingTheSceneReleasesTheOldOneAfterTheTick) {
    auto old = scene;
    auto oldNode = AddNode();
    int oldTimer = 0;
    oldNode->Schedule("t", 0.1f, [&](float) { ++oldTimer; });
    auto next = Scene::Create();
    director->ReplaceScene(next);
    // The request only records the next scene; the old one runs on until the tick.
    EXPECT_EQ(director->RunningScene(), old.get());
    director->Tick(0.1);
    EXPECT_EQ(director->RunningScene(), next.get());
    EXPECT_FALSE(old->IsRunning());
    EXPECT_TRUE(next->IsRunning());
    director->Tick(1.0);
    EXPECT_EQ(oldTimer, 1);  // the tick of the switch still belonged to the old scene

    // Asked for from inside a tick: the switch comes at the end of that same tick.
    auto third = Scene::Create();
    next->Schedule("go", 0.5f, [&](float) { director->ReplaceScene(third); });
    director->Tick(0.5);
    EXPECT_EQ(director->RunningScene(), third.get());
    // Only our Refs keep the old scenes alive.
    EXPECT_EQ(next->ReferenceCount(), 1);
    // Makes the fixture's scene the running one again, as it is in the other tests.
    scene = third;
}

TEST_F(DirectorTest, TheBackKeyReachesKeyListenersOfTheRunningScene) {
    auto node = AddNode();
    auto keys = Make<KeyListener>();
    std::vector<KeyCode> released;
    keys->onReleased = [&](KeyCode key) { released.push_back(key); };
    node->AddKeyListener(keys);
    director->KeyPressed(KeyCode::Back);
    director->KeyReleased(KeyCode::Back);
    EXPECT_EQ(released, std::vector<KeyCode>{KeyCode::Back});
    // Removing the node drops its key listeners, so the second release must leave the count at 1.
    node->RemoveFromParent();
    director->KeyReleased(KeyCode::Back);
    EXPECT_EQ(released.size(), 1u);
}

TEST_F(DirectorTest, AListenerThatClaimsKeysKeepsThemFromTheListenersBehindIt) {
    auto back = AddNode();
    auto front = AddNode();
    std::vector<std::string> heard;
    // The handlers capture the name by value because they outlive this call, but the list by
    // reference so that all write to one record.
    auto listen = [&](Node& node, const std::string& name, bool claims) {
        auto keys = Make<KeyListener>();
        keys->claimsKeys = claims;
        keys->onPressed = [&heard, name](KeyCode) { heard.push_back(name + " pressed"); };
        keys->onReleased = [&heard, name](KeyCode) { heard.push_back(name + " released"); };
        node.AddKeyListener(keys);
        return keys;
    };
    listen(*back, "back", false);
    // Added last and so in front: it is asked first, and its claim keeps both press and release
    // from "back".
    Ref<KeyListener> claiming = listen(*front, "front", true);
    director->KeyPressed(KeyCode::Back);
    director->KeyReleased(KeyCode::Back);
    EXPECT_EQ(heard, (std::vector<std::string>{"front pressed", "front released"}));
    // A disabled listener claims nothing; a claiming one that removes its node still claims.
    heard.clear();
    // The flag is looked at for each key, so a change takes effect without adding the listener
    // again.
    claiming->enabled = false;
    director->KeyReleased(KeyCode::Back);
    EXPECT_EQ(heard, (std::vector<std::string>{"back released"}));
    heard.clear();
    claiming->enabled = true;
    // The first release is claimed although the handler removes the node, so "back" hears nothing
    // of it; the second finds the front listener gone and reaches "back".
    claiming->onReleased = [&](KeyCode) {
        heard.push_back("front released");
        front->RemoveFromParent();
    };
    director->KeyReleased(KeyCode::Back);
    director->KeyReleased(KeyCode::Back);
    EXPECT_EQ(heard, (std::vector<std::string>{"front released", "back released"}));
}

TEST_F(DirectorTest, ScreenGeometryOfExactFit) {
    // The frame is twice the design size in both directions, so ExactFit halves the coordinates.
    director->SetFrameSize({788, 1400});
    director->SetDesignResolution({394, 700}, ResolutionPolicy::ExactFit);
    // The content scale must not change sizes or positions given in design units.
    director->SetContentScaleFactor(2);
    EXPECT_EQ(director->VisibleSize(), (Size{394, 700}));
    EXPECT_EQ(director->VisibleOrigin(), (Vec2{0, 0}));
    // Frame y grows downwards and design y upwards: frame y 0 becomes 700, and 1400 becomes 700 -
    // 1400 / 2 = 0.
    EXPECT_EQ(director->FrameToDesign({0, 0}), (Vec2{0, 700}));
    EXPECT_EQ(director->FrameToDesign({788, 1400}), (Vec2{394, 0}));
    EXPECT_EQ(Layer::Create()->ContentSize(), (Size{394, 700}));
}

// Notes each notification and stops or restarts the director in matching pairs, so the test can
// check both the order of calls and their effect.
class RecordingApplication : public Application {
public:
    std::vector<std::string> calls;
    bool ApplicationDidFinishLaunching() override {
        calls.push_back("launch");
        // Launch hands this result back to its caller.
        return true;
    }
    void ApplicationDidEnterBackground() override {
        calls.push_back("background");
        Director::getInstance()->StopAnimation();
        Director::getInstance()->Pause();
    }
    void ApplicationWillEnterForeground() override {
        calls.push_back("foreground");
        Director::getInstance()->StartAnimation();
        Director::getInstance()->Resume();
    }
};

// Constructing the application makes it the current one. The early foreground and the repeated
// background must be dropped before they reach the overrides, so three calls are recorded out of
// five sent.
TEST_F(DirectorTest, LifecycleNotificationsArriveInASaneOrder) {
    RecordingApplication app;
    EXPECT_EQ(Application::Current(), &app);
    EXPECT_TRUE(app.Launch());
    app.EnterForeground();  // not in the background: ignored
    app.EnterBackground();
    app.EnterBackground();
    EXPECT_FALSE(director->IsAnimating());
    EXPECT_TRUE(director->IsPaused());
    app.EnterForeground();
    EXPECT_TRUE(director->IsAnimating());
    EXPECT_EQ(app.calls, (std::vector<std::string>{"launch", "background", "foreground"}));
}

}  // namespace

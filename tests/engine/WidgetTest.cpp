/*
 * Drives the engine's nodes and widgets the way a screen does and checks what comes back. Tests
 * build nodes, hang many of them in the fixture's scene, and let taps, drags, ticks or a draw pass
 * reach them through the director; they then compare sizes, text, descriptions or recorded
 * callbacks. Small recorder classes serve as delegate or renderer and turn callbacks into lists or
 * counts. Text metrics, the image root, the duration probe and the writable path are settings
 * outside the nodes, so a test that changes one affects whatever runs after it until the setting
 * is put back.
 */
#include <sys/stat.h>
#include <unistd.h>
#include <limits>

#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/ClippingNode.h"
#include "engine/EditBox.h"
#include "engine/MainThreadQueue.h"
#include "engine/Menu.h"
#include "engine/MessageBox.h"
#include "engine/Paths.h"
#include "engine/ProgressTimer.h"
#include "engine/Renderer.h"
#include "engine/ScreenCapture.h"
#include "engine/ScrollView.h"
#include "engine/TreeDump.h"
#include "engine/VideoPlayer.h"
#include "helpers/TempStore.h"

namespace {

using namespace engine;
using enginetest::EngineTest;

class WidgetTest : public EngineTest {};

TEST_F(WidgetTest, LabelsMeasureWithThePlainMetricAndWrapInTheirBox) {
    auto label = Label::Create("Gold 12", "fonts/x.ttf", 20);
    // A narrow character is half the font size wide, so 7 characters at size 20 give 70. A
    // full-width one takes the whole size, which makes the next text 20 + 10 + 10 = 40.
    EXPECT_EQ(label->ContentSize(), (Size{70, 20}));
    label->SetString("\xEA\xB8\x88 x");  // a Hangul syllable is full width
    EXPECT_EQ(label->ContentSize().width, 40);
    label->SetString("two\nlines");
    label->SetLineSpacing(10);
    // The longer line has 5 characters and is 50 wide; two lines of 20 with one gap of 10 between
    // them are 50 high.
    EXPECT_EQ(label->ContentSize(), (Size{50, 50}));

    auto boxed =
        Label::Create("aaaa bb cccccccccc", "", 10, {40, 60}, TextHAlign::Center, TextVAlign::Top);
    // At size 10 a width of 40 holds 8 characters. "aaaa bb" takes 7 and breaks at the space; the
    // ten c's offer no space and are cut after 8.
    EXPECT_EQ(boxed->Lines(), (std::vector<std::string>{"aaaa bb", "cccccccc", "cc"}));
    EXPECT_EQ(boxed->ContentSize(), (Size{40, 60}));
    // The content size is the box that was asked for, while the text size covers just the three
    // lines of 10, so the two heights differ.
    EXPECT_EQ(boxed->TextSize(), (Size{40, 30}));

    // A Japanese sentence is cut by characters, but its full stop never begins a line.
    auto japanese =
        Label::Create("あいうえお。", "", 10, {50, 0}, TextHAlign::Left, TextVAlign::Top);
    // Five full-width characters fill the 50 exactly, which would leave the full stop alone on the
    // next line. The character before it moves down with it, so the first line keeps only four.
    EXPECT_EQ(japanese->Lines(), (std::vector<std::string>{"あいうえ", "お。"}));
}

// Metrics twice as wide as the plain ones, counting what they measure.
struct WideMetrics : TextMetrics {
    // Mutable because LineWidth is const; the count shows whether a setter caused a new layout.
    mutable int measured = 0;
    float LineWidth(const std::string& line, const std::string& font, float size) const override {
        ++measured;
        return 2 * PlainTextMetrics().LineWidth(line, font, size);
    }
    float LineHeight(const std::string&, float size) const override { return size; }
};

TEST_F(WidgetTest, ALabelIsLaidOutAgainOnlyWhenWhatItsLayoutReadsChanged) {
    auto owned = std::make_unique<WideMetrics>();
    // The store of metrics takes ownership in the next line, so this pointer may be used only
    // until other metrics are set.
    const WideMetrics* metrics = owned.get();
    SetTextMetrics(std::move(owned));
    auto label = Label::Create("Gold 12", "", 20);
    EXPECT_EQ(label->ContentSize(), (Size{140, 20}));

    // Setting what it already shows measures nothing.
    const int measured = metrics->measured;
    label->SetString("Gold 12");
    label->SetFontSize(20);
    label->SetFontName("");
    label->SetDimensions({});
    label->SetLineSpacing(0);
    EXPECT_EQ(metrics->measured, measured);

    // A size set by hand is laid out over again by the next setter, as it always was.
    label->SetContentSize({5, 5});
    label->SetString("Gold 12");
    EXPECT_EQ(label->ContentSize(), (Size{140, 20}));

    // So is a label measured with metrics since replaced.
    SetTextMetrics(nullptr);
    label->SetFontSize(20);
    EXPECT_EQ(label->ContentSize(), (Size{70, 20}));
    label->SetDimensions({40, 0});
    // At size 20 a width of 40 holds 4 characters, so "Gold" fills a line and the space at the
    // break is dropped.
    EXPECT_EQ(label->Lines(), (std::vector<std::string>{"Gold", "12"}));
    // Repeating the same dimensions needs no new layout, and the two lines must still be there
    // afterwards.
    label->SetDimensions({40, 0});
    EXPECT_EQ(label->Lines(), (std::vector<std::string>{"Gold", "12"}));
}

// Everything a node of these kinds shows, in one line.
std::string Look(const Node& node) {
    // The tests compare looks through this text alone. A setting that CopyLookFrom has to carry
    // must appear in it, or a copy that forgets the setting goes unnoticed.
    std::string look = DescribeNode(node);
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, " anchor=(%g,%g) size=(%g,%g) scale=(%g,%g) rot=%g z=%d",
                  node.AnchorPoint().x, node.AnchorPoint().y, node.ContentSize().width,
                  node.ContentSize().height, node.ScaleX(), node.ScaleY(), node.Rotation(),
                  node.LocalZOrder());
    look += buffer;
    const Color3 c = node.Color();
    look += " colour=" + std::to_string(c.r) + "," + std::to_string(c.g) + "," +
            std::to_string(c.b) + " cascade=" + std::to_string(node.CascadesColor());
    // The cast gives null for other kinds of node, so a plain node gets the common part only.
    if (const auto* sprite = dynamic_cast<const Sprite*>(&node)) {
        look += " image=" + sprite->ImageName() + " asked=" + sprite->RequestedImage() +
                " frame=" + sprite->FrameName() +
                " missing=" + std::to_string(sprite->IsMissingImage()) +
                " flip=" + std::to_string(sprite->IsFlippedX()) +
                std::to_string(sprite->IsFlippedY());
    }
    if (const auto* label = dynamic_cast<const Label*>(&node)) {
        const Color3 t = label->TextColor(), o = label->OutlineColor();
        // The buffer can be used again because its first text has already been copied into look.
        // Text beyond 255 characters is cut, which a very long font name could cause.
        std::snprintf(buffer, sizeof buffer,
                      " font=%s text=(%d,%d,%d) outline=(%d,%d,%d)x%g dims=(%g,%g) align=%d,%d "
                      "spacing=%g textsize=(%g,%g) lines=%zu",
                      label->FontName().c_str(), t.r, t.g, t.b, o.r, o.g, o.b,
                      label->OutlineWidth(), label->Dimensions().width, label->Dimensions().height,
                      static_cast<int>(label->HorizontalAlignment()),
                      static_cast<int>(label->VerticalAlignment()), label->LineSpacing(),
                      label->TextSize().width, label->TextSize().height, label->Lines().size());
        look += buffer;
        for (const auto& line : label->Lines()) {
            look += " [" + line + "]";
        }
    }
    return look;
}

void ChangeEveryNodeSetting(Node& node) {
    // The numbers within a pair differ, here and below, so a copy that swaps x and y or width and
    // height shows up as well.
    node.SetPosition(3, 4);
    node.SetAnchorPoint({0.1f, 0.9f});
    node.SetContentSize({7, 8});
    node.SetScaleX(2);
    node.SetScaleY(3);
    node.SetRotation(45);
    node.SetOpacity(9);
    node.SetColor({1, 2, 3});
    node.SetCascadeColor(true);
    node.SetVisible(false);
    node.SetTag(77);
}

TEST_F(WidgetTest, ANodeGivenTheLookOfAFreshOneShowsAsThatFreshOne) {
    ImageCatalog::Register("a.png", {10, 20});
    ImageCatalog::Register("b.png", {30, 40});

    auto model = Sprite::Create("a.png");
    auto used = Sprite::Create("a.png");
    // Being added with z order 5 leaves that order on the sprite even after its removal from the
    // scene, so the copy has to bring it back too.
    scene->AddChild(used, 5);
    ChangeEveryNodeSetting(*used);
    used->SetImage("missing.png");
    used->SetSpriteFrame("nowhere");
    used->SetFlippedX(true);
    used->SetFlippedY(true);
    used->RemoveFromParent();
    // Without this check the comparison after the copy could hold merely because nothing had
    // changed before it.
    ASSERT_NE(Look(*used), Look(*model));
    used->CopyLookFrom(*model);
    EXPECT_EQ(Look(*used), Look(*model));

    auto fresh = Label::Create("", "font.ttf", 20);
    auto label = Label::Create("", "font.ttf", 20);
    ChangeEveryNodeSetting(*label);
    label->SetString("a long line of text");
    label->SetFontName("other.ttf");
    label->SetFontSize(9);
    label->SetTextColor({4, 5, 6});
    label->EnableOutline({7, 8, 9}, 2);
    label->SetDimensions({30, 0});
    label->SetHorizontalAlignment(TextHAlign::Right);
    label->SetVerticalAlignment(TextVAlign::Bottom);
    label->SetLineSpacing(3);
    ASSERT_NE(Look(*label), Look(*fresh));
    label->CopyLookFrom(*fresh);
    EXPECT_EQ(Look(*label), Look(*fresh));
    // It lays out as the fresh one does from there on.
    label->SetString("12 345");
    fresh->SetString("12 345");
    EXPECT_EQ(Look(*label), Look(*fresh));
}

TEST_F(WidgetTest, SpritesFallBackToBlankAndReadSheets) {
    ImageCatalog::Register("blank.png", {2, 2});
    ImageCatalog::Register("popup.png", {300, 200});
    auto present = Sprite::Create("popup.png");
    EXPECT_EQ(present->ImageName(), "popup.png");
    EXPECT_EQ(present->ContentSize(), (Size{300, 200}));
    // Create does not fail on an unknown image: it shows blank.png at that picture's size of 2 by
    // 2 and remembers that the wanted one is missing. TryCreate returns null instead.
    auto missing = Sprite::Create("nothing.png");
    EXPECT_EQ(missing->ImageName(), "blank.png");
    EXPECT_TRUE(missing->IsMissingImage());
    EXPECT_EQ(missing->ContentSize(), (Size{2, 2}));
    EXPECT_EQ(Sprite::TryCreate("nothing.png"), nullptr);
    // A name that climbs out of the image folder is treated like any other missing image.
    EXPECT_EQ(Sprite::Create("../etc/passwd")->ImageName(), "blank.png");

    const std::string plist = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>frames</key><dict>
    <key>enemy_1.png</key><dict>
      <key>frame</key><string>{{2,2},{120,80}}</string><key>rotated</key><false/>
    </dict>
    <key>enemy_2.png</key><dict>
      <key>frame</key><string>{{2,90},{50,60}}</string><key>rotated</key><true/>
    </dict>
  </dict>
  <key>metadata</key><dict><key>textureFileName</key><string>Field.png</string></dict>
</dict></plist>)";
    auto frames = SpriteFrameCache::ParsePlist(plist);
    // These are the sizes as shown on screen. enemy_2 is rotated, so its 50 by 60 in the sheet
    // becomes 60 by 50, whereas ParseSheet below keeps the rectangle as it lies in the picture.
    EXPECT_EQ(frames,
              (std::map<std::string, Size>{{"enemy_1.png", {120, 80}}, {"enemy_2.png", {60, 50}}}));
    // Where each frame lies in the sheet's picture, and which picture that is.
    std::string texture;
    auto sheet = SpriteFrameCache::ParseSheet(plist, &texture);
    EXPECT_EQ(texture, "Field.png");
    EXPECT_EQ(sheet["enemy_2.png"].rect.origin, (Vec2{2, 90}));
    EXPECT_EQ(sheet["enemy_2.png"].rect.size, (Size{50, 60}));
    EXPECT_TRUE(sheet["enemy_2.png"].rotated);
    EXPECT_FALSE(sheet["enemy_1.png"].rotated);

    TempDir assets("realmtap-assets");
    const std::string hd = assets / "hd";
    ::mkdir(hd.c_str(), 0700);
    // The temporary stream is closed at the end of this statement, so the plist is complete on
    // disk before it is looked up.
    std::ofstream(hd + "/Field.plist") << plist;
    // Lookups by bare name start from this root; Field.plist is found although it lies in the hd
    // folder below it.
    ImageCatalog::SetRoot(assets.Path());
    EXPECT_TRUE(SpriteFrameCache::AddSpriteFramesWithFile("Field.plist"));
    EXPECT_FALSE(SpriteFrameCache::AddSpriteFramesWithFile("Other.plist"));
    auto enemy = Sprite::CreateWithSpriteFrameName("enemy_1.png");
    EXPECT_EQ(enemy->FrameName(), "enemy_1.png");
    EXPECT_EQ(enemy->ContentSize(), (Size{120, 80}));
    EXPECT_EQ(Sprite::CreateWithSpriteFrameName("enemy_9.png")->ImageName(), "blank.png");
}

TEST_F(WidgetTest, ProgressTimerKeepsItsPercentageInRange) {
    auto timer = ProgressTimer::Create(Sprite::Create("ring.png"));
    timer->SetType(ProgressTimer::Type::Bar);
    timer->SetPercentage(150);
    EXPECT_EQ(timer->Percentage(), 100);
    timer->SetPercentage(-3);
    EXPECT_EQ(timer->Percentage(), 0);
    // Set to 50 first so that the 0 expected next cannot be left over from the step before.
    timer->SetPercentage(50);
    // NaN is neither below 0 nor above 100, so comparing with the two limits alone would let it
    // through; it has to end up as 0.
    timer->SetPercentage(std::numeric_limits<float>::quiet_NaN());  // 0 / 0 of an empty bar
    EXPECT_EQ(timer->Percentage(), 0);
    timer->SetReverseDirection(true);
    EXPECT_NE(DescribeNode(*timer).find("bar percent=0 reversed"), std::string::npos);
}

TEST_F(WidgetTest, AVideoThatCannotPlayCompletesAfterThePlaceholder) {
    auto video = VideoPlayer::Create();
    std::vector<VideoPlayer::Event> events;
    video->SetEventCallback([&](VideoPlayer*, VideoPlayer::Event e) { events.push_back(e); });
    video->SetFileName("googleplay.mp4");
    scene->AddChild(video);
    video->Play();
    EXPECT_TRUE(video->IsPlaceholder());
    Run(0.5);
    video->Pause();
    Run(5.0);  // paused: no progress
    video->Resume();
    // Time played is now 0.5 + 0.4 = 0.9, because the 5 seconds of pause do not count. The
    // placeholder must still be running here and be done after another 0.2, at 1.1.
    Run(0.4);
    EXPECT_EQ(events.back(), VideoPlayer::Event::Playing);
    Run(0.2);
    EXPECT_EQ(events, (std::vector<VideoPlayer::Event>{
                          VideoPlayer::Event::Playing, VideoPlayer::Event::Paused,
                          VideoPlayer::Event::Playing, VideoPlayer::Event::Completed}));
    EXPECT_FALSE(video->IsPlaying());

    // A backend that can play the file plays it for its length; a removed player is silent.
    VideoPlayer::SetDurationProbe([](const std::string&) { return std::optional<double>(3.0); });
    events.clear();
    video->Play();
    Run(2.0);
    // The probe answers 3 seconds for any file, so after 2 the video is still playing and
    // Completed has not been sent.
    EXPECT_EQ(events, std::vector<VideoPlayer::Event>{VideoPlayer::Event::Playing});
    video->RemoveFromParent();
    Run(5.0);
    // The remaining second would have run out during these 5, but outside the scene the player
    // sends no Completed.
    EXPECT_EQ(events.size(), 1u);
    VideoPlayer::SetDurationProbe(nullptr);

    // The art's still of the video stands in when there is one; no still, no name.
    EXPECT_TRUE(video->Still().empty());
    TempDir assets("realmtap-assets");
    const std::string hd = assets / "hd";
    ::mkdir(hd.c_str(), 0700);
    std::ofstream(hd + "/googleplay_still.png") << "png";
    ImageCatalog::SetRoot(assets.Path());
    video->Play();
    EXPECT_TRUE(video->IsPlaceholder());
    // The still's name is made from the video's, with _still.png in place of the extension, and it
    // is reported only when such a file exists.
    EXPECT_EQ(video->Still(), "googleplay_still.png");
    video->SetFileName("other.mp4");
    video->Play();
    // No still exists for this name, so the one found for the previous video must not linger.
    EXPECT_TRUE(video->Still().empty());
    video->Stop();
    ImageCatalog::SetRoot("");
}

// Writes the callbacks of an edit box into one list, so that a test checks their order and their
// text together.
class RecordingDelegate : public EditBoxDelegate {
public:
    std::vector<std::string> calls;
    void EditBoxEditingDidBegin(EditBox*) override { calls.push_back("begin"); }
    void EditBoxTextChanged(EditBox*, const std::string& t) override {
        calls.push_back("changed " + t);
    }
    void EditBoxEditingDidEnd(EditBox* box) override { calls.push_back("end " + box->Text()); }
    void EditBoxReturn(EditBox*) override { calls.push_back("return"); }
};

TEST_F(WidgetTest, EditBoxLimitsTextAndTellsItsDelegate) {
    auto box = EditBox::Create({288, 28.5f}, "nametab.png");
    scene->AddChild(box);
    box->SetPosition(197, 300);
    box->SetMaxLength(5);
    box->SetInputMode(EditBox::InputMode::SingleLine);
    box->SetPlaceholder("enter name");
    EXPECT_NE(FindText(*scene, "enter name"), nullptr);
    RecordingDelegate delegate;
    // The delegate is handed over as a plain pointer, so it has to be alive whenever the box may
    // call it.
    box->SetDelegate(&delegate);

    box->SetText(
        "\xEA\xB8\x88\xEA\xB8\x88"
        "abcdef");  // characters, not bytes
    // The limit of 5 counts characters: two syllables of three bytes each and "abc" are kept, 9
    // bytes in all.
    EXPECT_EQ(box->Text(),
              "\xEA\xB8\x88\xEA\xB8\x88"
              "abc");
    // Text set by the program is not reported; the delegate hears only of editing.
    EXPECT_TRUE(delegate.calls.empty());

    box->SetText("");
    box->TypeAndFinish("Hero\nsecond line");
    // In single line mode the typed text ends at the line break, so "second line" never reaches
    // the box. The end comes before the return, and by then the box already holds the final text.
    EXPECT_EQ(delegate.calls,
              (std::vector<std::string>{"begin", "changed Hero", "end Hero", "return"}));
    EXPECT_EQ(EditBox::Focused(), nullptr);

    // A tap on the box opens it for the keyboard.
    delegate.calls.clear();
    director->Tap({197, 300});
    EXPECT_EQ(EditBox::Focused(), box.get());
    box->DeleteBackward();
    // The deletion leaves "Her", 3 of 5 characters, so just the first two of these fit and the
    // text becomes "Herin".
    box->InsertText("ine!!");
    EXPECT_EQ(box->Text(), "Herin");
    box->RemoveFromParent();
    EXPECT_EQ(EditBox::Focused(), nullptr);
    // Removal took the focus away without an "end" or a "return", so a delegate cannot count on
    // hearing either for every "begin".
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"begin", "changed Her", "changed Herin"}));

    // Put back (a popup shown again): a tap opens it again.
    scene->AddChild(box);
    director->Tap({197, 300});
    EXPECT_EQ(EditBox::Focused(), box.get());
}

class ScrollRecorder : public ScrollViewDelegate {
public:
    int scrolls = 0;
    void ScrollViewDidScroll(ScrollView*) override { ++scrolls; }
};

TEST_F(WidgetTest, ScrollViewDragsWithinItsContent) {
    auto view = ScrollView::Create({268, 176});
    view->SetPosition(60, 100);
    view->SetScrollContentSize({268, 500});
    view->SetContentOffset({0, 176 - 500});  // shows the top
    ScrollRecorder recorder;
    view->SetDelegate(&recorder);
    scene->AddChild(view);

    director->TouchBegan({100, 150});
    director->TouchMoved({130, 250});  // vertical only
    // The drag rose by 100, so the offset goes from 176 - 500 = -324 to -224; the 30 sideways are
    // ignored.
    EXPECT_EQ(view->ContentOffset(), (Vec2{0, -224}));
    director->TouchMoved({130, 650});  // past the bottom of the content: held at the end
    // Another 400 up would give 176, and the offset stops at 0 instead.
    EXPECT_EQ(view->ContentOffset(), (Vec2{0, 0}));
    director->TouchEnded({130, 650});
    // One call for each of the two moves; the one that was held at the end counts, and lifting the
    // finger adds none.
    EXPECT_EQ(recorder.scrolls, 2);

    // The view starts at x = 60, so a touch at 10 begins to its left, and the moves after it must
    // not scroll either.
    director->TouchBegan({10, 150});  // outside the view: not taken
    director->TouchMoved({10, 0});
    director->TouchEnded({10, 0});
    EXPECT_EQ(view->ContentOffset(), (Vec2{0, 0}));
}

class ClipRecorder : public Renderer {
public:
    std::vector<std::string> calls;
    // Notes the opacity handed down in the draw state, not the node's own, so the list shows how
    // it is passed on through the tree.
    void DrawNode(const Node& node, const DrawState& state) override {
        calls.push_back(std::string(node.Kind()) + " " + std::to_string(state.opacity));
    }
    void BeginClip(const Node& clip, const DrawState&) override {
        calls.push_back(std::string("clip ") + clip.Kind());
    }
    void EndClip(const Node&) override { calls.push_back("unclip"); }
};

TEST_F(WidgetTest, TheRendererSeesTheTreeInDrawingOrderWithClips) {
    auto clip = ClippingNode::Create(Sprite::Create("mask.png"));
    scene->AddChild(clip);
    clip->SetOpacity(127);
    clip->AddChild(Label::Create("x", "", 10), 1);
    clip->AddChild(Sprite::Create("under.png"), -1);
    auto hidden = Sprite::Create("hidden.png");
    hidden->SetVisible(false);
    scene->AddChild(hidden);
    ClipRecorder recorder;
    director->Draw(recorder);
    // The child with z order -1 is drawn before its parent and the one with 1 after it, both
    // between the clip calls. The 127 of the clipping node reaches its children as well. Neither
    // the mask nor the hidden sprite gets a DrawNode call.
    EXPECT_EQ(recorder.calls,
              (std::vector<std::string>{"Scene 255", "clip ClippingNode", "Sprite 127",
                                        "ClippingNode 127", "Label 127", "unclip"}));
}

TEST_F(WidgetTest, TreeDumpShowsWhatThePlayerWouldSee) {
    ImageCatalog::Register("popup.png", {300, 200});
    auto board = Sprite::Create("popup.png");
    board->SetPosition(197, 329.5f);
    scene->AddChild(board, 9001, 6);
    auto label = Label::Create("Ok", "font.ttf", 14);
    label->SetOpacity(127);
    board->AddChild(label);
    auto menu = Menu::Create({MenuItemImage::Create("button3_off.png", "", nullptr)});
    menu->SetVisible(false);
    board->AddChild(menu, 2);
    // The dump leaves out a z order of 0 and lists hidden branches too: the menu has visible=0
    // while the item inside still shows its own 1. The button image was never registered, so its
    // line names blank.png as shown and the wanted file as missing.
    EXPECT_EQ(DumpTree(*board),
              "Sprite tag=6 pos=(197,329.5) z=9001 visible=1 opacity=255 image=\"popup.png\"\n"
              "  Label tag=-1 pos=(0,0) visible=1 opacity=127 text=\"Ok\" size=14\n"
              "  Menu tag=-1 pos=(0,0) z=2 visible=0 opacity=255\n"
              "    MenuItemImage tag=-1 pos=(0,0) visible=1 opacity=255 image=\"blank.png\"\n"
              "      Sprite tag=-1 pos=(0,0) z=-1 visible=1 opacity=255 image=\"blank.png\" "
              "missing=\"button3_off.png\"\n");
}

// A menu item keeps its way from world space between touches; every change above it (or to it)
// must show in its next hit test exactly as a fresh computation shows it.
TEST_F(WidgetTest, AMenuItemsHitTestFollowsEveryChangeOnItsWayToTheRoot) {
    ImageCatalog::Register("wide.png", {60, 30});
    auto outer = Node::Create();
    auto inner = Node::Create();
    auto other = Node::Create();
    scene->AddChild(outer);
    scene->AddChild(other);
    outer->AddChild(inner);
    auto item = MenuItemImage::Create("wide.png", "", nullptr);
    auto menu = Menu::Create({item});
    inner->AddChild(menu);
    // The steps add up, as each starts from the tree that the ones before it left behind, so their
    // order matters: the item can be unflattened only after it was flattened.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"as built", [] {}},
        {"item moved", [&] { item->SetPosition(120, 80); }},
        {"menu moved", [&] { menu->SetPosition(-30, 15); }},
        {"inner scaled", [&] { inner->SetScale(1.5f); }},
        {"outer rotated", [&] { outer->SetRotation(30); }},
        {"outer moved", [&] { outer->SetPosition(40, 200); }},
        {"inner anchored",
         [&] {
             inner->SetContentSize({100, 40});
             inner->SetAnchorPoint({0.5f, 0.5f});
         }},
        {"item resized",
         [&] {
             item->SetContentSize({20, 90});
         }},
        {"item flattened", [&] { item->SetScaleY(0); }},
        {"item unflattened", [&] { item->SetScaleY(0.75f); }},
        {"menu moved to another branch",
         [&] {
             Ref<Menu> keep = menu;
             menu->RemoveFromParent();
             other->AddChild(menu);
         }},
        {"other scaled", [&] { other->SetScaleX(0.5f); }},
        {"other moved, then asked of the item alone",
         [&] {
             other->SetPosition(25, -10);
             // The answer is thrown away; the call makes the item work out its way to the root by
             // itself before the menu is asked.
             item->HitBy({0, 0});
         }},
        {"looks of a fresh node", [&] { other->CopyLookFrom(*Node::Create()); }},
    };
    for (const auto& [name, change] : changes) {
        change();
        int hits = 0, misses = 0;
        // The menu's own test over the whole grid first (it shares its way to the root among
        // its items), then the item's.
        for (bool byMenu : {true, false}) {
            // 7.5 is exact in binary, so the float loops do not drift: 67 by 107 points, 7169 for
            // each of the two passes.
            for (float x = -50; x <= 450; x += 7.5f) {
                for (float y = -50; y <= 750; y += 7.5f) {
                    const Vec2 local = item->ConvertToNodeSpace({x, y});
                    const Size size = item->ContentSize();
                    // The expected answer takes the point into the item's own space and tests it
                    // against a rectangle of the item's current size, without asking HitBy or the
                    // menu.
                    const bool fresh = Rect(0, 0, size.width, size.height).Contains(local);
                    const bool hit =
                        byMenu ? menu->ItemForTouch({x, y}) == item.get() : item->HitBy({x, y});
                    ASSERT_EQ(hit, fresh) << name << (byMenu ? " by the menu" : " by the item")
                                          << " at " << x << "," << y;
                    ++(fresh ? hits : misses);
                }
            }
        }
        // If the grid lay wholly inside or wholly outside the item, the comparisons would prove
        // little, so both outcomes must occur. Flattened to a height of zero the item covers no
        // area, and no hit is demanded for that step.
        EXPECT_GT(misses, 0) << name;
        if (std::string(name) != "item flattened") {
            EXPECT_GT(hits, 0) << name;
        }
    }
}

TEST_F(WidgetTest, ScreenCaptureAndMessageBoxReportBack) {
    TempDir folder("realmtap-capture");
    const std::string dir = folder.Path();
    SetWritablePath(dir);
    std::string path;
    bool ok = false;
    // The callback runs during a later tick, so the locals it refers to have to live until then.
    CaptureScreen([&](bool succeeded, const std::string& p) { ok = succeeded, path = p; },
                  "screenshot.png");
    EXPECT_TRUE(path.empty());  // after the frame, not during the call
    director->Tick(1.0 / 60.0);
    EXPECT_TRUE(ok);
    EXPECT_EQ(path, dir + "/screenshot.png");
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_GT(info.st_size, 8);
    ::unlink(path.c_str());
    // ok is still true from the first capture, so a false at the end can only come from this
    // callback: a failed capture is reported, not passed over.
    CaptureScreen([&](bool succeeded, const std::string&) { ok = succeeded; },
                  "no/such/folder/x.png");
    director->Tick(1.0 / 60.0);
    EXPECT_FALSE(ok);
    // The temporary folder goes away with this test, so the writable path must not keep pointing
    // at it.
    SetWritablePath("");

    // The list of shown boxes is kept outside the test; clearing it first stops earlier boxes from
    // spoiling the count of 1.
    ClearMessageBoxesShown();
    MessageBox("Call LoadData before call DataToDic", "Error");
    ASSERT_EQ(MessageBoxesShown().size(), 1u);
    EXPECT_EQ(MessageBoxesShown()[0].title, "Error");
    ClearMessageBoxesShown();
}

}  // namespace

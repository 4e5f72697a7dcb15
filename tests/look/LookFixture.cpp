/*
 * Runs the game in a software-rendered window with a set clock and seeded random numbers, then
 * measures what its screens show: where labels and buttons lie, what covers a text and how it
 * contrasts with its ground. Begin builds this world and End takes it down; in between, Capture
 * keeps the full frame and CaptureBehindLabels the same scene without text. LabelsOnTop and
 * ButtonsOnTop read geometry from the node tree, while HiddenInPart and Contrast combine it with
 * the captured pixels. Captures and label list must describe the same unchanged screen, since
 * positions and draw indices are compared across them.
 */
#include "LookFixture.h"

#include <map>

#include "engine/ClippingNode.h"
#include "engine/Http.h"
#include "engine/MainThreadQueue.h"
#include "engine/ScrollView.h"

namespace look {
namespace {

// Undoes the sRGB curve, giving linear light from 0 to 1. Values 0 to 10 take the straight branch
// (10 / 255 = 0.0392), the rest the power curve.
double Channel(std::uint8_t v) {
    const double c = v / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Relative luminance: the weights add up to 1, so black gives 0 and white gives 1.
double Luminance(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return 0.2126 * Channel(r) + 0.7152 * Channel(g) + 0.0722 * Channel(b);
}

// Contrast ratio, the same whichever colour comes first. It runs from 1 for equal luminances to 21
// for black against white (1.05 / 0.05).
double Ratio(double a, double b) {
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// Upright world box around a local rectangle. All four corners are transformed because under
// rotation or mirroring the local origin need not stay the lowest corner: a 10 by 2 strip turned a
// quarter way becomes 2 by 10.
engine::Rect Bounds(const engine::Node& node, engine::Rect local) {
    const engine::Vec2 corners[] = {
        node.ConvertToWorldSpace({local.origin.x, local.origin.y}),
        node.ConvertToWorldSpace({local.origin.x + local.size.width, local.origin.y}),
        node.ConvertToWorldSpace({local.origin.x, local.origin.y + local.size.height}),
        node.ConvertToWorldSpace(
            {local.origin.x + local.size.width, local.origin.y + local.size.height})};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const engine::Vec2& c : corners) {
        minX = std::min(minX, c.x), maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y), maxY = std::max(maxY, c.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

// Rectangles that don't meet give a zero size, not a negative one: spans 0 to 10 and 20 to 30
// start at 20 with width 0. Callers therefore test the size and ignore the origin of an empty
// result.
engine::Rect Intersection(const engine::Rect& a, const engine::Rect& b) {
    const float x0 = std::max(a.MinX(), b.MinX()), y0 = std::max(a.MinY(), b.MinY());
    const float x1 = std::min(a.MaxX(), b.MaxX()), y1 = std::min(a.MaxY(), b.MaxY());
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// What the window draws of a node: the screen, cut by the windows of the lists it scrolls in
// and by the clipping stencils above it.
struct DrawnWindow {
    // Lists and stencils are gathered apart because InSight trims by the lists alone, while Whole
    // applies both. Both start as the screen, so a node under neither keeps the full 394 by 700.
    engine::Rect lists{0, 0, 394, 700};
    bool scrollsX = false, scrollsY = false;
    engine::Rect clips{0, 0, 394, 700};
    std::string name = "the screen";

    engine::Rect Whole() const { return Intersection(lists, clips); }
    // `r` less what the lists scroll out of sight (along the way they scroll).
    engine::Rect InSight(engine::Rect r) const {
        const engine::Rect cut = Intersection(r, lists);
        // An axis that doesn't scroll is left uncut, so a text too wide for a vertical list keeps
        // its full width and the overhang can still be measured. In such a list spanning y 100 to
        // 500, a text at y 480 and 40 high is cut to 20 high.
        if (scrollsX) {
            r.origin.x = cut.origin.x, r.size.width = cut.size.width;
        }
        if (scrollsY) {
            r.origin.y = cut.origin.y, r.size.height = cut.size.height;
        }
        return r;
    }
};

DrawnWindow WindowOf(const engine::Node& node) {
    DrawnWindow window;
    // Starts at the parent, so a list or clipping node passed in is not cut by its own window.
    // Nested windows narrow each other through repeated intersection.
    for (const engine::Node* n = node.Parent(); n != nullptr; n = n->Parent()) {
        if (auto* list = dynamic_cast<const engine::ScrollView*>(n)) {
            window.lists = Intersection(window.lists, list->WorldBoundingBox());
            const auto way = list->GetDirection();
            // Tested as "not the other way", so a direction that is neither vertical nor
            // horizontal sets both flags. The flags add up over nested lists.
            window.scrollsX |= way != engine::ScrollView::Direction::Vertical;
            window.scrollsY |= way != engine::ScrollView::Direction::Horizontal;
            window.name = "its list's window";
        } else if (auto* clip = dynamic_cast<const engine::ClippingNode*>(n)) {
            const engine::Node* stencil = clip->Stencil();
            if (stencil == nullptr || clip->IsInverted()) {
                continue;  // drawn unclipped
            }
            const engine::Size size = stencil->ContentSize();
            // The stencil is placed relative to its clipping node, so its own transform is applied
            // first and the node's world transform after it. The result is the stencil's bounding
            // box, whatever shape it draws.
            window.clips = Intersection(
                window.clips, (clip->NodeToWorldTransform() * stencil->NodeToParentTransform())
                                  .ApplyToRect({0, 0, size.width, size.height}));
            // A list's name wins over a clipping window's wherever the two stand in the chain: the
            // list branch overwrites the name, this one replaces just the default.
            if (window.name == "the screen") {
                window.name = "its clipping window";
            }
        }
    }
    return window;
}

// The height of a point of `node` on the screen.
float WorldScale(const engine::Node& node) {
    // Subtracting the two transformed points cancels the node's position, and the length of what
    // remains is unaffected by rotation. Under a total scale of 0.5 the result is 0.5, so a 24
    // point font counts as 12.
    const engine::Vec2 a = node.ConvertToWorldSpace({0, 0});
    const engine::Vec2 b = node.ConvertToWorldSpace({0, 1});
    return std::hypot(b.x - a.x, b.y - a.y);
}

// The text of a label in its own space: its laid-out size placed in its dimensions by its
// alignment (a label without dimensions is exactly its text).
engine::Rect LocalText(const engine::Label& label) {
    const engine::Size content = label.ContentSize();
    const engine::Size text = label.TextSize();
    float x = 0, y = 0;
    // A centred text of 120 in a width of 200 starts at 40, a right-aligned one at 80. A text of
    // 240 centred in 200 starts at -20, so overflow stays visible in the result on both sides.
    if (label.Dimensions().width > 0) {
        x = label.HorizontalAlignment() == engine::TextHAlign::Left ? 0
            : label.HorizontalAlignment() == engine::TextHAlign::Center
                ? (content.width - text.width) / 2
                : content.width - text.width;
    }
    if (label.Dimensions().height > 0) {
        // Local y grows upwards, so top alignment takes the largest offset and bottom alignment
        // takes 0.
        y = label.VerticalAlignment() == engine::TextVAlign::Top ? content.height - text.height
            : label.VerticalAlignment() == engine::TextVAlign::Center
                ? (content.height - text.height) / 2
                : 0;
    }
    return {x, y, text.width, text.height};
}

// A sprite whose art is missing answers with the name it was asked for, so buttons and pictures
// can still be matched by name. A null sprite gives an empty name.
std::string ImageOf(const engine::Sprite* sprite) {
    return sprite == nullptr          ? ""
           : sprite->IsMissingImage() ? sprite->RequestedImage()
                                      : sprite->ImageName();
}

bool IsHolderImage(const std::string& image) {
    // A prefix test: rfind limited to position 0 matches names that begin with "blank".
    // "Black_blank.png", the popup dimmer, does not count as a holder.
    return image.empty() || image.rfind("blank", 0) == 0;
}

// The picture a label sits on: the nearest ancestor drawn as an image smaller than the screen
// that holds the text's centre (a label placed beside its icon sits on what holds both).
const engine::Node* PictureUnder(const engine::Label& label, engine::Vec2 centre,
                                 std::string* name) {
    for (const engine::Node* node = label.Parent(); node != nullptr; node = node->Parent()) {
        std::string image;
        if (auto* sprite = dynamic_cast<const engine::Sprite*>(node)) {
            image = ImageOf(sprite);
        } else if (auto* item = dynamic_cast<const engine::MenuItemImage*>(node)) {
            image = ImageOf(item->NormalImage());
        } else {
            continue;
        }
        // An ancestor is passed over as a backdrop only when it fills the screen both ways; a
        // strip 394 wide but 60 high still counts as a picture. The name is written on success
        // alone, so the caller's string is untouched when null is returned.
        const engine::Size size = node->ContentSize();
        if (IsHolderImage(image) || size.width <= 0 || size.height <= 0 ||
            (size.width >= 394 && size.height >= 700) ||
            !node->WorldBoundingBox().Contains(centre)) {
            continue;
        }
        *name = image;
        return node;
    }
    return nullptr;
}

// Every node of the tree in the order it is drawn: children by z order (arrival order among
// equals), those below zero before their parent.
void InDrawOrder(engine::Node& node, std::vector<engine::Node*>& out) {
    // An invisible node takes its whole subtree out of the list, even children whose own flag is
    // visible.
    if (!node.IsVisible()) {
        return;
    }
    std::vector<engine::Node*> children;
    for (const auto& child : node.Children()) {
        children.push_back(child.get());
    }
    std::stable_sort(children.begin(), children.end(), [](engine::Node* a, engine::Node* b) {
        return a->LocalZOrder() < b->LocalZOrder();
    });
    // The index carries over from the first loop to the second. With z orders -1, 0, 0 and 2, the
    // first child goes before the parent and the other three after it.
    size_t i = 0;
    for (; i < children.size() && children[i]->LocalZOrder() < 0; ++i) {
        InDrawOrder(*children[i], out);
    }
    out.push_back(&node);
    for (; i < children.size(); ++i) {
        InDrawOrder(*children[i], out);
    }
}

// Draws the current state and returns its pixels, or null if capturing, loading or converting
// fails. The caller owns the surface. The picture goes through one file in `dir`, which the next
// call writes again.
SDL_Surface* ReadBack(engine::sdl::DesktopWindow& window, const std::string& dir) {
    // A tick of zero length draws pending changes, such as a label just hidden, without moving
    // game time on, so two captures in a row show the same moment.
    engine::Director::getInstance()->Tick(0);
    const std::string path = dir + "/capture.png";
    if (!window.CaptureDesign(path)) {
        return nullptr;
    }
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (loaded == nullptr) {
        return nullptr;
    }
    // The pixel readers below take a pixel as one Uint32 with red at bit 16, green at 8 and blue
    // at 0, so whatever format the file loads in is brought to that one.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    return argb;
}

}  // namespace

void LookTest::Begin(const std::string& language) {
    // Lets a test call Begin again, for instance with another language, without ending the earlier
    // run itself.
    End();
    store_ = std::make_unique<TempStore>();
    engine::WallClock::Set(kStart);
    engine::SetProcessRandom(std::make_unique<engine::MersenneBits>(5));
    // The rules' rolls too come from seeded generators (by default they come from the device):
    // a screen shows the same in every run, an enemy met on a march included.
    engine::SetFreshRandomFactory(
        [made = 0u]() mutable { return std::make_unique<engine::MersenneBits>(7919 * ++made); });
    engine::ClearMessageBoxesShown();
    engine::Director::getInstance()->Reset();
    // As the launch sets it: the art is drawn at two pixels a point.
    engine::Director::getInstance()->SetContentScaleFactor(2);
    engine::ImageCatalog::Reset();
    engine::SpriteFrameCache::Reset();
    const std::string assets = std::string(REALMTAP_SOURCE_DIR) + "/assets";
    Settings::getInstance().Set("assets_dir", assets);
    engine::ImageCatalog::SetRoot(assets);
    engine::ImageCatalog::LoadSizeTable(assets + "/art_sizes.txt");
    DesktopHost::Options options;
    options.assetsDir = assets;
    options.deviceLanguage = language;
    // Korean and Japanese get their own country; any other language is paired with US.
    options.deviceCountry = language == "ko" ? "KR" : language == "ja" ? "JP" : "US";
    SetCurrentHost(std::make_unique<DesktopHost>(options));
    engine::SetCurrentAudio(std::make_unique<engine::HeadlessAudio>());

    window_ = std::make_unique<engine::sdl::DesktopWindow>();
    engine::sdl::WindowOptions windowOptions;
    // The same 394 by 700 as the screen rectangles above. The pixel loops index columns up to 393
    // and rows up to 699, so window, rectangles and loops must change together.
    windowOptions.width = 394;
    windowOptions.height = 700;
    windowOptions.vsync = false;
    // Drawing on the processor keeps the pixels independent of the machine's graphics card and
    // driver.
    windowOptions.renderDriver = "software";
    windowOptions.interactive = false;
    std::string error;
    ASSERT_TRUE(window_->Open(windowOptions, &error)) << error;
    app_ = std::make_unique<GameApplication>();
    app_->InitSetting();
    begun_ = true;
}

void LookTest::End() {
    // Makes a second End, or an End before the first Begin, do nothing.
    if (!begun_) {
        return;
    }
    begun_ = false;
    if (server_) {
        // Replies still on their way are handled by this run, not by the next one's game.
        engine::HttpClient::getInstance().WaitIdle();
        engine::DrainMainThreadQueue();
    }
    // The scene is ended while the application, window and server still exist. The application
    // then goes before the window it ran in, and the server goes last, after the game that talks
    // to it.
    engine::Director::getInstance()->End();
    engine::Director::getInstance()->Reset();
    app_.reset();
    window_.reset();
    for (SDL_Surface** s : {&frame_, &behind_}) {
        if (*s != nullptr) {
            SDL_FreeSurface(*s);
            *s = nullptr;
        }
    }
    // This drops the server address as well. Since server_ is also reset below, the first Server()
    // call of the next run starts a new process and stores its address again.
    Settings::getInstance().Clear();
    SetPlayerOptions(nullptr);
    engine::SetCurrentAudio(nullptr);
    SetCurrentHost(nullptr);
    engine::SetProcessRandom(nullptr);
    engine::SetFreshRandomFactory(nullptr);
    engine::ImageCatalog::Reset();
    engine::WallClock::Reset();
    store_.reset();
    server_.reset();
}

// Returns the first match in the tree that is visible along with its ancestors, or null if there
// is none. The name is compared through ImageOf, so a button with missing art is found by the name
// it requested.
engine::MenuItem* LookTest::ButtonWithImage(const std::string& image) const {
    if (Root() == nullptr) {
        return nullptr;
    }
    auto found = engine::FindInTree(*Root(), [&](engine::Node& node) {
        auto* item = dynamic_cast<engine::MenuItemImage*>(&node);
        return item != nullptr && ImageOf(item->NormalImage()) == image && item->IsVisibleInTree();
    });
    return found.empty() ? nullptr : dynamic_cast<engine::MenuItem*>(found.front());
}

// Without a root the search covers the whole scene. The type is checked along with the tag because
// other kinds of node may carry the same number.
engine::MenuItem* LookTest::ButtonTagged(int tag, engine::Node* root) const {
    engine::Node* from = root != nullptr ? root : Root();
    if (from == nullptr) {
        return nullptr;
    }
    auto found = engine::FindInTree(*from, [tag](engine::Node& node) {
        return node.Tag() == tag && dynamic_cast<engine::MenuItem*>(&node) != nullptr &&
               node.IsVisibleInTree();
    });
    return found.empty() ? nullptr : dynamic_cast<engine::MenuItem*>(found.front());
}

// Starts the server on first use, so tests that don't need one don't pay for it. The game's
// address setting is written at that moment, so code that reads it earlier won't see this server.
testing_helpers::RealmtapServerProcess& LookTest::Server() {
    if (!server_) {
        testing_helpers::ServerSettings settings;
        settings.extra = {{"war_schedule", "admin"}, {"opponent_seed", "7"}};
        server_ = std::make_unique<testing_helpers::RealmtapServerProcess>(settings);
        Settings::getInstance().Set("game_server_url", server_->GameUrl());
    }
    return *server_;
}

// Starts the server if it isn't running yet. A command that exits with anything but 0 fails the
// test and prints its output; the assertion leaves this method, not the calling test.
void LookTest::Admin(const std::vector<std::string>& command) {
    const auto result = Server().Admin(command);
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
}

void LookTest::Settle() {
    // Handling a reply can send another request, so one pass may not be enough. Each of the ten
    // rounds waits for replies, runs their handlers on this thread, then ticks so the scene acts
    // on them. Game time moves on by ten ticks in all.
    for (int i = 0; i < 10; ++i) {
        engine::HttpClient::getInstance().WaitIdle();
        engine::DrainMainThreadQueue();
        engine::Director::getInstance()->Tick(kTick);
    }
}

// Replaces the frame that IsSeen, SaveCapture and HiddenInPart read. After a failed capture frame_
// is null, which those three check for.
void LookTest::Capture() {
    if (frame_ != nullptr) {
        SDL_FreeSurface(frame_);
    }
    frame_ = ReadBack(*window_, store_->Dir());
    ASSERT_NE(frame_, nullptr);
}

void LookTest::CaptureBehindLabels() {
    std::vector<engine::Label*> hidden;
    // The labels are collected before the first one is hidden, so hiding can't affect the search.
    // Labels that were already invisible are not collected and so are not shown by mistake
    // afterwards.
    for (engine::Node* node : engine::FindInTree(*Root(), [](engine::Node& n) {
             return dynamic_cast<engine::Label*>(&n) != nullptr && n.IsVisible();
         })) {
        node->SetVisible(false);
        hidden.push_back(static_cast<engine::Label*>(node));
    }
    if (behind_ != nullptr) {
        SDL_FreeSurface(behind_);
    }
    behind_ = ReadBack(*window_, store_->Dir());
    // Runs before the assertion, which returns on failure; otherwise a failed capture would leave
    // the scene without its texts.
    for (engine::Label* label : hidden) {
        label->SetVisible(true);
    }
    ASSERT_NE(behind_, nullptr);
}

// Draws the scene once more without this label and looks for a differing pixel within its text
// area. Needs frame_ to show the current scene, as any other change there would count as the label
// being seen.
bool LookTest::IsSeen(const PlacedLabel& placed) {
    placed.label->SetVisible(false);
    SDL_Surface* without = ReadBack(*window_, store_->Dir());
    placed.label->SetVisible(true);
    // With nothing to compare, the text is taken as seen, so HiddenInPart still reports it.
    if (without == nullptr || frame_ == nullptr) {
        return true;
    }
    bool differs = false;
    const engine::Rect& t = placed.text;
    for (int y = std::max(0, static_cast<int>(t.origin.y));
         y <= std::min(699, static_cast<int>(t.origin.y + t.size.height)) && !differs; ++y) {
        // World y grows upwards and surface rows run downwards, so y 0 is row 699. Rows are
        // stepped by pitch in bytes, since a row may be padded beyond its pixels.
        const auto* a = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(frame_->pixels) +
                                                        (699 - y) * frame_->pitch);
        const auto* b = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(without->pixels) +
                                                        (699 - y) * without->pitch);
        for (int x = std::max(0, static_cast<int>(t.origin.x));
             x <= std::min(393, static_cast<int>(t.origin.x + t.size.width)); ++x) {
            if (a[x] != b[x]) {
                differs = true;
                break;
            }
        }
    }
    SDL_FreeSurface(without);
    return differs;
}

// Writes the frame of the last Capture. Gives false when there is none, or when converting or
// writing fails.
bool LookTest::SaveCapture(const std::string& path) const {
    if (frame_ == nullptr) {
        return false;
    }
    // Without its alpha channel: blending leaves the frame a shade under opaque, and a picture
    // viewer would let its own background show through.
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(frame_, SDL_PIXELFORMAT_RGB24, 0);
    const bool saved = rgb != nullptr && IMG_SavePNG(rgb, path.c_str()) == 0;
    SDL_FreeSurface(rgb);
    return saved;
}

namespace {

// The nodes drawn on top, in draw order: a popup dims everything drawn before its dimmer.
std::vector<engine::Node*> NodesOnTop(engine::Node* root) {
    std::vector<engine::Node*> order;
    if (root != nullptr) {
        InDrawOrder(*root, order);
    }
    // Ends up at the last dimmer that is more than faintly opaque, so with popups stacked the
    // topmost one counts. With dimmers at 12 and 30 of 50 nodes, nodes 30 to 49 are returned, the
    // dimmer first; without a dimmer the whole list is.
    size_t first = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        auto* sprite = dynamic_cast<engine::Sprite*>(order[i]);
        if (sprite != nullptr && ImageOf(sprite) == "Black_blank.png" &&
            sprite->DisplayedOpacity() > 100) {
            first = i;
        }
    }
    return {order.begin() + static_cast<std::ptrdiff_t>(first), order.end()};
}

}  // namespace

std::vector<PlacedLabel> LookTest::LabelsOnTop() const {
    std::vector<PlacedLabel> labels;
    const std::vector<engine::Node*> nodes = NodesOnTop(Root());
    // Draw positions by node, so the picture under a label can be looked up. They are indices into
    // this NodesOnTop list and mean nothing once the tree or its visibility changes.
    std::map<const engine::Node*, size_t> drawn;
    for (size_t i = 0; i < nodes.size(); ++i) {
        drawn[nodes[i]] = i;
    }
    for (size_t i = 0; i < nodes.size(); ++i) {
        auto* label = dynamic_cast<engine::Label*>(nodes[i]);
        if (label == nullptr || label->String().empty() || !label->IsVisibleInTree() ||
            label->DisplayedOpacity() == 0 || label->TextSize().width <= 0) {
            continue;
        }
        PlacedLabel placed;
        placed.label = label;
        placed.drawn = placed.boardDrawn = i;
        placed.opacity = label->DisplayedOpacity();
        placed.points = label->FontSize() * WorldScale(*label);
        const DrawnWindow window = WindowOf(*label);
        placed.window = window.Whole();
        placed.windowName = window.name;
        // The text keeps its overhang beyond stencils and across the scrolling direction; just the
        // scrolled-away part is cut.
        placed.text = window.InSight(Bounds(*label, LocalText(*label)));
        const engine::Rect& t = placed.text;
        if (t.size.width <= 0 || t.size.height <= 0) {
            continue;  // scrolled out of its list's window
        }
        if (t.origin.x >= kScreenW || t.origin.y >= kScreenH || t.origin.x + t.size.width <= 0 ||
            t.origin.y + t.size.height <= 0) {
            continue;  // wholly off the screen: not seen (a deck slid away)
        }
        std::string pictureName;
        // The centre is that of the part in sight, so a half-scrolled text is matched to the
        // picture under what can be seen of it.
        const engine::Node* picture = PictureUnder(*label, {t.MidX(), t.MidY()}, &pictureName);
        // A caption on a button must stay on the button, whatever room its own width gives it.
        const bool onButton = dynamic_cast<const engine::MenuItemImage*>(picture) != nullptr;
        // Without a picture the text serves as its own board. A picture that is not in the list,
        // being drawn before the popup's dimmer, leaves boardDrawn at the label's own index.
        placed.board = picture != nullptr ? window.InSight(picture->WorldBoundingBox()) : t;
        if (picture != nullptr && drawn.count(picture) != 0) {
            placed.boardDrawn = drawn[picture];
        }
        // Picks the room the text must fit: its own dimensions if it has a width and is not on a
        // button, else the picture, else the screen. A label with width 200 and no height gets a
        // box 200 wide and as high as its text.
        if (label->Dimensions().width > 0 && !onButton) {
            placed.box = window.InSight(
                Bounds(*label, {0, 0, label->ContentSize().width,
                                label->Dimensions().height > 0 ? label->ContentSize().height
                                                               : label->TextSize().height}));
            placed.boxName = "its own width";
        } else if (picture != nullptr) {
            placed.box = window.InSight(picture->WorldBoundingBox());
            placed.boxName = pictureName;

        } else {
            placed.box = {0, 0, kScreenW, kScreenH};
            placed.boxName = "the screen";
        }
        labels.push_back(placed);
    }
    return labels;
}

// Buttons are cut by lists and stencils in both directions, unlike labels, so the box is the part
// that shows. The stored index comes from the same NodesOnTop order as the labels' and can be
// compared with theirs.
std::vector<PlacedButton> LookTest::ButtonsOnTop() const {
    std::vector<PlacedButton> buttons;
    const std::vector<engine::Node*> nodes = NodesOnTop(Root());
    for (size_t i = 0; i < nodes.size(); ++i) {
        auto* item = dynamic_cast<engine::MenuItemImage*>(nodes[i]);
        if (item == nullptr || !item->IsVisibleInTree() || item->DisplayedOpacity() == 0) {
            continue;
        }
        const std::string image = ImageOf(item->NormalImage());
        const engine::Size size = item->ContentSize();
        if (IsHolderImage(image) || size.width <= 0 || size.height <= 0 ||
            (size.width >= kScreenW && size.height >= kScreenH)) {
            continue;
        }
        const DrawnWindow window = WindowOf(*item);
        const engine::Rect box = Intersection(item->WorldBoundingBox(), window.Whole());
        if (box.size.width > 0 && box.size.height > 0) {
            buttons.push_back({item, box, image, i});
        }
    }
    return buttons;
}

namespace {

// How much the two frames differ over `area`: the mean difference of their grey levels.
double Difference(const SDL_Surface* a, const SDL_Surface* b, const engine::Rect& area) {
    // Edges are rounded inwards so that pixels partly outside the area don't count: x 10.4 with
    // width 5 covers columns 11 to 14.
    const int x0 = std::max(0, static_cast<int>(std::ceil(area.origin.x)));
    const int x1 = std::min(393, static_cast<int>(area.origin.x + area.size.width) - 1);
    const int y0 = std::max(0, static_cast<int>(std::ceil(area.origin.y)));
    const int y1 = std::min(699, static_cast<int>(area.origin.y + area.size.height) - 1);
    double sum = 0;
    int count = 0;
    // The grey level is the plain sum of the channels, 0 to 765. It is unsigned, so both values
    // are cast to int before subtracting; otherwise a negative difference would wrap around.
    const auto grey = [](Uint32 v) { return ((v >> 16) & 0xFF) + ((v >> 8) & 0xFF) + (v & 0xFF); };
    for (int y = y0; y <= y1; ++y) {
        const auto* ra = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(a->pixels) +
                                                         (699 - y) * a->pitch);
        const auto* rb = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(b->pixels) +
                                                         (699 - y) * b->pitch);
        for (int x = x0; x <= x1; ++x, ++count) {
            sum += std::abs(static_cast<int>(grey(ra[x])) - static_cast<int>(grey(rb[x])));
        }
    }
    // An area too small to hold a whole pixel counts as no difference.
    return count > 0 ? sum / count : 0;
}

// A node counts as containing itself, because the walk starts at the node and not at its parent.
bool Contains(const engine::Node* ancestor, const engine::Node* node) {
    for (const engine::Node* n = node; n != nullptr; n = n->Parent()) {
        if (n == ancestor) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Finds texts partly covered by a picture drawn later, paired with that picture's image name. The
// pointers refer into `labels`, which must outlive the result. Without both captures the result is
// empty, which then says nothing about the screen.
std::vector<std::pair<const PlacedLabel*, std::string>> LookTest::HiddenInPart(
    const std::vector<PlacedLabel>& labels) {
    std::vector<std::pair<const PlacedLabel*, std::string>> hidden;
    if (frame_ == nullptr || behind_ == nullptr) {
        return hidden;
    }
    // Must give the same order as when LabelsOnTop ran, because p.drawn is an index into it.
    const std::vector<engine::Node*> nodes = NodesOnTop(Root());
    for (const PlacedLabel& p : labels) {
        // On one line a text has no stretch of an em without a glyph; a moving one is passing.
        const double whole = Difference(frame_, behind_, p.text);
        if (p.label->Lines().size() != 1 || p.label->NumberOfRunningActions() > 0 || whole <= 0) {
            continue;
        }
        // Starts just after the label, since what is drawn earlier can't cover it. A sprite that
        // holds the label can still come later, when a z order below zero draws the label first;
        // Contains rules that out.
        for (size_t i = p.drawn + 1; i < nodes.size(); ++i) {
            auto* sprite = dynamic_cast<engine::Sprite*>(nodes[i]);
            if (sprite == nullptr || !sprite->IsVisibleInTree() ||
                sprite->DisplayedOpacity() < 200 || sprite->NumberOfRunningActions() > 0 ||
                Contains(sprite, p.label)) {
                continue;
            }
            const std::string image = ImageOf(sprite);
            const engine::Size size = sprite->ContentSize();
            if (IsHolderImage(image) || (size.width >= kScreenW && size.height >= kScreenH)) {
                continue;
            }
            // For a 20 point text 20 high, the overlap must be at least 16 wide and 12 high. If
            // the text changes the frame by 90 on average, it must change by less than 30 under
            // the picture.
            const engine::Rect over =
                Intersection(p.text, WindowOf(*sprite).InSight(sprite->WorldBoundingBox()));
            // Where the picture lies the text shows less than a third of what it shows on the
            // whole (a faint trace through a half-transparent picture is not read). A text seen
            // nowhere, all under what is drawn over it, is not read at all (the deck behind the
            // tab bar); finding out costs a frame, so only for a text found hidden in part.
            if (over.size.width >= 0.8f * p.points &&
                over.size.height >= 0.6f * p.text.size.height &&
                Difference(frame_, behind_, over) < whole / 3 && IsSeen(p)) {
                hidden.emplace_back(&p, image);
                // One cover is enough: a text is listed once, with the earliest drawn picture that
                // hides it.
                break;
            }
        }
    }
    return hidden;
}

// Needs a successful CaptureBehindLabels, as behind_ is read without a check. The glyph colour is
// computed from the label's settings and not sampled, so smoothed glyph edges don't weaken the
// result.
double LookTest::Contrast(const PlacedLabel& placed) const {
    const engine::Label& label = *placed.label;
    const engine::Color3 tint = label.DisplayedColor();
    const engine::Color3 c = label.TextColor();
    // The tint scales each channel in whole numbers: 200 under a tint of 128 becomes 100.
    const engine::Color3 glyph{static_cast<std::uint8_t>(c.r * tint.r / 255),
                               static_cast<std::uint8_t>(c.g * tint.g / 255),
                               static_cast<std::uint8_t>(c.b * tint.b / 255)};
    // What lies behind the text: the pixel of median luminance under it.
    std::vector<std::pair<double, Uint32>> under;
    // Rounded outwards, unlike in Difference, so pixels the text merely touches count as ground
    // too.
    const int x0 = std::max(0, static_cast<int>(std::floor(placed.text.origin.x)));
    const int x1 =
        std::min(393, static_cast<int>(std::ceil(placed.text.origin.x + placed.text.size.width)));
    const int y0 = std::max(0, static_cast<int>(std::floor(placed.text.origin.y)));
    const int y1 =
        std::min(699, static_cast<int>(std::ceil(placed.text.origin.y + placed.text.size.height)));
    for (int y = y0; y <= y1; ++y) {
        const auto* row = static_cast<const Uint8*>(behind_->pixels) + (699 - y) * behind_->pitch;
        for (int x = x0; x <= x1; ++x) {
            const Uint32 v = reinterpret_cast<const Uint32*>(row)[x];
            under.emplace_back(Luminance((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF), v);
        }
    }
    if (under.empty()) {
        // No pixel lies under the text, so the highest possible ratio is given.
        return 21;
    }
    // Places just the middle element, which is cheaper than a full sort. The median is a colour
    // really present behind the text, and a few bright or dark specks don't shift it as they would
    // an average.
    std::nth_element(under.begin(), under.begin() + static_cast<std::ptrdiff_t>(under.size() / 2),
                     under.end());
    const Uint32 back = under[under.size() / 2].second;
    const engine::Color3 ground{static_cast<std::uint8_t>((back >> 16) & 0xFF),
                                static_cast<std::uint8_t>((back >> 8) & 0xFF),
                                static_cast<std::uint8_t>(back & 0xFF)};
    // A dimmed label's glyphs (and outline) are blended into what lies behind them.
    const auto shown = [&](engine::Color3 colour) {
        const unsigned a = placed.opacity;
        const auto mix = [a](unsigned fore, unsigned behind) {
            // Adding 127 rounds to the nearest value: white at opacity 128 over black gives 128.
            // At 255 the colour comes out unchanged.
            return (fore * a + behind * (255 - a) + 127) / 255;
        };
        return Luminance(static_cast<std::uint8_t>(mix(colour.r, ground.r)),
                         static_cast<std::uint8_t>(mix(colour.g, ground.g)),
                         static_cast<std::uint8_t>(mix(colour.b, ground.b)));
    };
    const double text = shown(glyph);
    double ratio = Ratio(text, Luminance(ground.r, ground.g, ground.b));
    // An outline of a point or more rings every glyph: the glyph reads against its outline
    // whatever lies behind.
    if (label.OutlineWidth() >= 1) {
        // The better of the two ratios counts: white glyphs on a white ground score 1, but with an
        // opaque black outline they score 21.
        ratio = std::max(ratio, Ratio(text, shown(label.OutlineColor())));
    }
    return ratio;
}

}  // namespace look

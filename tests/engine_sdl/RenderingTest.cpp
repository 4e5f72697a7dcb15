// What the window draws, read back from a capture of the design area: colours of tinted and faded
// sprites, clipping edges, placeholder sizes, text and progress timers.
#include <cmath>
#include <fstream>

#include "WindowFixture.h"
#include "engine/ClippingNode.h"
#include "engine/Label.h"
#include "engine/ProgressTimer.h"
#include "engine/ScrollView.h"
#include "engine/sdl/TextureCache.h"

using namespace engine;

namespace {

// With the anchor at the bottom left corner, (x, y) is the lowest lit pixel: at (100, 100) the 100
// x 100 picture covers 100 to 199 both ways. The tests work out their probe points from this.
Ref<Sprite> WhiteSquareAt(float x, float y) {
    auto sprite = Sprite::Create("white.png");
    sprite->SetAnchorPoint({0, 0});
    sprite->SetPosition(x, y);
    return sprite;
}

}  // namespace

// Adds a white 100 x 100 picture to the window fixture. White takes on a tint unchanged, so a
// captured colour shows directly what tint and opacity did.
class RenderingTest : public WindowFixture {
protected:
    void SetUp() override {
        // The base class has to run first, since it creates the folder that WriteImage writes to.
        WindowFixture::SetUp();
        WriteImage("white.png", 100, 100, {255, 255, 255, 255});
    }
};

TEST_F(RenderingTest, TintAndCascadedOpacityMultiplyTheSpritesPixels) {
    struct Case {
        Color3 tint;
        std::uint8_t parentOpacity;
        std::uint8_t opacity;
        SDL_Color expected;  // over the black clear colour
    };
    // Over black, each channel is the tint times both opacities as fractions of 255. In the last
    // row that is 255 x 128/255 x 128/255, about 64; with a single opacity of 128 it is 128.
    const Case cases[] = {
        {kWhite, 255, 255, {255, 255, 255, 255}},      {{255, 0, 0}, 255, 255, {255, 0, 0, 255}},
        {{0, 128, 255}, 255, 255, {0, 128, 255, 255}}, {kWhite, 255, 128, {128, 128, 128, 255}},
        {kWhite, 128, 255, {128, 128, 128, 255}},  // the parent's opacity reaches the child
        {{255, 0, 0}, 128, 128, {64, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        // The scene outlives each case, so the sprite of the case before has to go or it would
        // show through a faded one.
        scene_->RemoveAllChildren();
        auto parent = Node::Create();
        parent->SetOpacity(c.parentOpacity);
        auto sprite = WhiteSquareAt(100, 100);
        sprite->SetColor(c.tint);
        sprite->SetOpacity(c.opacity);
        parent->AddChild(sprite);
        scene_->AddChild(parent);
        Capture();
        SDL_Color got = Pixel(150, 150);
        // A tolerance of 2 leaves room for rounding where opacities are multiplied in eight bits.
        EXPECT_NEAR(got.r, c.expected.r, 2) << int(c.tint.r) << " " << int(c.opacity);
        EXPECT_NEAR(got.g, c.expected.g, 2);
        EXPECT_NEAR(got.b, c.expected.b, 2);
        EXPECT_EQ(Brightness(Pixel(50, 50)), 0) << "nothing outside the sprite";
    }
}

TEST_F(RenderingTest, ScaleRotationAndAnchorPlaceTheSprite) {
    auto sprite = Sprite::Create("white.png");  // anchor at the centre
    sprite->SetPosition(197, 350);
    sprite->SetScaleX(2.0f);
    sprite->SetScaleY(0.5f);
    scene_->AddChild(sprite);
    Capture();
    SDL_Rect box = LitBounds();
    // The 100 x 100 picture becomes 200 x 50 around (197, 350), so its left edge is at 197 - 100 =
    // 97 and its lower edge at 350 - 25 = 325.
    EXPECT_NEAR(box.x, 97, 1);
    EXPECT_NEAR(box.w, 200, 1);
    EXPECT_NEAR(box.y, 325, 1);
    EXPECT_NEAR(box.h, 50, 1);

    sprite->SetRotation(90);  // clockwise: the long side now runs up and down
    Capture();
    box = LitBounds();
    EXPECT_NEAR(box.w, 50, 1);
    EXPECT_NEAR(box.h, 200, 1);
    // The turn is about the anchor, so the middle of the box stays at 197 while width and height
    // change places.
    EXPECT_NEAR(box.x + box.w / 2.0, 197, 1);
}

TEST_F(RenderingTest, ClippedChildrenAreCutAtTheClipEdge) {
    // A clipping node whose stencil covers (100, 100)-(200, 200) of the screen, holding a child
    // that covers (50, 50)-(250, 250).
    auto stencil = WhiteSquareAt(100, 100);
    auto clip = ClippingNode::Create(stencil);
    auto child = Sprite::Create("white.png");
    child->SetAnchorPoint({0, 0});
    child->SetPosition(50, 50);
    // Doubled from its corner at (50, 50), the child reaches beyond the stencil on all four sides,
    // so each edge seen in the capture is made by the clip.
    child->SetScale(2);
    clip->AddChild(child);
    scene_->AddChild(clip);
    Capture();
    EXPECT_EQ(Brightness(Pixel(100, 100)), 255);
    EXPECT_EQ(Brightness(Pixel(199, 199)), 255);
    // The first four points lie one pixel outside each edge: 100 and 199 are lit, 99 and 200 are
    // not. The last two are covered by the child but lie well outside the stencil.
    for (auto [x, y] :
         {std::pair{99, 150}, {200, 150}, {150, 99}, {150, 200}, {60, 60}, {240, 240}}) {
        EXPECT_EQ(Brightness(Pixel(x, y)), 0) << x << "," << y;
    }

    // A scroll view clips its container to the view rectangle, nested inside the clip above.
    scene_->RemoveAllChildren();
    // At (20, 400) with a size of 120 x 60, the view covers x from 20 to 139 and y from 400 to
    // 459. The row inside is 300 x 300, so only the view's rectangle can end the lit area.
    auto view = ScrollView::Create({120, 60});
    view->SetPosition(20, 400);
    auto row = WhiteSquareAt(0, 0);
    row->SetScale(3);
    view->Container()->AddChild(row);
    view->SetScrollContentSize({300, 300});
    view->SetContentOffset({0, 0});
    scene_->AddChild(view);
    Capture();
    EXPECT_EQ(Brightness(Pixel(20, 400)), 255);
    EXPECT_EQ(Brightness(Pixel(139, 459)), 255);
    // One pixel past the right edge, and below it one past the top edge.
    EXPECT_EQ(Brightness(Pixel(140, 430)), 0);
    EXPECT_EQ(Brightness(Pixel(60, 460)), 0);
}

TEST_F(RenderingTest, FramesOfASheetAreCutFromItsPicture) {
    // A sheet of three 20 x 10 pixel cells, red, green and blue; the blue one is stored turned a
    // quarter clockwise (10 x 20), as sheet packers store frames.
    SDL_Surface* sheet = SDL_CreateRGBSurfaceWithFormat(0, 50, 20, 32, SDL_PIXELFORMAT_ARGB8888);
    // The sheet starts fully transparent, so a frame cut at the wrong place shows gaps or a
    // neighbour's colour.
    SDL_FillRect(sheet, nullptr, SDL_MapRGBA(sheet->format, 0, 0, 0, 0));
    SDL_Rect red{0, 0, 20, 10}, green{20, 0, 20, 10}, blue{40, 0, 10, 20};
    SDL_FillRect(sheet, &red, SDL_MapRGBA(sheet->format, 255, 0, 0, 255));
    SDL_FillRect(sheet, &green, SDL_MapRGBA(sheet->format, 0, 255, 0, 255));
    SDL_FillRect(sheet, &blue, SDL_MapRGBA(sheet->format, 0, 0, 255, 255));
    ASSERT_EQ(IMG_SavePNG(sheet, (root_ + "/hd/Cells.png").c_str()), 0);
    SDL_FreeSurface(sheet);
    // The blue rectangle is given as it lies in the sheet, 10 wide and 20 high. The rotated flag
    // makes it a 20 x 10 frame when drawn, which is why all three frames are held to the same size
    // and box below.
    std::ofstream(root_ + "/hd/Cells.plist") << R"(<plist><dict><key>frames</key><dict>
      <key>red.png</key><dict><key>frame</key><string>{{0,0},{20,10}}</string></dict>
      <key>green.png</key><dict><key>frame</key><string>{{20,0},{20,10}}</string></dict>
      <key>blue.png</key><dict><key>frame</key><string>{{40,0},{10,20}}</string>
        <key>rotated</key><true/></dict>
    </dict><key>metadata</key><dict><key>textureFileName</key><string>Cells.png</string></dict>
    </dict></plist>)";
    ASSERT_TRUE(SpriteFrameCache::AddSpriteFramesWithFile("Cells.plist"));

    struct Case {
        const char* frame;
        SDL_Color colour;
    } cases[] = {{"red.png", {255, 0, 0, 255}},
                 {"green.png", {0, 255, 0, 255}},
                 {"blue.png", {0, 0, 255, 255}}};
    // One sprite is used for all the frames, so going from green to the rotated blue also checks
    // that nothing of the earlier frame's size or direction is left.
    auto sprite = Sprite::CreateWithSpriteFrameName("red.png");
    sprite->SetAnchorPoint({0, 0});
    sprite->SetPosition(100, 100);
    scene_->AddChild(sprite);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        // Frames of one sprite played one after another, as an effect's animation does.
        sprite->SetSpriteFrame(c.frame);
        EXPECT_EQ(sprite->ContentSize(), (Size{20, 10}));
        Capture();
        const SDL_Rect box = LitBounds();
        EXPECT_EQ(box.x, 100);
        EXPECT_EQ(box.y, 100);
        EXPECT_EQ(box.w, 20);
        EXPECT_EQ(box.h, 10);
        // The frame covers (100, 100) to (119, 109). The probes are one pixel in from two opposite
        // corners, and the middle.
        for (auto [x, y] : {std::pair{101, 101}, {118, 108}, {110, 105}}) {
            const SDL_Color got = Pixel(x, y);
            EXPECT_EQ(got.r, c.colour.r);
            EXPECT_EQ(got.g, c.colour.g);
            EXPECT_EQ(got.b, c.colour.b);
        }
    }
}

TEST_F(RenderingTest, AMissingImageIsAPlaceholderOfItsTableSize) {
    // Only the size is registered and no file is written, so the picture has to be a placeholder.
    ImageCatalog::Register("popup.png", {260, 190});
    auto board = Sprite::Create("popup.png");
    board->SetPosition(197, 350);
    scene_->AddChild(board);
    // A transparent holder and an unknown image: the holder shows nothing, the unknown name gets
    // the default size.
    auto holder = Sprite::Create("blank.png");
    holder->SetPosition(40, 40);
    scene_->AddChild(holder);
    Capture();
    // A threshold of 0 counts even the faintest pixel. The 64 x 64 holder around (40, 40) would
    // stretch the box to the left and downwards if it drew anything.
    SDL_Rect box = LitBounds(0);
    EXPECT_EQ(box.w, 260);
    EXPECT_EQ(box.h, 190);
    EXPECT_EQ(box.x, 197 - 130);

    scene_->RemoveAllChildren();
    // This name is neither registered nor on disk, so the size can only be the default of 64 x 64.
    auto unknown = Sprite::Create("no_such_art.png");
    unknown->SetPosition(197, 350);
    scene_->AddChild(unknown);
    Capture();
    box = LitBounds(0);
    EXPECT_EQ(box.w, 64);
    EXPECT_EQ(box.h, 64);
}

TEST_F(RenderingTest, RealArtReplacesThePlaceholderAndIsLoadedOnce) {
    // The table's 20 x 20 differs from the file's 40 x 30 on purpose, so the box below shows which
    // of the two was used.
    ImageCatalog::Register("gem.png", {20, 20});
    WriteImage("gem.png", 40, 30, {0, 255, 0, 255});
    for (int i = 0; i < 3; ++i) {
        auto gem = Sprite::Create("gem.png");
        gem->SetAnchorPoint({0, 0});
        gem->SetPosition(10 + 60 * i, 10);
        scene_->AddChild(gem);
    }
    Capture();
    // A second frame with the same three sprites: a texture loaded per sprite or per frame would
    // raise the count checked below above 1.
    Capture();
    EXPECT_EQ(Pixel(15, 15).g, 255);
    EXPECT_EQ(Pixel(15, 15).r, 0);
    SDL_Rect box = LitBounds();
    EXPECT_EQ(box.h, 30) << "the file's size wins over the table's";
    // The gems start at 10, 70 and 130 and are 40 wide, so the lit area runs from 10 up to 170,
    // which is 160.
    EXPECT_EQ(box.w, 120 + 40);
    EXPECT_EQ(window_->Textures().FilesLoaded(), 1);
    EXPECT_EQ(window_->Textures().PlaceholdersMade(), 0);
    // Drawn at another size or at another window scale: still the one file.
    EXPECT_NE(window_->Textures().Image("gem.png", {50, 50}, 1.5f), nullptr);
    EXPECT_NE(window_->Textures().Image("gem.png", {20, 20}, 3.0f), nullptr);
    EXPECT_EQ(window_->Textures().FilesLoaded(), 1);
}

TEST_F(RenderingTest, ArtDenserThanTheWindowIsMadeSmallerOnceAndCopiedPixelForPixel) {
    // Art at two pixels a point in a window of one pixel a point.
    Director::getInstance()->SetContentScaleFactor(2);
    WriteImage("field.png", 80, 60, {0, 255, 0, 255});
    auto field = Sprite::Create("field.png");
    field->SetAnchorPoint({0, 0});
    field->SetPosition(100, 100);
    scene_->AddChild(field);
    // 80 x 60 pixels at two pixels a point are 40 x 30 points.
    EXPECT_EQ(field->ContentSize(), (Size{40, 30}));
    Capture();
    const SDL_Rect box = LitBounds();
    EXPECT_EQ(box.w, 40);
    EXPECT_EQ(box.h, 30);
    EXPECT_EQ(Pixel(120, 115).g, 255);
    // Asks the cache for the picture at the size and scale at which it was just drawn. The texture
    // is 40 pixels wide for a file of 80, hence a fileScale of 0.5, and the load count of 1 shows
    // that the file was not read again.
    const sdl::Texture* texture = window_->Textures().Image("field.png", {40, 30}, 1.0f);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width, 40);
    EXPECT_EQ(texture->height, 30);
    EXPECT_FLOAT_EQ(texture->fileScale, 0.5f);
    EXPECT_EQ(window_->Textures().FilesLoaded(), 1);
    // The factor is set on the shared Director, so it is put back to 1 for the tests that follow.
    Director::getInstance()->SetContentScaleFactor(1);
}

TEST_F(RenderingTest, LabelsDrawTheirTextInTheirColourWithCjkFallback) {
    auto label = Label::Create("Realmtap", "Thonburi", 30);
    label->SetPosition(197, 500);
    label->SetTextColor({255, 255, 0});
    scene_->AddChild(label);
    auto japanese = Label::Create("日本語 한국어", "Thonburi", 30);
    japanese->SetPosition(197, 200);
    scene_->AddChild(japanese);
    Capture();
    Rect expected = label->WorldBoundingBox();
    int lit = 0, outside = 0, yellow = 0;
    // Only rows 400 to 599 are scanned, which keeps the second label at y 200 out of the counts.
    for (int y = 400; y < 600; ++y) {
        for (int x = 0; x < 394; ++x) {
            SDL_Color c = Pixel(x, y);
            // Faint pixels at the smoothed edges of the glyphs count neither as lit nor as
            // outside.
            if (Brightness(c) < 40) {
                continue;
            }
            bool inside = expected.Contains({float(x), float(y)});
            (inside ? lit : outside)++;
            // Counts pixels close to the full text colour; more than half of the lit ones must be,
            // as the rest are blended with the black behind them.
            yellow += c.r > 200 && c.g > 200 && c.b < 60;
        }
    }
    EXPECT_GT(lit, 300) << "the glyphs are drawn";
    EXPECT_EQ(outside, 0) << "within the label's measured box";
    EXPECT_GT(yellow, lit / 2);
    // The measured width follows the real font, not a guess per character.
    EXPECT_NEAR(label->ContentSize().width, expected.size.width, 0.5);

    // These rows lie around the second label at y 200, far from the first one at 500, so the
    // pixels counted are its glyphs.
    int cjk = 0;
    for (int y = 150; y < 250; ++y) {
        for (int x = 0; x < 394; ++x) {
            cjk += Brightness(Pixel(x, y)) > 100;
        }
    }
    EXPECT_GT(cjk, 400) << "Japanese and Korean glyphs come from the CJK font";
}

TEST_F(RenderingTest, ProgressTimersFillTheirShare) {
    auto bar = ProgressTimer::Create(Sprite::Create("white.png"));
    bar->SetType(ProgressTimer::Type::Bar);
    // A midpoint at the left and a change rate along x only make the bar grow from left to right.
    // At 30 percent of 100 points it fills 10 to 40, so 38 is lit and 42 is dark.
    bar->SetMidpoint({0, 0.5f});
    bar->SetBarChangeRate({1, 0});
    bar->SetPercentage(30);
    bar->SetAnchorPoint({0, 0});
    bar->SetPosition(10, 500);
    scene_->AddChild(bar);

    auto ring = ProgressTimer::Create(Sprite::Create("white.png"));
    ring->SetType(ProgressTimer::Type::Radial);
    ring->SetPercentage(25);  // from twelve o'clock to three: the top right quarter
    ring->SetAnchorPoint({0, 0});
    // The ring's box runs from (200, 100) to (300, 200) with its centre at (250, 150). The three
    // probes below each sit in the middle of one quarter.
    ring->SetPosition(200, 100);
    scene_->AddChild(ring);
    Capture();
    EXPECT_EQ(Brightness(Pixel(12, 550)), 255);
    EXPECT_EQ(Brightness(Pixel(38, 550)), 255);
    EXPECT_EQ(Brightness(Pixel(42, 550)), 0);
    EXPECT_EQ(Brightness(Pixel(275, 175)), 255);  // top right
    EXPECT_EQ(Brightness(Pixel(225, 175)), 0);    // top left
    EXPECT_EQ(Brightness(Pixel(275, 125)), 0);    // bottom right
}

TEST_F(RenderingTest, FlipsMirrorTheImageAndOutlinesRingTheText) {
    // Left half red, right half green.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, 100, 100, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 0, 255, 0, 255));
    // Surface coordinates start at the top left, but the halves span the full height, so only left
    // and right matter here.
    SDL_Rect left{0, 0, 50, 100};
    SDL_FillRect(surface, &left, SDL_MapRGBA(surface->format, 255, 0, 0, 255));
    ASSERT_EQ(IMG_SavePNG(surface, (root_ + "/hd/halves.png").c_str()), 0);
    SDL_FreeSurface(surface);

    auto plain = Sprite::Create("halves.png");
    plain->SetAnchorPoint({0, 0});
    plain->SetPosition(20, 20);
    auto mirrored = Sprite::Create("halves.png");
    mirrored->SetAnchorPoint({0, 0});
    // The mirrored copy covers 200 to 299. The probes at 210 and 290 are ten points in from its
    // edges, as 30 and 110 are for the plain one.
    mirrored->SetPosition(200, 20);
    mirrored->SetFlippedX(true);
    scene_->AddChild(plain);
    scene_->AddChild(mirrored);

    auto label = Label::Create("OUTLINE", "Thonburi", 28);
    label->SetPosition(197, 500);
    label->EnableOutline({0, 0, 255}, 3);
    scene_->AddChild(label);
    Capture();
    EXPECT_EQ(Pixel(30, 70).r, 255);
    EXPECT_EQ(Pixel(110, 70).g, 255);
    EXPECT_EQ(Pixel(210, 70).g, 255) << "mirrored: green on the left";
    EXPECT_EQ(Pixel(290, 70).r, 255);

    // The two tests for colour exclude each other: white needs red and green above 200, blue needs
    // both below 60. Blended pixels between glyph and outline count for neither.
    int white = 0, blue = 0;
    for (int y = 450; y < 550; ++y) {
        for (int x = 0; x < 394; ++x) {
            SDL_Color c = Pixel(x, y);
            white += c.r > 200 && c.g > 200 && c.b > 200;
            blue += c.b > 200 && c.r < 60 && c.g < 60;
        }
    }
    EXPECT_GT(white, 200) << "the glyphs";
    EXPECT_GT(blue, 200) << "the outline around them";
}

TEST_F(RenderingTest, AnOutlineRingsGlyphsOfBothFontsWhereTheyStand) {
    // Korean glyphs from the CJK font, the spaces and digits from the primary one.
    auto label = Label::Create("파괴한 신 23", "Thonburi", 28);
    label->SetPosition(197, 500);
    label->EnableOutline({0, 0, 255}, 3);
    scene_->AddChild(label);
    Capture();
    // The left bounds start past the last column and the right ones before the first, so the first
    // matching pixel replaces them.
    int whiteLeft = 394, whiteRight = -1, blueLeft = 394, blueRight = -1;
    for (int y = 450; y < 550; ++y) {
        for (int x = 0; x < 394; ++x) {
            SDL_Color c = Pixel(x, y);
            if (c.r > 200 && c.g > 200 && c.b > 200) {
                whiteLeft = std::min(whiteLeft, x);
                whiteRight = std::max(whiteRight, x);
            } else if (c.b > 200 && c.r < 60 && c.g < 60) {
                blueLeft = std::min(blueLeft, x);
                blueRight = std::max(blueRight, x);
            }
        }
    }
    // Without any white pixel the bounds would still hold their starting values, and the distances
    // below would mean nothing.
    ASSERT_GE(whiteRight, 0);
    // The ring reaches its outline's width past the glyphs on each side, no further.
    EXPECT_LE(whiteLeft - blueLeft, 4);
    // The outline is 3 wide and one more pixel is allowed for smoothing. The left end is a Korean
    // glyph and the right end a digit, so the two sides check the ring for both fonts.
    EXPECT_LE(blueRight - whiteRight, 4);
    // The ring must also stick out past the last digit by at least one pixel, or a missing outline
    // there would pass.
    EXPECT_GE(blueRight - whiteRight, 1);
}

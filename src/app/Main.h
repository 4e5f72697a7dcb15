#pragma once

#include <string>
#include <vector>

#include "engine/EditBox.h"
#include "engine/Menu.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "logic/ScreenPorts.h"

// The title scene. A returning player sees the title for 2.5 s and enters the play scene; a new
// player is taken through the scrolling story, the name screen (a name, and optionally the name
// of a supporter, checked by the game server) and the race selection, then enters the play
// scene. "nNameDone" and "nCateDone" persist, so an interrupted start resumes at the race
// selection or at the story.
//
// Contract:
// - Creation: `Main::createScene()` builds the layer alone in a new scene. While it lives the
//   layer is the installed title-screen
//   port, so the name check's reply ("CHK_NAME") and the platform restore check reach it; it is
//   undone when the scene leaves.
// - The name check always ends in exactly one reply; a reply that is not a list of fields (no
//   game server configured or reachable, an error page) accepts the name as if no supporter had
//   been entered, so a new player is never stuck on the name screen.
// - Progress of the way in (the accepted name, the chosen race) is saved at once.
// - Layout: everything of the story, name and race screens lies on the story background, whose
//   local space is the screen's; the OK button's menu (tag 80) lies on the layer.
class Main : public PortNode<engine::Layer, TitleScreen, Ports::Title>,
             public engine::EditBoxDelegate {
public:
    static constexpr int kTagOkMenu = 80;
    static constexpr int kTagStoryText = 51;
    static constexpr int kTagNameBox = 1001;
    static constexpr int kTagSupportBox = 2001;
    // Holders of the name screen and of the race screen, removed as a whole.
    static constexpr int kTagNameScreen = 1000;
    static constexpr int kTagCateScreen = 3000;
    static constexpr int kTagStoryCover = 52;
    static constexpr int kTagTitle1 = 40;
    static constexpr int kTagTitle2 = 41;
    static constexpr int kTagStoryBackground = 42;
    static constexpr int kTagTopLayer = 7000;

    // The y of the OK button.
    static constexpr float kOkButtonY = 98;
    // The y of the race pictures, and the top of the race description panel below them.
    static constexpr float kRaceRowY = 330;
    static constexpr float kRacePanelTop = 265;

    static constexpr int kMaxNameBytes = 20;

    static engine::Ref<engine::Scene> createScene();
    // The title layer of the running title scene, or nullptr.
    static Main* Current();

    // `typed` with every decimal digit and every ASCII punctuation character made a space.
    static std::string CleanTypedName(const std::string& typed);
    // The x of race 1..3 in the race row (human left, elf in the middle, demon right).
    static float RaceX(int race);

    Main() = default;
    ~Main() override;
    const char* Kind() const override { return "Main"; }

    // The creation steps; called once by createScene.
    void Init();

    void MakeBackGround();
    void PlayGame();
    void ShowIntro();
    void DestroySprite();
    void ShowBtnForIntroDone();
    void ShowNameScreen();
    void EnterName();
    void GetResultChkName(const std::string& body) override;
    void ShowCateScreen();
    void SelectCate(int race);
    void EnterCate();
    void OnBackKey();
    void GetDataFromServerF() override;

    // The input box's finish handler.
    void EditBoxEditingDidEnd(engine::EditBox* box) override;

    engine::Sprite* StoryBackground() const { return storyBg_; }

private:
    void AddOkMenu(void (Main::*action)());
    void AddTextBlock(engine::Node* holder, float y, const char* descKey, int boxTag,
                      const char* placeholderKey, const char* alertKey);
    void SendNameCheck(const std::string& name, const std::string& supportName);
    void SendSupporterGift(const std::string& supporterId);
    void Saved();
    std::string Text(const std::string& key, const std::string& fallback) const;

    engine::Sprite* titleBg1_ = nullptr;  // children of this layer
    engine::Sprite* titleBg2_ = nullptr;
    engine::Sprite* storyBg_ = nullptr;
    bool nameCheckPending_ = false;  // a name check was sent and its reply is awaited
    bool leaving_ = false;           // the play scene was asked for
};

#pragma once

#include <string>

#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/VideoPlayer.h"

// The first scene after launch and after every platform restore: the publisher's video, the
// publisher and game logos, the privacy consent for players in the European consent region, the
// first server contacts and the game-service sign-in, the cross-fading title, then the title
// scene `Main`.
//
// Contract:
// - Creation: `Intro::createScene()` builds the layer alone in a new scene and schedules the
//   sequence; nothing else starts it. Every step is a one-shot timer or action of this layer, so
//   a popup's pause holds the sequence and replacing the scene ends it.
// - Sequence: video (until it completes; a file that cannot be played completes after the
//   engine's placeholder time) -> logos (the video is gone; its events are ignored from here) ->
//   the consent board while the country is in the consent region and "bGDPR_P" is false (it
//   waits for "Agree") -> the title pictures -> 2 s later the title scene.
// - The back key is not handled here: the sequence is short, and the consent board must be
//   answered, not dismissed.
class Intro : public engine::Layer {
public:
    static constexpr int kTagConsentBoard = 1818;
    static constexpr int kTagConsentMenu = 1819;
    static constexpr int kTagConsentCheck = 1820;
    static constexpr int kTagWhiteBackground = 1830;
    static constexpr int kTagTitle1 = 1831;
    static constexpr int kTagTitle2 = 1832;
    static constexpr int kTagVideo = 1840;

    static constexpr const char* kVideoFile = "googleplay.mp4";

    // The country codes whose players are asked for their privacy consent.
    static bool IsConsentRegion(const std::string& country);

    static engine::Ref<engine::Scene> createScene();

    Intro() = default;
    const char* Kind() const override { return "Intro"; }

    // The creation steps; called once by createScene.
    void Init();

    void ShowGooglePlay();
    void videoEventCallback(engine::VideoPlayer* player, engine::VideoPlayer::Event event);
    void ShowCompanyLogo();
    void MakeGDPRPopup();
    void GoLumen();
    void Agree();
    void DoAgree();
    void GuideData();
    void GoMainScene();

    bool IsVideoFinished() const { return bVideoFinished; }

private:
    engine::Ref<engine::VideoPlayer> video_;
    engine::Sprite* titleBg1_ = nullptr;  // a child of this layer
    bool bVideoFinished = false;
};

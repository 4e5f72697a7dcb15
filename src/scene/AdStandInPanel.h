#pragma once

#include "engine/Label.h"
#include "engine/Node.h"
#include "host/AdStandIn.h"

// The panels of the desktop host's stand-in ad network (host/AdStandIn), shown over the running
// scene and plainly marked as stand-ins: no ad network is contacted.
//
// - Video: a full-screen panel with a countdown of AdStandIn::kVideoSeconds on the scene's
//   timers (virtual time). At zero the video counts as watched and the panel goes; its close
//   button ends it early, unrewarded. Either way the game learns it from the host's answers on
//   its next second, as from a network.
// - Full-screen advertisement: a full-screen panel with a close button.
// - Middle advertisement: a box below the popups that takes no touches, removed by HideMiddleAd.
// The video and full-screen panels take every touch their buttons leave, and the back key is
// their close button's: it closes the panel and nothing beneath (they sit above every popup).
class AdStandInPanel : public engine::Node {
public:
    static constexpr int kTag = 9100;  // on the running scene
    static constexpr int kZ = 100000;

    // Shows `panel` on the running scene (nothing without one). The host's viewer.
    static void Show(AdStandIn::Panel panel, int placement);
    // The panel of that kind on the running scene, or null.
    static AdStandInPanel* Find(AdStandIn::Panel panel);

    explicit AdStandInPanel(AdStandIn::Panel panel);
    const char* Kind() const override { return "AdStandInPanel"; }
    AdStandIn::Panel PanelKind() const { return panel_; }
    int SecondsLeft() const { return left_; }
    // Where the close button of the video and full-screen panels is, in design points (the
    // automatic player taps it).
    static engine::Vec2 CloseButtonPoint() { return {197, 235}; }
    // The close button: a video closed early, an advertisement closed.
    void Close();

private:
    void Build();
    void Tick();

    AdStandIn::Panel panel_;
    int left_ = AdStandIn::kVideoSeconds;
    engine::Ref<engine::Label> countdown_;
};

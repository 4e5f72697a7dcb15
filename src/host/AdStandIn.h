#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The desktop host's stand-in for an ad network and its offer walls. No ad network is ever
// contacted: a rewarded video is a countdown panel the player watches to the end (rewarded) or
// closes early (not rewarded), the middle and full-screen advertisements are panels marked as
// stand-ins, and an offer-wall credit is a file that a tester drops into the store's folder
// (realmtap-cli offerwall grant).
//
// The host methods it answers, as an ad network would:
// - "HasVideoAd": "1" unless a video is playing;
// - "ShowVideoAd": a video starts (not finished, not rewarded) and the panel is asked for;
// - "GetVideoRewardStatus" / "FinishRewardVideo": "1" once the video was watched to the end /
//   has ended (watched or closed);
// - "ShowMiddleAd", "HideMiddleAd", "ShowFullAd": the panels asked for / the middle one removed;
// - "GetOfferWallResult" / "GetOfferWallResult2": the gems of the oldest credit file of wall 1 / 2
//   (taken from the folder as it is read), else "nothing_data".
// The panels belong to the window above the host: the host only tells its viewer (SetViewer)
// what to show, and the panel reports back through Watched / ClosedEarly.
class AdStandIn {
public:
    enum class Panel { Video, Middle, Full, HideMiddle };
    using Viewer = std::function<void(Panel panel, int placement)>;

    // Seconds of a stand-in video.
    static constexpr int kVideoSeconds = 5;

    // The process's stand-in (the host answers for it, the panels report to it).
    static AdStandIn& Instance();

    // The answer to an ad method, or nothing for another method.
    std::optional<std::string> Call(const std::string& method,
                                    const std::vector<std::string>& args);

    // The panel's reports: the video ran to the end / was closed before it.
    void Watched();
    void ClosedEarly();
    bool VideoPlaying() const { return playing_; }

    // Who shows the panels; empty: nobody (the video then never ends, as with a network whose
    // player cannot open).
    void SetViewer(Viewer viewer) { viewer_ = std::move(viewer); }
    // The folder offer-wall credits are read from; empty: the store file's folder + "/offerwall".
    void SetOfferWallFolder(std::string folder) { folder_ = std::move(folder); }
    std::string OfferWallFolder() const;
    // Back to no video, no viewer, the default folder (tests, a new run).
    void Reset();

    // A credit of `gems` for wall 1 or 2, written into `folder` as its own file (atomically: a
    // temporary name, then renamed), so a running game never reads half a credit and two grants
    // never overwrite each other. False with `error` set when it cannot be written.
    static bool GrantOfferWall(const std::string& folder, int wall, int gems, std::string& error);

private:
    std::string TakeOfferWallCredit(int wall);
    // The folder as a path, made again only when the store file (or the folder set) changed: the
    // game asks for both walls' credits every second.
    const std::filesystem::path& OfferWallPath() const;

    bool playing_ = false;
    bool finished_ = false;
    bool rewarded_ = false;
    Viewer viewer_;
    std::string folder_;
    mutable std::string pathMadeFrom_;
    mutable bool pathFromSetFolder_ = false;
    mutable std::filesystem::path path_;
};

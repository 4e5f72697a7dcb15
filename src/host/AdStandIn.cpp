/*
 * Answers advertisement and offer-wall calls from three flags and a folder of credit files. Call
 * starts a video and hands the panel to the viewer; Watched or ClosedEarly later ends it, and the
 * game learns the outcome by polling Call again. Offer-wall credits travel through the file system
 * instead: GrantOfferWall writes one file per grant, possibly from another process, and
 * TakeOfferWallCredit removes one file per answer. The two sides agree only through the file name
 * and the number inside, so a change to either must be made in both.
 */
#include "host/AdStandIn.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/KeyValueStore.h"
#include "engine/Log.h"

namespace fs = std::filesystem;

namespace {

// Writer and reader both build names with this; every number other than 2 counts as wall 1.
std::string WallPrefix(int wall) {
    return wall == 2 ? "wall2-" : "wall1-";
}

// A credit file holds one whole number of gems; anything longer than a few digits is no credit.
std::optional<int> ReadCredit(const fs::path& file) {
    // A file that cannot be opened yields no characters, which the parse below turns into no
    // credit.
    std::ifstream in(file);
    char text[32] = {};
    in.read(text, sizeof text - 1);
    std::string_view digits(text, static_cast<size_t>(in.gcount()));
    while (!digits.empty() && (digits.back() == '\n' || digits.back() == ' ')) {
        digits.remove_suffix(1);
    }
    int gems = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), gems);
    // The number must fill the whole text and be above zero: "25" and a newline gives 25, while
    // "25 gems", "0", "-5" and a value too large for int give nothing.
    if (error != std::errc() || end != digits.data() + digits.size() || gems <= 0) {
        return std::nullopt;
    }
    return gems;
}

}  // namespace

AdStandIn& AdStandIn::Instance() {
    static AdStandIn instance;
    return instance;
}

// The cached path is left alone: OfferWallPath compares its source on each call and makes it again
// when that differs.
void AdStandIn::Reset() {
    playing_ = false;
    finished_ = false;
    rewarded_ = false;
    viewer_ = nullptr;
    folder_.clear();
}

std::string AdStandIn::OfferWallFolder() const {
    if (!folder_.empty()) {
        return folder_;
    }
    const std::string& store = engine::KeyValueStore::Shared().Path();
    if (store.empty()) {
        return {};
    }
    return (fs::path(store).parent_path() / "offerwall").string();
}

const fs::path& AdStandIn::OfferWallPath() const {
    const bool set = !folder_.empty();
    const std::string& from = set ? folder_ : engine::KeyValueStore::Shared().Path();
    // The flag is compared as well as the text, because the same text gives different paths: a set
    // folder is used as it stands, a store file is replaced by its sibling "offerwall".
    if (from != pathMadeFrom_ || set != pathFromSetFolder_) {
        pathMadeFrom_ = from;
        pathFromSetFolder_ = set;
        path_ = OfferWallFolder();
    }
    return path_;
}

// Counts only while a video plays, so a repeated report, or one arriving after ClosedEarly, cannot
// change the outcome.
void AdStandIn::Watched() {
    if (playing_) {
        playing_ = false;
        finished_ = true;
        rewarded_ = true;
    }
}

void AdStandIn::ClosedEarly() {
    if (playing_) {
        playing_ = false;
        finished_ = true;
        rewarded_ = false;
    }
}

std::optional<std::string> AdStandIn::Call(const std::string& method,
                                           const std::vector<std::string>& args) {
    // A missing or non-numeric placement becomes 0.
    const int placement = args.empty() ? 0 : std::atoi(args[0].c_str());
    if (method == "HasVideoAd") {
        return playing_ ? "0" : "1";
    }
    if (method == "ShowVideoAd") {
        engine::Log("Host ShowVideoAd [%d]: the stand-in video plays (no ad network)", placement);
        // The flags are set before the viewer is called, so a viewer that reports back at once
        // finds a video playing and its report counts.
        playing_ = true;
        finished_ = false;
        rewarded_ = false;
        if (viewer_) {
            viewer_(Panel::Video, placement);
        }
        return std::string();
    }
    if (method == "GetVideoRewardStatus") {
        // Reading does not clear the flag: the answer stays the same until the next ShowVideoAd or
        // Reset.
        return rewarded_ ? "1" : "0";
    }
    if (method == "FinishRewardVideo") {
        return finished_ ? "1" : "0";
    }
    if (method == "ShowMiddleAd" || method == "ShowFullAd" || method == "HideMiddleAd") {
        engine::Log("Host %s [%d]: a stand-in panel (no ad network)", method.c_str(), placement);
        if (viewer_) {
            viewer_(method == "ShowFullAd"     ? Panel::Full
                    : method == "ShowMiddleAd" ? Panel::Middle
                                               : Panel::HideMiddle,
                    placement);
        }
        return std::string();
    }
    if (method == "GetOfferWallResult" || method == "GetOfferWallResult2") {
        return TakeOfferWallCredit(method.back() == '2' ? 2 : 1);
    }
    // Tells the caller that the method is not an advertisement one, unlike the empty text above,
    // which is an answer.
    return std::nullopt;
}

std::string AdStandIn::TakeOfferWallCredit(int wall) {
    const fs::path& folder = OfferWallPath();
    std::error_code code;
    if (folder.empty() || !fs::is_directory(folder, code)) {
        return "nothing_data";
    }
    // The oldest credit first: names carry the time of the grant.
    std::vector<fs::path> credits;
    for (const auto& entry : fs::directory_iterator(folder, code)) {
        const std::string name = entry.path().filename().string();
        // The half-written files of GrantOfferWall start with a dot and end in ".tmp", so they
        // fail both name tests. The link test is needed because is_regular_file follows links.
        if (name.starts_with(WallPrefix(wall)) && name.ends_with(".gems") &&
            entry.is_regular_file(code) && !entry.is_symlink(code)) {
            credits.push_back(entry.path());
        }
    }
    // Name order is time order because the time is padded to 20 digits; without the zeros, "9"
    // would sort after "10".
    std::sort(credits.begin(), credits.end());
    for (const fs::path& credit : credits) {
        const std::optional<int> gems = ReadCredit(credit);
        // Removed before it is answered: a credit that cannot be removed is not paid, so it is
        // never paid twice.
        if (!fs::remove(credit, code) || code) {
            engine::Log("Host offer wall: cannot take %s: %s", credit.string().c_str(),
                        code.message().c_str());
            continue;
        }
        if (gems) {
            return std::to_string(*gems);
        }
        // The unreadable file is already removed, so it cannot hold up the credits behind it, and
        // the loop tries the next one.
        engine::Log("Host offer wall: %s held no whole number of gems; dropped",
                    credit.string().c_str());
    }
    return "nothing_data";
}

bool AdStandIn::GrantOfferWall(const std::string& folder, int wall, int gems, std::string& error) {
    std::error_code code;
    fs::create_directories(folder, code);
    if (code) {
        error = "cannot create " + folder + ": " + code.message();
        return false;
    }
    // Tells apart grants made by one process at the same clock reading; the process id in the name
    // does so between processes.
    static std::atomic<int> sequence{0};
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    char stem[96];
    // For wall 2, process 4242 and its first grant, a time of 1700000000000000000 gives
    // "wall2-01700000000000000000-4242-0".
    std::snprintf(
        stem, sizeof stem, "%s%020lld-%d-%d", WallPrefix(wall).c_str(),
        static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()),
        static_cast<int>(getpid()), sequence++);
    const fs::path temporary = fs::path(folder) / (std::string(".") + stem + ".tmp");
    const fs::path target = fs::path(folder) / (std::string(stem) + ".gems");
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << gems << "\n";
        // Flushed so that a full disk shows in the stream's state before it is tested; the
        // enclosing block then closes the file before the rename.
        out.flush();
        if (!out) {
            error = "cannot write " + temporary.string();
            fs::remove(temporary, code);
            return false;
        }
    }
    // Both names lie in the same folder, so the rename stays within one file system and the credit
    // appears complete under its final name.
    fs::rename(temporary, target, code);
    if (code) {
        // The message is built before the clean-up, which overwrites the code.
        error = "cannot write " + target.string() + ": " + code.message();
        fs::remove(temporary, code);
        return false;
    }
    return true;
}

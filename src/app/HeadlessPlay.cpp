#include "app/HeadlessPlay.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>

#include "app/DesktopHostSetup.h"
#include "app/GameApplication.h"
#include "app/HeadlessWayIn.h"
#include "app/Main.h"
#include "app/PlaySceneLink.h"
#include "app/StoreFingerprint.h"
#include "common/QuillCommon.h"
#include "common/Settings.h"
#include "engine/Assets.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/Http.h"
#include "engine/KeyValueStore.h"
#include "engine/Log.h"
#include "engine/MainThreadQueue.h"
#include "engine/Paths.h"
#include "engine/Random.h"
#include "engine/TreeDump.h"
#include "logic/GameHelper.h"
#include "logic/GameLogicManager.h"
#include "logic/ScreenPorts.h"
#include "logic/ShopManager.h"
#include "logic/StatManager.h"
#include "scene/AdStandInPanel.h"
#include "scene/Game.h"
#include "scene/RewardListPopup.h"
#include "store/Dictionary.h"
#include "store/GameData.h"
#include "store/records/GameLogicData.h"
#include "store/records/StatData.h"

namespace {

using Store = engine::KeyValueStore;
using engine::InputEvent;

// Popups of the play scene that a player closes with the back key (the generic popup, the reward
// inbox, the options, the achievements, the battle offer).
constexpr int kClosedByBack[] = {POPUP_TAG_POPUP, POPUP_TAG_REWARD_LIST, POPUP_TAG_OPTIONS,
                                 POPUP_TAG_ACHIEVEMENTS, POPUP_TAG_BATTLE};
// A player takes a moment before answering what the screen shows.
constexpr std::uint64_t kReactionTicks = 30;

// The play scene straight away, for a run that starts in play.
class PlayStartCallouts : public AppCallouts {
public:
    void RunIntroScene() override {
        engine::Director* director = engine::Director::getInstance();
        director->RunWithScene(MakePlayScene());
    }
};

// Puts every global the run changes back as it was.
class RunEnvironment {
public:
    ~RunEnvironment() {
        engine::Director* director = engine::Director::getInstance();
        director->End();
        director->Reset();
        engine::SetFreshRandomFactory(nullptr);
        engine::SetProcessRandom(nullptr);
        engine::WallClock::Reset();
        Store::OpenShared("");
    }
};

bool OpenStore(const std::string& dir, std::string& error) {
    std::error_code code;
    if (dir.empty()) {
        error = "no store folder given (--store DIR)";
        return false;
    }
    const std::string file = dir + "/store.kv";
    if (!std::filesystem::is_regular_file(file, code)) {
        error = "no store in " + dir + " (run \"save init --store " + dir + "\" first)";
        return false;
    }
    InstallDesktopHost();
    if (!Store::OpenShared(file, Store::Access::kWriter, Store::Damaged::kRefuse)) {
        error = Store::Shared().StatusText() + "; nothing changed";
        Store::OpenShared("");
        return false;
    }
    return true;
}

// What the store says before anything runs: the moment the game was last left, and whether the
// player has chosen a name and a race.
struct StoredStart {
    std::optional<std::time_t> leftAt;
    bool started = false;
};

StoredStart ReadStoredStart() {
    StoredStart start;
    GameData* data = GameData::getInstance();
    if (auto clock = data->LoadData("C_D")) {
        const int left = GetIntFromDictionary("nLastPrevTime", clock.get());
        if (left > 0) {
            start.leftAt = left;
        }
    }
    if (auto settings = data->LoadData("H_D")) {
        start.started = GetBoolFromDictionary("nNameDone", settings.get()) &&
                        GetBoolFromDictionary("nCateDone", settings.get());
    }
    return start;
}

// Image sizes for hit tests: the art size table beside the texts when it is there; an image
// that is not listed is blank.png's size, so that its button can still be pressed.
void LoadArtSizes() {
    std::string assets = Settings::getInstance().Get("assets_dir");
    if (assets.empty()) {
        assets = "assets";
    }
    const std::string table = assets + "/art_sizes.txt";
    std::error_code code;
    if (std::filesystem::is_regular_file(table, code)) {
        engine::ImageCatalog::LoadSizeTable(table);
    }
    if (!engine::ImageCatalog::Exists(engine::ImageCatalog::kBlankImage)) {
        engine::ImageCatalog::Register(engine::ImageCatalog::kBlankImage, {64, 64});
    }
}

engine::Node* PlayLayer() {
    engine::Scene* scene = engine::Director::getInstance()->RunningScene();
    if (scene == nullptr || scene->Children().empty()) {
        return nullptr;
    }
    engine::Node* layer = scene->Children().front().get();
    // A class names its kind with the same text each time: that text, once it compared equal,
    // needs no second comparison when it comes back (this is asked a few times a tick).
    static const char* gameKind = nullptr;
    const char* kind = layer->Kind();
    if (kind != gameKind) {
        if (std::strcmp(kind, "Game") != 0) {
            return nullptr;
        }
        gameKind = kind;
    }
    return layer;
}

// The tags above as bits, so that checking a child costs one test (a tag past 63 stops the
// build here).
constexpr std::uint64_t ClosedByBackBits() {
    std::uint64_t bits = 0;
    for (int tag : kClosedByBack) {
        if (tag < 0 || tag >= 64) {
            throw "a popup tag outside 0..63 needs a wider mask";
        }
        bits |= std::uint64_t{1} << tag;
    }
    return bits;
}
constexpr std::uint64_t kClosedByBackBits = ClosedByBackBits();

bool ClosedByBack(int tag) {
    return static_cast<unsigned>(tag) < 64 && ((kClosedByBackBits >> tag) & 1) != 0;
}

// True when a popup the player closes with the back key is up: one walk over the layer's
// children instead of a lookup per popup tag.
bool ClosableByBackIsUp(const engine::Node& layer) {
    for (const auto& child : layer.Children()) {
        if (ClosedByBack(child->Tag())) {
            return true;
        }
    }
    return false;
}

// What the automatic player looks for on the play layer every tick, in one walk: the reward
// inbox (the first child with its tag, as GetChildByTag finds it) and any popup closed by back.
struct PopupsUp {
    engine::Node* inbox = nullptr;
    bool closableByBack = false;
};

// The inbox is one of the popups closed by back: a child of neither kind (nearly all of them:
// the strikes' effects) costs one test.
static_assert(((kClosedByBackBits >> POPUP_TAG_REWARD_LIST) & 1) != 0);

PopupsUp LookAtPopups(const engine::Node& layer) {
    PopupsUp up;
    for (const auto& child : layer.Children()) {
        const int tag = child->Tag();
        if (!ClosedByBack(tag)) {
            continue;
        }
        up.closableByBack = true;
        if (up.inbox == nullptr && tag == POPUP_TAG_REWARD_LIST) {
            up.inbox = child.get();
        }
    }
    return up;
}

// What the player taps on the inbox to collect it: the collect-all button of a tab that holds
// something, or the tab button of the away or gift tab that does; nothing once both are empty.
std::optional<engine::Vec2> NextInboxTap(const RewardListPopup& inbox) {
    ShopManager* shop = ShopManager::getInstance();
    const int tab = inbox.Tab();
    if (tab != 1 && shop->UncollectedRewards(tab == 3) > 0) {
        return RewardListPopup::CollectAllPoint();
    }
    for (const int other : {2, 3}) {
        if (other != tab && shop->UncollectedRewards(other == 3) > 0) {
            return RewardListPopup::TabPoint(other);
        }
    }
    return std::nullopt;
}

// Counts kills and deaths by watching the fight between ticks: an enemy's HP reaching 0 is a
// kill (its fade-out takes longer than a tick), the player's HP reaching 0 a death.
class FightWatch {
public:
    void Observe(HeadlessPlayReport& report) {
        const bool playing = PlayLayer() != nullptr;
        GameLogicManager* logic = GameLogicManager::getInstance();
        const StatData* player = StatManager::getInstance()->GetData();
        if (!playing || logic->GetData() == nullptr || player == nullptr) {
            watching_ = false;
            return;
        }
        const double enemy = logic->GetNowEnemyHPNow();
        const double hp = player->nHPNow;
        if (watching_) {
            if (enemyHp_ > 0 && enemy <= 0) {
                ++report.kills;
            }
            if (playerHp_ > 0 && hp <= 0) {
                ++report.deaths;
            }
        }
        watching_ = true;
        enemyHp_ = enemy;
        playerHp_ = hp;
    }

private:
    bool watching_ = false;
    double enemyHp_ = 0;
    double playerHp_ = 0;
};

// The automatic player in the play scene: taps the enemy zone at a steady rate from the moment
// the scene is up and closes the popups that would otherwise hold the game. It never enters a
// side mode; one a script entered is the script's while the script has input to come, and once
// it has none the automatic player leaves the mode, so a run is never held by one.
class AutoTapper {
public:
    explicit AutoTapper(double rate) : rate_(rate) {}

    // `scriptAhead`: the script has input to come; `scriptSoon`: some of it within a reaction
    // time, so a popup it opened is the script's to answer.
    void Step(std::uint64_t tick, engine::InputRecorder& input, bool scriptAhead, bool scriptSoon) {
        engine::Node* layer = PlayLayer();
        if (layer == nullptr) {
            return;
        }
        if (GameLogicManager::getInstance()->battleMode) {
            if (!scriptAhead && tick >= nextCheck_) {
                if (Game* game = Game::Current()) {
                    game->Battle().Leave();
                }
                nextCheck_ = tick + kReactionTicks;
            }
            return;
        }
        if (!started_) {
            started_ = true;
            firstTick_ = tick;
        }
        if (rate_ <= 0) {
            return;
        }
        // A stand-in full-screen advertisement waits for its close button (a stand-in video ends
        // by itself).
        if (tick >= nextCheck_ && FullAdUp()) {
            input.Tap(AdStandInPanel::CloseButtonPoint());
            nextCheck_ = tick + kReactionTicks;
            return;
        }
        // The inbox is collected before it is closed: every entry of the away and gift tabs,
        // through the tab's own collect-all button.
        PopupsUp up;
        if (!scriptSoon && tick >= nextCheck_) {
            up = PopupsOn(*layer);
            const auto* inbox = dynamic_cast<const RewardListPopup*>(up.inbox);
            if (inbox == nullptr && !scriptAhead) {
                bool tried = false;
                if (OpenInboxHolding(tried)) {
                    nextCheck_ = tick + kReactionTicks;
                    return;
                }
                if (tried) {
                    up.closableByBack = ClosableByBackIsUp(*layer);
                }
            }
            if (inbox != nullptr) {
                const auto point = NextInboxTap(*inbox);
                if (point && inboxTaps_ < kMaxInboxTaps) {
                    ++inboxTaps_;
                    input.Tap(*point);
                    nextCheck_ = tick + kReactionTicks;
                    return;
                }
            }
        }
        if (!scriptSoon && tick >= nextCheck_ && up.closableByBack) {
            inboxTaps_ = 0;
            input.Back();
            nextCheck_ = tick + kReactionTicks;
            return;
        }
        while (NextTapTick() <= tick) {
            input.Tap({HeadlessPlayOptions::kTapX, HeadlessPlayOptions::kTapY});
            ++taps_;
        }
    }

private:
    // The tick of the next tap: taps fall at a steady rate from the first tick in play. Worked
    // out again only once that tap was made (the first tick and the count of taps give it).
    std::uint64_t NextTapTick() {
        if (!nextTapKnown_ || nextTapFor_ != taps_) {
            const double at = static_cast<double>(firstTick_) * HeadlessPlayOptions::kTickSeconds +
                              static_cast<double>(taps_) / rate_;
            nextTap_ = engine::TickForTime(at, HeadlessPlayOptions::kTickSeconds);
            nextTapFor_ = taps_;
            nextTapKnown_ = true;
        }
        return nextTap_;
    }

    // Whether a stand-in full-screen advertisement is up, looked for again only when the
    // running scene or its children changed since.
    bool FullAdUp() {
        engine::Scene* scene = engine::Director::getInstance()->RunningScene();
        if (scene == nullptr) {
            return false;
        }
        if (scene != adSeenScene_ || scene->ChildrenStamp() != adSeenStamp_) {
            adSeenUp_ = AdStandInPanel::Find(AdStandIn::Panel::Full) != nullptr;
            adSeenScene_ = scene;
            adSeenStamp_ = scene->ChildrenStamp();
        }
        return adSeenUp_;
    }

    // LookAtPopups of the layer, walked again only when its children changed since.
    PopupsUp PopupsOn(const engine::Node& layer) {
        if (&layer != seenLayer_ || layer.ChildrenStamp() != seenStamp_) {
            seen_ = LookAtPopups(layer);
            seenLayer_ = &layer;
            seenStamp_ = layer.ChildrenStamp();
        }
        return seen_;
    }

    // Entries that wait in the inbox with nothing showing it (time away simulated by the `away`
    // command, or an opening that a popup blocked): the inbox is opened on their tab, as the
    // game opens it after time away, at most a few times a run. `tried`: it asked the scene to
    // show the inbox (which may have shown something else).
    bool OpenInboxHolding(bool& tried) {
        ShopManager* shop = ShopManager::getInstance();
        if (inboxOpenings_ >= kMaxInboxOpenings || !shop->HoldsUncollectedRewards()) {
            return false;
        }
        for (const int tab : {2, 3}) {
            if (shop->UncollectedRewards(tab == 3) > 0) {
                // Only now the scene (asked every tick, a type check each time).
                Game* game = Game::Current();
                if (game == nullptr) {
                    return false;
                }
                game->ShowRewardList(tab);
                tried = true;
                if (game->GetChildByTag(POPUP_TAG_REWARD_LIST) == nullptr) {
                    return false;
                }
                ++inboxOpenings_;
                inboxTaps_ = 0;
                return true;
            }
        }
        return false;
    }

    double rate_;
    bool nextTapKnown_ = false;
    std::uint64_t nextTapFor_ = 0;
    std::uint64_t nextTap_ = 0;
    const engine::Scene* adSeenScene_ = nullptr;
    std::uint64_t adSeenStamp_ = 0;
    bool adSeenUp_ = false;
    const engine::Node* seenLayer_ = nullptr;
    std::uint64_t seenStamp_ = 0;
    PopupsUp seen_;
    bool started_ = false;
    std::uint64_t firstTick_ = 0;
    std::uint64_t taps_ = 0;
    std::uint64_t nextCheck_ = 0;
    // Taps on one inbox: a button that stops answering (a layout change) must not hold the game
    // behind the inbox for ever, so after a few the inbox is closed as it is.
    static constexpr int kMaxInboxTaps = 8;
    int inboxTaps_ = 0;
    static constexpr int kMaxInboxOpenings = 3;
    int inboxOpenings_ = 0;
};

void ReadProgress(int& stage, int& step) {
    const GameLogicData* logic = GameLogicManager::getInstance()->GetData();
    stage = logic ? logic->nNowStage : 0;
    step = logic ? logic->nStateStep : 0;
}

std::string Seconds(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3f", value);
    return buffer;
}

}  // namespace

bool RunHeadlessPlay(const HeadlessPlayOptions& options, HeadlessPlayReport& report,
                     std::ostream& dumps, std::string& error) {
    report = {};
    engine::QuietLog quiet;
    // A recording that could not be written is known now, not after the run has changed the store.
    if (!options.recordPath.empty() &&
        !engine::InputRecorder::CheckTarget(options.recordPath, options.storeDir, options.force,
                                            error)) {
        return false;
    }
    // A recording a replay would refuse is not made: the automatic player's taps, the script's
    // events and the few of the way in and out must stay within what a script may hold.
    if (!options.recordPath.empty()) {
        const double taps = options.seconds.value_or(0) * options.tapsPerSecond;
        const double scripted =
            options.script ? static_cast<double>(options.script->events.size()) : 0;
        if (taps + scripted + 100 > static_cast<double>(engine::kMaxScriptEvents)) {
            error = "the recording would hold about " +
                    std::to_string(static_cast<long long>(taps + scripted)) +
                    " events, more than the " + std::to_string(engine::kMaxScriptEvents) +
                    " a replay takes: record a shorter run or fewer taps a second";
            return false;
        }
    }
    if (!OpenStore(options.storeDir, error)) {
        return false;
    }
    RunEnvironment restore;
    const engine::InputScript* script = options.script ? &*options.script : nullptr;
    // Read from the whole store before the run changes it, and only when a script is checked
    // against it or a recording names it: a plain run has no use for it.
    const bool checked = options.checkStore && script != nullptr;
    const std::string fingerprint =
        checked || !options.recordPath.empty() ? StoreFingerprint(Store::Shared()) : std::string();
    if (checked) {
        if (!script->store) {
            report.warning =
                "the recording names no store (made before recordings did); it may end "
                "differently on a store other than the one it was made on";
        } else if (*script->store != fingerprint && !options.force) {
            error = "the recording was made on another store than " + options.storeDir +
                    " (recorded from " + script->store->substr(0, 12) + "..., this store is " +
                    fingerprint.substr(0, 12) +
                    "...): it would run to a different end; "
                    "replay it on a copy of the store it was made on, or --force to run anyway";
            return false;
        }
    }
    const StoredStart stored = ReadStoredStart();
    report.newPlayer = !stored.started;

    const std::uint32_t seed = script && script->seed ? *script->seed : options.seed;
    const std::time_t clock = script && script->clock ? *script->clock
                              : stored.leftAt         ? *stored.leftAt
                                                      : HeadlessPlayOptions::kDefaultClock;
    std::string start = options.start;
    if (start.empty() && script != nullptr && script->start) {
        start = *script->start;
    }
    if (start.empty()) {
        start = script != nullptr || report.newPlayer ? "launch" : "play";
    }
    report.start = start;

    engine::WallClock::Set(clock);
    engine::SeedRunRandom(seed);
    engine::SetWritablePath(options.storeDir);
    LoadArtSizes();
    engine::Director* director = engine::Director::getInstance();
    director->Reset();

    engine::InputRecorder input;
    if (!options.recordPath.empty()) {
        input.StartRecording(seed, clock, start, fingerprint);
    }

    const auto wallStart = std::chrono::steady_clock::now();
    GameApplication app;
    if (start == "play") {
        app.SetCallouts(std::make_unique<PlayStartCallouts>());
    }
    app.Launch();
    ReadProgress(report.stageBefore, report.stepBefore);

    double length = options.seconds.value_or(0);
    if (!options.seconds && script != nullptr && !script->events.empty()) {
        length = script->events.back().at;
    }
    const double dt = HeadlessPlayOptions::kTickSeconds;
    const std::uint64_t ticks = engine::TickForTime(length, dt);

    HeadlessWayIn wayIn(options.race);
    AutoTapper tapper(options.tapsPerSecond);
    FightWatch watch;
    size_t next = 0;
    auto deliverDue = [&](std::uint64_t tick) {
        while (script != nullptr && next < script->events.size() &&
               engine::TickForTime(script->events[next].at, dt) <= tick) {
            const InputEvent& event = script->events[next++];
            if (event.kind == InputEvent::Kind::Dump) {
                dumps << "dump at " << Seconds(static_cast<double>(tick) * dt) << " s\n";
                if (engine::Scene* scene = director->RunningScene()) {
                    dumps << engine::DumpTree(*scene);
                }
            } else if (event.kind == InputEvent::Kind::Save) {
                app.SaveDataAll();
            } else {
                input.Send(event);
            }
        }
    };

    Settings& settings = Settings::getInstance();
    const bool servers =
        !settings.Get("game_server_url").empty() || !settings.Get("platform_url").empty();
    for (std::uint64_t tick = 0; tick < ticks; ++tick) {
        deliverDue(tick);
        if (!app.InBackground()) {
            if (options.autoWayIn && report.newPlayer && !report.tookWayIn) {
                wayIn.Step(tick, input);
            }
            const bool scriptAhead = script != nullptr && next < script->events.size();
            const bool scriptSoon = scriptAhead && engine::TickForTime(script->events[next].at,
                                                                       dt) <= tick + kReactionTicks;
            tapper.Step(tick, input, scriptAhead, scriptSoon);
        }
        if (report.newPlayer && PlayLayer() != nullptr) {
            report.tookWayIn = true;
        }
        // A server's reply takes no game time: the tick after a request delivers its reply, so
        // the network's pace never decides how far the game gets (nor in which order).
        if (servers) {
            engine::HttpClient::getInstance().WaitIdle();
        }
        // In the background the platform stops the frame loop; game time still passes.
        if (director->IsAnimating()) {
            director->Tick(dt);
        }
        input.Advance(dt);
        watch.Observe(report);
        engine::WallClock::Set(clock + static_cast<std::time_t>(std::floor(input.Now() + 1e-9)));
    }
    deliverDue(ticks);
    // The player closes the game.
    input.Background();
    // What the game sent on its way out (the summary upload) reaches the servers before the run
    // ends, as it would from a phone that keeps running; without servers nothing was sent.
    if (servers) {
        engine::HttpClient::getInstance().WaitIdle();
        engine::DrainMainThreadQueue();
    }
    report.ticks = ticks;
    report.gameSeconds = static_cast<double>(ticks) * dt;
    report.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

    ReadProgress(report.stageAfter, report.stepAfter);
    if (const StatData* player = StatManager::getInstance()->GetData()) {
        report.silver = player->nSilver;
        report.gems = player->nGem;
    }
    if (!Store::Shared().LastWriteError().empty()) {
        error = "cannot write the store file " + Store::Shared().Path() + " (" +
                Store::Shared().LastWriteError() + ")";
        return false;
    }
    if (!options.recordPath.empty() && !input.WriteTo(options.recordPath, error)) {
        return false;
    }
    return true;
}

std::string DescribeHeadlessPlay(const HeadlessPlayReport& r) {
    std::string out;
    out += "play: " + Seconds(r.gameSeconds) + " game seconds (" + std::to_string(r.ticks) +
           " ticks), started at " + (r.start == "play" ? "the play scene" : "launch") + "\n";
    if (r.newPlayer) {
        out += r.tookWayIn ? "new player: took the way in through the title\n"
                           : "new player: still on the way in\n";
    }
    out += "stage before: " + std::to_string(r.stageBefore) + " step " +
           std::to_string(r.stepBefore) + "\n";
    out += "stage after: " + std::to_string(r.stageAfter) + " step " + std::to_string(r.stepAfter) +
           "\n";
    out += "silver: " + QuillCommon::TransNumberPostfix(r.silver) + "\n";
    out += "gems: " + QuillCommon::DoubleToString(r.gems) + "\n";
    out += "kills: " + std::to_string(r.kills) + "\n";
    out += "deaths: " + std::to_string(r.deaths) + "\n";
    out += "wall time: " + Seconds(r.wallSeconds) + " s\n";
    const double ratio = r.wallSeconds > 0 ? r.gameSeconds / r.wallSeconds : 0;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.0f", ratio);
    out += std::string("game/wall: ") + buffer + "\n";
    return out;
}

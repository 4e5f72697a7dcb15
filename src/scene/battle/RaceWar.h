#pragma once

// The race war from stage 30: the war map with the time left, the destroy counts and the leading
// race the server reports, and the 30-second battles against the gods of the other two races.
// Every tap strikes the god, the god strikes back on its own timer, each god killed raises its
// level and is reported to the server.
//
// The war's saved members (gods, entry and kill counts, war ids) are in GameLogicData; the map's
// and the battle's run-time state is here. The war clock, the battle countdown and the god's
// attacks are actions on the stage (BattleStage): a popup stops them, a new stage ends them.

#include <array>
#include <string>

#include "common/BattleTexts.h"
#include "scene/battle/BattleStage.h"

class Game;

namespace battle {

class RaceWar {
public:
    explicit RaceWar(Game& game) : game_(game) {}

    // ---- entering ----
    void EnterRaceWar();
    void ShowRaceWar();
    // A war status text; false when it was refused (the war is closed then).
    void SetRaceWarTimeNDestroy(const std::string& text, bool fromStatus);
    void SetWarId(int id);
    void SetInLastWarId(int id);
    void InitGod();
    void IncreaseRaceWarGodLevel(int race);

    // ---- the map ----
    void MakeRaceWarMap();
    void RaceWarTimeCounter();
    void RaceWarEnterCoolTimeUpdate();
    void StartRaceWar(int race);
    void NotStartRaceWar(int race);
    void ShowLastResult();
    void CloseRaceWar();

    // ---- a battle ----
    void MakeRaceWar();
    // A touch end of the play scene; false when no god battle takes taps.
    bool TouchGod();
    void GotAttack();
    void GodKillAfterDo();
    void UpdateRaceWarGodHP();
    void RaceWarBattleCounter();
    void ShowRaceWarResult();
    void InsertResultRaceWar();
    void MakeReMapForRaceWar();
    // Ends the war screens (a failed or broken reply): back to normal play.
    void EndWar();

    bool Open() const { return open_; }

    // ---- run-time state ----
    bool warMapShown = false;
    bool warMapBuilding = false;
    bool warBattleActive = false;
    int warRace = 0;
    int godKills = 0;
    int countdown = 0;
    int warTimeLeft = 0;
    std::array<int, 3> raceDestroyed{};
    int leadingRace = 1;
    std::array<bool, 3> entryWaiting{};
    // Kill reports sent again after a failure, for the battle being reported.
    int reportRetries = 0;

private:
    BattleStage* Stage() const;
    // The saved members of a god by race ("nH…" 1, "nD…" 3, "nE…" otherwise).
    struct God {
        int* level;
        double* hpMax;
        double* hp;
        double* attack;
        double* timeGap;
        int* chrLevel;
        int* grade;
        int* raceId;
        int* reborn;
        int* entries;
        int* kills;
        const char* coolTime;
    };
    God GodOf(int race) const;

    Game& game_;
    bool open_ = false;
    double countedAt_ = 0;  // game time of the battle's last countdown step
    Gauge godGauge_;
    engine::Ref<engine::Label> clockLabel_;
    engine::Ref<engine::Label> countdownLabel_;
    std::array<engine::Ref<engine::Label>, 3> waitingLabels_{};
};

}  // namespace battle

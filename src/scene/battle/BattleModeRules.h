#pragma once

// The side modes of the play scene in one place: the group and friend battles, the race war with
// its result board, and the dungeons. The play scene owns one for as long as it lives; it installs
// the BattleModes port, through which the game server's replies, the heartbeat and the two
// battle videos reach the modes, and the play scene delegates its buttons, taps and back key to
// it. When the scene goes, the modes (and their stages) go with it.

#include "logic/ScreenPorts.h"
#include "scene/battle/Dungeon.h"
#include "scene/battle/FriendBattle.h"
#include "scene/battle/RaceWar.h"
#include "scene/battle/RaceWarResultBoard.h"

class Game;

namespace battle {

class BattleModeRules : public BattleModes {
public:
    explicit BattleModeRules(Game& game);

    void Install() { port_ = Ports::BattleRules().Install(*this); }
    void Release() { port_.Release(); }

    // ---- the port ----
    void ShareResult(int result) override { friendBattle.ShareResult(result); }
    void RaceWarEnterCoolTimeUpdate() override { raceWar.RaceWarEnterCoolTimeUpdate(); }
    void MakeBattleEnemyFromServer(const std::string& text) override {
        friendBattle.MakeBattleEnemyFromServer(text);
    }
    // A failed request: whichever mode waits for it ends (the caller shows "server_err").
    void ReturnToGame() override;
    void SetRaceWarTimeNDestroy(const std::string& text, bool fromStatus) override {
        raceWar.SetRaceWarTimeNDestroy(text, fromStatus);
    }
    void MakeReMapForRaceWar() override { raceWar.MakeReMapForRaceWar(); }
    void InsertResultRaceWar() override { raceWar.InsertResultRaceWar(); }
    void MakeSetDataRaceWarResult(const std::string& text, bool fromButton) override {
        board.MakeSetDataRaceWarResult(text, fromButton);
    }
    void ReturnToBattleAfterVideo() override { friendBattle.ReturnToBattleAfterVideo(); }
    void IncreaseDungeonGem() override { dungeon.IncreaseDungeonGem(); }

    // The play scene's taps go to the war and the dungeon first: true when one took it.
    bool TouchEnded();
    // Whatever mode runs ends the way leaving it does: a battle run pays only the wins made, the
    // war and its board close, a dungeon ends without its reward. (The headless player's way out
    // of a mode a script left running.)
    void Leave();

    FriendBattle friendBattle;
    RaceWar raceWar;
    Dungeon dungeon;
    RaceWarResultBoard board;

private:
    PortGuard<BattleModes> port_;
};

}  // namespace battle

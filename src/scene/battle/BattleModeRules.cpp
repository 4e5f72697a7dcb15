/*
 * Ends each side mode only when it reports itself in progress, and offers taps to the war before
 * the dungeon.
 */
#include "scene/battle/BattleModeRules.h"

#include "scene/Game.h"

namespace battle {

BattleModeRules::BattleModeRules(Game& game)
    : friendBattle(game), raceWar(game), dungeon(game), board(game) {}

void BattleModeRules::ReturnToGame() {
    if (friendBattle.Running()) {
        friendBattle.EndWithServerError(false);
    }
    if (raceWar.Open()) {
        raceWar.EndWar();
    }
}

void BattleModeRules::Leave() {
    if (board.Shown()) {
        board.CloseRaceWarResult(0);
    }
    if (friendBattle.Running()) {
        friendBattle.EndWithServerError(false);
    }
    if (raceWar.Open()) {
        raceWar.EndWar();
    }
    // Only here is a dungeon closed; ReturnToGame leaves it running.
    if (dungeon.Active()) {
        dungeon.CloseDungeon();
    }
}

bool BattleModeRules::TouchEnded() {
    // A tap the war takes never reaches the dungeon.
    return raceWar.TouchGod() || dungeon.TouchDungeon();
}

}  // namespace battle

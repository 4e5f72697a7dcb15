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

bool BattleModeRules::TouchEnded() {
    return raceWar.TouchGod() || dungeon.TouchDungeon();
}

}  // namespace battle

#pragma once

// The result board of an ended race war: one tab per race with its ranked rows, the player's own
// row, and the way to the gem reward in the reward inbox. It opens by itself when a status reply
// carries a new war id, and from the war map's last-result button.

#include <string>
#include <vector>

#include "common/BattleTexts.h"
#include "engine/Node.h"

class Game;

namespace battle {

using RaceWarResultItem = battle_texts::WarResultRow;

class RaceWarResultBoard {
public:
    explicit RaceWarResultBoard(Game& game) : game_(game) {}

    // A war result text: the board opens; a text that does not read shows "server_err".
    void MakeSetDataRaceWarResult(const std::string& text, bool fromButton);
    void ShowRaceWarResult(bool fromButton);
    void ShowRaceWarResultReal();
    void ShowRaceWarResultData(int race);
    void CloseRaceWarResult(int ownReward);

    bool Shown() const { return shown_; }

    int resultWinner = 1;
    std::vector<RaceWarResultItem> warResults;
    int resultTab = 1;
    bool resultFromButton = false;

private:
    const RaceWarResultItem* OwnRow() const;
    // A row's place and kills, name and gem reward, in the row's picture.
    static void MakeRowTexts(engine::Node* row, int rank, int kills, const std::string& name,
                             int reward);

    Game& game_;
    bool shown_ = false;
};

}  // namespace battle

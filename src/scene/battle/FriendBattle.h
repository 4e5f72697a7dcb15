#pragma once

// The group battle (the player and companions against another player's character and
// companions, paid in orbs) and the friend battle (the companions alone, one-on-one in turn, paid
// in gems), against the teams the game server hands out. A run is up to ten battles; each win
// raises the reward, a loss ends the run unless the one video continue is taken; the reward is
// applied when the player returns to the game.
//
// The run's state is this object's; the shared battle state (`battleMode`, `friendMode`, `myHP`,
// `myHPMax`) stays in GameLogicManager, where normal play reads it. Every timer of a battle is an
// action on its stage (BattleStage), so it stops under a popup and ends with the stage.

#include <array>
#include <string>
#include <vector>

#include "engine/Label.h"
#include "engine/Node.h"
#include "scene/battle/BattleStage.h"
#include "store/records/SkillData.h"

class Game;

namespace battle {

// The opponent's character.
struct EnemyItem {
    std::string name;
    int race = 1;
    int level = 1;
    int imageId = 0;
    int grade = 1;
    int step = 0;
    double hpMax = 0;
    double hp = 0;
    double attack = 0;
};

class FriendBattle {
public:
    explicit FriendBattle(Game& game) : game_(game) {}

    // ---- offer popup and entry (the battle tab) ----
    void BattlePopup();
    void CloseBattlePopup();
    // tag 1 group, tag 2 friend.
    void EnterBattleReal(int tag);

    // ---- a run ----
    void ShowBattleScene(bool friendBattle);
    void MakeBattleScene(bool again);
    // An opponent team text of "GET_ENEMY".
    void MakeBattleEnemyFromServer(const std::string& text);
    // The opponent the game makes itself (the reply "AI").
    void MakeBattleEnemy();
    void BattleCounter();
    void BattleStart();
    void MainAttackBoth();
    void Attack(int index);
    void AttackDo(int index);
    void AttackFromEnemyFriend(int index);
    void AttackDoFromEnemyFriend(int index);
    void FriendBattleReBothAttack();
    void CheckGameOver(bool lost);
    void DelayBattleOver();
    void ShowWinPopup();
    void ShowLosePopup(bool firstLost);
    void CloseBattleCounter();

    // ---- leaving or going on ----
    void ReturnToGame();
    void ReturnToGameWin();
    void ReturnToBattle();
    void ReturnToBattleNeedVideo();
    // The rewarded video of the continue was watched.
    void ReturnToBattleAfterVideo();
    void ReturnToAuto() { ReturnToGame(); }
    void ShareGame();
    void ShareResult(int result);
    // A reply that is not what it should be (or a failed request): the run ends, paying only the
    // wins already made, with the "server_err" notice when `notice`.
    void EndWithServerError(bool notice);

    bool Running() const { return running_; }

    // ---- run state ----
    std::array<double, 6> oppBonus{};
    EnemyItem enemy;
    std::vector<FriendItem> enemyFriends;
    std::vector<FriendItem> myTeam, enemyTeam;
    int myIndex = 0, enemyIndex = 0;
    int requestRace = 1;
    int countdown = 0;
    bool battleOver = false;
    int winCount = 0;
    double pendingReward = 0;
    double shownReward = 0;
    int roundNo = 1;
    bool lastWon = false;
    bool entering = false;
    bool continueOffered = false;
    bool fullHeal = false;
    int enemyRetries = 0;
    int sharePrompts = 0;
    // An opponent has been loaded for the battle being built; the battle starts only then.
    bool enemyLoaded = false;

private:
    BattleStage* Stage() const;
    void AskForEnemy(int level);
    void AskForAnotherEnemy();
    void BuildStage();
    void StartWhenReady();
    void ShowOpponentBlock();
    void PlaceFriendFighters();
    void PlaceGroupCompanions();
    void FriendTick();
    void GroupTick();
    void ShowFrontGauges();
    void ShowResultPopup(bool won, bool firstLost);
    void RemoveResultPopup();
    engine::Node* FighterNode(bool mine, int index) const;
    engine::Node* CompanionNode(bool mine, int index) const;
    engine::Vec2 FighterPlace(bool mine, int index) const;
    engine::Vec2 FrontPlace(bool mine) const;
    int LostFee() const;

    Game& game_;
    bool running_ = false;
    bool started_ = false;    // the countdown ended; the battle begins once an opponent is there
    bool popupOpen_ = false;  // the offer popup
    bool awaitingVideo_ = false;  // the continue's video plays
    // The lose popup offered the continue: leaving from it applies `lossReward_`, the amount it
    // showed, while taking the continue keeps the run's reward as it was.
    bool lossPending_ = false;
    double lossReward_ = 0;
    Gauge enemyGauge_;
    engine::Ref<engine::Label> countdownLabel_;
    engine::Ref<engine::Node> resultPopup_;
    engine::Ref<engine::Label> resultCounter_;
    int resultCountdown_ = 0;
};

}  // namespace battle

#pragma once

#include <set>
#include <string>

#include "engine/Http.h"
#include "engine/Object.h"
#include "logic/ScreenPorts.h"

class GameHelperData;

// The game's two server clients in one singleton: the requests to the game server (plain form
// posts under the base address of the setting "game_server_url", replies routed by their text
// tag) and the functions of the platform service (sealed JSON through Lumen::MadLumenRest, each
// reply handed to its own callback).
//
// Gates: while the player is banned ("bB" of the settings record) nothing is sent but the ban
// check; game-server requests also wait for the online flag (GameHelper::bOnline, cleared by a
// failed server-time check). A request that needs the player's id first asks
// GameHelper::GetUserIdFromOS to fix it while "bIdFix" is unset. A gated request is skipped
// without a reply, except those a screen waits for, which always complete: the name check (see
// CheckName), the opponent, the war status and the kill report (a battle mode holds the play
// scene until they answer), which fail on the next tick instead.
//
// Replies reach the screens and the side modes only through their ports (logic/ScreenPorts.h),
// so every handler runs headless; "the play scene is up" is Ports::Play().IsInstalled().
//
// Threads: every request is made and every reply handled on the main thread (the HTTP client
// delivers completions inside a Director tick).
class ServerHelper : public engine::Object, public ServerClient {
public:
    static ServerHelper* getInstance();

    // ---------------------------------------------------------------- game server
    // "InsertData.php": the player's summary (going to the background, a friend battle, ...).
    void InsertUserData();
    // "NameChk.php". Always produces exactly one "CHK_NAME" completion: when no game server is
    // configured or the request is gated, a local failure (status 0, empty body) arrives on the
    // next tick, so the title scene's name entry never waits for a reply that cannot come.
    void CheckName(const std::string& name, const std::string& supportName);
    // "GetEnemyFriend.php" when friendMode, else "GetEnemy.php".
    void GetEnemmyFromServer(int race, int level, bool friendMode);
    void GetRaceWarTimeAndDestroy();
    void InsertRaceWarResult(int race, int destroy);
    void GetRewardFromRaceWar(int warId);
    void GetResultFromRaceWar(int warId);
    void GetResultFromRaceWar2(int warId);
    void DeleteTempIdData(const std::string& tempId);

    void RequestServer(const std::string& url, const std::string& body, const std::string& tag);
    void onHttpRequestCompleted(const engine::HttpResponse* response);
    void ControllServerData(const std::string& tag, long status, const std::string& body);
    bool isInternetConnected();

    // ---------------------------------------------------------------- platform service
    void GetCurrentServerTime();
    void GetBanUserFromLumen();
    void ConfirmCouponFromLumen(const std::string& code);
    void SetDataToLumen(bool withPopup) override;
    void GetDataFromLumen(bool atTitle) override;
    void SendItemToLumen(const std::string& sender, const std::string& receiverId,
                         const std::string& message, const std::string& item);
    void GetItemFromLumen();

    void onGetCurrentTime(bool ok, const std::string& reply);
    void OnBanUserFromLumen(bool ok, const std::string& reply);
    void onConfirmCouponFromLumen(bool ok, const std::string& reply);
    void onSetDataToLumen(bool ok, const std::string& reply);
    void onSetDataToLumenNotPopup(bool ok, const std::string& reply);
    void onGetDataFromLumenF(bool ok, const std::string& reply);
    void onGetDataFromLumen(bool ok, const std::string& reply);
    void onSendItemToLumen(bool ok, const std::string& reply);
    void onGetItemFromLumen(bool ok, const std::string& reply);
    void onGet10GemResult(bool ok, const std::string& reply);
    void onGetItemResult(bool ok, const std::string& reply);
    // The deletion of a purchase's mail, granted before it was asked.
    void onGetShopInappResult(const std::string& mailId, bool ok, const std::string& reply);
    // A mailed purchase ("speed" ... "package3") through the shop's grants.
    void GrantShopItem(const std::string& item);

    // The reward notice of a redeemed coupon on the play scene's layer; its button runs
    // NextItemFromLumen: the notice closes and the mailbox is asked again.
    void RewardItemFromLumen(const std::string& text);
    void NextItemFromLumen();

    // The service's deletion of a listed mail, by the grant it leads to.
    enum class MailGrant { TenGems, Currency, ShopItem };

    // The temporary id's data, once the fixed id is known (asked by the player services through
    // the ServerClient port, which this singleton installs when it is made).
    void DeleteTempIdData() override;

    // The mail or coupon being handled (see the mailbox loop in LumenMailbox.cpp).
    std::string mailMessage;
    int rewardType = 1;  // MONEY_TYPE
    double rewardAmount = 0;
    std::string mailShopItem;

    // Tests: forget the mails whose deletion is awaited.
    void ResetForTesting();

private:
    ServerHelper();

    // The gates in front of every request.
    bool IsBanned();
    bool GameServerOpen();
    // The settings record a request carries, or null when it must not go: the game server is
    // closed (banned, offline) or nothing is loaded yet.
    GameHelperData* SettingsToSend();
    // The user id, fixed first through GameHelper::GetUserIdFromOS while "bIdFix" is unset.
    std::string FixedUserId();
    std::string UserId();
    std::string GameServerUrl();
    void DeliverLocalFailure(const std::string& tag);
    // "GetResult.php" of one war, answered under `tag`.
    void RequestWarResult(int warId, const std::string& tag);

    void SendPlatform(const std::string& function, const std::string& data,
                      void (ServerHelper::*callback)(bool, const std::string&));
    bool RestoreFrom(const std::string& reply, bool ok, int* info);
    void DeleteMail(const std::string& mailId, MailGrant grant);

    // Mails whose deletion was asked and not yet answered: a mailbox reply that lists one of them
    // again (a reply sent twice) does not ask a second time, so one mail is granted once.
    std::set<std::string> mailsBeingDeleted_;
    // A service: installed for as long as it lives (the whole process).
    PortGuard<ServerClient> port_ = Ports::Server().Install(*this);
};

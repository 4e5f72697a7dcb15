/*
 * Sends the game-server requests as form posts and passes the replies on by tag. A request first
 * passes the gate, made of the ban flag and the online flag that the server-time reply sets, then
 * builds its body and goes through RequestServer(). Replies return through
 * onHttpRequestCompleted() to ControllServerData(). Requests that a screen waits for get a made-up
 * failure reply when they cannot be sent; the others are dropped without one.
 */
#include "net/ServerHelper.h"

#include <utility>

#include "common/Settings.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/MainThreadQueue.h"
#include "logic/GameHelper.h"
#include "logic/ScreenPorts.h"
#include "logic/SkillManager.h"
#include "logic/StatManager.h"
#include "logic/TreasureManager.h"
#include "net/FormBody.h"
#include "store/records/GameHelperData.h"
#include "store/records/SkillData.h"
#include "store/records/StatData.h"

namespace {

long long Now() {
    return static_cast<long long>(engine::WallClock::Now());
}

}  // namespace

ServerHelper* ServerHelper::getInstance() {
    // Never freed; the extra reference keeps the object alive whatever else holds it.
    static ServerHelper* instance = [] {
        auto* helper = new ServerHelper();
        helper->Retain();
        return helper;
    }();
    return instance;
}

ServerHelper::ServerHelper() = default;

// Puts the reward and mailbox members back to a fixed start. A mail id left in mailsBeingDeleted_
// would make DeleteMail() skip that mail as already asked.
void ServerHelper::ResetForTesting() {
    mailsBeingDeleted_.clear();
    mailMessage.clear();
    mailShopItem.clear();
    rewardType = 1;
    rewardAmount = 0;
}

// ---------------------------------------------------------------------------------- gates

bool ServerHelper::IsBanned() {
    GameHelperData* data = GameHelper::getInstance()->GetData();
    // Settings that are not loaded count as not banned.
    return data != nullptr && data->bB;
}

// Reports what the last server-time reply left in bOnline; it does not probe the network.
bool ServerHelper::isInternetConnected() {
    return GameHelper::getInstance()->bOnline;
}

bool ServerHelper::GameServerOpen() {
    return !IsBanned() && isInternetConnected();
}

// Null means either a closed gate or settings not loaded, so callers need just one check before
// they read the settings.
GameHelperData* ServerHelper::SettingsToSend() {
    return GameServerOpen() ? GameHelper::getInstance()->GetData() : nullptr;
}

std::string ServerHelper::UserId() {
    GameHelperData* data = GameHelper::getInstance()->GetData();
    if (data == nullptr) {
        return {};
    }
    return data->bIdFix ? data->strUserId : data->strTempUserId;
}

// An id that is not fixed yet is first asked of the OS. UserId() then reads the settings afresh,
// so an id fixed during that call is used at once; otherwise the temporary id is returned.
std::string ServerHelper::FixedUserId() {
    GameHelperData* data = GameHelper::getInstance()->GetData();
    if (data != nullptr && !data->bIdFix) {
        GameHelper::getInstance()->GetUserIdFromOS();
    }
    return UserId();
}

// An empty setting stays empty and gets no slash. The page name alone, such as "GetTime.php", then
// has no "://", by which RequestServer() knows that no server is configured.
std::string ServerHelper::GameServerUrl() {
    std::string url = Settings::getInstance().Get("game_server_url");
    // Page names are appended directly: a base written without its closing slash still works.
    if (!url.empty() && url.back() != '/') {
        url.push_back('/');
    }
    return url;
}

namespace {

// Requests a screen waits for: a battle mode holds the play scene until its reply comes, so one
// that cannot be sent (no server configured, offline, banned) fails at once instead.
bool RepliesAwaited(const std::string& tag) {
    // Covers a missing server only. A new request whose caller waits needs its tag here and also a
    // DeliverLocalFailure() call at its own gate.
    return tag == "CHK_NAME" || tag == "GET_ENEMY" || tag == "GET_TIME" || tag == "INSERT_RACE";
}

}  // namespace

// Goes through the main-thread queue, so the caller is not answered from inside its own request
// call. Status 0 with an empty body is also what onHttpRequestCompleted() passes on for a failed
// transfer, so handlers see one kind of failure.
void ServerHelper::DeliverLocalFailure(const std::string& tag) {
    engine::PostToMainThread(
        [tag] { ServerHelper::getInstance()->ControllServerData(tag, 0, ""); });
}

// ---------------------------------------------------------------------------------- requests

void ServerHelper::InsertUserData() {
    if (!GameServerOpen()) {
        return;
    }
    const std::string userId = FixedUserId();
    GameHelperData* settings = GameHelper::getInstance()->GetData();
    StatData* stats = StatManager::getInstance()->GetData();
    SkillData* skills = SkillManager::getInstance()->GetData();
    if (settings == nullptr || stats == nullptr || skills == nullptr) {
        return;  // nothing loaded yet: an upload now would replace the team with nothing
    }
    // A new player who leaves before choosing a name has no team to show yet (the server
    // refuses one without a name); the first upload after the name is chosen sends it.
    if (settings->strUserName.find_first_not_of(' ') == std::string::npos) {
        // Both an empty name and one made only of blanks end here, since neither has a character
        // other than ' '.
        return;
    }
    FormBody body;
    body.Add("gameid", userId)
        .Add("name", settings->strUserName)
        .Add("race", settings->nChrType)
        .Add("level", stats->nLevel)
        .Add("statdata", stats->DataToString())
        .Add("frienddata", skills->DataToString())
        .Add("buffstr", TreasureManager::getInstance()->MakeBuffStrForBattle())
        .Add("g_date", Now());
    RequestServer(GameServerUrl() + "InsertData.php", body.Text(), "INSERT_DATA");
}

void ServerHelper::CheckName(const std::string& name, const std::string& supportName) {
    engine::Log("FFFF112");
    // Together the two checks equal GameServerOpen(). Both answer locally, because the name screen
    // waits for CHK_NAME.
    if (IsBanned()) {
        DeliverLocalFailure("CHK_NAME");
        return;
    }
    engine::Log("FFFF113");
    if (!isInternetConnected()) {
        DeliverLocalFailure("CHK_NAME");
        return;
    }
    engine::Log("FFFF114");
    FormBody body;
    body.Add("name", name);
    // Without a supporter name the field is left out altogether, not sent empty.
    if (!supportName.empty()) {
        body.Add("support_name", supportName);
    }
    body.Add("temp", Now());
    RequestServer(GameServerUrl() + "NameChk.php", body.Text(), "CHK_NAME");
}

void ServerHelper::GetEnemmyFromServer(int race, int level, bool friendMode) {
    if (!GameServerOpen()) {
        DeliverLocalFailure("GET_ENEMY");
        return;
    }
    const std::string userId = FixedUserId();
    FormBody body;
    body.Add("race", race).Add("level", level).Add("gameid", userId).Add("temp", Now());
    // Only the page depends on friendMode; body and tag are the same, so the reply's tag does not
    // tell the two modes apart.
    RequestServer(GameServerUrl() + (friendMode ? "GetEnemyFriend.php" : "GetEnemy.php"),
                  body.Text(), "GET_ENEMY");
}

void ServerHelper::GetRaceWarTimeAndDestroy() {
    if (!GameServerOpen()) {
        DeliverLocalFailure("GET_TIME");
        return;
    }
    FormBody body;
    body.Add("temp", Now());
    RequestServer(GameServerUrl() + "GetTime.php", body.Text(), "GET_TIME");
}

void ServerHelper::InsertRaceWarResult(int race, int destroy) {
    GameHelperData* settings = SettingsToSend();
    if (settings == nullptr) {
        DeliverLocalFailure("INSERT_RACE");
        return;
    }
    const std::string userId = FixedUserId();
    FormBody body;
    // "myrace" is the player's own race from the settings, "race" the one passed in by the caller.
    body.Add("userid", userId)
        .Add("name", settings->strUserName)
        .Add("myrace", settings->nChrType)
        .Add("race", race)
        .Add("destroy", destroy)
        .Add("temp", Now());
    RequestServer(GameServerUrl() + "InsertWarResult.php", body.Text(), "INSERT_RACE");
}

void ServerHelper::GetRewardFromRaceWar(int warId) {
    GameHelperData* settings = SettingsToSend();
    // No screen waits for GET_REWARD, so a closed gate ends the request without a reply.
    if (settings == nullptr) {
        return;
    }
    const std::string userId = FixedUserId();
    FormBody body;
    body.Add("userid", userId)
        .Add("race", settings->nChrType)
        .Add("warid", warId)
        .Add("temp", Now());
    RequestServer(GameServerUrl() + "GetReward.php", body.Text(), "GET_REWARD");
}

void ServerHelper::GetResultFromRaceWar(int warId) {
    RequestWarResult(warId, "GET_RESULT");
}

void ServerHelper::GetResultFromRaceWar2(int warId) {
    RequestWarResult(warId, "GET_RESULT2");
}

// Serves both result requests. They differ only in the tag, which comes back with the reply and
// tells ControllServerData() which of the two was asked.
void ServerHelper::RequestWarResult(int warId, const std::string& tag) {
    GameHelperData* settings = SettingsToSend();
    if (settings == nullptr) {
        return;
    }
    const std::string userId = FixedUserId();
    FormBody body;
    body.Add("userid", userId)
        .Add("name", settings->strUserName)
        .Add("race", settings->nChrType)
        .Add("warid", warId)
        .Add("temp", Now());
    RequestServer(GameServerUrl() + "GetResult.php", body.Text(), tag);
}

void ServerHelper::DeleteTempIdData(const std::string& tempId) {
    if (!GameServerOpen()) {
        return;
    }
    FormBody body;
    body.Add("tempid", tempId).Add("temp", Now());
    RequestServer(GameServerUrl() + "DeleteTempData.php", body.Text(), "DELETE_TEMP");
}

void ServerHelper::DeleteTempIdData() {
    GameHelperData* data = GameHelper::getInstance()->GetData();
    if (data != nullptr) {
        // Takes the temporary id whatever bIdFix says, so it can still be deleted after the fixed
        // id has come into use.
        DeleteTempIdData(data->strTempUserId);
    }
}

void ServerHelper::RequestServer(const std::string& url, const std::string& body,
                                 const std::string& tag) {
    // Callers have already appended the page name, so an unset base shows up here as a missing
    // "://" rather than as an empty url.
    if (url.empty() || url.find("://") == std::string::npos) {
        // No game server configured: the request has nowhere to go. The name check and the
        // battle modes' requests still owe their callers a reply.
        engine::Log("game server not configured (game_server_url unset): %s dropped", tag.c_str());
        if (RepliesAwaited(tag)) {
            DeliverLocalFailure(tag);
        }
        return;
    }
    engine::HttpRequest request;
    request.url = url;
    request.method = engine::HttpMethod::Post;
    request.body = body;
    request.tag = tag;
    engine::HttpClient::getInstance().Send(
        std::move(request), [](const engine::HttpResponse& response) {
            // The pointer refers to the callback's own argument, so it must not be kept beyond
            // this call.
            ServerHelper::getInstance()->onHttpRequestCompleted(&response);
        });
}

void ServerHelper::onHttpRequestCompleted(const engine::HttpResponse* response) {
    if (response == nullptr) {
        return;
    }
    if (!response->tag.empty()) {
        engine::Log("SERVER: %s completed", response->tag.c_str());
    }
    engine::Log("SERVER: statusCode - %ld", response->status);
    // A reply that did not arrive whole (refused, timed out, cut short) has no body: a cut-short
    // "ok|4711" must not read as a supporter id "47", nor a cut "30" as 3 gems.
    const std::string body = response->error.empty() ? response->body : std::string();
    engine::Log("SERVER : make_response_str - %s", body.c_str());
    // A transfer error overrides the status: a reply cut short after a 200 is passed on as 0 with
    // no body. Without an error the status goes through unchanged, whatever its value, and judging
    // it is left to ControllServerData().
    ControllServerData(response->tag, response->error.empty() ? response->status : 0, body);
}

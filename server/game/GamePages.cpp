#include "game/GamePages.h"

#include <cstdio>
#include <memory>
#include <unordered_map>

#include "game/OpponentRules.h"
#include "game/TeamRecords.h"
#include "game/WarRules.h"
#include "http/FieldReader.h"

namespace realmtap_server {

namespace {

// Field limits. A name is at most 20 characters on the device; 100 bytes leaves room for any
// script in UTF-8.
constexpr std::size_t kMaxId = 128;
constexpr std::size_t kMaxName = 100;
constexpr std::size_t kMaxRecord = 64 * 1024;
constexpr std::size_t kMaxBuffText = 512;
constexpr std::int64_t kMaxLevel = 1000000000;

PageReply Ok(std::string body) {
    return PageReply{200, std::move(body)};
}

PageReply Banned() {
    return Refuse(403, "this player is banned");
}

// The upload's team as the request gives it, or the refusal.
std::optional<PageReply> ReadTeam(ServerContext& context, const FormFields& form, Team& team) {
    std::int64_t race = 0, level = 0, clientTime = 0;
    FieldReader reader(form);
    reader.Text("gameid", 1, kMaxId, team.userId)
        .Text("name", 1, kMaxName, team.name)
        .Integer("race", 1, 3, race)
        .Integer("level", 1, kMaxLevel, level)
        .Text("statdata", 2, kMaxRecord, team.statData)
        .Text("frienddata", 2, kMaxRecord, team.skillData)
        .Text("buffstr", 0, kMaxBuffText, team.buffText)
        .Integer("g_date", INT64_MIN, INT64_MAX, clientTime);
    if (!reader.ok()) {
        return Refuse(400, reader.error());
    }
    // These fields are served again joined by '|'.
    for (const std::string* field : {&team.name, &team.statData, &team.skillData, &team.buffText}) {
        if (field->find('|') != std::string::npos) {
            return Refuse(400, "a field of the team holds '|'");
        }
    }
    const bool statIsObject = IsJsonObjectText(team.statData);
    const std::optional<int> fighters = FightersOf(team.skillData);
    if (!statIsObject || !fighters) {
        return Refuse(400, std::string("bad field: ") + (statIsObject ? "frienddata" : "statdata") +
                               " (not a JSON object)");
    }
    team.race = static_cast<int>(race);
    team.level = static_cast<int>(std::min<std::int64_t>(level, INT32_MAX));
    team.fighters = *fighters;
    team.clientTime = clientTime;
    team.savedAt = context.nowMs();
    return std::nullopt;
}

PageReply InsertData(ServerContext& context, const FormFields& form) {
    Team team;
    if (std::optional<PageReply> refusal = ReadTeam(context, form, team)) {
        return *refusal;
    }
    return TeamUploadReply(context.storage.SaveTeam(team));
}

PageReply NameCheck(ServerContext& context, const FormFields& form) {
    NameCheckRequest request;
    FieldReader reader(form);
    reader.Text("name", 1, kMaxName, request.name)
        .Text("support_name", 0, kMaxName, request.supporterName, false);
    if (!reader.ok()) {
        return Refuse(400, reader.error());
    }
    request.supportersMax = context.config.supportersMax;
    request.now = context.nowMs();
    request.holdMs = context.config.nameHoldMs;
    NameCheckResult result = context.storage.CheckName(request);
    if (result.nameTaken) {
        return Ok("no");
    }
    switch (result.supporter) {
        case NameCheckResult::Supporter::NotEntered:
            return Ok("ok|not");
        case NameCheckResult::Supporter::NotFound:
            return Ok("ok|no");
        case NameCheckResult::Supporter::Full:
            return Ok("ok|max");
        case NameCheckResult::Supporter::Counted:
            return Ok("ok|" + result.supporterId);
    }
    return Ok("ok|not");
}

PageReply GetEnemy(ServerContext& context, const FormFields& form, bool friendBattle) {
    std::string askerId;
    std::int64_t race = 0, level = 0;
    FieldReader reader(form);
    reader.Integer("race", 1, 3, race)
        .Integer("level", 1, kMaxLevel, level)
        .Text("gameid", 1, kMaxId, askerId);
    if (!reader.ok()) {
        return Refuse(400, reader.error());
    }
    // The opponent search may read a standby: a team uploaded a moment ago may be missed by
    // someone else's search, which is no worse than its being uploaded a moment later.
    ServerContext readOnly{context.config, context.storage.ReadReplica(), context.nowMs,
                           context.rateLimiter, context.opponents};
    return Ok(PickOpponentText(readOnly, askerId, static_cast<int>(race),
                               static_cast<int>(std::min<std::int64_t>(level, INT32_MAX)),
                               friendBattle));
}

// War decisions are taken at the database's time (DecisionTime unset), which every server
// process shares: a process whose clock runs ahead can neither end a war early nor pay for it
// while another still counts kills.
PageReply GetTime(ServerContext& context, const FormFields&) {
    // A running war is read from a standby; ending or starting one goes to the primary.
    WarState state =
        context.storage.ReadReplica().CurrentWar(std::nullopt, context.config.warSchedule);
    return Ok(WarStatusText(state, state.now));
}

PageReply InsertWarResult(ServerContext& context, const FormFields& form) {
    KillReport report;
    std::int64_t myRace = 0, godRace = 0, kills = 0;
    FieldReader reader(form);
    reader.Text("userid", 1, kMaxId, report.userId)
        .Text("name", 1, kMaxName, report.name)
        .Integer("myrace", 1, 3, myRace)
        .Integer("race", 1, 3, godRace)
        .Integer("destroy", 1, kMaxKillsPerReport, kills);
    if (!reader.ok()) {
        return Refuse(400, reader.error());
    }
    if (myRace == godRace) {
        return Refuse(400, "bad field: race (a player fights the gods of the other races)");
    }
    if (context.storage.IsBanned(report.userId)) {
        return Banned();
    }
    report.playerRace = static_cast<int>(myRace);
    report.godRace = static_cast<int>(godRace);
    report.kills = static_cast<int>(kills);
    const WarSchedule& schedule = context.config.warSchedule;
    // On the primary throughout: the reply shows the report's own kills.
    WarState state = context.storage.CurrentWar(std::nullopt, schedule);
    // Kills of a battle that outlasted its war count for nothing; the reply still tells the game
    // where the wars stand (a failed reply would only make it send the report again).
    if (state.running && context.storage.AddKills(state.running->id, report)) {
        state = context.storage.CurrentWar(std::nullopt, schedule);
    }
    return Ok(WarStatusText(state, state.now));
}

// The war asked for, once it has ended in the database (ended there first when its time is up,
// so that no report counts for it afterwards); otherwise the refusal.
std::optional<War> EndedWar(Storage& storage, std::int64_t warId, PageReply& refusal) {
    std::optional<War> war = storage.FinishedWar(warId, std::nullopt);
    if (!war) {
        refusal = Refuse(404, "no such war");
        return std::nullopt;
    }
    if (!war->endedAt) {
        refusal = Refuse(409, "the war is still running");
        return std::nullopt;
    }
    return war;
}

PageReply GetResult(ServerContext& context, const FormFields& form) {
    std::string userId, name;
    std::int64_t race = 0, warId = 0;
    FieldReader reader(form);
    reader.Text("userid", 1, kMaxId, userId)
        .Text("name", 0, kMaxName, name)
        .Integer("race", 1, 3, race)
        .Integer("warid", 1, INT64_MAX, warId);
    if (!reader.ok()) {
        return Refuse(400, reader.error());
    }
    // A war a standby shows ended is over for good there too: the standby replays the
    // primary's changes in commit order, and every kill of the war committed before its end.
    // Otherwise the primary decides, and the standings are read where the war was ended.
    Storage& replica = context.storage.ReadReplica();
    Storage* source = &replica;
    std::optional<War> war = replica.FindWar(warId);
    if (!war || !war->endedAt) {
        PageReply refusal;
        source = &context.storage;
        war = EndedWar(context.storage, warId, refusal);
        if (!war) {
            return refusal;
        }
    }
    return Ok(WarResultText(source->Standings(*war, userId, kWarResultRowsPerRace), name));
}

PageReply GetReward(ServerContext& context, const FormFields& form) {
    std::string userId;
    std::int64_t race = 0, warId = 0;
    FieldReader reader(form);
    reader.Text("userid", 1, kMaxId, userId)
        .Integer("race", 1, 3, race)
        .Integer("warid", 1, INT64_MAX, warId);
    if (!reader.ok()) {
        return Refuse(400, reader.error());
    }
    if (context.storage.IsBanned(userId)) {
        return Banned();
    }
    PageReply refusal;
    std::optional<War> war = EndedWar(context.storage, warId, refusal);
    if (!war) {
        return refusal;
    }
    // The rank and race are the server's own record, not what the request says.
    std::optional<WarStanding> standing = context.storage.StandingOf(war->id, userId);
    std::int64_t gems = 0;
    if (standing) {
        gems =
            WarReward(*standing, LeadingRace(context.storage.Standings(*war, userId, 0).raceKills));
    }
    if (gems <= 0) {
        return Refuse(404, "no reward for this player in this war");
    }
    // Only the first request is paid; a 200 would make the game post the gems again.
    if (!context.storage.PayWarReward(war->id, userId, gems, context.nowMs())) {
        return Refuse(409, "the reward of this war was paid already");
    }
    return Ok(std::to_string(gems));
}

bool IsTemporaryId(const std::string& id) {
    return id.size() > 3 && id.compare(0, 3, "KIV") == 0 &&
           id.find_first_not_of("0123456789", 3) == std::string::npos;
}

PageReply DeleteTempData(ServerContext& context, const FormFields& form) {
    std::string tempId;
    FieldReader reader(form);
    reader.Text("tempid", 1, kMaxId, tempId);
    if (!reader.ok()) {
        return Refuse(400, reader.error());
    }
    // Only the game's temporary ids ("KIV" and digits, made before sign-in) are deleted: a
    // signed-in player's id would give their name to anyone who asked.
    if (!IsTemporaryId(tempId)) {
        return Refuse(400, "bad field: tempid (not a temporary id)");
    }
    context.storage.DeletePlayer(tempId, context.nowMs());
    return Ok("ok");
}

using Page = PageReply (*)(ServerContext&, const FormFields&);

const std::unordered_map<std::string_view, Page>& Pages() {
    static const std::unordered_map<std::string_view, Page> pages = {
        {"InsertData.php", InsertData},
        {"NameChk.php", NameCheck},
        {"GetEnemy.php",
         [](ServerContext& c, const FormFields& f) { return GetEnemy(c, f, false); }},
        {"GetEnemyFriend.php",
         [](ServerContext& c, const FormFields& f) { return GetEnemy(c, f, true); }},
        {"GetTime.php", GetTime},
        {"InsertWarResult.php", InsertWarResult},
        {"GetReward.php", GetReward},
        {"GetResult.php", GetResult},
        {"DeleteTempData.php", DeleteTempData},
    };
    return pages;
}

}  // namespace

namespace {

std::optional<PageReply> RefuseTooLarge(std::string_view body) {
    if (body.size() > kMaxGamePageBody) {
        return Refuse(
            413, "request body too large (at most " + std::to_string(kMaxGamePageBody) + " bytes)");
    }
    return std::nullopt;
}

}  // namespace

PageReply TeamUploadReply(bool saved) {
    return saved ? Ok("ok") : Banned();
}

std::variant<Team, PageReply> ReadTeamUpload(ServerContext& context, std::string_view body) {
    if (std::optional<PageReply> refusal = RefuseTooLarge(body)) {
        return *refusal;
    }
    std::optional<FormFields> form = FormFields::Parse(body);
    if (!form) {
        return Refuse(400, "malformed form body");
    }
    Team team;
    if (std::optional<PageReply> refusal = ReadTeam(context, *form, team)) {
        return *refusal;
    }
    return team;
}

PageReply HandleGamePage(ServerContext& context, std::string_view page, std::string_view body,
                         const std::string& peer) {
    auto it = Pages().find(page);
    if (it == Pages().end()) {
        return Refuse(404, "no such page");
    }
    if (std::optional<PageReply> refusal = RefuseTooLarge(body)) {
        return *refusal;
    }
    // A name check answers the supporter's player id: guessing names must stay slow.
    if (page == "NameChk.php" && !WithinRate(context, RateKind::NameCheck, peer)) {
        return Refuse(429, "too many name checks from this address; try again in a minute");
    }
    std::optional<FormFields> form = FormFields::Parse(body);
    if (!form) {
        return Refuse(400, "malformed form body");
    }
    return it->second(context, *form);
}

}  // namespace realmtap_server

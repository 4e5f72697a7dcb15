/*
 * Turns the words of the "play" command into HeadlessPlayOptions, runs the game without a window
 * through RunHeadlessPlay and prints its report. Each option is validated before the run starts,
 * so a refusal with exit code 2 means nothing was played. A script, when given, is read in full by
 * ReadPlayScript and changes the defaults for the way in and the taps. A failure of the run itself
 * ends with 1.
 */
#include <cmath>
#include <ostream>

#include "CliCommand.h"
#include "CliNumbers.h"
#include "PlayScript.h"
#include "app/HeadlessPlay.h"

namespace {

// main() also reads this text to learn which options exist and which take a value, so a new option
// must be added here too. The pieces are joined as they stand; the space at the end of the first
// keeps "S]" and "[--race" separate words.
const char* kUsage =
    "usage: play --store DIR --seconds N [--taps-per-second R] [--seed S] "
    "[--race human|elf|demon] [--script FILE] [--start launch|play] [--record FILE [--force]]";

// One tap a tick at most.
constexpr double kMaxTapsPerSecond = 60;

int Refuse(std::ostream& err, const std::string& why) {
    err << "play: " << why << "\n";
    return 2;
}

int Run(const std::vector<std::string>& input, std::istream&, std::ostream& out,
        std::ostream& err) {
    std::vector<std::string> args = input;
    HeadlessPlayOptions options;
    std::string seconds, taps, seed, race, scriptPath, start;
    TakeOption(args, "--store", options.storeDir);
    TakeOption(args, "--seconds", seconds);
    TakeOption(args, "--taps-per-second", taps);
    TakeOption(args, "--seed", seed);
    TakeOption(args, "--race", race);
    TakeOption(args, "--script", scriptPath);
    TakeOption(args, "--start", start);
    TakeOption(args, "--record", options.recordPath);
    // Flags are taken after the valued options, so a "--force" that stands as an option's value
    // has already been consumed as that value.
    options.force = TakeFlag(args, "--force");
    // --force lets a recording replace a file that is not one; without --record it means nothing.
    if (!args.empty() || options.storeDir.empty() || (seconds.empty() && scriptPath.empty()) ||
        (options.force && options.recordPath.empty())) {
        err << kUsage << "\n";
        return 2;
    }
    // Empty here means the option was not given, which the check above allows when there is a
    // script; options.seconds then keeps its default.
    if (!seconds.empty()) {
        std::optional<double> value = ParseCliNumber(seconds);
        // A NaN would pass both comparisons, but ParseCliNumber has already refused "nan", so the
        // value is bounded after this test.
        if (!value || *value < 0 || *value > kMaxPlaySeconds) {
            return Refuse(err, "--seconds takes game seconds from 0 to 2592000 (30 days)");
        }
        options.seconds = *value;
    }
    if (!taps.empty()) {
        std::optional<double> value = ParseCliNumber(taps);
        if (!value || *value < 0 || *value > kMaxTapsPerSecond) {
            return Refuse(err, "--taps-per-second takes a rate from 0 to 60");
        }
        options.tapsPerSecond = *value;
    }
    if (!seed.empty()) {
        std::optional<double> value = ParseCliNumber(seed);
        // The range test must precede the cast below, since converting a double outside the
        // target's range is undefined. A double holds every 32-bit whole number exactly, so the
        // floor comparison refuses 1.5 and loses no valid seed.
        if (!value || *value < 0 || *value > 4294967295.0 || std::floor(*value) != *value) {
            return Refuse(err, "--seed takes a whole number from 0 to 4294967295");
        }
        options.seed = static_cast<std::uint32_t>(*value);
    }
    if (!race.empty()) {
        if (race == "human") {
            options.race = RACE_HUMAN;
        } else if (race == "elf") {
            options.race = RACE_ELF;
        } else if (race == "demon") {
            options.race = RACE_DEMON;
        } else {
            return Refuse(err, "--race is human, elf or demon");
        }
    }
    if (!start.empty() && start != "launch" && start != "play") {
        return Refuse(err, "--start is launch or play");
    }
    options.start = start;
    if (!scriptPath.empty()) {
        // The whole script is read before anything runs: a bad line changes nothing.
        engine::InputScript script;
        std::string error;
        if (!ReadPlayScript(scriptPath, script, error)) {
            err << "play: " << error << "\n";
            return 2;
        }
        options.script = std::move(script);
        // The script is the player: it takes the way in itself, and taps only as it says unless
        // a rate is asked for as well.
        options.autoWayIn = false;
        // An explicit rate, even 0, was stored above and stays in force beside the script's own
        // taps.
        if (taps.empty()) {
            options.tapsPerSecond = 0;
        }
    }
    HeadlessPlayReport report;
    std::string error;
    if (!RunHeadlessPlay(options, report, out, error)) {
        err << "play: " << error << "\n";
        return 1;
    }
    out << DescribeHeadlessPlay(report);
    return 0;
}

CliRegistration registration({"play", kUsage + 7, Run});

}  // namespace

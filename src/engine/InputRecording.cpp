/*
 * Reads, writes, records and delivers scripts of timed input events. Parsing takes a stream line
 * by line, splits each line into tokens and checks them against one table of event words, which
 * formatting uses too, so that a written script reads back to the same events. The recorder notes
 * each input with the current time while it passes the input on to the game, and saves the result
 * through a temporary file that is renamed into place. CheckTarget applies the rules for where a
 * recording may go, and WriteTo repeats the check for links and non-files just before it writes.
 */
#include "engine/InputRecording.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>
#include <limits>
#include <memory>
#include <sstream>

#include "engine/Application.h"
#include "engine/Director.h"
#include "engine/EditBox.h"
#include "engine/Random.h"

namespace engine {

namespace {

// Typed texts are names; all of a script's together stay within this.
constexpr std::size_t kMaxScriptTextBytes = 1 << 20;
// A word quoted back in a message is cut to this many bytes.
constexpr std::size_t kShownWordBytes = 32;

// Ties a script word to its event kind and to what must follow it: nothing, a point (two numbers)
// or one quoted text.
struct Word {
    const char* word;
    InputEvent::Kind kind;
    enum Operand { kNone, kPoint, kText } operand;
};

// ParseLine looks words up here and InputEventWord looks kinds up, so a kind missing from this
// table would be written as "?" and could not be read back. A new event also belongs in the list
// inside ParseLine's "unknown event" message.
constexpr Word kWords[] = {
    {"tap", InputEvent::Kind::Tap, Word::kPoint},
    {"touch-begin", InputEvent::Kind::TouchBegin, Word::kPoint},
    {"touch-move", InputEvent::Kind::TouchMove, Word::kPoint},
    {"touch-end", InputEvent::Kind::TouchEnd, Word::kPoint},
    {"touch-cancel", InputEvent::Kind::TouchCancel, Word::kNone},
    {"back", InputEvent::Kind::Back, Word::kNone},
    {"background", InputEvent::Kind::Background, Word::kNone},
    {"foreground", InputEvent::Kind::Foreground, Word::kNone},
    {"type", InputEvent::Kind::Type, Word::kText},
    {"delete", InputEvent::Kind::Delete, Word::kNone},
    {"return", InputEvent::Kind::Return, Word::kNone},
    {"dismiss", InputEvent::Kind::Dismiss, Word::kNone},
    {"dump", InputEvent::Kind::Dump, Word::kNone},
    {"save", InputEvent::Kind::Save, Word::kNone},
};

const Word* FindWord(const std::string& text) {
    for (const Word& word : kWords) {
        if (text == word.word) {
            return &word;
        }
    }
    return nullptr;
}

// A finite decimal number, the whole token.
bool ParseNumber(const std::string& token, double& value) {
    if (token.empty()) {
        return false;
    }
    // strtod reports overflow through errno and does not reset it on success, so it is cleared
    // first. "1e999" is refused this way.
    errno = 0;
    char* end = nullptr;
    value = std::strtod(token.c_str(), &end);
    // strtod also reads "inf", "nan" and hexadecimal; a script has plain decimals only.
    return errno == 0 && end == token.c_str() + token.size() && std::isfinite(value) &&
           token.find_first_not_of("0123456789.+-eE") == std::string::npos;
}

// Accepts digits alone, because strtoull would also take leading blanks and a sign and would wrap
// "-1" to a huge value. The largest 64-bit number has 20 digits; a 20-digit token that is still
// too large is caught by errno.
bool ParseWhole(const std::string& token, unsigned long long limit, unsigned long long& value) {
    if (token.empty() || token.size() > 20 ||
        token.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    errno = 0;
    value = std::strtoull(token.c_str(), nullptr, 10);
    return errno == 0 && value <= limit;
}

// Splits at blanks, leaving a double-quoted text (with \" and \\) as one token without its
// quotes. `quoted` tells which tokens were quoted.
bool Tokenize(const std::string& line, std::vector<std::string>& tokens, std::vector<bool>& quoted,
              std::string& error) {
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        if (line[i] == '"') {
            std::string text;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                // The backslash is dropped and the character after it is taken as it stands, so an
                // escaped quote does not close the text.
                if (c == '\\') {
                    if (i >= line.size() || (line[i] != '"' && line[i] != '\\')) {
                        error = "a text may escape only \\\" and \\\\";
                        return false;
                    }
                    c = line[i++];
                }
                text += c;
            }
            if (!closed) {
                error = "the text has no closing double quote";
                return false;
            }
            tokens.push_back(text);
            quoted.push_back(true);
            continue;
        }
        // A bare token runs to the next blank, so a quote in its middle is an ordinary character:
        // ab"c is one token. A quoted text ends at its closing quote even without a blank after
        // it, so "a"b gives two tokens.
        size_t end = line.find_first_of(" \t", i);
        if (end == std::string::npos) {
            end = line.size();
        }
        tokens.push_back(line.substr(i, end - i));
        quoted.push_back(false);
        i = end;
    }
    return true;
}

// The fewest digits that read back to `value` ("2.5", "197", "1e+300"): what the parser reads is
// what was written, whatever the size of the number.
template <class T>
std::string Shortest(T value) {
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, written.ptr);
    // Negative zero is written as plain 0; the two compare equal, so nothing is lost.
    return text == "-0" ? "0" : text;
}

std::string Number(double value) {
    return Shortest(value);
}

// A point coordinate is read as a double and kept as a float: the float's shortest text is
// used when it comes back through that path, else the double's, which always does.
std::string Number(float value) {
    const std::string text = Shortest(value);
    // Parsing rounds twice, from text to double and then to float, and in rare cases that can land
    // on a neighbouring float. The shortest text is used just when this same path gives the value
    // back; 197.1f is then written as 197.1 instead of its longer double form.
    if (static_cast<float>(std::strtod(text.c_str(), nullptr)) == value) {
        return text;
    }
    return Shortest(static_cast<double>(value));
}

// A word of the script as a message shows it: cut (at a character's start) when long.
std::string Shown(const std::string& word) {
    if (word.size() <= kShownWordBytes) {
        return word;
    }
    std::size_t end = kShownWordBytes;
    // In UTF-8 a byte of the form 10xxxxxx continues a character. If a three-byte character fills
    // bytes 31 to 33, byte 32 is such a byte, so the cut moves back to 31 and the whole character
    // is left out.
    while (end > 0 && (static_cast<unsigned char>(word[end]) & 0xC0) == 0x80) {
        --end;
    }
    return word.substr(0, end) + "...";
}

bool IsFingerprint(const std::string& text) {
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The inverse of Tokenize for one text: it escapes exactly the two characters that Tokenize allows
// after a backslash.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

// What must be remembered from line to line: the time of the last accepted event, which later
// times may not precede, and the total size of the typed texts.
struct ParseState {
    double lastTime = 0;
    std::size_t textBytes = 0;
};

// Handles one line: a blank or comment line changes nothing, a header line sets one field of the
// script, and an "at" line appends one event. An event is appended after all its checks have
// passed, so a refused line adds none. On failure `error` holds the reason without the line
// number, which ParseInputScript puts in front.
bool ParseLine(const std::string& raw, InputScript& script, ParseState& state, std::string& error) {
    std::string line = raw;
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') {
        return true;
    }
    std::vector<std::string> tokens;
    std::vector<bool> quoted;
    if (!Tokenize(line, tokens, quoted, error)) {
        return false;
    }
    const std::string& head = tokens[0];
    // Headers describe the whole run, so they are accepted just while no event has been read.
    // Their order among themselves is free, but each may appear once.
    const bool headerAllowed = script.events.empty();
    if (head == "seed" || head == "clock" || head == "start" || head == "store") {
        if (!headerAllowed) {
            error = "\"" + head + "\" must come before the first event";  // a known word: short
            return false;
        }
        if (tokens.size() != 2 || quoted[1]) {
            error = "\"" + head + "\" takes one value";
            return false;
        }
        unsigned long long value = 0;
        if (head == "seed") {
            if (script.seed || !ParseWhole(tokens[1], 0xFFFFFFFFull, value)) {
                error = script.seed ? "a second \"seed\""
                                    : "the seed is a whole number from 0 to 4294967295";
                return false;
            }
            script.seed = static_cast<std::uint32_t>(value);
        } else if (head == "clock") {
            if (script.clock || !ParseWhole(tokens[1], 253402300799ull, value)) {
                error = script.clock ? "a second \"clock\""
                                     : "the clock is whole seconds since 1970 (up to year 9999)";
                return false;
            }
            script.clock = static_cast<std::time_t>(value);
        } else if (head == "store") {
            if (script.store || !IsFingerprint(tokens[1])) {
                error = script.store ? "a second \"store\""
                                     : "the store's fingerprint is 64 hexadecimal digits";
                return false;
            }
            script.store = tokens[1];
        } else {
            if (script.start || (tokens[1] != "launch" && tokens[1] != "play")) {
                error = script.start ? "a second \"start\"" : "start is \"launch\" or \"play\"";
                return false;
            }
            script.start = tokens[1];
        }
        return true;
    }
    if (head != "at" || quoted[0]) {
        error = "expected \"at SECONDS EVENT ...\", \"seed\", \"clock\", \"start\" or a # comment";
        return false;
    }
    InputEvent event;
    // The token count is tested first, since the later tests index tokens 1 and 2.
    if (tokens.size() < 3 || quoted[1] || !ParseNumber(tokens[1], event.at) || event.at < 0) {
        error = "\"at\" takes a time in seconds (0 or more) and an event";
        return false;
    }
    // Equal times are allowed; such events keep their order in the script.
    if (event.at < state.lastTime) {
        error = "the time " + Shown(tokens[1]) + " is before the line above it (" +
                Number(state.lastTime) + ")";
        return false;
    }
    if (script.events.size() >= kMaxScriptEvents) {
        error = "a script holds at most " + std::to_string(kMaxScriptEvents) + " events";
        return false;
    }
    // A quoted word is never taken as an event name, so "tap" in quotes is reported as unknown.
    const Word* word = quoted[2] ? nullptr : FindWord(tokens[2]);
    if (word == nullptr) {
        error = "unknown event \"" + Shown(tokens[2]) +
                "\" (events: tap, touch-begin, touch-move, touch-end, touch-cancel, back, "
                "background, foreground, type, delete, return, dismiss, dump, save)";
        return false;
    }
    event.kind = word->kind;
    // The first three tokens are "at", the time and the event word. "at 1.5 tap 197 350" has five
    // tokens and so two operands.
    const size_t operands = tokens.size() - 3;
    switch (word->operand) {
        case Word::kNone:
            if (operands != 0) {
                error = std::string("\"") + word->word + "\" takes nothing after it";
                return false;
            }
            break;
        case Word::kPoint: {
            double x = 0, y = 0;
            if (operands != 2 || quoted[3] || quoted[4] || !ParseNumber(tokens[3], x) ||
                !ParseNumber(tokens[4], y)) {
                error = std::string("\"") + word->word + "\" takes a point: X Y in design points";
                return false;
            }
            // Outside the design area no touch lands on the game, and a float cannot hold every
            // double (1e39 would become inf): the area is the range.
            if (x < 0 || x > kScriptAreaWidth || y < 0 || y > kScriptAreaHeight) {
                error = std::string("\"") + word->word +
                        "\" takes a point inside the design area (X 0 to 394, Y 0 to 700)";
                return false;
            }
            event.point = {static_cast<float>(x), static_cast<float>(y)};
            break;
        }
        case Word::kText:
            if (operands != 1 || !quoted[3]) {
                error = "\"type\" takes one text in double quotes";
                return false;
            }
            // The limit covers all typed texts of the script together, counted after the escapes
            // are resolved.
            state.textBytes += tokens[3].size();
            if (state.textBytes > kMaxScriptTextBytes) {
                error = "the script's typed texts pass 1 MiB";
                return false;
            }
            event.text = tokens[3];
            break;
    }
    state.lastTime = event.at;
    script.events.push_back(std::move(event));
    return true;
}

}  // namespace

const char* InputEventWord(InputEvent::Kind kind) {
    for (const Word& word : kWords) {
        if (word.kind == kind) {
            return word.word;
        }
    }
    return "?";
}

// Wraps the text in a stream so that both overloads follow the same rules and limits.
bool ParseInputScript(const std::string& text, InputScript& script, std::string& error) {
    std::istringstream in(text);
    return ParseInputScript(in, script, error);
}

// The script is emptied first and filled as lines are accepted, so after a failure it still holds
// what came before the bad line. Callers should use it only when the result is true.
bool ParseInputScript(std::istream& in, InputScript& script, std::string& error) {
    script = {};
    ParseState state;
    std::string line;
    // Reading from the stream buffer takes one character at a time, so an overlong line is refused
    // early instead of being gathered whole in memory, as std::getline would do.
    std::streambuf* source = in.rdbuf();
    for (std::uint64_t number = 1;; ++number) {
        // One line at a time, never more than the longest a line may be (and its '\r').
        line.clear();
        bool ended = true;
        bool tooLong = false;
        // `ended` stays true only when not one character could be read. A last line without a
        // newline is therefore still parsed, and the next round finds the end.
        for (int c; (c = source->sbumpc()) != std::char_traits<char>::eof();) {
            ended = false;
            if (c == '\n') {
                break;
            }
            // The line may grow one byte past the limit to leave room for a '\r'. A line of
            // exactly the limit plus "\r\n" passes once the '\r' is removed; without the '\r' the
            // extra byte is refused below.
            if (line.size() > kMaxScriptLineBytes) {
                tooLong = true;
                break;
            }
            line.push_back(static_cast<char>(c));
        }
        if (!tooLong && !line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (tooLong || line.size() > kMaxScriptLineBytes) {
            error = "line " + std::to_string(number) + ": longer than " +
                    std::to_string(kMaxScriptLineBytes) + " bytes";
            return false;
        }
        if (ended) {
            return true;
        }
        std::string why;
        if (!ParseLine(line, script, state, why)) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
    }
}

// Writes the line that ParseLine reads back to the same event. The time goes through the double
// overload of Number and the coordinates through the float one.
std::string FormatInputEvent(const InputEvent& event) {
    std::string line = "at " + Number(event.at) + " " + InputEventWord(event.kind);
    switch (event.kind) {
        case InputEvent::Kind::Tap:
        case InputEvent::Kind::TouchBegin:
        case InputEvent::Kind::TouchMove:
        case InputEvent::Kind::TouchEnd:
            line += ' ';
            line += Number(event.point.x) + " " + Number(event.point.y);
            break;
        case InputEvent::Kind::Type:
            line += ' ';
            line += Quoted(event.text);
            break;
        default:
            break;
    }
    return line;
}

// The headers go before the events because the parser refuses a header after the first event. A
// header that is not set is left out, so it is also unset when read back.
std::string FormatInputScript(const InputScript& script) {
    std::string text;
    if (script.seed) {
        text += "seed " + std::to_string(*script.seed) + "\n";
    }
    if (script.clock) {
        text += "clock " + std::to_string(static_cast<long long>(*script.clock)) + "\n";
    }
    if (script.start) {
        text += "start " + *script.start + "\n";
    }
    if (script.store) {
        text += "store " + *script.store + "\n";
    }
    for (const InputEvent& event : script.events) {
        text += FormatInputEvent(event) + "\n";
    }
    return text;
}

// Gives the first tick at or after the time, counting from 0, with a small allowance for rounding.
// With ticks of 1/60 s, 0.016667 is 1.00002 ticks; less 0.001 that is 0.99902, which rounds up to
// 1 instead of 2. A time of 0.051 is 3.06 ticks and gives 4. The negated comparisons also send NaN
// to 0.
std::uint64_t TickForTime(double at, double tickSeconds) {
    if (!(at > 0) || !(tickSeconds > 0)) {
        return 0;
    }
    // A time written with six decimals is within 1e-6 s of its tick; 1/1000 of a tick covers it.
    const double ticks = std::ceil(at / tickSeconds - 1e-3);
    // Past the range of the count (a time of 1e300 s, say) the tick is the last one there is.
    if (ticks >= 18446744073709551616.0) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return ticks > 0 ? static_cast<std::uint64_t>(ticks) : 0;
}

// Turns an event into the call the game would get from live input. The event's time is not looked
// at, so the caller decides when to deliver. Text events go to the focused edit box and do nothing
// when there is none; background and foreground likewise need a current application.
void DeliverInputEvent(const InputEvent& event) {
    Director* director = Director::getInstance();
    switch (event.kind) {
        case InputEvent::Kind::Tap:
            director->Tap(event.point);
            break;
        case InputEvent::Kind::TouchBegin:
            director->TouchBegan(event.point);
            break;
        case InputEvent::Kind::TouchMove:
            director->TouchMoved(event.point);
            break;
        case InputEvent::Kind::TouchEnd:
            director->TouchEnded(event.point);
            break;
        case InputEvent::Kind::TouchCancel:
            director->TouchCancelled();
            break;
        case InputEvent::Kind::Back:
            // One event stands for the whole key stroke, which is why BackReleased records it once
            // for a press and a release.
            director->KeyPressed(KeyCode::Back);
            director->KeyReleased(KeyCode::Back);
            break;
        case InputEvent::Kind::Background:
            if (Application* app = Application::Current()) {
                app->EnterBackground();
            }
            break;
        case InputEvent::Kind::Foreground:
            if (Application* app = Application::Current()) {
                app->EnterForeground();
            }
            break;
        case InputEvent::Kind::Type:
            if (EditBox* box = EditBox::Focused()) {
                box->InsertText(event.text);
            }
            break;
        case InputEvent::Kind::Delete:
            if (EditBox* box = EditBox::Focused()) {
                box->DeleteBackward();
            }
            break;
        case InputEvent::Kind::Return:
            if (EditBox* box = EditBox::Focused()) {
                box->EndEditing(true);
            }
            break;
        case InputEvent::Kind::Dismiss:
            if (EditBox* box = EditBox::Focused()) {
                box->EndEditing(false);
            }
            break;
        // These two have no effect on the game here; they are listed so that the switch covers
        // them explicitly.
        case InputEvent::Kind::Dump:
        case InputEvent::Kind::Save:
            break;
    }
}

// Makes the random numbers of a run follow from one seed: the process-wide generator gets the seed
// itself, and fresh generators come from a series with seeds derived from it.
void SeedRunRandom(std::uint32_t seed) {
    SetProcessRandom(std::make_unique<MersenneBits>(seed));
    // The factory holds the series through a shared pointer, so copies of the factory continue one
    // series instead of each starting it again. The multiplication wraps at 32 bits, and n = 0
    // gives the seed unchanged.
    auto series = std::make_shared<MersenneSeries>(
        [seed](std::uint32_t n) { return seed ^ (0x9E3779B9u * n); });
    SetFreshRandomFactory([series] { return series->Next(); });
}

namespace {

// The recorder notes times to the microsecond, the resolution they have always been written in:
// a noted time is then written in at most six decimals and reads back to itself.
double Noted(double now) {
    // For example, 1.23456789 becomes 1.234568.
    return std::round(now * 1e6) / 1e6;
}

}  // namespace

// Passes the press on without noting it; the stroke is recorded at its release.
void InputRecorder::BackPressed() {
    Director::getInstance()->KeyPressed(KeyCode::Back);
}

void InputRecorder::BackReleased() {
    if (recording_) {
        script_.events.push_back({Noted(now_), InputEvent::Kind::Back, {}, {}});
    }
    Director::getInstance()->KeyReleased(KeyCode::Back);
}

// Starts an empty script, so events of an earlier recording are dropped. The four values become
// the script's headers, and one that is not given is not written.
void InputRecorder::StartRecording(std::optional<std::uint32_t> seed,
                                   std::optional<std::time_t> clock,
                                   std::optional<std::string> start,
                                   std::optional<std::string> store) {
    recording_ = true;
    script_ = {};
    script_.seed = seed;
    script_.clock = clock;
    script_.start = std::move(start);
    script_.store = std::move(store);
}

// Notes the event before delivering it, so if delivery sends further events they follow it in the
// script. The recorded copy gets the recorder's current time in place of the event's own. When not
// recording, the event is just delivered.
void InputRecorder::Send(const InputEvent& event) {
    if (recording_) {
        InputEvent noted = event;
        noted.at = Noted(now_);
        script_.events.push_back(std::move(noted));
    }
    DeliverInputEvent(event);
}

// Serves two purposes: the parser skips it as a comment, and TargetAt knows a recording by it. If
// the text changes, files written with the former heading count as other files and need force to
// be replaced.
const char* const InputRecorder::kHeading =
    "# Realmtap input recording: replay with realmtap-cli replay FILE --store DIR";

namespace {

// What stands at `path` now, for the checks of a recording's target.
enum class Target { kNothing, kRecording, kOtherFile, kLink, kNotAFile, kUnreadable };

// Uses lstat so that a link is reported as a link and not as what it points to. A regular file
// counts as a recording when it begins with the heading; an empty or shorter file is an other
// file.
Target TargetAt(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return errno == ENOENT ? Target::kNothing : Target::kUnreadable;
    }
    if (S_ISLNK(info.st_mode)) {
        return Target::kLink;
    }
    if (!S_ISREG(info.st_mode)) {
        return Target::kNotAFile;
    }
    // The path could change between lstat and open: O_NOFOLLOW refuses a link put there meanwhile,
    // and O_NONBLOCK keeps a pipe from blocking the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return Target::kUnreadable;
    }
    const std::size_t length = std::strlen(InputRecorder::kHeading);
    std::string start(length, '\0');
    const ssize_t n = ::read(fd, start.data(), length);
    ::close(fd);
    return n == static_cast<ssize_t>(length) && start == InputRecorder::kHeading
               ? Target::kRecording
               : Target::kOtherFile;
}

// True when `inner` is `outer` or lies below it, both as the file system resolves them.
bool IsWithin(const std::filesystem::path& inner, const std::filesystem::path& outer) {
    std::error_code code;
    const auto a = std::filesystem::weakly_canonical(std::filesystem::absolute(inner, code), code);
    const auto b = std::filesystem::weakly_canonical(std::filesystem::absolute(outer, code), code);
    if (code || b.empty()) {
        return false;
    }
    // Compares whole path components instead of characters, so /data/store2 is not taken to lie
    // inside /data/store.
    auto it = a.begin();
    for (const auto& part : b) {
        if (part.empty()) {
            continue;  // the trailing "" of a folder written with its slash
        }
        if (it == a.end() || *it != part) {
            return false;
        }
        ++it;
    }
    return true;
}

}  // namespace

// Tests whether a recording could be written to `path`, leaving an existing file there as it is.
// `force` lifts only the refusal to replace a file that is not a recording; links, folders,
// devices and the store folder stay refused.
bool InputRecorder::CheckTarget(const std::string& path, const std::string& storeDir, bool force,
                                std::string& error) {
    if (path.empty()) {
        error = "no path for the recording";
        return false;
    }
    const std::filesystem::path target(path);
    if (!storeDir.empty() &&
        IsWithin(target.parent_path().empty() ? "." : target.parent_path(), storeDir)) {
        error = path + " is inside the store folder " + storeDir +
                ": a recording is written elsewhere, never among the saved game's files";
        return false;
    }
    switch (TargetAt(path)) {
        case Target::kNothing:
        case Target::kRecording:
            break;
        case Target::kOtherFile:
            if (!force) {
                error = path +
                        " holds something that is not a recording; it is kept (--force "
                        "replaces it)";
                return false;
            }
            break;
        case Target::kLink:
            error = path + " is a symbolic link; a recording is written to a regular file";
            return false;
        case Target::kNotAFile:
            error = path + " is not a regular file (a folder, a device or a pipe)";
            return false;
        case Target::kUnreadable:
            error = "cannot look at " + path + ": " + std::strerror(errno);
            return false;
    }
    // The folder must take the temporary file the recording is written to first.
    const std::string temporary = path + ".part";
    // A temporary file that was already there is opened without truncation and left in place; only
    // one created by this test is removed.
    const bool leftOver = TargetAt(temporary) != Target::kNothing;
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot write the recording " + path + ": " + std::strerror(errno);
        return false;
    }
    ::close(fd);
    if (!leftOver) {
        ::unlink(temporary.c_str());
    }
    return true;
}

// Writes the heading and the script to the temporary file, then renames it over the target. If
// writing fails, the target keeps its former content.
bool InputRecorder::WriteTo(const std::string& path, std::string& error) const {
    // What the run started beside may have been replaced meanwhile: a link or a folder is still
    // never written through or over.
    const Target now = TargetAt(path);
    if (now == Target::kLink || now == Target::kNotAFile) {
        error = path + " is no longer a regular file; the recording is not written";
        return false;
    }
    const std::string temporary = path + ".part";
    {
        const int fd =
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        const std::string text = std::string(kHeading) + "\n" + FormatInputScript(script_);
        bool ok = fd >= 0;
        // write may take only part of the data, so the loop continues from `done`. An interrupted
        // call is repeated, and any other result of zero or less ends the loop as a failure.
        for (std::size_t done = 0; ok && done < text.size();) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            ok = n > 0;
            done += ok ? static_cast<std::size_t>(n) : 0;
        }
        // Some file systems report a write error only at close, so a failed close counts as a
        // failed write.
        if (fd >= 0 && ::close(fd) != 0) {
            ok = false;
        }
        if (!ok) {
            error = "cannot write " + temporary + ": " + std::strerror(errno);
            // Removes the temporary file only if this call opened it.
            if (fd >= 0) {
                std::remove(temporary.c_str());
            }
            return false;
        }
    }
    // rename replaces the target in one step, so a reader finds either the former file or the
    // complete new one. Both names lie in the same folder, as it does not work across file
    // systems.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot move " + temporary + " to " + path;
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace engine

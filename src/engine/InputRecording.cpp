#include "engine/InputRecording.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>

#include "engine/Application.h"
#include "engine/Director.h"
#include "engine/EditBox.h"
#include "engine/Random.h"

namespace engine {

namespace {

struct Word {
    const char* word;
    InputEvent::Kind kind;
    enum Operand { kNone, kPoint, kText } operand;
};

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
    errno = 0;
    char* end = nullptr;
    value = std::strtod(token.c_str(), &end);
    // strtod also reads "inf", "nan" and hexadecimal; a script has plain decimals only.
    return errno == 0 && end == token.c_str() + token.size() && std::isfinite(value) &&
           token.find_first_not_of("0123456789.+-eE") == std::string::npos;
}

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

std::string Number(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6f", value);
    std::string text = buffer;
    // Trailing zeros say nothing: "2.500000" is written "2.5", "3.000000" is "3".
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    return text == "-0" ? "0" : text;
}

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

bool ParseLine(const std::string& raw, InputScript& script, double& lastTime, std::string& error) {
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
    const bool headerAllowed = script.events.empty();
    if (head == "seed" || head == "clock" || head == "start") {
        if (!headerAllowed) {
            error = "\"" + head + "\" must come before the first event";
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
    if (tokens.size() < 3 || quoted[1] || !ParseNumber(tokens[1], event.at) || event.at < 0) {
        error = "\"at\" takes a time in seconds (0 or more) and an event";
        return false;
    }
    if (event.at < lastTime) {
        error = "the time " + tokens[1] + " is before the line above it (" + Number(lastTime) + ")";
        return false;
    }
    const Word* word = quoted[2] ? nullptr : FindWord(tokens[2]);
    if (word == nullptr) {
        error = "unknown event \"" + tokens[2] +
                "\" (events: tap, touch-begin, touch-move, touch-end, touch-cancel, back, "
                "background, foreground, type, delete, return, dismiss, dump, save)";
        return false;
    }
    event.kind = word->kind;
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
            event.point = {static_cast<float>(x), static_cast<float>(y)};
            break;
        }
        case Word::kText:
            if (operands != 1 || !quoted[3]) {
                error = "\"type\" takes one text in double quotes";
                return false;
            }
            event.text = tokens[3];
            break;
    }
    lastTime = event.at;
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

bool ParseInputScript(const std::string& text, InputScript& script, std::string& error) {
    script = {};
    std::istringstream in(text);
    std::string line;
    double lastTime = 0;
    for (int number = 1; std::getline(in, line); ++number) {
        std::string why;
        if (!ParseLine(line, script, lastTime, why)) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
    }
    return true;
}

std::string FormatInputEvent(const InputEvent& event) {
    std::string line = "at " + Number(event.at) + " " + InputEventWord(event.kind);
    switch (event.kind) {
        case InputEvent::Kind::Tap:
        case InputEvent::Kind::TouchBegin:
        case InputEvent::Kind::TouchMove:
        case InputEvent::Kind::TouchEnd:
            line += " " + Number(event.point.x) + " " + Number(event.point.y);
            break;
        case InputEvent::Kind::Type:
            line += " " + Quoted(event.text);
            break;
        default:
            break;
    }
    return line;
}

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
    for (const InputEvent& event : script.events) {
        text += FormatInputEvent(event) + "\n";
    }
    return text;
}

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
        case InputEvent::Kind::Dump:
        case InputEvent::Kind::Save:
            break;
    }
}

void SeedRunRandom(std::uint32_t seed) {
    SetProcessRandom(std::make_unique<MersenneBits>(seed));
    auto counter = std::make_shared<std::uint32_t>(0);
    SetFreshRandomFactory([seed, counter] {
        const std::uint32_t n = ++*counter;
        return std::make_unique<MersenneBits>(seed ^ (0x9E3779B9u * n));
    });
}

void InputRecorder::BackPressed() {
    Director::getInstance()->KeyPressed(KeyCode::Back);
}

void InputRecorder::BackReleased() {
    if (recording_) {
        script_.events.push_back({now_, InputEvent::Kind::Back, {}, {}});
    }
    Director::getInstance()->KeyReleased(KeyCode::Back);
}

void InputRecorder::StartRecording(std::optional<std::uint32_t> seed,
                                   std::optional<std::time_t> clock,
                                   std::optional<std::string> start) {
    recording_ = true;
    script_ = {};
    script_.seed = seed;
    script_.clock = clock;
    script_.start = std::move(start);
}

void InputRecorder::Send(const InputEvent& event) {
    if (recording_) {
        InputEvent noted = event;
        noted.at = now_;
        script_.events.push_back(std::move(noted));
    }
    DeliverInputEvent(event);
}

bool InputRecorder::WriteTo(const std::string& path, std::string& error) const {
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << "# Realmtap input recording: replay with realmtap-cli replay FILE --store DIR\n"
            << FormatInputScript(script_);
        out.flush();
        if (!out) {
            error = "cannot write " + temporary;
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot move " + temporary + " to " + path;
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace engine

#pragma once

// The server's log of refused requests, at a bounded rate: a flood of bad requests must not fill
// the disk or drown the lines that matter. At most kRefusalLinesPerSecond lines are written in
// any second; the rest are counted, and the count is written with the next line let through
// ("... N more refusals not logged").

#include <string>
#include <string_view>

namespace realmtap_server {

constexpr int kRefusalLinesPerSecond = 20;

// Writes one line (a line break is added) to standard error, unless this second's lines are
// spent. Thread-safe.
void LogRefusal(std::string_view line);

// `text` as a log line may show it: control bytes become \xNN, so a client cannot write a line
// break or a terminal escape into the log.
std::string PrintableText(std::string_view text);

}  // namespace realmtap_server

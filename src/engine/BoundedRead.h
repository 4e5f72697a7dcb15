#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>

namespace engine {

// Reading outside input whole, with a ceiling. Every file a program takes from its user (a config,
// a pass file, a backup to import, standard input) goes through here, so that a folder given by
// mistake is refused with a message and an endless source (/dev/zero, a runaway pipe) stops at the
// limit instead of growing until the allocator gives up.
//
// A FIFO or a character device is read like a file: `--pass-file <(...)` and `/dev/stdin` are
// legitimate ways to hand over a secret without writing it to disk.

// The text of `path`, or nothing with `error` saying why: "is a folder", cannot be opened, could
// not be read, or "is larger than N bytes".
std::optional<std::string> ReadFileBounded(const std::string& path, std::size_t limit,
                                           std::string& error);

// The rest of `in`, or nothing with `error` set when it is longer than `limit` bytes or the read
// fails. `what` names the source in the message ("standard input").
std::optional<std::string> ReadStreamBounded(std::istream& in, std::size_t limit,
                                             const std::string& what, std::string& error);

}  // namespace engine

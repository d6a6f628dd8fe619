// What the progress store keeps and says, shared by the store and the files it writes through: a
// value, the kind a key must have, a table of rows, a problem to tell. Neither side needs the
// other's header for these.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace plat::storage {

using Value = std::variant<std::int32_t, std::string>;
enum class Kind { Int, String };
// The kind a key must have, or nothing for a key the game does not know.
using KindOf = std::function<std::optional<Kind>(std::string_view)>;
// A table of what the game keeps beyond the progress keys: rows of strings by key.
using Table = std::map<std::string, std::string, std::less<>>;

// Something the player and the log should hear of: the store could not open its file as it is,
// moved a damaged one aside, skipped rows, or a write did not reach the file.
struct Problem {
  std::string notice;   // the key of a line for the player; empty when there is nothing new to say
  std::string message;  // what happened, without paths (the trace)
  std::string detail;   // the path and its backend's own words (the log only)
  bool info = false;    // good news (writes reach the file again): logged, nothing else
  std::string line() const;  // the message with its detail, for a log
};

}  // namespace plat::storage

// Fuzz target: bytes as a headless input script through plat::headless::parseInput. A script that
// parses must describe commands a driver can carry out: finite, non-negative times that never go
// backwards, line numbers in order, a name for every press.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless/driver.hpp"
#include "support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<plat::headless::Command> cmds;
  std::string error;
  bool ok = plat::headless::parseInput(text, cmds, error);
  if (!ok) {
    if (error.rfind("input line ", 0) != 0) fuzz::broken("a refusal without its line: " + error);
    return 0;
  }
  if (!error.empty()) fuzz::broken("a script parses with an error: " + error);
  double last = 0;
  int lastLine = 0;
  for (const auto& c : cmds) {
    if (!std::isfinite(c.at) || c.at < 0 || c.at + 1e-9 < last)
      fuzz::broken("line " + std::to_string(c.line) + ": time " + std::to_string(c.at) + " after " +
                   std::to_string(last));
    if (c.line <= lastLine) fuzz::broken("line numbers out of order");
    if (c.kind == plat::headless::Command::Kind::Press &&
        (c.name.empty() || c.name.find_first_of(" \t\r\n#") != std::string::npos))
      fuzz::broken("press of the name \"" + c.name + "\"");
    if (c.kind == plat::headless::Command::Kind::Tap && !c.centre &&
        (!std::isfinite(c.x) || !std::isfinite(c.y)))
      fuzz::broken("tap at a coordinate that is not a number");
    last = c.at;
    lastLine = c.line;
  }
  return 0;
}

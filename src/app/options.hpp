// The command line: every option read in one place, with its default beside it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/store.hpp"

namespace app {

struct Options {
  bool headless = false;
  bool checkOnly = false;
  bool describe = false;
  bool help = false;
  double fps = 60;
  double until = 0;
  std::string input;
  std::string trace;
  std::string store;  // empty: the player's data folder
  plat::Store::Backend storeBackend = plat::Store::defaultBackend();
  std::string scene = "Start";
  std::string font;
  std::string assets;       // empty: found beside the executable
  std::string lang;         // empty: the one the store's settings keep
  std::string langDefault;  // the one until the player chooses one
  std::string renderer = "auto";
  bool probeRenderer = false;  // the window's own probe of the display (renderer_choice.hpp)
  std::vector<std::pair<std::string, std::int32_t>> ints;
  std::vector<std::pair<std::string, std::string>> strings;
  std::vector<std::pair<double, std::string>> shots;
};

extern const char* const kUsage;

// Reads the arguments (without the program name). False, with `error` set, on a bad option.
bool parseOptions(const std::vector<std::string>& args, Options& out, std::string& error);

}  // namespace app

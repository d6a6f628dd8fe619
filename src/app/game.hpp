// What the game offers the runtime: its component types, its scenes, where its assets lie.
#pragma once

#include <string>
#include <vector>

#include "platform/runtime.hpp"

namespace game {

const plat::TypeRegistry& types();
std::vector<std::string> sceneNames();
// The assets folder: $ONEMORE_ASSETS, beside the executable, or the source tree's.
std::string findAssets(const std::string& argv0);
// A full check of the shipped data: every scene loads; every referenced file exists.
// Returns the problems found; `summary` gets one line of totals.
std::vector<std::string> checkData(const std::string& assets, std::string& summary);

}  // namespace game

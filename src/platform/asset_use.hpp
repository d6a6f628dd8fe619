// How the game uses one of its files, for the data check to try it the same way.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace plat {

struct AssetUse {
  std::vector<std::pair<int, int>> sizes;  // a picture: the sizes it is drawn at, canvas pixels
  std::u32string characters;               // a font: every character it must draw
};

}  // namespace plat

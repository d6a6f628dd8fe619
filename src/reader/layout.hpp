// What the overlay reads of the scenes' layout: the text box and its label at each text size
// (the box stands on the strip of controls and grows upwards), from assets/layout.json, which
// the scene generator writes with the scenes.
#pragma once

#include <string>
#include <vector>

#include "platform/object.hpp"

namespace reader {

struct TextSize {
  float size = 0;  // the label's text size
  int rows = 0;    // rows the box holds
  plat::Rect box, text;
};

struct Layout {
  std::vector<TextSize> textSizes;  // by the text-size setting, from the standard size up
  plat::Rect strip;                 // the strip of controls under the text box
};

inline constexpr int kTextSizes = 3;  // the settings' steps

// Reads `assets`/layout.json; false with every fault in `error` (file and member named).
bool loadLayout(const std::string& assets, Layout& out, std::string& error);

}  // namespace reader

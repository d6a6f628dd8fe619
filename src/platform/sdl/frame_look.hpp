// What a frame shows, reduced to what tells the window whether it must draw again, and how much.
#pragma once

#include <cstdint>
#include <map>

#include "platform/object.hpp"

namespace sdlfront {

// What shows, three ways, so that a frame that needs drawing again is known, and how much of it:
// everything; everything but the labels (a new line in the text box alone); everything but
// opacities (a fade alone).
struct Look {
  std::uint64_t all = 0, noLabels = 0, noFades = 0;
  bool operator==(const Look&) const = default;
};
Look look(const plat::Object* root, const plat::Object* overlay);

struct LabelState {
  unsigned revision;
  std::size_t shownFrom;
  plat::Color color;
  float size;
  bool operator==(const LabelState&) const = default;
};
// The labels that show, by object.
std::map<const plat::Object*, LabelState> labels(const plat::Object* root,
                                                 const plat::Object* overlay);

}  // namespace sdlfront

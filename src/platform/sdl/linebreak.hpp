// Line breaking for Chinese text with Latin words mixed in. Pure: widths come from a callback, so
// it runs without a font or SDL.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sdlfront {

// Width in pixels of a piece of UTF-8 text, as the font would draw it.
using MeasureFn = std::function<float(std::string_view)>;

// Breaks `text` into lines no wider than `width` (no limit when `width` <= 0). A unit is one CJK
// character or one Latin word with its trailing spaces; closing punctuation, an ellipsis and a
// dash stay with the unit before it and opening brackets with the unit after, so no line starts
// with "，", "……" or "——" or ends with "「". A paragraph does not end on a row of one character
// (its punctuation not counted) where the row above can give. '\n' forces a break, '\r' is
// dropped, trailing spaces are cut from each line, and a unit wider than a whole line is broken
// between characters.
std::vector<std::string> breakLines(std::string_view text, float width, const MeasureFn& measure);

}  // namespace sdlfront

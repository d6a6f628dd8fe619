// How the voice reads each text the game can show: pinyin with tone numbers (a name, a number
// and a run of marks each a token of its own), written once by tools/make_pinyin.js into
// assets/speech/readings.json. The game never converts a text at run time.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace reader {

struct Readings {
  std::map<std::string, std::string, std::less<>> of;  // text -> its reading
  const std::string* find(std::string_view text) const {
    auto it = of.find(text);
    return it == of.end() ? nullptr : &it->second;
  }
};

inline constexpr const char* kReadingsFile = "speech/readings.json";

// Reads `assets`/speech/readings.json; false, with what is wrong and where in `error`, when it
// cannot be read or a reading is not a string (the readings that are fine are kept).
bool loadReadings(const std::string& assets, Readings& out, std::string& error);

}  // namespace reader

/*
 * Fills a Readings map from the JSON file under the assets directory and reports the first trouble
 * it meets. The texts are copied before the later checks can fail, so false does not mean that
 * `out` was left alone.
 */
#include "reader/readings.hpp"

#include <nlohmann/json.hpp>

#include "platform/file_bytes.hpp"

namespace reader {

bool loadReadings(const std::string& assets, Readings& out, std::string& error) {
  const std::string file = assets + "/" + kReadingsFile;
  std::string text;
  if (const plat::FileRead r = plat::readWhole(file, text); r != plat::FileRead::Read) {
    error = file + ": the readings " +
            (r == plat::FileRead::Missing ? "are missing" : "cannot be read");
    return false;
  }
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    error = file + ": not valid JSON (an object expected)";
    return false;
  }
  const auto all = doc.find("readings");
  if (all == doc.end() || !all->is_object()) {
    error = file + ": \"readings\" is missing or not an object of texts and their readings";
    return false;
  }
  // Only the first bad key is kept for the message, and the loop goes on so that good readings
  // after it still get in.
  std::string bad;
  for (auto it = all->begin(); it != all->end(); ++it) {
    if (it->is_string())
      out.of.emplace(it.key(), it->get<std::string>());
    else if (bad.empty())
      bad = it.key();
  }
  if (!bad.empty()) {
    error = file + ": the reading of \"" + bad + "\" is not a string";
    return false;
  }
  if (doc.size() != 1) {
    error = file + ": keys besides \"readings\"";
    return false;
  }
  return true;
}

}  // namespace reader

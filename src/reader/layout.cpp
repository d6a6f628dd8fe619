/*
 * Checks the layout JSON member by member into a local Layout and hands it over only if nothing
 * was wrong. The reader of the top object and those of the text sizes share one list of problems,
 * so faults in different members are reported together. A file that cannot be read, or is no JSON
 * object, ends the load at once with a single message.
 */
#include "reader/layout.hpp"

#include <nlohmann/json.hpp>

#include "platform/file_bytes.hpp"
#include "platform/json_reader.hpp"

namespace reader {
namespace {

using json = nlohmann::json;

bool rect(plat::JsonReader& r, const char* key, plat::Rect& out) {
  const json* j = r.need(key);
  if (!j) return false;
  if (!j->is_array() || j->size() != 4) {
    r.fail(std::string("\"") + key + "\" must be [x, y, width, height]");
    return false;
  }
  float v[4];
  for (std::size_t i = 0; i < 4; ++i) {
    if (!(*j)[i].is_number()) {
      r.fail(std::string("\"") + key + "\" must be [x, y, width, height]");
      return false;
    }
    v[i] = (*j)[i].get<float>();
  }
  // The position may be negative, but a width or height of zero is refused.
  if (v[2] <= 0 || v[3] <= 0) {
    r.fail(std::string("\"") + key + "\" has no area");
    return false;
  }
  out = {v[0], v[1], v[2], v[3]};
  return true;
}

}  // namespace

bool loadLayout(const std::string& assets, Layout& out, std::string& error) {
  const std::string file = assets + "/layout.json";
  std::string text;
  if (const plat::FileRead r = plat::readWhole(file, text); r != plat::FileRead::Read) {
    error =
        file + ": the layout " + (r == plat::FileRead::Missing ? "is missing" : "cannot be read");
    return false;
  }
  // The last argument turns exceptions off: broken JSON comes back as a discarded value, tested
  // next.
  const json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    error = file + ": not a valid layout (JSON object expected)";
    return false;
  }
  std::vector<std::string> problems;
  plat::JsonReader top(doc, file, problems);
  // Filled apart from `out`, which keeps its old values when the load fails.
  Layout l;
  rect(top, "strip", l.strip);
  if (const json* sizes = top.need("textSizes")) {
    if (!sizes->is_array() || sizes->size() != kTextSizes) {
      top.fail("\"textSizes\" must list " + std::to_string(kTextSizes) + " text sizes");
    } else {
      for (std::size_t i = 0; i < sizes->size(); ++i) {
        plat::JsonReader r((*sizes)[i], file + ": text size " + std::to_string(i), problems);
        TextSize t;
        float rows = 0;
        if (!r.number("size", t.size) || t.size < 1) r.fail("\"size\" must be a positive number");
        // The range is tested before the cast, so only values from 1 to 20 reach it; 2.5 becomes
        // 2, differs and is refused.
        if (!r.number("rows", rows) || rows < 1 || rows > 20 || rows != float(int(rows)))
          r.fail("\"rows\" must be a whole number from 1 to 20");
        t.rows = int(rows);
        rect(r, "box", t.box);
        rect(r, "text", t.text);
        r.finish();
        l.textSizes.push_back(t);
      }
    }
  }
  top.finish();
  if (!problems.empty()) {
    error.clear();
    for (const auto& p : problems)
      error += (error.empty() ? "" : "\n") + p;
    return false;
  }
  out = std::move(l);
  return true;
}

}  // namespace reader

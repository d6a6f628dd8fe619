/*
 * Marks each line in the store as it is shown, remembering whether the mark was already there.
 */
#include "reader/read_marks.hpp"

#include "reader/overlay.hpp"

namespace reader {

const plat::ComponentType ReadMarks::kType{
    "ReadMarks", {}, {}, {}, [] { return static_cast<plat::Component*>(new ReadMarks); }};

void ReadMarks::onScene() {
  lineWasRead_ = false;
  if (dialogue::PageController* story = storyOf(rt()))
    story->lineShown.connect(*this, "read mark", [this](const auto& e) { shown(e); });
}

void ReadMarks::shown(const dialogue::LineShown& e) {
  lineWasRead_ = false;
  if (e.text.empty() || e.line < 0) return;  // a box waiting for its line, a round's caption
  const std::string k = key(e.page, e.line);
  // Looked up before the put below; the other way round, every line would seem read before.
  lineWasRead_ = store().table("read").count(k) > 0;
  store().put("read", k, "1");
}

bool ReadMarks::isRead(int page, int line) const {
  return store().table("read").count(key(page, line)) > 0;
}

std::string ReadMarks::key(int page, int line) const {
  return rt().sceneName() + "/" + std::to_string(page) + "/" + std::to_string(line);
}

}  // namespace reader

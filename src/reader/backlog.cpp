#include "reader/backlog.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/runtime.hpp"
#include "platform/utf8.hpp"
#include "reader/overlay.hpp"

namespace reader {
namespace {

using B = Backlog;
constexpr std::array kOps{OM_OP(B, log), OM_OP(B, logup), OM_OP(B, logdown), OM_OP(B, close)};
const plat::Field kFields[] = {OM_FIELD(B, backlogtext, Label)};

// The rows a line takes in a label `width` wide at `size` px, a little over rather than under:
// a wide character is a square, anything else about half of one.
int rowsOf(std::string_view line, float width, float size) {
  int rows = 0;
  for (std::size_t from = 0; from <= line.size();) {
    std::size_t nl = line.find('\n', from);
    if (nl == std::string_view::npos) nl = line.size();
    float ems = 0;
    plat::utf8::forEach(line.substr(from, nl - from),
                        [&](char32_t c) { ems += c < 0x80 ? 0.56f : 1.0f; });
    rows += std::max(1, static_cast<int>(std::ceil(ems * size / width)));
    from = nl + 1;
  }
  return rows;
}

}  // namespace

const plat::ComponentType Backlog::kType{
    "Backlog", kOps, kFields, {}, [] { return static_cast<plat::Component*>(new Backlog); }};

void Backlog::onScene() {
  Panel::onScene();
  lines_.clear();
  page_ = 0;
  dialogue::PageController* story = storyOf(rt());
  story_ = story != nullptr;
  if (story)
    story->lineShown.connect(*this, "backlog", [this](const dialogue::LineShown& e) {
      if (!e.text.empty() && e.line >= 0) lines_.emplace_back(e.text);
    });
}

void Backlog::log() {
  if (!story_) return;
  page_ = 0;
  flip();
  if (isOpen()) showPage();
}

void Backlog::logup() {
  ++page_;  // brought back into range by the pages there are
  showPage();
}

void Backlog::logdown() {
  if (page_ > 0) --page_;
  showPage();
}

// Page 0 holds the newest lines, each page up the screenful before it.
void Backlog::showPage() {
  const plat::Label& l = *backlogtext->label;
  const int screen = std::max(
      1, static_cast<int>((backlogtext->rect.h - l.size * 1.2f) / (l.size * l.lineSpacing)) + 1);
  std::vector<std::size_t> starts;  // the first line of each page, newest page first
  for (std::size_t end = lines_.size(); end > 0;) {
    std::size_t begin = end;
    int rows = 0;
    while (begin > 0) {
      const int r = rowsOf(rt().shown(lines_[begin - 1]), backlogtext->rect.w, l.size);
      if (rows + r > screen && begin < end) break;
      rows += r;
      --begin;
    }
    starts.push_back(begin);
    end = begin;
  }
  if (starts.empty()) {
    page_ = 0;
    setText(backlogtext, textOf(rt(), "reader.lognothing"));
    return;
  }
  page_ = std::min(page_, starts.size() - 1);
  const std::size_t end = page_ == 0 ? lines_.size() : starts[page_ - 1];
  std::string out;
  for (std::size_t i = starts[page_]; i < end; ++i)
    out += (out.empty() ? "" : "\n") + std::string(rt().shown(lines_[i]));
  setText(backlogtext, out);
}

}  // namespace reader

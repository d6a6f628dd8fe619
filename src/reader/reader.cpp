#include "reader/reader.hpp"

#include <cmath>

#include "platform/runtime.hpp"
#include "shell/alpha.hpp"

namespace reader {
namespace {

constexpr std::string_view kColon = "：";
constexpr int kMaxName = 8;

// Characters in a UTF-8 string.
int characters(std::string_view s) {
  int n = 0;
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

// Moves an object and everything inside it so that its top left corner is at (x, y).
void moveTo(plat::Object& o, float x, float y) {
  const float dx = x - o.rect.x, dy = y - o.rect.y;
  if (dx == 0 && dy == 0) return;
  auto shift = [&](auto&& self, plat::Object& p) -> void {
    p.rect.x += dx;
    p.rect.y += dy;
    for (auto& c : p.children)
      self(self, *c);
  };
  shift(shift, o);
}

}  // namespace

std::size_t speakerTag(std::string_view line) {
  std::size_t colon = line.find(kColon);
  if (colon == std::string_view::npos || colon == 0) return 0;
  std::string_view name = line.substr(0, colon);
  if (name.find('\n') != std::string_view::npos) return 0;
  std::string_view rest = line.substr(colon + kColon.size());
  if (rest == "完" || rest == "完。") return 0;  // a chapter's end marker is a caption
  std::string_view counted = name;
  if (auto aside = name.find("（"); aside != std::string_view::npos && name.ends_with("）"))
    counted = name.substr(0, aside);
  if (counted.empty() || characters(counted) > kMaxName) return 0;
  return colon + kColon.size();
}

const plat::Field kFields[] = {OM_FIELD(Reader, nextmark, Object),
                               OM_FIELD(Reader, nexthint, Label), OM_FIELD(Reader, plate, Object),
                               OM_FIELD(Reader, platetext, Label)};
const plat::ComponentType Reader::kType{
    "Reader", {}, kFields, {}, [] { return static_cast<plat::Component*>(new Reader); }};

void Reader::onScene() {
  story_ = nullptr;
  if (const auto* comps = rt().sceneComponents())
    for (const auto& c : *comps)
      if (auto* p = dynamic_cast<const dialogue::PageController*>(c.get())) {
        story_ = p;
        break;
      }
  plateFor_ = nullptr;
}

void Reader::toggle(plat::Object* o, bool& state, bool want) {
  if (state == want) return;
  state = want;
  if (want)
    show(o);
  else
    hide(o);
}

void Reader::onFrame(double) {
  marker();
  hint();
  plates();
}

void Reader::marker() {
  const bool want = story_ && story_->acceptsTap();
  toggle(nextmark, markShown_, want);
  if (!story_) return;
  const plat::Object* box = story_->textimage ? story_->textimage : story_->text;
  if (!box) return;
  // A small bob, in a few steps a second, so that an idle page still draws rarely.
  static constexpr float kBob[] = {0, 3, 6, 3};
  const auto step = static_cast<std::size_t>(std::fmod(rt().clock() * 6, 4.0));
  const plat::Rect& r = nextmark->rect;
  moveTo(*nextmark, box->rect.x + box->rect.w - r.w - 34,
         box->rect.y + box->rect.h - r.h - 30 + kBob[step]);
}

void Reader::hint() {
  const plat::Object* label = story_ ? story_->text : nullptr;
  const plat::Object* box = story_ ? story_->textimage : nullptr;
  const bool want = label && label->label && label->label->text.empty() && box &&
                    shell::shown(box) && story_->acceptsTap();
  toggle(nexthint, hintShown_, want);
  if (box) {
    nexthint->rect.w = box->rect.w;
    moveTo(*nexthint, box->rect.x, box->rect.y + (box->rect.h - nexthint->rect.h) / 2);
  }
}

void Reader::plates() {
  plat::Object* label = story_ ? story_->text : nullptr;
  std::size_t tag = 0;
  if (label && label->label) {
    tag = speakerTag(label->label->text);
    label->label->shownFrom = tag;
    if (tag > 0 && (label != plateFor_ || label->label->revision != plateRevision_)) {
      plateFor_ = label;
      plateRevision_ = label->label->revision;
      std::string_view name = std::string_view(label->label->text).substr(0, tag - kColon.size());
      if (platetext->label->text != name) setText(platetext, name);
    }
  }
  // The plate comes and goes with its line.
  if (plate->group) plate->group->opacity = tag > 0 ? label->drawnOpacity() : 0;
  const plat::Object* box = story_ ? story_->textimage : nullptr;
  if (box && tag > 0) moveTo(*plate, box->rect.x + 34, box->rect.y - plate->rect.h + 18);
}

}  // namespace reader

/*
 * Lays out the story text, the question and the choices for the chosen text size. onCreate loads
 * the layout or stops with a Fault; after that apply runs at each scene and each frame, writing
 * only what differs, so that repeating it moves nothing twice.
 */
#include "reader/story_text.hpp"

#include "platform/runtime.hpp"
#include "reader/overlay.hpp"
#include "reader/settings.hpp"

namespace reader {
namespace {

using T = StoryText;
const plat::Field kFields[] = {OM_FIELD(T, question, Object), OM_FIELD(T, questiontext, Label)};

bool same(const plat::Rect& a, const plat::Rect& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

}  // namespace

const plat::ComponentType StoryText::kType{
    "StoryText", {}, kFields, {}, [] { return static_cast<plat::Component*>(new StoryText); }};

void StoryText::onCreate() {
  std::string error;
  if (!loadLayout(rt().assets(), layout_, error)) throw plat::Fault(error);
}

void StoryText::onScene() {
  risen_ = 0;  // the new scene's objects stand where its data puts them
  apply();
}

void StoryText::apply() {
  if (layout_.textSizes.empty()) return;
  const auto step = static_cast<std::size_t>(setting(store(), "size"));
  const TextSize& t = layout_.textSizes[std::min(step, layout_.textSizes.size() - 1)];
  auto fit = [&](plat::Object* label, plat::Object* box) {
    if (!label || !label->label || !box || label == box) return;
    if (label->label->size != t.size) label->label->size = t.size;
    if (!same(label->rect, t.text)) label->rect = t.text;
    if (!same(box->rect, t.box)) box->rect = t.box;
  };
  if (const dialogue::PageController* story = storyOf(rt())) fit(story->text, story->textimage);
  fit(questiontext, question);
  // y grows downwards, so a box whose top goes from 500 to 460 gives a rise of 40. Only the
  // difference from risen_ is applied: going back to the first size moves the choices down by 40
  // again.
  const float rise = layout_.textSizes.front().box.y - t.box.y;
  if (rise != risen_) {
    for (plat::Object* o : rt().withRole("choice"))
      plat::moveTo(*o, o->rect.x, o->rect.y - (rise - risen_));
    risen_ = rise;
  }
}

}  // namespace reader

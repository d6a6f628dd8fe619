#include "reader/bars.hpp"

#include <algorithm>

#include "platform/runtime.hpp"
#include "reader/overlay.hpp"
#include "shell/alpha.hpp"

namespace reader {
namespace {

using B = Bars;
const plat::Field kFields[] = {OM_FIELD(B, storybar, Object), OM_FIELD(B, menubar, Object),
                               OM_FIELD(B, endcard, Object)};

}  // namespace

const plat::ComponentType Bars::kType{
    "Bars", {}, kFields, {}, [] { return static_cast<plat::Component*>(new Bars); }};

void Bars::onScene() {
  dialogue::PageController* story = storyOf(rt());
  dying_ = false;
  if (story) story->deathComing.connect(*this, "death", [this](const auto&) { dying_ = true; });
  // Shown without a message, as part of the scene.
  storybar->active = story != nullptr;
  menubar->active = rt().sceneName() == "Start";
  place();  // as the scene's first frame will be drawn
}

void Bars::onFrame(double) {
  if (!rt().paused()) place();
}

void Bars::place() {
  const dialogue::PageController* story = storyOf(rt());
  const plat::Object* below = story ? story->textimage : nullptr;
  if (!story) {
    auto menu = rt().named("menu");
    if (!menu.empty()) below = menu.front();
  }
  // A death, a game-over card or an end card is the end of that play: nothing to skip or read
  // back.
  const float card = dying_ ? 1 : endcard->drawnOpacity();
  for (plat::Object* bar : {storybar, menubar}) {
    if (!bar->active || !bar->group) continue;
    // What comes over a button counts from the page on display up (a caption, a panel), text
    // box or not.
    const plat::Object* page = below;
    if (story && story->nowimage >= 0 &&
        static_cast<std::size_t>(story->nowimage) < story->images.size())
      page = story->images[static_cast<std::size_t>(story->nowimage)];
    float over = card;
    for (const auto& button : bar->children)
      if (button->button && button->active)
        over = std::max(over, shell::overlappedBy(rt().root(), page, button->rect, 0.25f));
    const float shown = std::min(1 - shell::hiddenBy(rt().root(), below, bar->rect), 1 - over);
    bar->group->opacity = shown;
    bar->group->pointer = shown > 0.5f;
  }
}

}  // namespace reader

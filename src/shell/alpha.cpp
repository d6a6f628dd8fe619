/*
 * Eases a group's opacity towards a target a step per frame, and measures how far the pictures
 * drawn later cover an area. Show, Hide and vanish set the target, the pace and whether the group
 * takes the pointer; onFrame then moves the opacity of the group that onBind looked up. The two
 * measuring functions walk the tree depth first and count pictures only once they have met
 * `below`.
 */
#include "shell/alpha.hpp"

#include <algorithm>
#include <cmath>

namespace shell {
namespace {
const plat::Operation kOps[] = {OM_OP(Alpha, Show), OM_OP(Alpha, Hide)};
}

const plat::ComponentType Alpha::kType{
    "Alpha", kOps, {}, {}, [] { return static_cast<plat::Component*>(new Alpha); }, nullptr, true};

void Alpha::onBind() {
  cg = object().group ? &*object().group : nullptr;
  if (!cg) throw plat::Fault("a fade panel needs an opacity group on its object");
}

void Alpha::onFrame(double dt) {
  if (!cg || alpha == cg->opacity) return;
  constexpr float kVanishSpeed = 12;  // about a third of a second
  const float speed = vanishing_ ? kVanishSpeed : alphaSpeed;
  float t = std::clamp(speed * static_cast<float>(dt), 0.0f, 1.0f);
  // With speed 2.5 and a frame of 0.1 s, `t` is 0.25: from 0 towards 1 the opacity goes to 0.25,
  // then 0.4375.
  float next = cg->opacity + (alpha - cg->opacity) * t;
  // The steps shrink with the distance left, so without this snap animating() would stay true long
  // after the fade looks done.
  if (std::fabs(alpha - next) <= 0.01f) next = alpha;
  cg->opacity = next;
}

bool shown(const plat::Object* o) {
  if (!o) return false;
  for (const plat::Component* c : o->components)
    if (&c->type() == &Alpha::kType) return static_cast<const Alpha*>(c)->shown();
  return true;
}

float hiddenBy(const plat::Object* root, const plat::Object* below, const plat::Rect& area) {
  float through = 1;
  bool after = false;
  auto visit = [&](auto&& self, const plat::Object& o) -> void {
    if (&o == below) {
      after = true;
      return;
    }
    if (!o.active) return;
    // Covers multiply: two at 0.5 let 0.25 through, so 0.75 is hidden.
    if (after && o.picture && o.rect.x <= area.x && o.rect.y <= area.y &&
        o.rect.x + o.rect.w >= area.x + area.w && o.rect.y + o.rect.h >= area.y + area.h)
      through *= 1 - o.drawnOpacity() * o.picture->tint.a;
    for (const auto& c : o.children)
      self(self, *c);
  };
  if (root) visit(visit, *root);
  return 1 - through;
}

float overlappedBy(const plat::Object* root, const plat::Object* below, const plat::Rect& area,
                   float fraction) {
  float most = 0;
  bool after = false;
  const float whole = area.w * area.h;
  auto visit = [&](auto&& self, const plat::Object& o) -> void {
    if (&o == below) {
      // Returning here leaves out `below` and its own children.
      after = true;
      return;
    }
    if (!o.active) return;
    if (after && o.picture && whole > 0) {
      const float w = std::min(o.rect.x + o.rect.w, area.x + area.w) - std::max(o.rect.x, area.x);
      const float h = std::min(o.rect.y + o.rect.h, area.y + area.h) - std::max(o.rect.y, area.y);
      if (w > 0 && h > 0 && w * h >= fraction * whole)
        most = std::max(most, o.drawnOpacity() * o.picture->tint.a);
    }
    for (const auto& c : o.children)
      self(self, *c);
  };
  if (root) visit(visit, *root);
  return most;
}

void vanish(plat::Object* o) {
  if (!o) return;
  for (plat::Component* c : o->components)
    if (&c->type() == &Alpha::kType) static_cast<Alpha*>(c)->vanish();
}

void Alpha::vanish() {
  alpha = 0;
  vanishing_ = true;
  if (cg) cg->pointer = false;
}

void Alpha::Show() {
  vanishing_ = false;
  alpha = 1;
  if (cg) cg->pointer = true;
}

void Alpha::Hide() {
  // Must read `alpha` before the next line clears it.
  if (alpha != 0) vanishing_ = false;  // a "Hide" after vanish() does not slow it down
  alpha = 0;
  if (cg) cg->pointer = false;
}

}  // namespace shell

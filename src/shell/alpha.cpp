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
  float t = std::clamp(alphaSpeed * static_cast<float>(dt), 0.0f, 1.0f);
  float next = cg->opacity + (alpha - cg->opacity) * t;
  if (std::fabs(alpha - next) <= 0.01f) next = alpha;
  cg->opacity = next;
}

bool shown(const plat::Object* o) {
  if (!o) return false;
  for (const plat::Component* c : o->components)
    if (&c->type() == &Alpha::kType) return static_cast<const Alpha*>(c)->shown();
  return true;
}

void Alpha::Show() {
  alpha = 1;
  if (cg) cg->pointer = true;
}

void Alpha::Hide() {
  alpha = 0;
  if (cg) cg->pointer = false;
}

}  // namespace shell

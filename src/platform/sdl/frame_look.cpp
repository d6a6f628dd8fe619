/*
 * Walks the object trees of the scene and the overlay and reduces what they show to values that
 * can be compared between frames. look() gives three hashes that differ in what they leave out, so
 * comparing them with the last frame's tells what kind of change happened; labels() gives the
 * state of each showing label, to find which ones changed.
 */
#include "platform/sdl/frame_look.hpp"

#include "platform/file_bytes.hpp"

namespace sdlfront {
namespace {

// Each mix continues from the last value, so the order of the calls counts as well as the bytes.
struct Hash {
  std::uint64_t h = plat::kFnvStart;
  void mix(const void* p, std::size_t n) { h = plat::fnv(h, p, n); }
};

}  // namespace

Look look(const plat::Object* root, const plat::Object* overlay) {
  Hash all, noLabels, noFades;
  auto both = [&](const void* p, std::size_t n) {
    all.mix(p, n);
    noLabels.mix(p, n);
    noFades.mix(p, n);
  };
  auto visit = [&](auto&& self, const plat::Object& o) -> void {
    // Mixed before the early return, so hiding an object changes all three hashes, while changes
    // beneath a hidden one change none.
    both(&o.active, sizeof o.active);
    if (!o.active) return;
    both(&o.rect, sizeof o.rect);
    if (o.group) {
      all.mix(&o.group->opacity, sizeof o.group->opacity);
      noLabels.mix(&o.group->opacity, sizeof o.group->opacity);
      // Whether it shows at all is more than a fade.
      const bool seen = o.group->opacity > 0;
      // A fade from 0.8 to 0.5 leaves noFades as it was; one from 0.3 to 0 changes it.
      noFades.mix(&seen, sizeof seen);
    }
    if (o.picture) {
      both(&o.picture->tint, sizeof o.picture->tint);
      both(o.picture->asset.data(), o.picture->asset.size());
    }
    if (o.button) both(&o.button->pressed, sizeof o.button->pressed);
    // Gaining or losing a label counts even in noLabels; only its content is left out there.
    const bool labelled = o.label.has_value();
    both(&labelled, sizeof labelled);
    if (o.label) {
      all.mix(&o.label->revision, sizeof o.label->revision);
      all.mix(&o.label->shownFrom, sizeof o.label->shownFrom);
      noFades.mix(&o.label->shownFrom, sizeof o.label->shownFrom);
      all.mix(&o.label->color, sizeof o.label->color);
      all.mix(&o.label->size, sizeof o.label->size);
      noFades.mix(&o.label->revision, sizeof o.label->revision);
      noFades.mix(&o.label->color, sizeof o.label->color);
      noFades.mix(&o.label->size, sizeof o.label->size);
    }
    for (const auto& c : o.children)
      self(self, *c);
  };
  // The root's address is mixed in, so another root object counts as a change even if it looks
  // alike.
  both(&root, sizeof root);
  if (root) visit(visit, *root);
  if (overlay) visit(visit, *overlay);
  return {all.h, noLabels.h, noFades.h};
}

std::map<const plat::Object*, LabelState> labels(const plat::Object* root,
                                                 const plat::Object* overlay) {
  std::map<const plat::Object*, LabelState> out;
  auto visit = [&](auto&& self, const plat::Object& o, float opacity) -> void {
    if (!o.active) return;
    // Opacities multiply down the tree: 0.5 within 0.5 gives 0.25, and a zero anywhere above drops
    // the label.
    if (o.group) opacity *= o.group->opacity;
    if (opacity <= 0) return;
    if (o.label) out[&o] = {o.label->revision, o.label->shownFrom, o.label->color, o.label->size};
    for (const auto& c : o.children)
      self(self, *c, opacity);
  };
  if (root) visit(visit, *root, 1.0f);
  if (overlay) visit(visit, *overlay, 1.0f);
  return out;
}

}  // namespace sdlfront

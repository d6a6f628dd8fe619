// The fade panel: eases its object's opacity towards 0 or 1 and answers "Show" and "Hide".
#pragma once

#include "platform/component.hpp"

namespace shell {

class Alpha final : public plat::Component {
 public:
  static const plat::ComponentType kType;
  const plat::ComponentType& type() const override { return kType; }

  void onBind() override;
  void onFrame(double dt) override;
  bool wantsFrames() const override { return true; }
  bool animating() const override { return cg && alpha != cg->opacity; }

  void Show();
  void Hide();
  // Gone in a moment, not in a fade: what the player has done with (a choice's buttons once
  // one is pressed, the save button as a death comes). Untraced; the next "Show" brings it back.
  void vanish();

  // Whether "Show" was the last message: the object is up, or on its way up.
  bool shown() const { return alpha == 1; }

 private:
  float alpha = 0;
  float alphaSpeed = 2.5f;
  bool vanishing_ = false;
  plat::OpacityGroup* cg = nullptr;
};

// Whether the object is up: its fade panel was last told "Show" (an object without one always is).
bool shown(const plat::Object* o);
// Makes an object with a fade panel vanish (see Alpha::vanish); others are left as they are.
void vanish(plat::Object* o);

// How much of `area` (0 to 1) the pictures drawn after `below` in the tree of `root` hide, each
// that covers all of it taken as opaque at its drawn opacity: a death's picture or a cover that
// comes over a line, a bar or a button.
float hiddenBy(const plat::Object* root, const plat::Object* below, const plat::Rect& area);
// The drawn opacity of the most opaque picture drawn after `below` that covers at least
// `fraction` of `area` (a panel that comes over part of a button), 0 when none does.
float overlappedBy(const plat::Object* root, const plat::Object* below, const plat::Rect& area,
                   float fraction);

}  // namespace shell

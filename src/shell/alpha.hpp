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

 private:
  float alpha = 0;
  float alphaSpeed = 2.5f;
  plat::OpacityGroup* cg = nullptr;
};

}  // namespace shell

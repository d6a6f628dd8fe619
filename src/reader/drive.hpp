// Fast-forward and auto-advance: they ask the page to read on at the moments it would take a
// tap, fast-forward six frames to each one shown, through lines already read (through unread ones
// too if the settings say so), auto-advance after a reading pause. Both stop at a choice (once
// its buttons are up), a card, a death, a panel and a new scene; fast-forward also where a line
// was never read.
#pragma once

#include <string>

#include "dialogue/page_controller.hpp"
#include "platform/component.hpp"

namespace reader {

class Drive final : public plat::Component {
 public:
  static const plat::ComponentType kType;
  const plat::ComponentType& type() const override { return kType; }

  plat::Object* skipmark = nullptr;   // shows that fast-forward is on
  plat::Object* automark = nullptr;   // shows that auto-advance is on
  plat::Object* readmarks = nullptr;  // the object of the read marks

  void onScene() override;
  bool wantsFrames() const override { return true; }
  void onFrame(double dt) override;

  // The bar's buttons.
  void skip();
  void autoplay();

  bool skipping() const { return skip_; }
  bool autoing() const { return auto_; }

 private:
  void setSkip(bool on);
  void setAuto(bool on);

  dialogue::PageController* story_ = nullptr;
  bool skip_ = false, auto_ = false, hurried_ = false;
  double waited_ = 0;  // auto-advance: reading time spent on the line
  std::string question_;
  bool ended_ = false, dying_ = false;
};

}  // namespace reader

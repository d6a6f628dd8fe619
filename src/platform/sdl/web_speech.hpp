// A page's voice: the game tells the page (window.onemoreSpeech, tools/web/page/speech.js) what
// to say, the line on display and the buttons on screen; the page speaks, and mirrors them for
// the phone's screen reader. A page without it hears nothing and says nothing.
#pragma once

#include "platform/speech.hpp"

namespace sdlfront {

class WebSpeech final : public plat::Speech {
 public:
  void enable(bool on) override;
  void say(const Line& line, double clock) override;
  void hush() override;
  void pause(bool paused, double clock) override;
  bool speaking(double clock) const override;
  void mirror(std::string_view text) override;
  bool wantsControls() const override { return true; }
  void controls(const std::vector<Control>& visible) override;
};

}  // namespace sdlfront

// The backlog: the lines read in this scene, a screen at a time from the panel's top, the newest
// first shown; older screens up, newer ones down.
#pragma once

#include <string>
#include <vector>

#include "dialogue/story_events.hpp"
#include "reader/panel.hpp"

namespace reader {

class Backlog final : public Panel {
 public:
  static const plat::ComponentType kType;
  const plat::ComponentType& type() const override { return kType; }

  plat::Object* backlogtext = nullptr;

  void onScene() override;
  void onLanguage() override {
    if (isOpen()) showPage();
  }

  void log();
  void logup();
  void logdown();

 private:
  void showPage();

  bool story_ = false;
  std::vector<std::string> lines_;
  std::size_t page_ = 0;  // screens up from the newest
};

}  // namespace reader

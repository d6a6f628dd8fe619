// The marks of what was read, kept in the store's table "read" by scene, page and line, across
// runs and new games: noted as each line comes on display, with whether it had been read before.
#pragma once

#include <string>

#include "dialogue/story_events.hpp"
#include "platform/component.hpp"

namespace reader {

class ReadMarks final : public plat::Component {
 public:
  static const plat::ComponentType kType;
  const plat::ComponentType& type() const override { return kType; }

  void onScene() override;

  // Whether the line on display had been read before it came.
  bool lineWasRead() const { return lineWasRead_; }
  // Whether a line of the scene has been read (now or before).
  bool isRead(int page, int line) const;

 private:
  void shown(const dialogue::LineShown& e);
  std::string key(int page, int line) const;

  bool lineWasRead_ = false;
};

}  // namespace reader

// A replay through the window (ONEMORE_WINDOW_INPUT names an input script): the game stepped at
// 60 frames a second of game time, the script's presses fed in as the headless driver feeds
// them, so that the trace is the driver's byte for byte while the window draws as it always does.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/headless/driver.hpp"
#include "platform/runtime.hpp"
#include "platform/sdl/canvas.hpp"

namespace sdlfront {

class Replay {
 public:
  static constexpr double kFrame = 1.0 / 60;  // of game time, each frame

  // Reads the script the environment names; false, with `error`, when it cannot be. None named:
  // no replay.
  bool read(std::string& error);
  bool on() const { return on_; }
  // The pointer input for the frame about to run; false once the script says quit, or presses
  // an object no active one is named.
  bool next(const plat::Runtime& rt, plat::PointerInput& in, const LogFn& log);
  // How many frames to run in a step that took `wall` seconds, at the game's `speed` (frames
  // a step): the game clock keeps with the wall clock, as a player's does, a slow step made up
  // by the next ones.
  int frames(double wall, int speed);

 private:
  double time_ = 0;  // of the script: one frame for each call of next()
  std::vector<plat::headless::Command> commands_;
  std::size_t next_ = 0;
  bool on_ = false;
  double owed_ = 0;  // frames of game time the replay is behind the wall clock
};

}  // namespace sdlfront

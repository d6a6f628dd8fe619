// The headless driver: a fixed frame rate, an input script and nothing on screen.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime.hpp"

namespace plat::headless {

struct Command {
  enum class Kind { Tap, Press, Quit };
  double at = 0;  // seconds since launch
  Kind kind = Kind::Tap;
  bool centre = true;  // a tap without coordinates lands on the canvas centre
  float x = 540, y = 960;
  std::string name;  // for press
  int line = 0;
};

// Parses an input script; on failure returns false with a message naming the line.
bool parseInput(std::string_view text, std::vector<Command>& out, std::string& error);

// An input script is a few hundred lines: past this a file is refused, not read into memory.
inline constexpr std::size_t kLongestInput = 8u << 20;
// Reads an input script's file whole. A pipe is read until its writer closes it, and given up on
// when nothing comes through it for `waitMs` (no program writes to it); a file or a device that
// goes on past kLongestInput is refused. False, with a message naming the file, on failure.
bool readInputFile(const std::string& path, std::string& text, std::string& error,
                   int waitMs = 5000);

class Driver {
 public:
  Driver(Runtime& rt, double fps) : rt_(rt), dt_(1.0 / fps) {}
  // Called after every frame (screenshots, checks).
  void onFrame(std::function<void(Runtime&)> f) { after_ = std::move(f); }
  // Runs the commands, then on until `until`; stops early when the game quits. False, with a
  // message, when a command cannot be carried out.
  bool run(const std::vector<Command>& commands, double until, std::string& error);
  // Steps one frame with the given pointer input.
  void step(const PointerInput& in = {});
  double dt() const { return dt_; }
  double time() const { return time_; }  // seconds since launch, frames times the frame time

 private:
  Runtime& rt_;
  double dt_;
  double time_ = 0;
  std::function<void(Runtime&)> after_;
};

}  // namespace plat::headless

#include "platform/sdl/replay.hpp"

#include <algorithm>
#include <cstdlib>

namespace sdlfront {

bool Replay::read(std::string& err) {
  const char* file = std::getenv("ONEMORE_WINDOW_INPUT");
  if (!file || !*file) return true;
  // The headless driver's reader: a pipe, a device or a huge file is refused the same way.
  std::string text;
  if (!plat::headless::readInputFile(file, text, err)) return false;
  if (!plat::headless::parseInput(text, commands_, err)) {
    err = std::string(file) + ": " + err;
    return false;
  }
  on_ = true;
  return true;
}

bool Replay::next(const plat::Runtime& rt, plat::PointerInput& in, const LogFn& log) {
  // The script's time, as the headless driver's, goes on while a panel holds the game's clock.
  const double at = time_ + kFrame;
  time_ = at;
  if (next_ >= commands_.size() || commands_[next_].at > at + 1e-7) return true;
  const plat::headless::Command& c = commands_[next_++];
  switch (c.kind) {
    case plat::headless::Command::Kind::Quit:
      return false;
    case plat::headless::Command::Kind::Tap:
      in = {true, c.x, c.y};
      return true;
    case plat::headless::Command::Kind::Press: {
      const plat::Object* o = rt.find(c.name);
      if (!o) o = rt.findOverlay(c.name);
      if (!o) {
        log("replay line " + std::to_string(c.line) + ": press \"" + c.name +
            "\": no active object has that name");
        return false;
      }
      in = {true, o->rect.x + o->rect.w / 2, o->rect.y + o->rect.h / 2};
      return true;
    }
  }
  return true;
}

int Replay::frames(double wall, int speed) {
  owed_ += wall / kFrame * speed;
  const int n = std::clamp(int(owed_), 1, 4 * speed);
  owed_ = std::max(0.0, owed_ - n);
  return n;
}

}  // namespace sdlfront

// Reading aloud, beside the sound: one voice that says one thing at a time, in the game's own
// audio where it can (its volume, its mute, its pause). The runtime traces each line said.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/object.hpp"

namespace plat {

class Speech {
 public:
  struct Line {
    std::string text;     // what is said, as it stands on screen
    std::string reading;  // how it is read: pinyin with tone numbers where it is Chinese
    std::string voice;    // the voice the game asks for
    float rate = 1;       // 1: the voice's own pace
    float volume = 1;     // 0 to 1, the player's volume for it, mute included
  };
  // A button a finger could press now, for a screen reader: its rectangle as fractions of the
  // canvas.
  struct Control {
    std::string name, caption;
    Rect rect;
    bool operator==(const Control&) const = default;
  };
  virtual ~Speech() = default;
  // The player turned reading aloud on or off (a backend may load its voice on the first on).
  virtual void enable(bool /*on*/) {}
  // Starts saying `line`, cutting off what it was saying; `clock` is the runtime's.
  virtual void say(const Line& line, double clock) = 0;
  virtual void hush() = 0;
  // Held while the game's clock stands still; said on from where it was once it goes on. A line
  // said while held is not held.
  virtual void pause(bool paused, double clock) = 0;
  virtual bool speaking(double clock) const = 0;
  // The player's volume changed while something is said.
  virtual void setVolume(float /*volume*/) {}
  // The line on display, for the system's own screen reader (a browser page's live region),
  // whether or not the game's voice reads it; empty clears it.
  virtual void mirror(std::string_view /*text*/) {}
  // Whether controls() is wanted: the buttons on screen, each time they change.
  virtual bool wantsControls() const { return false; }
  virtual void controls(const std::vector<Control>& /*visible*/) {}
};

// Says nothing but keeps the time a voice would take: three and a half syllables a second at
// rate 1 (a mark of punctuation a short pause), so that what waits for speech waits as long.
class SilentSpeech final : public Speech {
 public:
  void say(const Line& line, double clock) override;
  void hush() override { endsAt_ = -1; }
  void pause(bool paused, double clock) override;
  bool speaking(double clock) const override {
    return endsAt_ >= 0 && (pausedAt_ >= 0 || clock < endsAt_);
  }
  // How long a voice would take to say `reading` at `rate`, in seconds.
  static double duration(std::string_view reading, float rate);

 private:
  double endsAt_ = -1;
  double pausedAt_ = -1;
};

}  // namespace plat

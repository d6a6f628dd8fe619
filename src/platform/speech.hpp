// Reading aloud, beside the sound: one voice that says one thing at a time, in the game's own
// audio where it can (its volume, its mute, its pause). The runtime traces each line said.
#pragma once

#include <string>
#include <string_view>

namespace plat {

class Speech {
 public:
  struct Line {
    std::string text;     // what is said, as it stands on screen
    std::string reading;  // how it is read: pinyin with tone numbers where it is Chinese
    float rate = 1;       // 1: the voice's own pace
    float volume = 1;     // 0 to 1, the player's volume for it
  };
  virtual ~Speech() = default;
  // What speaks, for the trace and the log.
  virtual std::string_view voice() const = 0;
  // Starts saying `line`, cutting off what it was saying; `clock` is the runtime's.
  virtual void say(const Line& line, double clock) = 0;
  virtual void hush() = 0;
  // Held while the game stands still; said on from where it was once it goes on.
  virtual void pause(bool paused, double clock) = 0;
  virtual bool speaking(double clock) const = 0;
  // The line on display, for the system's own screen reader (a browser page's live region),
  // whether or not the game's voice reads it.
  virtual void announce(std::string_view /*text*/) {}
};

// Says nothing but keeps the time a voice would take: three and a half syllables a second at
// rate 1 (a mark of punctuation a short pause), so that what waits for speech waits as long.
class SilentSpeech final : public Speech {
 public:
  std::string_view voice() const override { return "silent"; }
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

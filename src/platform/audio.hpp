// Sound output. The runtime keeps each source's play state; a backend makes it audible.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/object.hpp"

namespace plat {

class Audio {
 public:
  virtual ~Audio() = default;
  // Starts the clip from its beginning; `clock` is the runtime clock now.
  virtual void play(Sound& s, const std::string& file, double clock) = 0;
  virtual void stop(Sound& s) = 0;
  virtual bool isPlaying(const Sound& s, double clock) = 0;
  // The scene that owned the sources has ended.
  virtual void stopAll() = 0;
  // The player's volumes, 0 to 1: music (the looping sources) and the other sounds.
  virtual void setVolumes(float music, float effects) {
    music_ = music;
    effects_ = effects;
  }

 protected:
  float music_ = 1, effects_ = 1;
};

// Length in seconds of a WAV or Ogg Vorbis file, read from its headers; nothing when the file is
// missing or not one of those.
std::optional<double> clipLength(const std::string& file);

// Keeps play state only: a non-looping clip ends after its length.
class SilentAudio final : public Audio {
 public:
  void play(Sound& s, const std::string& file, double clock) override;
  void stop(Sound& s) override { s.playing = false; }
  bool isPlaying(const Sound& s, double clock) override {
    return s.playing && (s.loop || clock < s.endsAt);
  }
  void stopAll() override {}

 private:
  std::map<std::string, double> lengths_;
};

}  // namespace plat

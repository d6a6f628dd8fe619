// Sound through SDL2_mixer: every sound source plays on a channel of its own. Without an audio
// device it keeps the silent backend's timing, so the game behaves the same with or without sound.
#pragma once

#include <map>
#include <set>
#include <string>

#include "platform/audio.hpp"
#include "platform/sdl/canvas.hpp"

struct Mix_Chunk;

namespace sdlfront {

class MixerAudio final : public plat::Audio {
 public:
  explicit MixerAudio(LogFn log);
  ~MixerAudio() override;
  MixerAudio(const MixerAudio&) = delete;
  MixerAudio& operator=(const MixerAudio&) = delete;

  // Whether a device was opened; false means silent timing only.
  bool audible() const { return open_; }

  void play(plat::Sound& s, const std::string& file, double clock) override;
  void stop(plat::Sound& s) override;
  bool isPlaying(const plat::Sound& s, double clock) override;
  void stopAll() override;
  void setVolumes(float music, float effects) override;

 private:
  int volumeOf(bool loop) const;
  Mix_Chunk* chunk(const std::string& file);

  LogFn log_;
  bool open_ = false;
  plat::SilentAudio silent_;
  std::map<std::string, Mix_Chunk*> chunks_;  // null for files that failed, so they fail once
  int nextChannel_ = 0;
  int channels_ = 0;
  std::map<int, bool> looping_;  // what each channel plays: music or a sound
};

}  // namespace sdlfront

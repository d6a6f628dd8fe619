// Sound through SDL2_mixer: every sound source plays on a channel of its own. Without an audio
// device it keeps the silent backend's timing, so the game behaves the same with or without sound.
#pragma once

#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio.hpp"
#include "platform/sdl/canvas.hpp"

struct Mix_Chunk;

namespace sdlfront {

struct MixerLibrary;

class MixerAudio final : public plat::Audio {
 public:
  // Opens the device now, or with `later`, once open() is called: what plays before then plays
  // from that moment (the window opens the device after its first frame, which it would delay).
  explicit MixerAudio(LogFn log, bool later = false);
  void open();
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

  // The sounds under `root` (a scene just begun) to decode before they first play, one a call
  // to prepareNext(): a step with time to spare takes the decoding (some 30 ms for a clip of a
  // few seconds on a slow phone) rather than the step of the tap that plays it.
  void expect(const plat::Object& root, const std::string& assets);
  // Decodes the next sound expected that is not decoded yet; false when none was.
  bool prepareNext();

 private:
  int volumeOf(bool loop) const;
  Mix_Chunk* chunk(const std::string& file);

  LogFn log_;
  const MixerLibrary* mix_ = nullptr;
  bool open_ = false, tried_ = false;
  std::vector<std::pair<plat::Sound*, std::string>> early_;  // played before the device opened
  plat::SilentAudio silent_;
  // The sounds of the scene running, decoded; null for files that failed, so they fail once.
  std::map<std::string, Mix_Chunk*> chunks_;
  std::deque<std::string> expected_;
  int nextChannel_ = 0;
  int channels_ = 0;
  std::map<int, bool> looping_;  // what each channel plays: music or a sound
};

}  // namespace sdlfront

// Sound through SDL2_mixer: every sound source plays on a channel of its own. Without an audio
// device it keeps the silent backend's timing, so the game behaves the same with or without sound.
#pragma once

#include <atomic>
#include <cstdint>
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

  // Speech, on a channel of its own that a scene's end leaves alone, at the speech's own volume
  // (0 to 1). Callable from any thread, one at a time. The device's rate and channels, false
  // without a device.
  bool format(int& rate, int& channels) const;
  // Plays `samples` (signed 16-bit in the device's format), cutting off what it played;
  // `paused` starts it held.
  void speak(std::vector<std::int16_t> samples, float volume, bool paused);
  void hushSpeech();
  void pauseSpeech(bool paused);
  void speechVolume(float volume);
  // Playing or held.
  bool speechPlaying() const;
  // When the device first mixed the speech playing (SDL_GetPerformanceCounter's count), or 0.
  std::uint64_t speechHeardAt() const { return heardAt_.load(); }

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
  static constexpr int kSpeechChannel = 0;  // the sources take the channels after it
  int nextChannel_ = kSpeechChannel + 1;
  int channels_ = 0;
  std::vector<std::int16_t> speech_;  // what the speech channel plays, kept while it does
  Mix_Chunk* speechChunk_ = nullptr;
  bool speechWaits_ = false;  // made while held: played once the clock goes on
  std::atomic<std::uint64_t> heardAt_{0};
  std::map<int, bool> looping_;  // what each channel plays: music or a sound
};

}  // namespace sdlfront

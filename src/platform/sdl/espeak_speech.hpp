// The window's voice: espeak-ng (loaded the first time the player turns reading aloud on), its
// Mandarin voice given pinyin with tone numbers, synthesised on a thread of its own into a
// buffer that plays through the game's own audio (its volume, mute and pause). Without a sound
// device or without the library it says nothing but takes a voice's time, as the headless
// backend does.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/sdl/canvas.hpp"
#include "platform/sdl/mixer_audio.hpp"
#include "platform/speech.hpp"

namespace sdlfront {

struct EspeakLibrary;

// What the voice is given for a reading: its syllables and names as they are, its marks as the
// pauses espeak-ng knows (", . ? !"), brackets and quotation marks left out.
std::string espeakText(std::string_view reading);

class EspeakSpeech final : public plat::Speech {
 public:
  EspeakSpeech(MixerAudio& audio, LogFn log);
  ~EspeakSpeech() override;
  EspeakSpeech(const EspeakSpeech&) = delete;
  EspeakSpeech& operator=(const EspeakSpeech&) = delete;

  void enable(bool on) override;
  void say(const Line& line, double clock) override;
  void hush() override;
  void pause(bool paused, double clock) override;
  bool speaking(double clock) const override;
  void setVolume(float volume) override;

 private:
  struct Job {
    Line line;
    unsigned id = 0;
  };
  void start();
  void work();
  // The samples of `job` in the device's format; empty when it was cut off or failed.
  std::vector<std::int16_t> synthesise(const Job& job, int rate, int channels);
  bool silent() const;  // no device, or no voice: only the time is kept
  // Notes how soon the utterance just ended or cut off was heard.
  void noteHeard();

  MixerAudio& audio_;
  LogFn log_;
  const EspeakLibrary* lib_ = nullptr;  // the worker's
  int voiceRate_ = 0;                   // the voice's sample rate
  plat::SilentSpeech timing_;           // a voice's time, where nothing can be heard
  std::thread worker_;
  mutable std::mutex m_;
  std::condition_variable wake_;
  std::optional<Job> job_;  // said, not yet taken by the worker
  unsigned current_ = 0;    // the utterance wanted now (0: none)
  bool making_ = false;     // the worker makes the current one
  bool paused_ = false, quit_ = false, failed_ = false;
  float volume_ = 1;
  // How soon each utterance was heard after it was asked for, and how long a call of the game's
  // thread took at most (said in the log as the game ends).
  std::uint64_t askedAt_ = 0;
  bool heardNoted_ = true;
  std::vector<double> latencies_;
  mutable double longestCall_ = 0;
};

}  // namespace sdlfront

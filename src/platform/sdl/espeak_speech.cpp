/*
 * Speaks lines through espeak-ng on a worker thread and hands the samples to the mixer. say()
 * leaves its line in the single slot job_ and wakes work(), which has synthesise() make the sound
 * and passes it on if the line is still wanted. Raising current_ withdraws a line: a new line, a
 * hush and the destructor do so, and a job whose id no longer matches is cut off and dropped. m_
 * guards job_, current_ and the flags the two threads share. With no voice or no audible output,
 * timing_ alone answers whether a line is being spoken.
 */
#include "platform/sdl/espeak_speech.hpp"

#ifndef __EMSCRIPTEN__

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <type_traits>

#include "platform/utf8.hpp"

#if __has_include(<espeak-ng/speak_lib.h>)
#include <espeak-ng/speak_lib.h>
#define ONEMORE_HAVE_ESPEAK 1
#endif

namespace sdlfront {

#ifdef ONEMORE_HAVE_ESPEAK
// espeak-ng's functions the voice calls, from the library opened when reading aloud is first
// turned on: a player who never does loads none of it.
struct EspeakLibrary {
  decltype(&espeak_Initialize) initialize;
  decltype(&espeak_SetSynthCallback) setSynthCallback;
  decltype(&espeak_SetVoiceByName) setVoiceByName;
  decltype(&espeak_SetParameter) setParameter;
  decltype(&espeak_Synth) synth;
};
#else
struct EspeakLibrary {};
#endif

namespace {

constexpr const char* kEspeakLibrary = "libespeak-ng.so.1";
constexpr int kNormalWpm = 175;  // espeak-ng's own pace

#ifdef ONEMORE_HAVE_ESPEAK
// Null, with `error`, when the library or one of its functions is missing.
const EspeakLibrary* espeak(std::string& error) {
  static EspeakLibrary e{};
  void* lib = SDL_LoadObject(kEspeakLibrary);  // kept for the process's lifetime
  if (!lib) {
    error = SDL_GetError();
    return nullptr;
  }
  bool ok = true;
  auto get = [&](auto& fn, const char* name) {
    fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(SDL_LoadFunction(lib, name));
    if (!fn && ok) {
      error = SDL_GetError();
      ok = false;
    }
  };
  get(e.initialize, "espeak_Initialize");
  get(e.setSynthCallback, "espeak_SetSynthCallback");
  get(e.setVoiceByName, "espeak_SetVoiceByName");
  get(e.setParameter, "espeak_SetParameter");
  get(e.synth, "espeak_Synth");
  return ok ? &e : nullptr;
}

// One synthesis under way: where its samples go, and whether it has been cut off.
struct Synthesis {
  std::vector<std::int16_t>* out;
  const std::mutex* m;
  const unsigned* current;
  unsigned id;
};

// espeak-ng calls this with each chunk while synth() runs; 0 asks for more and 1 stops it. It
// takes m_, so synth() must be called without that lock held, or the worker would wait for itself.
int collect(short* wav, int n, espeak_EVENT* events) {
  auto* s = static_cast<Synthesis*>(events ? events->user_data : nullptr);
  if (!s) return 0;
  if (wav && n > 0) s->out->insert(s->out->end(), wav, wav + n);
  // A new line or a hush cuts it off: the rest is not made.
  std::lock_guard lock(*const_cast<std::mutex*>(s->m));
  return *s->current == s->id ? 0 : 1;
}
#endif

double seconds(std::uint64_t from, std::uint64_t to) {
  return double(to - from) / double(SDL_GetPerformanceFrequency());
}

// Times a call of the game's thread.
struct Timed {
  double& longest;
  std::uint64_t from = SDL_GetPerformanceCounter();
  ~Timed() { longest = std::max(longest, seconds(from, SDL_GetPerformanceCounter())); }
};

}  // namespace

// Words are kept whole and a run of marks becomes one ASCII mark set against the word before it:
// "ni3 hao3 ， ma ？" gives "ni3 hao3, ma?". A token that does not start with an ASCII letter or
// digit and holds none of the marks listed is dropped.
std::string espeakText(std::string_view reading) {
  std::string out;
  std::size_t at = 0;
  while (at < reading.size()) {
    std::size_t end = std::min(reading.find(' ', at), reading.size());
    const std::string_view token = reading.substr(at, end - at);
    at = end + 1;
    if (token.empty()) continue;
    const auto first = static_cast<unsigned char>(token.front());
    std::string said;
    if (first < 0x80 && std::isalnum(first)) {
      said = std::string(token);
    } else {
      // A run of marks: the strongest pause in it.
      bool stop = false, ask = false, exclaim = false, pause = false;
      plat::utf8::forEach(token, [&](char32_t c) {
        switch (c) {
          case U'。':
          case U'.':
            stop = true;
            break;
          case U'？':
          case U'?':
            ask = true;
            break;
          case U'！':
          case U'!':
            exclaim = true;
            break;
          case U'，':
          case U'、':
          case U'；':
          case U'：':
          case U'…':
          case U'—':
          case U'·':
          case U',':
          case U';':
          case U':':
          case U'-':
            pause = true;
            break;
          default:
            break;
        }
      });
      // A question outranks an exclamation, that a stop, and that a pause, so ？！ becomes a
      // question mark.
      said = ask ? "?" : exclaim ? "!" : stop ? "." : pause ? "," : "";
      if (said.empty()) continue;
    }
    if (!out.empty() && std::isalnum(static_cast<unsigned char>(said.front()))) out += ' ';
    out += said;
  }
  return out;
}

EspeakSpeech::EspeakSpeech(MixerAudio& audio, LogFn log) : audio_(audio), log_(std::move(log)) {}

EspeakSpeech::~EspeakSpeech() {
  {
    // Raising current_ makes collect() stop a synthesis under way, so the join below does not wait
    // for the whole line.
    std::lock_guard lock(m_);
    quit_ = true;
    ++current_;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
  noteHeard();
  if (!latencies_.empty() && log_) {
    std::vector<double> l = latencies_;
    std::sort(l.begin(), l.end());
    char line[200];
    std::snprintf(line, sizeof line,
                  "speech: %zu utterances heard %.0f ms (median) and at most %.0f ms after they "
                  "were asked for; a call of the game's thread took at most %.2f ms",
                  l.size(), l[l.size() / 2] * 1e3, l.back() * 1e3, longestCall_ * 1e3);
    log_(line);
  }
}

void EspeakSpeech::enable(bool on) {
  if (on) start();
}

void EspeakSpeech::start() {
  // A worker that gave up for want of a voice stays joinable, so the library is not tried again.
  if (worker_.joinable()) return;
  try {
    worker_ = std::thread([this] { work(); });
  } catch (const std::system_error&) {
    std::lock_guard lock(m_);
    failed_ = true;
    if (log_) log_("speech: no thread for the voice; reading aloud keeps its time silently");
  }
}

bool EspeakSpeech::silent() const {
  return failed_ || !audio_.audible();
}

void EspeakSpeech::noteHeard() {
  if (heardNoted_) return;
  heardNoted_ = true;
  // The mixer's time counts only if it is later than the request: an earlier one belongs to a
  // previous line. A line cut off before it was heard adds nothing.
  if (const std::uint64_t at = audio_.speechHeardAt(); at > askedAt_ && askedAt_ > 0)
    latencies_.push_back(seconds(askedAt_, at));
}

void EspeakSpeech::say(const Line& line, double clock) {
  Timed t{longestCall_};
  start();
  timing_.say(line, clock);
  {
    std::lock_guard lock(m_);
    // Settles the previous line's delay first, since askedAt_ is about to be overwritten.
    noteHeard();
    job_ = Job{line, ++current_};
    // When the counter wraps to 0 the job takes 1 instead, so no job has the id 0.
    if (current_ == 0) job_->id = ++current_;
    paused_ = false;  // a line said while held is not held
    volume_ = line.volume;
    audio_.hushSpeech();
    askedAt_ = SDL_GetPerformanceCounter();
    heardNoted_ = false;
  }
  wake_.notify_one();
}

void EspeakSpeech::hush() {
  Timed t{longestCall_};
  timing_.hush();
  std::lock_guard lock(m_);
  noteHeard();
  job_.reset();
  // A line the worker has already taken is no longer in job_, so only the changed count stops it.
  ++current_;
  audio_.hushSpeech();
}

void EspeakSpeech::pause(bool paused, double clock) {
  Timed t{longestCall_};
  timing_.pause(paused, clock);
  std::lock_guard lock(m_);
  paused_ = paused;
  audio_.pauseSpeech(paused);
}

bool EspeakSpeech::speaking(double clock) const {
  Timed t{longestCall_};
  std::lock_guard lock(m_);
  if (silent()) return timing_.speaking(clock);
  // making_ covers the time between the worker emptying job_ and the mixer getting the samples.
  return job_.has_value() || making_ || audio_.speechPlaying();
}

void EspeakSpeech::setVolume(float volume) {
  std::lock_guard lock(m_);
  volume_ = volume;
  audio_.speechVolume(volume);
}

void EspeakSpeech::work() {
#ifdef ONEMORE_HAVE_ESPEAK
  std::string why;
  lib_ = espeak(why);
  if (lib_) {
    // Synchronous output passes the samples to the callback instead of playing them, and DONT_EXIT
    // has missing voice data come back as an error rather than end the process.
    voiceRate_ = lib_->initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (voiceRate_ <= 0) why = "espeak-ng found no voice data (the package espeak-ng-data)";
  }
  if (!lib_ || voiceRate_ <= 0) {
    std::lock_guard lock(m_);
    failed_ = true;
    if (log_) log_("speech: no voice (" + why + "); reading aloud keeps its time silently");
    return;
  }
  lib_->setSynthCallback(collect);
  std::string voice;
  for (;;) {
    Job job;
    {
      std::unique_lock lock(m_);
      // The condition is tested before sleeping, so a line said while the library was loading is
      // not missed.
      wake_.wait(lock, [&] { return quit_ || job_.has_value(); });
      if (quit_) return;
      job = std::move(*job_);
      job_.reset();
      making_ = true;
    }
    if (job.line.voice != voice) {
      // Remembered even when setting it fails, so an absent voice is not logged again for each
      // line that asks for it in a row.
      voice = job.line.voice;
      if (lib_->setVoiceByName(voice.c_str()) != EE_OK && log_)
        log_("speech: espeak-ng has no voice \"" + voice + "\"");
    }
    int rate = 0, channels = 0;
    std::vector<std::int16_t> samples;
    if (audio_.format(rate, channels)) samples = synthesise(job, rate, channels);
    std::lock_guard lock(m_);
    making_ = false;
    // Checked and handed over under one lock, so that a hush or a new line cannot come in between.
    if (job.id == current_ && !samples.empty()) audio_.speak(std::move(samples), volume_, paused_);
  }
#else
  std::lock_guard lock(m_);
  failed_ = true;
  if (log_) log_("speech: built without espeak-ng; reading aloud keeps its time silently");
#endif
}

std::vector<std::int16_t> EspeakSpeech::synthesise(const Job& job, int rate, int channels) {
  std::vector<std::int16_t> voice;
#ifdef ONEMORE_HAVE_ESPEAK
  // A rate of 1.2 gives 175 * 1.2 = 210 words a minute; the clamp keeps the result from 88 to 350.
  lib_->setParameter(
      espeakRATE, static_cast<int>(std::lround(kNormalWpm * std::clamp(job.line.rate, 0.5f, 2.0f))),
      0);
  const std::string text = espeakText(job.line.reading);
  Synthesis s{&voice, &m_, &current_, job.id};
  if (lib_->synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr,
                  &s) != EE_OK)
    return {};
  {
    std::lock_guard lock(m_);
    if (job.id != current_) return {};
  }
#else
  (void)job;
#endif
  if (voice.empty()) return {};
  // From the voice's mono to the device's rate and channels.
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, voiceRate_, AUDIO_S16SYS,
                        static_cast<Uint8>(channels), rate) < 0)
    return {};
  if (cvt.needed == 0) return voice;
  const std::size_t bytes = voice.size() * sizeof(std::int16_t);
  // SDL converts in place, so the buffer has to hold the input times len_mult, the room the steps
  // may need on the way: 1000 samples with a len_mult of 4 get 2000 * 4 / 2 + 1 = 4001. The resize
  // below cuts it to the final size.
  std::vector<std::int16_t> out((bytes * static_cast<std::size_t>(cvt.len_mult)) / 2 + 1);
  std::memcpy(out.data(), voice.data(), bytes);
  cvt.buf = reinterpret_cast<Uint8*>(out.data());
  cvt.len = static_cast<int>(bytes);
  if (SDL_ConvertAudio(&cvt) != 0) return {};
  out.resize(static_cast<std::size_t>(cvt.len_cvt) / sizeof(std::int16_t));
  return out;
}

}  // namespace sdlfront

#endif

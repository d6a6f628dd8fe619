#include "platform/sdl/mixer_audio.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <type_traits>

namespace sdlfront {

// SDL_mixer's functions the game calls. On the desktop the library is opened with the sound,
// after the first frame: it brings a dozen decoders' libraries (MIDI, MOD, MP3, FLAC, Opus...)
// whose loading a launch would otherwise wait for. The browser build links it.
struct MixerLibrary {
  decltype(&Mix_Init) init;
  decltype(&Mix_Quit) quit;
  decltype(&Mix_OpenAudioDevice) openAudio;
  decltype(&Mix_CloseAudio) closeAudio;
  decltype(&Mix_AllocateChannels) allocateChannels;
  decltype(&Mix_LoadWAV) loadWav;
  decltype(&Mix_FreeChunk) freeChunk;
  decltype(&Mix_PlayChannel) playChannel;
  decltype(&Mix_HaltChannel) haltChannel;
  decltype(&Mix_Playing) playing;
  decltype(&Mix_Volume) volume;
  decltype(&Mix_QuickLoad_RAW) quickLoadRaw;
  decltype(&Mix_Pause) pause;
  decltype(&Mix_Resume) resume;
  decltype(&Mix_QuerySpec) querySpec;
  decltype(&Mix_RegisterEffect) registerEffect;
  decltype(&Mix_UnregisterAllEffects) unregisterAllEffects;
};

namespace {

#ifdef __EMSCRIPTEN__
const MixerLibrary* mixer(std::string&) {
  static const MixerLibrary m{Mix_Init,
                              Mix_Quit,
                              Mix_OpenAudioDevice,
                              Mix_CloseAudio,
                              Mix_AllocateChannels,
                              Mix_LoadWAV,
                              Mix_FreeChunk,
                              Mix_PlayChannel,
                              Mix_HaltChannel,
                              Mix_Playing,
                              Mix_Volume,
                              Mix_QuickLoad_RAW,
                              Mix_Pause,
                              Mix_Resume,
                              Mix_QuerySpec,
                              Mix_RegisterEffect,
                              Mix_UnregisterAllEffects};
  return &m;
}
#else
constexpr const char* kMixerLibrary = "libSDL2_mixer-2.0.so.0";

// Null, with `error` saying why, when the library or one of its functions is missing.
const MixerLibrary* mixer(std::string& error) {
  static MixerLibrary m{};
  static std::string failed;
  static const bool loaded = [] {
    void* lib = SDL_LoadObject(kMixerLibrary);  // kept for the process's lifetime
    if (!lib) {
      failed = SDL_GetError();
      return false;
    }
    bool ok = true;
    auto get = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)> >(SDL_LoadFunction(lib, name));
      if (!fn && ok) {
        failed = SDL_GetError();
        ok = false;
      }
    };
    get(m.init, "Mix_Init");
    get(m.quit, "Mix_Quit");
    get(m.openAudio, "Mix_OpenAudioDevice");
    get(m.closeAudio, "Mix_CloseAudio");
    get(m.allocateChannels, "Mix_AllocateChannels");
    get(m.loadWav, "Mix_LoadWAV");
    get(m.freeChunk, "Mix_FreeChunk");
    get(m.playChannel, "Mix_PlayChannel");
    get(m.haltChannel, "Mix_HaltChannel");
    get(m.playing, "Mix_Playing");
    get(m.volume, "Mix_Volume");
    get(m.quickLoadRaw, "Mix_QuickLoad_RAW");
    get(m.pause, "Mix_Pause");
    get(m.resume, "Mix_Resume");
    get(m.querySpec, "Mix_QuerySpec");
    get(m.registerEffect, "Mix_RegisterEffect");
    get(m.unregisterAllEffects, "Mix_UnregisterAllEffects");
    return ok;
  }();
  if (!loaded) error = failed;
  return loaded ? &m : nullptr;
}
#endif

}  // namespace

MixerAudio::MixerAudio(LogFn log, bool later) : log_(std::move(log)) {
  if (!later) open();
}

void MixerAudio::open() {
  if (tried_) return;
  tried_ = true;
  auto early = std::move(early_);
  early_.clear();
  std::string why;
  mix_ = mixer(why);
  if (!mix_) {
    if (log_) log_("no sound: " + why + "; the game goes on silently");
    return;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (log_) log_(std::string("no sound: ") + SDL_GetError() + "; the game goes on silently");
    return;
  }
  mix_->init(MIX_INIT_OGG);
#ifdef __EMSCRIPTEN__
  // The game's clips are 22 kHz and mono: a page decodes them as they are and leaves the change
  // to the browser's rate to its audio callback, a little at a time, instead of doing it all as
  // a sound is loaded (which took a slow phone's page a frame or three).
  const int rate = 22050, channels = 1, samples = 512;
#else
  const int rate = 44100, channels = 2, samples = 1024;
#endif
  if (mix_->openAudio(rate, AUDIO_S16SYS, channels, samples, nullptr, 0) != 0) {
    if (log_) log_(std::string("no sound: ") + Mix_GetError() + "; the game goes on silently");
    mix_->quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  channels_ = mix_->allocateChannels(16);
  open_ = true;
  for (auto& [s, file] : early)
    if (s->playing) play(*s, file, 0);
}

MixerAudio::~MixerAudio() {
  if (!open_) return;
  mix_->haltChannel(-1);
  if (speechChunk_) mix_->freeChunk(speechChunk_);
  for (auto& [file, c] : chunks_)
    if (c) mix_->freeChunk(c);
  mix_->closeAudio();
  mix_->quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* MixerAudio::chunk(const std::string& file) {
  auto it = chunks_.find(file);
  if (it != chunks_.end()) return it->second;
  Mix_Chunk* c = mix_->loadWav(file.c_str());
  if (!c && log_) log_("cannot load the sound " + file + ": " + Mix_GetError());
  chunks_.emplace(file, c);
  return c;
}

void MixerAudio::play(plat::Sound& s, const std::string& file, double clock) {
  if (!open_) {
    silent_.play(s, file, clock);
    if (!tried_) early_.emplace_back(&s, file);
    return;
  }
  s.playing = true;
  Mix_Chunk* c = chunk(file);
  if (!c) return;
  if (s.channel < 0) {
    s.channel = nextChannel_++;
    if (s.channel >= channels_) channels_ = mix_->allocateChannels(std::max(16, channels_ * 2));
  }
  looping_[s.channel] = s.loop;
  mix_->volume(s.channel, volumeOf(s.loop));
  mix_->playChannel(s.channel, c, s.loop ? -1 : 0);
}

int MixerAudio::volumeOf(bool loop) const {
  return static_cast<int>(
      std::lround(std::clamp(loop ? music_ : effects_, 0.0f, 1.0f) * float(MIX_MAX_VOLUME)));
}

void MixerAudio::setVolumes(float music, float effects) {
  plat::Audio::setVolumes(music, effects);
  if (!open_) return;
  for (const auto& [channel, loop] : looping_)
    mix_->volume(channel, volumeOf(loop));
}

void MixerAudio::stop(plat::Sound& s) {
  if (!open_) {
    silent_.stop(s);
    return;
  }
  s.playing = false;
  if (s.channel >= 0) mix_->haltChannel(s.channel);
}

bool MixerAudio::isPlaying(const plat::Sound& s, double clock) {
  if (!open_) return silent_.isPlaying(s, clock);
  return s.playing && s.channel >= 0 && mix_->playing(s.channel) != 0;
}

void MixerAudio::expect(const plat::Object& root, const std::string& assets) {
  auto visit = [&](auto&& self, const plat::Object& o) -> void {
    if (o.sound && !o.sound->clip.empty()) expected_.push_back(assets + "/" + o.sound->clip);
    for (const auto& c : o.children)
      self(self, *c);
  };
  visit(visit, root);
}

bool MixerAudio::prepareNext() {
  if (!open_) return false;  // decoded for the device's format only
  while (!expected_.empty()) {
    const std::string file = std::move(expected_.front());
    expected_.pop_front();
    if (chunks_.count(file)) continue;
    chunk(file);
    return true;
  }
  return false;
}

void MixerAudio::stopAll() {
  early_.clear();  // their sources go with the scene
  expected_.clear();
  if (!open_) return;
  for (int c = kSpeechChannel + 1; c < channels_; ++c)
    mix_->haltChannel(c);
  // The sources that held the channels are gone with their scene.
  nextChannel_ = kSpeechChannel + 1;
  // Each sound is kept decoded, about 10 MB a minute: only while its scene runs. A file that
  // failed stays known, so that it is named once.
  for (auto it = chunks_.begin(); it != chunks_.end();) {
    if (it->second) {
      mix_->freeChunk(it->second);
      it = chunks_.erase(it);
    } else {
      ++it;
    }
  }
}

bool MixerAudio::format(int& rate, int& channels) const {
  if (!open_) return false;
  Uint16 f = 0;
  return mix_->querySpec(&rate, &f, &channels) != 0 && f == AUDIO_S16SYS;
}

namespace {

// Notes when the device first mixes what the speech channel plays: the moment it is heard.
void heard(int, void*, int, void* udata) {
  auto* at = static_cast<std::atomic<std::uint64_t>*>(udata);
  std::uint64_t none = 0;
  at->compare_exchange_strong(none, SDL_GetPerformanceCounter());
}

}  // namespace

void MixerAudio::speak(std::vector<std::int16_t> samples, float volume, bool paused) {
  if (!open_ || samples.empty()) return;
  hushSpeech();
  speech_ = std::move(samples);
  speechChunk_ = mix_->quickLoadRaw(reinterpret_cast<Uint8*>(speech_.data()),
                                    static_cast<Uint32>(speech_.size() * sizeof(std::int16_t)));
  if (!speechChunk_) return;
  speechVolume(volume);
  heardAt_ = 0;
  mix_->registerEffect(kSpeechChannel, heard, nullptr, &heardAt_);
  // Held: it starts as the clock goes on again, not a buffer's worth before.
  speechWaits_ = paused;
  if (!paused) mix_->playChannel(kSpeechChannel, speechChunk_, 0);
}

void MixerAudio::hushSpeech() {
  if (!open_) return;
  mix_->haltChannel(kSpeechChannel);
  mix_->unregisterAllEffects(kSpeechChannel);
  mix_->resume(kSpeechChannel);
  if (speechChunk_) mix_->freeChunk(speechChunk_);  // the samples stay ours
  speechChunk_ = nullptr;
  speechWaits_ = false;
}

void MixerAudio::pauseSpeech(bool paused) {
  if (!open_) return;
  if (paused) {
    mix_->pause(kSpeechChannel);
  } else if (speechWaits_) {
    speechWaits_ = false;
    if (speechChunk_) mix_->playChannel(kSpeechChannel, speechChunk_, 0);
  } else {
    mix_->resume(kSpeechChannel);
  }
}

void MixerAudio::speechVolume(float volume) {
  if (!open_) return;
  mix_->volume(kSpeechChannel, static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) *
                                                            float(MIX_MAX_VOLUME))));
}

bool MixerAudio::speechPlaying() const {
  return open_ && speechChunk_ && (speechWaits_ || mix_->playing(kSpeechChannel) != 0);
}

}  // namespace sdlfront

#include "platform/sdl/mixer_audio.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

namespace sdlfront {

MixerAudio::MixerAudio(LogFn log, bool later) : log_(std::move(log)) {
  if (!later) open();
}

void MixerAudio::open() {
  if (tried_) return;
  tried_ = true;
  auto early = std::move(early_);
  early_.clear();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (log_) log_(std::string("no sound: ") + SDL_GetError() + "; the game goes on silently");
    return;
  }
  Mix_Init(MIX_INIT_OGG);
  if (Mix_OpenAudioDevice(44100, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
    if (log_) log_(std::string("no sound: ") + Mix_GetError() + "; the game goes on silently");
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  channels_ = Mix_AllocateChannels(16);
  open_ = true;
  for (auto& [s, file] : early)
    if (s->playing) play(*s, file, 0);
}

MixerAudio::~MixerAudio() {
  if (!open_) return;
  Mix_HaltChannel(-1);
  for (auto& [file, c] : chunks_)
    if (c) Mix_FreeChunk(c);
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* MixerAudio::chunk(const std::string& file) {
  auto it = chunks_.find(file);
  if (it != chunks_.end()) return it->second;
  Mix_Chunk* c = Mix_LoadWAV(file.c_str());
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
    if (s.channel >= channels_) channels_ = Mix_AllocateChannels(std::max(16, channels_ * 2));
  }
  looping_[s.channel] = s.loop;
  Mix_Volume(s.channel, volumeOf(s.loop));
  Mix_PlayChannel(s.channel, c, s.loop ? -1 : 0);
}

int MixerAudio::volumeOf(bool loop) const {
  return static_cast<int>(
      std::lround(std::clamp(loop ? music_ : effects_, 0.0f, 1.0f) * float(MIX_MAX_VOLUME)));
}

void MixerAudio::setVolumes(float music, float effects) {
  plat::Audio::setVolumes(music, effects);
  if (!open_) return;
  for (const auto& [channel, loop] : looping_)
    Mix_Volume(channel, volumeOf(loop));
}

void MixerAudio::stop(plat::Sound& s) {
  if (!open_) {
    silent_.stop(s);
    return;
  }
  s.playing = false;
  if (s.channel >= 0) Mix_HaltChannel(s.channel);
}

bool MixerAudio::isPlaying(const plat::Sound& s, double clock) {
  if (!open_) return silent_.isPlaying(s, clock);
  return s.playing && s.channel >= 0 && Mix_Playing(s.channel) != 0;
}

void MixerAudio::stopAll() {
  early_.clear();  // their sources go with the scene
  if (!open_) return;
  Mix_HaltChannel(-1);
  // The sources that held the channels are gone with their scene.
  nextChannel_ = 0;
  // Each sound is kept decoded, about 10 MB a minute: only while its scene runs. A file that
  // failed stays known, so that it is named once.
  for (auto it = chunks_.begin(); it != chunks_.end();) {
    if (it->second) {
      Mix_FreeChunk(it->second);
      it = chunks_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace sdlfront

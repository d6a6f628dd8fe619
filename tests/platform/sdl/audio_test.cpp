// Sound through SDL2_mixer on SDL's device-less drivers: "dummy" plays in real time into nothing,
// "disk" writes the mixed output to a file.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/sdl/mixer_audio.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

const std::string kClip = ONEMORE_TEST_ASSETS "/sounds/start/nosave.ogg";  // 0.35 s
const std::string kLong = ONEMORE_TEST_ASSETS "/sounds/start/load.ogg";    // 0.6 s

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("HOME", dir.c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
  }
  sdlfront::LogFn logger() {
    return [this](const std::string& l) { log.push_back(l); };
  }

  testing_support::TempDir tmp;
  const fs::path& dir = tmp.path;
  std::vector<std::string> log;
};

TEST_F(AudioTest, PlayStateFollowsTheMixer) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  sdlfront::MixerAudio audio(logger());
  ASSERT_TRUE(audio.audible()) << (log.empty() ? "" : log[0]);

  plat::Sound once{"nosave.ogg"}, looped{"load.ogg"}, missing{"none.ogg"};
  looped.loop = true;
  audio.play(once, kClip, 0);
  audio.play(looped, kLong, 0);
  audio.play(missing, ONEMORE_TEST_DATA "/sdl/none.ogg", 0);
  audio.play(missing, ONEMORE_TEST_DATA "/sdl/none.ogg", 0);
  EXPECT_NE(once.channel, looped.channel);  // a channel of its own each
  EXPECT_TRUE(audio.isPlaying(once, 0));
  EXPECT_TRUE(audio.isPlaying(looped, 0));
  EXPECT_FALSE(audio.isPlaying(missing, 0));
  ASSERT_EQ(log.size(), 1u);  // the missing file is named once
  EXPECT_NE(log[0].find("none.ogg"), std::string::npos) << log[0];

  SDL_Delay(900);  // past the end of both clips
  EXPECT_FALSE(audio.isPlaying(once, 0));
  EXPECT_TRUE(audio.isPlaying(looped, 0));
  audio.stop(looped);
  EXPECT_FALSE(audio.isPlaying(looped, 0));

  audio.play(once, kClip, 0);
  audio.play(looped, kLong, 0);
  audio.stopAll();  // the scene ends
  EXPECT_FALSE(audio.isPlaying(once, 0));
  EXPECT_FALSE(audio.isPlaying(looped, 0));

  // The next scene plays the same sounds again, decoded afresh; a missing file is still named
  // only once.
  plat::Sound again{"nosave.ogg"}, stillMissing{"none.ogg"};
  audio.play(again, kClip, 0);
  audio.play(stillMissing, ONEMORE_TEST_DATA "/sdl/none.ogg", 0);
  EXPECT_TRUE(audio.isPlaying(again, 0));
  EXPECT_FALSE(audio.isPlaying(stillMissing, 0));
  EXPECT_EQ(log.size(), 1u);
  SDL_Delay(500);  // it plays to its end
  EXPECT_FALSE(audio.isPlaying(again, 0));
}

// A scene's sounds are decoded ahead, one a call, each file once; a file that fails is named
// once, then or when it plays. The scene's end drops what it still expected.
TEST_F(AudioTest, ExpectedSoundsAreDecodedOneAtATime) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  sdlfront::MixerAudio audio(logger());
  ASSERT_TRUE(audio.audible()) << (log.empty() ? "" : log[0]);
  plat::Object root;
  for (const char* clip : {"sounds/start/nosave.ogg", "sounds/start/load.ogg",
                           "sounds/start/nosave.ogg", "sounds/start/none.ogg"}) {
    auto o = std::make_unique<plat::Object>();
    o->sound = plat::Sound{clip};
    root.children.push_back(std::move(o));
  }
  root.children[1]->children.push_back(std::make_unique<plat::Object>());  // no sound
  audio.expect(root, ONEMORE_TEST_ASSETS);
  int decoded = 0;
  while (audio.prepareNext())
    ++decoded;
  EXPECT_EQ(decoded, 3);  // nosave, load and the missing one
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("none.ogg"), std::string::npos) << log[0];
  plat::Sound missing{"sounds/start/none.ogg"};
  audio.play(missing, ONEMORE_TEST_ASSETS "/sounds/start/none.ogg", 0);
  EXPECT_EQ(log.size(), 1u);

  audio.stopAll();
  audio.expect(root, ONEMORE_TEST_ASSETS);
  audio.stopAll();
  EXPECT_FALSE(audio.prepareNext());
}

TEST_F(AudioTest, WithoutADeviceTheTimingIsTheSilentOne) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  sdlfront::MixerAudio audio(logger());
  EXPECT_FALSE(audio.audible());
  EXPECT_EQ(log.size(), 1u);
  plat::Sound s{"nosave.ogg"};
  audio.play(s, kClip, 10);
  EXPECT_TRUE(audio.isPlaying(s, 10.3));
  EXPECT_FALSE(audio.isPlaying(s, 10.4));
  audio.play(s, kClip, 11);
  audio.stop(s);
  EXPECT_FALSE(audio.isPlaying(s, 11.1));
}

TEST_F(AudioTest, TheMixedOutputIsNotSilent) {
  const std::string out = (dir / "mixed.raw").string();
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
  {
    sdlfront::MixerAudio audio(logger());
    ASSERT_TRUE(audio.audible()) << (log.empty() ? "" : log[0]);
    plat::Sound s{"nosave.ogg"};
    audio.play(s, kClip, 0);
    SDL_Delay(500);
  }
  std::ifstream in(out, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t n = bytes.size() / 2;  // signed 16-bit samples, two channels
  ASSERT_GT(n, 44100u * 2 / 10) << "less than 0.1 s of output";
  double energy = 0;
  for (std::size_t i = 0; i < n; ++i) {
    std::int16_t v = 0;
    std::memcpy(&v, &bytes[2 * i], 2);
    energy += double(v) * v;
  }
  double rms = std::sqrt(energy / double(n));
  EXPECT_GT(rms, 300.0) << "the clip did not reach the output";
}

}  // namespace

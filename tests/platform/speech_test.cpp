// The headless backend's speech: it says nothing, but takes the time a voice would, held while
// the game's clock stands still.
#include <gtest/gtest.h>

#include "platform/speech.hpp"

namespace {

TEST(SilentSpeech, TakesAVoicesTimeAndIsHeldWhilePaused) {
  plat::SilentSpeech s;
  const std::string reading = "ni3 hao3 ， Marro 。";
  const double d = plat::SilentSpeech::duration(reading, 1);
  EXPECT_NEAR(d, 3 / 3.5 + 2 * 0.2, 1e-9);
  EXPECT_NEAR(plat::SilentSpeech::duration(reading, 2), d / 2, 1e-9);
  s.say({"你好，Marro。", reading, "v", 1, 1}, 10);
  EXPECT_TRUE(s.speaking(10 + d - 0.01));
  EXPECT_FALSE(s.speaking(10 + d + 0.01));
  s.say({"你好，Marro。", reading, "v", 1, 1}, 20);
  s.pause(true, 20.5);
  EXPECT_TRUE(s.speaking(100));  // held, however long
  s.pause(false, 30.5);
  EXPECT_TRUE(s.speaking(30 + d - 0.01));
  EXPECT_FALSE(s.speaking(30 + d + 0.01));
  s.say({"你好", "ni3 hao3", "v", 1, 1}, 40);
  s.hush();
  EXPECT_FALSE(s.speaking(40));
}

}  // namespace

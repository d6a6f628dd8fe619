// A seeded player that taps at random moments and presses random buttons across the whole game,
// for hours of simulated time, checking each frame that nothing fails and nothing gets stuck.
// ONEMORE_SOAK_SEEDS and ONEMORE_SOAK_MINUTES make a longer soak (tools/soak.sh).
#include <gtest/gtest.h>
#include <malloc.h>

#include "support/harness.hpp"

namespace {

using testing_support::envInt;
using testing_support::Game;

// One test a seed, so that they run side by side and a failure names its seed.
class RandomPlay : public testing::TestWithParam<int> {};

TEST_P(RandomPlay, NothingFailsAndNothingGetsStuck) {
  const double minutes = envInt("ONEMORE_SOAK_MINUTES", 45);
  const auto seed = static_cast<unsigned>(GetParam());
  // ONEMORE_SOAK_TRACE=1 keeps the trace, and a failure then shows its last events.
  Game g(ONEMORE_TEST_ASSETS, 60, envInt("ONEMORE_SOAK_TRACE", 0) != 0);
  std::string fault = testing_support::playRandomly(g, seed, minutes);
  EXPECT_TRUE(fault.empty()) << fault << "\n(replay with ONEMORE_SOAK_FIRST_SEED=" << seed
                             << " ONEMORE_SOAK_SEEDS=1)";
}

const int kFirstSeed = envInt("ONEMORE_SOAK_FIRST_SEED", 1);
INSTANTIATE_TEST_SUITE_P(Seed, RandomPlay,
                         testing::Range(kFirstSeed, kFirstSeed + envInt("ONEMORE_SOAK_SEEDS", 8)));

#if !defined(__SANITIZE_ADDRESS__)
TEST(SceneLoads, MemoryStaysFlatAcrossAThousand) {
  Game g(ONEMORE_TEST_ASSETS, 60, false);  // no trace: it would grow by itself
  ASSERT_TRUE(g.start());
  auto names = game::sceneNames();
  auto cycle = [&](int n) {
    for (int i = 0; i < n; ++i) {
      g.rt().requestLoad(names[static_cast<std::size_t>(i) % names.size()]);
      g.rt().frame(1.0 / 60, {});
    }
  };
  cycle(110);  // warm up every scene
  std::size_t before = mallinfo2().uordblks;
  cycle(1000);
  std::size_t after = mallinfo2().uordblks;
  EXPECT_LT(after, before + 256 * 1024) << before << " -> " << after << " bytes in use";
  EXPECT_TRUE(g.log.empty());
}
#endif

}  // namespace

// The progress store's figures while something is in its way: the longest frame step while
// another process holds the store's write lock, and a save with the copy of the store it leaves
// beside the file.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../tests/support/harness.hpp"
#include "../tests/support/store_backends.hpp"
#include "../tests/support/temp_dir.hpp"
#include "shell/keys.hpp"

namespace {

using testing_support::Game;
using testing_support::kSqliteBackend;

// The player reads, changes two settings and dies in "Marro2" while another process holds the
// store's write lock: no frame may wait on the store over 50 ms, however many writes it makes.
void BM_LongestStepUnderAHeldLock(benchmark::State& state) {
  double longest = 0;
  for (auto _ : state) {
    state.PauseTiming();
    testing_support::TempDir dir;
    const std::string file = (dir.path / "progress.db").string();
    std::vector<std::string> m;
    kSqliteBackend.open(file, m);
    testing_support::LockHolder other(file);
    Game g(ONEMORE_TEST_ASSETS, 60, false);
    g.useStore(kSqliteBackend.open(file, m));
    g.store().setString("Scenes", "Marro2");
    g.store().setInt("image", 7);
    g.store().setInt("text", 1);
    g.store().setInt("saving", 1);
    if (!other.held() || !g.start("Marro2")) {
      state.SkipWithError("no game under a held lock");
      return;
    }
    state.ResumeTiming();
    std::string err;
    const double step = testing_support::longestStep(g, testing_support::kPlayUnderALock,
                                                     testing_support::kPlayUnderALockEnds, err);
    state.PauseTiming();
    if (step < 0 || !g.inScene("Start")) {
      state.SkipWithError(("the play did not reach its death: " + err).c_str());
      return;
    }
    longest = std::max(longest, step);
    other.release();
    state.ResumeTiming();
  }
  state.counters["longest_step_ms"] = longest;
  if (longest > 50) state.SkipWithError("a frame waited over 50 ms on the store");
}
BENCHMARK(BM_LongestStepUnderAHeldLock)->Iterations(5)->Unit(benchmark::kMillisecond);

// A save, then the next frame, which keeps the copy of the store beside it.
void BM_StoreSaveAndCopy(benchmark::State& state) {
  testing_support::TempDir dir;
  std::vector<std::string> m;
  auto store = kSqliteBackend.open((dir.path / "progress.db").string(), m);
  for (std::string_view flag : shell::kChapterFlags)
    store->setInt(flag, 1);
  int i = 0;
  for (auto _ : state) {
    {
      plat::Store::Batch slot(*store);
      store->setString("Scenes", "Marro2");
      store->setInt("image", ++i % 37);
      store->setInt("text", i % 15);
    }
    store->retry();
  }
}
BENCHMARK(BM_StoreSaveAndCopy)->Unit(benchmark::kMicrosecond);

}  // namespace

// The benchmark binary's entry point. `onemore_bench --write-replay FILE` writes the whole-game
// walkthrough (the Marro route with every right answer, then the Vesk route) as an input script,
// for bench/window_bench.sh to replay through the real window; anything else runs the benchmarks.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "../tests/support/harness.hpp"

namespace {

using testing_support::Game;
using testing_support::kRightAnswers;

// Plays the whole game and writes every press and tap it made, at the moment just before its
// frame, so that the headless driver (or the window) replays it exactly.
int writeReplay(const char* file) {
  Game g(ONEMORE_TEST_ASSETS, 60, true);
  if (!g.start()) return 1;
  auto reach = [&](const char* scene, double limit) {
    auto answers = kRightAnswers.find(g.rt().sceneName());
    if (answers == kRightAnswers.end()) return false;
    return g.play(
        0.9, [&] { return g.inScene(scene); }, g.rt().clock() + limit, answers->second);
  };
  bool ok =
      reach("Marro", 5) && reach("Marro1", 300) && reach("Marro2", 600) && reach("Start", 900);
  for (const char* s : {"Vesk", "Vesk1", "Vesk2", "Vesk3", "Vesk4", "Vesk5"})
    ok = ok && g.play(0.9, [&] { return g.inScene(s); }, g.rt().clock() + 5, {"veskroute"}) &&
         g.play(0.9, [&] { return g.inScene("Start"); }, g.rt().clock() + 900, {"run"});
  if (!ok || g.store().getInt("nomore") != 1) {
    std::fprintf(stderr, "the walkthrough did not reach the end of the game\n");
    return 1;
  }
  std::ofstream out(file);
  for (const auto& e : g.events()) {
    char line[160];
    const double at = e["frame"].get<double>() / 60 - 1e-4;
    if (e["ev"] == "tap") {
      std::snprintf(line, sizeof line, "at %.6f tap %.3f %.3f\n", at, e["x"].get<double>(),
                    e["y"].get<double>());
    } else if (e["ev"] == "press") {
      std::snprintf(line, sizeof line, "at %.6f press %s\n", at,
                    e["obj"].get<std::string>().c_str());
    } else {
      continue;
    }
    out << line;
  }
  char end[64];
  std::snprintf(end, sizeof end, "at %.6f quit\n", g.rt().clock() + 1);
  out << end;
  return out ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--write-replay") == 0) return writeReplay(argv[2]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// The benchmark binary's entry point. `onemore_bench --write-replay FILE` writes the whole-game
// walkthrough (the Marro route with every right answer, then the Vesk route) as an input script,
// for bench/window_bench.sh to replay through the real window; `--write-read-replays DIR` writes
// "Marro2" read by hand and fast-forwarded (see there); anything else runs the benchmarks.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "../tests/support/harness.hpp"
#include "reader/drive.hpp"
#include "reader/overlay.hpp"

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

// "Marro2" read twice, for the window to replay. DIR/read.txt taps at every moment a tap is
// taken, as the quickest reader by hand would, pressing the route's answers; it leaves every line
// marked read in the store DIR/read.db. DIR/skip.txt, played on that store, presses ">>" as soon
// as it shows and lets fast-forward read, pressing the answers where it stops and ">>" again right
// after them. Both end when the chapter does.
int writeReadReplays(const std::string& dir) {
  const std::vector<std::string>& answers = kRightAnswers.at("Marro2");
  auto script = [&answers](Game& g, bool skip, std::string& out) {
    auto line = [&](const std::string& what) {
      char at[32];
      std::snprintf(at, sizeof at, "at %.6f ", g.rt().clock() + 1.0 / 60 - 1e-4);
      out += at + what + "\n";
    };
    while (g.inScene("Marro2") && g.rt().clock() < 900) {
      plat::PointerInput in;
      const dialogue::PageController* story = reader::storyOf(g.rt());
      const plat::Object* button = nullptr;
      for (const auto& b : answers)
        if (g.pressable(b)) button = g.rt().find(b);
      const plat::Object* ff = g.rt().findOverlay("skip");
      const bool ffShown = ff && ff->parent && ff->parent->group && ff->parent->group->pointer;
      if (button) {
        line("press " + button->name);
        in = {true, button->rect.x + button->rect.w / 2, button->rect.y + button->rect.h / 2};
      } else if (skip && !testing_support::overlay<reader::Drive>(g).skipping() && ffShown &&
                 story && story->question().empty()) {
        line("press skip");
        in = {true, ff->rect.x + ff->rect.w / 2, ff->rect.y + ff->rect.h / 2};
      } else if (!skip && story && story->acceptsTap()) {
        line("tap 540 960");
        in = {true, 540, 960};
      }
      g.step(in);
    }
    line("quit");
    return g.inScene("Start");
  };
  const std::string db = dir + "/read.db";
  std::remove(db.c_str());
  std::vector<std::string> messages;
  std::string read, skip;
  {
    Game g(ONEMORE_TEST_ASSETS, 60, false);
    g.useStore(plat::Store::open(db, shell::keyKind, messages));
    if (!g.start("Marro2") || !script(g, false, read)) {
      std::fprintf(stderr, "reading Marro2 by hand did not reach its end\n");
      return 1;
    }
  }
  {
    // On a copy: the window's run of it starts from the same marks.
    const std::string copy = dir + "/skip.db";
    std::remove(copy.c_str());
    std::ifstream from(db, std::ios::binary);
    std::ofstream(copy, std::ios::binary) << from.rdbuf();
    Game g(ONEMORE_TEST_ASSETS, 60, false);
    g.useStore(plat::Store::open(copy, shell::keyKind, messages));
    if (!g.start("Marro2") || !script(g, true, skip)) {
      std::fprintf(stderr, "fast-forwarding Marro2 did not reach its end\n");
      return 1;
    }
    std::remove(copy.c_str());
  }
  std::ofstream(dir + "/read.txt") << read;
  std::ofstream(dir + "/skip.txt") << skip;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--write-replay") == 0) return writeReplay(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "--write-read-replays") == 0)
    return writeReadReplays(argv[2]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// The game's own figures: a frame of the heaviest shipped scene in the middle of its ending, the
// load of every shipped scene from its file, the save slot and a store opening, and the whole game
// played headless from an empty store.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../tests/support/harness.hpp"
#include "app/game.hpp"
#include "platform/runtime.hpp"
#include "shell/keys.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::Game;

// Marro2 resumed on page 32 (its last line on display); a tap at 2.5 s starts the ending, whose
// timed pictures, fades and sounds run from 3 s to 28.5 s. Frames from 8 s to 20 s are measured.
std::unique_ptr<Game> marro2InItsEnding() {
  auto g = std::make_unique<Game>(ONEMORE_TEST_ASSETS, 60, false);
  g->store().setInt("saving", 1);
  g->store().setString("Scenes", "Marro2");
  g->store().setInt("image", 32);
  g->store().setInt("text", 2);
  if (!g->start("Marro2")) return nullptr;
  g->run("at 2.5 tap\n", 8);
  if (g->rt().pendingCalls() < 10) return nullptr;  // the ending's plan is not under way
  return g;
}

void BM_FrameStepMarro2Ending(benchmark::State& state) {
  auto g = marro2InItsEnding();
  if (!g) {
    state.SkipWithError("Marro2 did not reach its ending");
    return;
  }
  long frames = 0;
  for (auto _ : state) {
    if (g->rt().clock() >= 20) {
      state.PauseTiming();
      g = marro2InItsEnding();
      state.ResumeTiming();
      if (!g) {
        state.SkipWithError("Marro2 did not reach its ending");
        break;
      }
    }
    g->rt().frame(1.0 / 60, {});
    ++frames;
  }
  state.SetItemsProcessed(frames);
}
BENCHMARK(BM_FrameStepMarro2Ending);

// Read, parse, check and build one shipped scene from its file (the controllers' script checks
// included); pictures are not decoded here.
void BM_LoadScene(benchmark::State& state, const std::string& name) {
  for (auto _ : state) {
    std::vector<std::string> errors;
    auto scene = plat::buildScene(name, ONEMORE_TEST_ASSETS, game::types(), errors);
    if (!scene) {
      state.SkipWithError((name + " did not load").c_str());
      break;
    }
    benchmark::DoNotOptimize(scene);
  }
}
[[maybe_unused]] const bool kLoadsRegistered = [] {
  for (std::string_view name : shell::kSceneNames)
    benchmark::RegisterBenchmark(("BM_LoadScene/" + std::string(name)).c_str(), BM_LoadScene,
                                 std::string(name))
        ->Unit(benchmark::kMicrosecond);
  return true;
}();

struct StoreFile {
  fs::path file = fs::temp_directory_path() / "onemore-bench-slot.db";
  StoreFile() { clear(); }
  ~StoreFile() { clear(); }
  void clear() {
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm", "-lock"})
      fs::remove(file.string() + suffix, ec);
  }
};

// The save button: three keys in one transaction on the file.
void BM_StoreSaveSlot(benchmark::State& state) {
  StoreFile f;
  std::vector<std::string> msgs;
  auto store = plat::Store::open(f.file.string(), shell::keyKind, msgs);
  int i = 0;
  for (auto _ : state) {
    plat::Store::Batch slot(*store);
    store->setString("Scenes", "Marro2");
    store->setInt("image", ++i % 37);
    store->setInt("text", i % 15);
  }
}
BENCHMARK(BM_StoreSaveSlot)->Unit(benchmark::kMicrosecond);

// Opening a store file as a launch does: integrity check, write-ahead log, reading every key.
void BM_StoreOpen(benchmark::State& state) {
  StoreFile f;
  {
    std::vector<std::string> msgs;
    auto store = plat::Store::open(f.file.string(), shell::keyKind, msgs);
    for (std::string_view flag : shell::kChapterFlags)
      store->setInt(flag, 1);
    store->setString("Scenes", "Marro2");
    store->setString("VeskScenes", "Vesk3");
  }
  for (auto _ : state) {
    std::vector<std::string> msgs;
    auto store = plat::Store::open(f.file.string(), shell::keyKind, msgs);
    if (!msgs.empty() || store->values().size() < 12) {
      state.SkipWithError("the store did not open cleanly");
      break;
    }
  }
}
BENCHMARK(BM_StoreOpen)->Unit(benchmark::kMicrosecond);

// The whole game from an empty store at 60 simulated frames a second: the Marro route with every
// right answer, then the Vesk route to its end (as tests/app/walkthrough_test.cpp plays it).
using testing_support::kRightAnswers;

bool walkthrough(double& simulated) {
  Game g(ONEMORE_TEST_ASSETS, 60, false);
  if (!g.start()) return false;
  auto reach = [&](const char* scene, double limit) {
    auto answers = kRightAnswers.find(g.rt().sceneName());
    if (answers == kRightAnswers.end()) return false;
    return g.play(
        0.9, [&] { return g.inScene(scene); }, g.rt().clock() + limit, answers->second);
  };
  if (!reach("Marro", 5) || !reach("Marro1", 300) || !reach("Marro2", 600) || !reach("Start", 900))
    return false;
  for (const char* s : {"Vesk", "Vesk1", "Vesk2", "Vesk3", "Vesk4", "Vesk5"}) {
    if (!g.play(0.9, [&] { return g.inScene(s); }, g.rt().clock() + 5, {"veskroute"})) return false;
    if (!g.play(0.9, [&] { return g.inScene("Start"); }, g.rt().clock() + 900, {"run"}))
      return false;
  }
  simulated = g.rt().clock();
  return g.store().getInt("nomore") == 1;
}

void BM_Walkthrough(benchmark::State& state) {
  double simulated = 0;
  for (auto _ : state) {
    if (!walkthrough(simulated)) {
      state.SkipWithError("the walkthrough did not reach the end of the game");
      break;
    }
  }
  state.counters["simulated_s"] = simulated;
}
BENCHMARK(BM_Walkthrough)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// Frame cost of the runtime and the cost of loading a scene from its file.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>

#include "app/game.hpp"
#include "platform/runtime.hpp"

namespace {
// Shared by the replaced operator new, which adds to it, and the frame benchmark, which reads it
// before and after a frame and keeps the difference.
std::atomic<long> allocations{0};
}

// Counts every allocation, so a frame that should allocate nothing can be checked.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
  // Relaxed order is enough, since the count guards no other memory.
  allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would look like running out of memory, so an empty request
  // asks for one byte.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
// The sized form must also end in free, because the memory came from malloc in the operator new
// above.
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {
namespace fs = std::filesystem;

// A scene of 300 objects, each with a fade panel and a picture.
std::string manyObjectsAssets() {
  // The static makes the file once per process, however often the benchmark function is run. The
  // stream closes as the lambda returns, so the JSON is complete on disk before a caller gets the
  // path.
  static std::string dir = [] {
    fs::path d = fs::temp_directory_path() / "onemore-bench-assets";
    fs::create_directories(d / "scenes");
    std::ofstream f(d / "scenes" / "Start.json");
    f << "{\"objects\": [";
    for (int i = 0; i < 300; ++i)
      f << (i ? "," : "") << "{\"name\": \"o" << i << "\", \"rect\": [0, 0, 100, 100],"
        << "\"group\": {\"opacity\": 0, \"pointer\": false}, \"components\": [\"Alpha\"]}";
    f << "]}";
    return d.string();
  }();
  return dir;
}

void BM_FrameStep300Objects(benchmark::State& state) {
  // The runtime is given plain pointers to the store and the audio, so both are declared before it
  // and outlive it.
  auto store = plat::Store::memory();
  plat::SilentAudio audio;
  plat::Runtime rt({.assets = manyObjectsAssets(),
                    .sceneNames = {"Start"},
                    .types = &game::types(),
                    .store = store.get(),
                    .audio = &audio});
  if (!rt.start("Start")) state.SkipWithError("scene did not load");
  std::vector<plat::Object*> half;
  // Takes o0, o2 and so on to o298, which is 150 panels.
  for (int i = 0; i < 300; i += 2)
    half.push_back(rt.find("o" + std::to_string(i)));
  bool shown = false;
  long frames = 0, allocs = 0;
  for (auto _ : state) {
    // Keep half of the panels easing: flip their target every 100 frames.
    if (frames % 100 == 0) {
      // Frame 0 sends "Show", frame 100 "Hide", frame 200 "Show" again.
      shown = !shown;
      for (auto* o : half)
        rt.send(o, shown ? "Show" : "Hide");
    }
    // Read after the messages are sent, so only what the frame itself allocates is counted.
    long before = allocations.load(std::memory_order_relaxed);
    rt.frame(1.0 / 60, {});
    allocs += allocations.load(std::memory_order_relaxed) - before;
    ++frames;
  }
  state.counters["allocs_per_frame"] = double(allocs) / double(frames);
}
BENCHMARK(BM_FrameStep300Objects);

void BM_LoadStartScene(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<std::string> errors;
    auto scene = plat::buildScene("Start", ONEMORE_TEST_ASSETS, game::types(), errors);
    if (!scene) state.SkipWithError("Start did not load");
    // The scene is also destroyed inside the timed loop, so its teardown is part of the figure.
    benchmark::DoNotOptimize(scene);
  }
}
BENCHMARK(BM_LoadStartScene)->Unit(benchmark::kMicrosecond);

void BM_StoreWrite(benchmark::State& state) {
  fs::path file = fs::temp_directory_path() / "onemore-bench-store.db";
  fs::remove(file);
  std::vector<std::string> msgs;
  auto store = plat::Store::open(file.string(), nullptr, msgs);
  // The lowest bit of the counter gives 1, 0, 1, 0, so no write repeats the value before it.
  int i = 0;
  for (auto _ : state)
    store->setInt("donttouch", ++i & 1);
  // Lets go of the store before its file and the files beside it are removed.
  store.reset();
  fs::remove(file);
  fs::remove(file.string() + "-wal");
  fs::remove(file.string() + "-shm");
  fs::remove(file.string() + "-lock");
}
BENCHMARK(BM_StoreWrite)->Unit(benchmark::kMicrosecond);

void BM_StoreRead(benchmark::State& state) {
  auto store = plat::Store::memory();
  store->setInt("donttouch", 1);
  for (auto _ : state)
    benchmark::DoNotOptimize(store->getInt("donttouch"));
}
BENCHMARK(BM_StoreRead);

}  // namespace

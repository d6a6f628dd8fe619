// onemore: the game. Without --headless it opens a window; with it, it runs an input script.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/game.hpp"
#include "app/options.hpp"
#include "platform/headless/driver.hpp"
#include "shell/keys.hpp"

#ifdef ONEMORE_HAVE_SDL
#include "platform/sdl/frontend.hpp"
#endif

namespace {

void log(const std::string& line) {
  std::fprintf(stderr, "onemore: %s\n", line.c_str());
}

int fail(const std::string& message) {
  log(message);
  std::fputs(app::kUsage, stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  app::Options opt;
  std::string optError;
  if (!app::parseOptions({argv + 1, argv + argc}, opt, optError)) return fail(optError);
  if (opt.help) {
    std::fputs(app::kUsage, stdout);
    return 0;
  }
  const std::string assets = opt.assets.empty() ? game::findAssets(argv[0]) : opt.assets;
  const std::string storePath = opt.store.empty() ? plat::Store::defaultPath() : opt.store;
  const std::string& input = opt.input;
  const std::string& tracePath = opt.trace;
  const std::string& scene = opt.scene;
  const std::string& font = opt.font;
  const double fps = opt.fps;
  double until = opt.until;
  auto shots = opt.shots;

  if (opt.describe) {
    std::puts(game::describe().c_str());
    return 0;
  }
  if (opt.checkOnly) {
    std::string summary;
#ifdef ONEMORE_HAVE_SDL
    auto problems = game::checkData(assets, summary, sdlfront::checkAsset);
#else
    auto problems = game::checkData(assets, summary);
#endif
    for (const auto& p : problems)
      std::fprintf(stderr, "%s\n", p.c_str());
    std::printf("checked %s: %zu problem%s\n", summary.c_str(), problems.size(),
                problems.size() == 1 ? "" : "s");
    return problems.empty() ? 0 : 1;
  }

  std::vector<plat::headless::Command> commands;
  if (!input.empty()) {
    std::error_code ec;
    if (std::filesystem::is_directory(input, ec))
      return fail("the input script " + input + " is a folder, not a file");
    std::ifstream in(input, std::ios::binary);
    if (!in) return fail("cannot read the input script " + input);
    std::stringstream buf;
    buf << in.rdbuf();
    std::string err;
    if (!plat::headless::parseInput(buf.str(), commands, err)) return fail(input + ": " + err);
  }

  std::vector<std::string> messages;
  std::unique_ptr<plat::Store> store =
      storePath == ":memory:"
          ? plat::Store::memory()
          : plat::Store::open(storePath, shell::keyKind, messages, opt.storeBackend);
  // What the opening met is told by the runtime once it runs: on screen, in the trace and here.
  for (const auto& [k, n] : opt.ints)
    store->setInt(k, n);
  for (const auto& [k, s] : opt.strings)
    store->setString(k, s);

  std::FILE* traceFile = nullptr;
  if (tracePath == "-") {
    traceFile = stdout;
  } else if (!tracePath.empty()) {
    traceFile = std::fopen(tracePath.c_str(), "w");
    if (!traceFile) return fail("cannot write the trace to " + tracePath);
  }
  plat::Trace trace(traceFile);

  int rc = 0;
  plat::Runtime::Config config{
      assets, game::sceneNames(), game::kOverlay, &game::types(), store.get(), nullptr, &trace,
      log};
  config.home = "Start";  // where a scene that cannot be loaded sends the player back
#ifdef __EMSCRIPTEN__
  // The page shows the notice below the canvas (tools/web/pre.js reads these lines).
  config.onNotice = [](const plat::Runtime::Notice& n) { log("notice: " + n.text); };
#endif
#ifdef ONEMORE_HAVE_SDL
  if (!opt.headless) {
    sdlfront::WindowOptions wo;
    wo.assets = assets;
    wo.font = font;
    wo.scene = scene;
    for (const auto& [t, f] : shots)
      wo.shots.push_back({t, f});
    rc = sdlfront::runWindow(wo, config, log);
    trace.flush();
    if (traceFile && traceFile != stdout) std::fclose(traceFile);
    return rc;
  }
#else
  if (!opt.headless) log("this build has no window front-end; running headless");
#endif
  plat::SilentAudio audio;
  config.audio = &audio;
  plat::Runtime rt(config);
  if (!rt.start(scene)) {
    rc = 1;
  } else {
    plat::headless::Driver driver(rt, fps);
#ifdef ONEMORE_HAVE_SDL
    std::unique_ptr<sdlfront::ShotRenderer> shooter;
    if (!shots.empty()) {
      std::string err;
      shooter = sdlfront::ShotRenderer::create(assets, font, err);
      if (!shooter) {
        log(err);
        rc = 1;
      }
    }
    std::size_t nextShot = 0;
    std::sort(shots.begin(), shots.end());
    auto takeShots = [&](plat::Runtime& r) {
      while (shooter && nextShot < shots.size() && shots[nextShot].first <= r.clock() + 1e-7) {
        std::string err;
        if (!shooter->save(r, shots[nextShot].second, err)) {
          log(err);
          rc = 1;
        }
        ++nextShot;
      }
    };
    if (shooter) {
      takeShots(rt);  // shots at time 0 show the first scene as it starts
      driver.onFrame(takeShots);
    }
    for (const auto& s : shots)
      until = std::max(until, s.first);
#else
    if (!shots.empty()) log("this build cannot render --shot pictures");
#endif
    std::string err;
    if (rc == 0 && !driver.run(commands, until, err)) {
      log(err);
      rc = 1;
    }
  }
  trace.flush();
  if (traceFile && traceFile != stdout) std::fclose(traceFile);
  return rc;
}

// onemore: the game. Without --headless it opens a window; with it, it runs an input script.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/game.hpp"
#include "app/options.hpp"
#include "dialogue/script.hpp"
#include "platform/headless/driver.hpp"
#include "platform/web/files.hpp"
#include "shell/keys.hpp"

#ifdef ONEMORE_HAVE_SDL
#include "platform/sdl/frontend.hpp"
#endif

// The browser build plays in its page; checking the data, describing the game, the headless
// driver and PNGs of the canvas are the desktop's (a tenth of the browser's download).
#ifndef __EMSCRIPTEN__
#define ONEMORE_TOOLS 1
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

#ifdef ONEMORE_TOOLS
int checkData(const std::string& assets) {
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

// The input script's commands; false, with `error`, when it cannot be read.
bool readInput(const std::string& input, std::vector<plat::headless::Command>& commands,
               std::string& error) {
  if (input.empty()) return true;
  std::string text, err;
  if (!plat::headless::readInputFile(input, text, error)) return false;
  if (!plat::headless::parseInput(text, commands, err)) {
    error = input + ": " + err;
    return false;
  }
  return true;
}

// The game without a window: the input script's commands, and the PNGs asked for.
int runHeadless(plat::Runtime::Config config, const app::Options& opt, const std::string& assets,
                const std::vector<plat::headless::Command>& commands) {
  int rc = 0;
  double until = opt.until;
  auto shots = opt.shots;
  plat::SilentAudio audio;
  config.audio = &audio;
  plat::SilentSpeech speech;  // what is read aloud is traced, and takes a voice's time
  config.speech = &speech;
  plat::Runtime rt(config);
  if (!rt.start(opt.scene)) return 1;
  plat::headless::Driver driver(rt, opt.fps);
#ifdef ONEMORE_HAVE_SDL
  std::unique_ptr<sdlfront::ShotRenderer> shooter;
  if (!shots.empty()) {
    std::string err;
    shooter = sdlfront::ShotRenderer::create(assets, opt.font, err);
    if (!shooter) {
      log(err);
      rc = 1;
    }
  }
  std::size_t nextShot = 0;
  std::sort(shots.begin(), shots.end());
  // Shot times are the script's, which go on while a panel holds the game's clock still.
  auto takeShots = [&](plat::Runtime& r) {
    while (shooter && nextShot < shots.size() && shots[nextShot].first <= driver.time() + 1e-7) {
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
  (void)assets;
  if (!shots.empty()) log("this build cannot render --shot pictures");
#endif
  std::string err;
  if (rc == 0 && !driver.run(commands, until, err)) {
    log(err);
    rc = 1;
  }
  return rc;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  app::Options opt;
  std::string optError;
  if (!app::parseOptions({argv + 1, argv + argc}, opt, optError)) return fail(optError);
  if (opt.help) {
    std::fputs(app::kUsage, stdout);
    return 0;
  }
#ifdef ONEMORE_HAVE_SDL
  if (opt.probeRenderer) return sdlfront::probeRendererMain();
#endif
  const std::string assets = opt.assets.empty() ? game::findAssets(argv[0]) : opt.assets;
  const std::string storePath = opt.store.empty() ? plat::Store::defaultPath() : opt.store;

#ifdef ONEMORE_TOOLS
  if (opt.describe) {
    std::puts(game::describe().c_str());
    return 0;
  }
  if (opt.checkOnly) return checkData(assets);
  std::vector<plat::headless::Command> commands;
  if (std::string err; !readInput(opt.input, commands, err)) return fail(err);
#else
  if (opt.describe || opt.checkOnly || opt.headless || !opt.input.empty() || !opt.shots.empty())
    return fail("the browser build plays in its page: no data check, headless run or --shot");
#endif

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
  // --lang is the player's choice; --lang-default (the browser's language, on a first visit)
  // stands for one until the player makes one.
  for (const auto& [lang, name, always] : {std::tuple{opt.lang, "--lang", true},
                                           std::tuple{opt.langDefault, "--lang-default", false}}) {
    if (lang.empty()) continue;
    const auto at =
        std::find(std::begin(dialogue::kLanguages), std::end(dialogue::kLanguages), lang);
    if (at == std::end(dialogue::kLanguages))
      return fail(std::string(name) + " " + lang + ": the game's texts are in zh and en");
    if (always || !store->table("settings").count("lang"))
      store->put("settings", "lang", std::to_string(at - std::begin(dialogue::kLanguages)));
  }

  std::FILE* traceFile = nullptr;
  if (opt.trace == "-") {
    traceFile = stdout;
  } else if (!opt.trace.empty()) {
    traceFile = std::fopen(opt.trace.c_str(), "w");
    if (!traceFile) return fail("cannot write the trace to " + opt.trace);
  }
  plat::Trace trace(traceFile);

  int rc = 0;
  plat::Runtime::Config config = game::config(assets, store.get(), nullptr, &trace, log);
#ifdef __EMSCRIPTEN__
  // The page shows the notice below the canvas (tools/web/pre.js reads these lines).
  config.onNotice = [](const plat::Runtime::Notice& n) { log("notice: " + n.text); };
  config.onLanguage = [](std::string_view lang) { plat::web::language(lang); };
#endif
#ifdef ONEMORE_HAVE_SDL
  if (!opt.headless) {
    sdlfront::WindowOptions wo;
#ifdef __EMSCRIPTEN__
    const char* titleKey = "window.title.browser";  // SDL makes it the page's title
#else
    const char* titleKey = "window.title";
#endif
    // The title in the language the game starts in (the runtime chooses it again, to no change).
    if (config.chooseLanguage && !config.language.empty()) config.chooseLanguage(config.language);
    if (const std::string* title = config.text ? config.text(titleKey) : nullptr) wo.title = *title;
    wo.assets = assets;
    wo.font = opt.font;
    wo.scene = opt.scene;
    wo.renderer = opt.renderer;
    for (const auto& [t, f] : opt.shots)
      wo.shots.push_back({t, f});
    std::string controlsError;
    const game::ReaderControls controls = game::readerControls(assets, controlsError);
    if (!controlsError.empty()) log(controlsError);
    wo.actions.tab = controls.fastForward;
    wo.actions.keyA = controls.autoAdvance;
    wo.actions.escape = controls.settings;
    wo.actions.escapePaused = controls.close;
    wo.actions.pageUp = controls.older;
    wo.actions.pageUpElse = controls.backlog;
    wo.actions.pageDown = controls.newer;
    wo.actions.swipeDown = controls.backlog;
    wo.actions.swipeArea = controls.backlogSwipe;
    rc = sdlfront::runWindow(wo, config, log);
    trace.flush();
    if (traceFile && traceFile != stdout) std::fclose(traceFile);
    return rc;
  }
#else
  if (!opt.headless) log("this build has no window front-end; running headless");
#endif
#ifdef ONEMORE_TOOLS
  rc = runHeadless(config, opt, assets, commands);
#endif
  trace.flush();
  if (traceFile && traceFile != stdout) std::fclose(traceFile);
  return rc;
}

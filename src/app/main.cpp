// onemore: the game. Without --headless it opens a window; with it, it runs an input script.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/game.hpp"
#include "platform/headless/driver.hpp"
#include "shell/keys.hpp"

#ifdef ONEMORE_HAVE_SDL
#include "platform/sdl/frontend.hpp"
#endif

namespace {

const char* kUsage =
    "usage: onemore [options]\n"
    "  --headless            run without a window, driven by --input\n"
    "  --fps N               headless frame rate (default 60)\n"
    "  --input FILE          input script (headless)\n"
    "  --trace FILE          write the trace as JSON lines ('-' for standard output)\n"
    "  --store PATH          progress store file, or :memory:\n"
    "  --set-int KEY=N       store an integer before the first scene starts\n"
    "  --set-str KEY=S       store a string before the first scene starts\n"
    "  --scene NAME          first scene (default Start)\n"
    "  --until T             keep running until T seconds since launch (headless)\n"
    "  --shot T FILE.png     render the canvas at T seconds into a PNG (repeatable)\n"
    "  --font FILE           the font to draw text with\n"
    "  --assets DIR          the game's assets folder\n"
    "  --check-data          load and check every scene file, then exit\n";

void log(const std::string& line) {
  std::fprintf(stderr, "onemore: %s\n", line.c_str());
}

int fail(const std::string& message) {
  log(message);
  std::fputs(kUsage, stderr);
  return 2;
}

bool parseInt(const std::string& s, std::int32_t& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  long long v = std::strtoll(s.c_str(), &end, 10);
  if (!end || *end || v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<std::int32_t>(v);
  return true;
}

bool parseSeconds(const std::string& s, double& out) {
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return !s.empty() && end && !*end && out >= 0 && out < 1e7;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool headless = false, checkOnly = false;
  double fps = 60, until = 0;
  std::string input, tracePath, storePath = plat::Store::defaultPath(), scene = "Start", font;
  std::string assets = game::findAssets(argv[0]);
  std::vector<std::pair<std::string, std::int32_t>> ints;
  std::vector<std::pair<std::string, std::string>> strs;
  std::vector<std::pair<double, std::string>> shots;

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      headless = true;
    } else if (a == "--check-data") {
      checkOnly = true;
    } else if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--fps") {
      if (!value(v) || !parseSeconds(v, fps) || fps < 1 || fps > 1000)
        return fail("--fps needs a frame rate from 1 to 1000");
    } else if (a == "--until") {
      if (!value(v) || !parseSeconds(v, until)) return fail("--until needs a time in seconds");
    } else if (a == "--input") {
      if (!value(input)) return fail("--input needs a file");
    } else if (a == "--trace") {
      if (!value(tracePath)) return fail("--trace needs a file or -");
    } else if (a == "--store") {
      if (!value(storePath)) return fail("--store needs a path or :memory:");
    } else if (a == "--scene") {
      if (!value(scene)) return fail("--scene needs a scene name");
    } else if (a == "--font") {
      if (!value(font)) return fail("--font needs a file");
    } else if (a == "--assets") {
      if (!value(assets)) return fail("--assets needs a folder");
    } else if (a == "--set-int" || a == "--set-str") {
      auto eq = (value(v) ? v.find('=') : std::string::npos);
      if (eq == std::string::npos || eq == 0) return fail(a + " needs KEY=VALUE");
      std::string key = v.substr(0, eq), val = v.substr(eq + 1);
      auto kind = shell::keyKind(key);
      if (a == "--set-int") {
        std::int32_t n = 0;
        if (!parseInt(val, n))
          return fail("--set-int " + key + ": \"" + val + "\" is not an integer");
        if (kind && *kind != plat::Store::Kind::Int)
          return fail("--set-int " + key + ": that key holds a string");
        ints.emplace_back(key, n);
      } else {
        if (kind && *kind != plat::Store::Kind::String)
          return fail("--set-str " + key + ": that key holds an integer");
        strs.emplace_back(key, val);
      }
    } else if (a == "--shot") {
      double t = 0;
      std::string file;
      if (!value(v) || !parseSeconds(v, t) || !value(file))
        return fail("--shot needs a time in seconds and a PNG file");
      shots.emplace_back(t, file);
    } else {
      return fail("unknown option \"" + a + "\"");
    }
  }

  if (checkOnly) {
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
    std::ifstream in(input, std::ios::binary);
    if (!in) return fail("cannot read the input script " + input);
    std::stringstream buf;
    buf << in.rdbuf();
    std::string err;
    if (!plat::headless::parseInput(buf.str(), commands, err)) return fail(input + ": " + err);
  }

  std::vector<std::string> messages;
  std::unique_ptr<plat::Store> store = storePath == ":memory:"
                                           ? plat::Store::memory()
                                           : plat::Store::open(storePath, shell::keyKind, messages);
  for (const auto& m : messages)
    log(m);
  store->setErrorSink(log);
  for (const auto& [k, n] : ints)
    store->setInt(k, n);
  for (const auto& [k, s] : strs)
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
      assets, game::sceneNames(), &game::types(), store.get(), nullptr, &trace, log};
#ifdef ONEMORE_HAVE_SDL
  if (!headless) {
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
  if (!headless) log("this build has no window front-end; running headless");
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

/*
 * Turns the argument list into an Options in one pass from left to right, opening no file and no
 * store. The loop in parseOptions matches each argument by its exact spelling, takes the values
 * that follow it, and stops at the first one it cannot accept. Fields not mentioned keep their
 * defaults; a repeated option overwrites its field, while --set-int, --set-str and --shot add to
 * lists that main and the front-ends work through later.
 */
#include "app/options.hpp"

#include <climits>
#include <cstdlib>

#include "shell/keys.hpp"

namespace app {

// The extern declaration in the header gives this const pointer external linkage; without it main
// could not link to it.
const char* const kUsage =
    "usage: onemore [options]\n"
    "  --headless            run without a window, driven by --input\n"
    "  --fps N               headless frame rate (default 60)\n"
    "  --input FILE          input script (headless)\n"
    "  --trace FILE          write the trace as JSON lines ('-' for standard output)\n"
    "  --store PATH          progress store file, or :memory:\n"
    "  --store-backend B     what keeps the store file: sqlite or keyfile (default: sqlite\n"
    "                        where the build has it)\n"
    "  --set-int KEY=N       store an integer before the first scene starts\n"
    "  --set-str KEY=S       store a string before the first scene starts\n"
    "  --scene NAME          first scene (default Start)\n"
    "  --lang L              the language of the game's texts: zh or en (kept as the player's\n"
    "                        choice in the store's settings)\n"
    "  --lang-default L      the language until the player chooses one (a browser's own)\n"
    "  --until T             keep running until T seconds since launch (headless)\n"
    "  --shot T FILE.png     render the canvas at T seconds into a PNG (repeatable)\n"
    "  --font FILE           the font to draw text with\n"
    "  --assets DIR          the game's assets folder\n"
    "  --renderer NAME       the window's SDL renderer: software, opengl, opengles2, or auto\n"
    "                        (default: SDL's choice, but software where OpenGL draws on the CPU)\n"
    "  --check-data          load and check every scene file, then exit\n"
    "  --describe            print the scenes, chapters, rounds and component types as JSON\n";

namespace {

// Takes base 10 only and leaves `out` untouched on failure. The empty string needs its own test,
// since strtoll would read it as 0 with nothing left over.
bool parseInt(const std::string& s, std::int32_t& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  long long v = std::strtoll(s.c_str(), &end, 10);
  // `*end` refuses trailing text such as "12x". A number too big for long long comes back as the
  // type's limit, so the range test catches it without errno; 2147483648 is refused as one past
  // INT32_MAX.
  if (!end || *end || v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<std::int32_t>(v);
  return true;
}

// Seconds, as --until and the input scripts take them: never so far away that a run would not end.
bool parseSeconds(const std::string& s, double& out) {
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  // NaN fails both comparisons and infinity the upper one. `out` is already overwritten by then,
  // so a caller must not use it after false.
  return !s.empty() && end && !*end && out >= 0 && out < 1e7;
}

}  // namespace

bool parseOptions(const std::vector<std::string>& args, Options& o, std::string& error) {
  auto fail = [&](std::string why) {
    error = std::move(why);
    return false;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument whatever it looks like: "--input --headless" reads a file called
    // "--headless". Moving `i` keeps the loop from seeing the value as an option, and `a` still
    // refers to the option's name for the messages.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--check-data") {
      o.checkOnly = true;
    } else if (a == "--describe") {
      o.describe = true;
    } else if (a == "--help" || a == "-h") {
      // Parsing goes on after this, so a bad option later in the line still fails instead of
      // printing the help.
      o.help = true;
    } else if (a == "--fps") {
      // parseSeconds lets 0 and 0.5 through, so the lower bound is tested here.
      if (!value(v) || !parseSeconds(v, o.fps) || o.fps < 1 || o.fps > 1000)
        return fail("--fps needs a frame rate from 1 to 1000");
    } else if (a == "--until") {
      if (!value(v) || !parseSeconds(v, o.until)) return fail("--until needs a time in seconds");
    } else if (a == "--input") {
      if (!value(o.input)) return fail("--input needs a file");
    } else if (a == "--trace") {
      if (!value(o.trace)) return fail("--trace needs a file or -");
    } else if (a == "--store") {
      if (!value(o.store)) return fail("--store needs a path or :memory:");
      // An empty path would otherwise mean the default store: the real one, not the one asked for.
      if (o.store.empty()) return fail("--store needs a path or :memory:, not an empty one");
    } else if (a == "--store-backend") {
      if (!value(v) || (v != "sqlite" && v != "keyfile"))
        return fail("--store-backend needs sqlite or keyfile");
      o.storeBackend = v == "sqlite" ? plat::Store::Backend::Sqlite : plat::Store::Backend::KeyFile;
      if (!plat::Store::hasBackend(o.storeBackend))
        return fail("--store-backend sqlite: this build has no SQLite");
    } else if (a == "--scene") {
      if (!value(o.scene)) return fail("--scene needs a scene name");
    } else if (a == "--font") {
      if (!value(o.font)) return fail("--font needs a file");
    } else if (a == "--lang" || a == "--lang-default") {
      // Only emptiness is refused here; main compares the name with dialogue::kLanguages.
      std::string& lang = a == "--lang" ? o.lang : o.langDefault;
      if (!value(lang) || lang.empty()) return fail(a + " needs a language: zh or en");
    } else if (a == "--renderer") {
      if (!value(o.renderer) || o.renderer.empty() ||
          o.renderer.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") !=
              std::string::npos)
        return fail("--renderer needs a renderer's name (software, opengl, opengles2) or auto");
    } else if (a == "--probe-renderer") {
      o.probeRenderer = true;
    } else if (a == "--assets") {
      if (!value(o.assets)) return fail("--assets needs a folder");
    } else if (a == "--set-int" || a == "--set-str") {
      // A missing value and a missing '=' both end as npos. The first '=' splits, so "a=b=c" gives
      // key "a" and value "b=c"; "a=" is an empty string for --set-str but no integer for
      // --set-int.
      auto eq = (value(v) ? v.find('=') : std::string::npos);
      if (eq == std::string::npos || eq == 0) return fail(a + " needs KEY=VALUE");
      std::string key = v.substr(0, eq), val = v.substr(eq + 1);
      // A key without a known kind passes with either option; a known one must match it.
      auto kind = shell::keyKind(key);
      if (a == "--set-int") {
        std::int32_t n = 0;
        if (!parseInt(val, n))
          return fail("--set-int " + key + ": \"" + val + "\" is not an integer");
        if (kind && *kind != plat::Store::Kind::Int)
          return fail("--set-int " + key + ": that key holds a string");
        o.ints.emplace_back(key, n);
      } else {
        if (kind && *kind != plat::Store::Kind::String)
          return fail("--set-str " + key + ": that key holds an integer");
        o.strings.emplace_back(key, val);
      }
    } else if (a == "--shot") {
      double t = 0;
      std::string file;
      // The order matters: the time is taken and checked before the file name is consumed. Shots
      // may come in any order, as the headless run sorts them.
      if (!value(v) || !parseSeconds(v, t) || !value(file))
        return fail("--shot needs a time in seconds and a PNG file");
      o.shots.emplace_back(t, file);
    } else {
      // Bare words end here too, since there are no positional arguments.
      return fail("unknown option \"" + a + "\"");
    }
  }
  return true;
}

}  // namespace app

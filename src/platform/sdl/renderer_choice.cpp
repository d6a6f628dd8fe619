/*
 * Decides which SDL render driver to ask for: an explicit request wins, then an answer kept from
 * an earlier launch, then one measured now. To measure, start() spawns this executable with
 * --probe-renderer, probeRendererMain() prints a single line there, and finish() reads it from a
 * pipe under a deadline. probeLine() and parseProbe() define that line both for the pipe and for
 * the kept file, where a display name and a tab come before it. Of the answers found this way,
 * only an OpenGL whose GL string names a CPU rasteriser sets a driver, "software"; the others
 * leave SDL's own choice.
 */
#include "platform/sdl/renderer_choice.hpp"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#ifndef __EMSCRIPTEN__
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

#include "platform/sdl/frontend.hpp"

namespace sdlfront {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A prefix match, so that "opengl", "opengles" and "opengles2" all count.
bool isGl(std::string_view renderer) {
  return renderer.rfind("opengl", 0) == 0;
}

// A kept line never holds a tab or a line break of its own.
std::string oneField(std::string s) {
  std::replace_if(
      s.begin(), s.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
  return s;
}

}  // namespace

bool softwareGl(std::string_view glRenderer) {
  // Mesa's CPU rasterisers (llvmpipe, softpipe, the old swrast, which calls itself "Software
  // Rasterizer"), Google's SwiftShader, Windows' WARP as Mesa's D3D12 driver shows it under WSL,
  // and Apple's fallback.
  static constexpr const char* kCpu[] = {"llvmpipe",
                                         "softpipe",
                                         "swrast",
                                         "software rasterizer",
                                         "swiftshader",
                                         "basic render driver",
                                         "apple software renderer"};
  // The names above are in lower case and matched anywhere in the string, so "llvmpipe (LLVM ...)"
  // is found whatever its version or capitals.
  const std::string s = lower(glRenderer);
  return std::any_of(std::begin(kCpu), std::end(kCpu),
                     [&](const char* w) { return s.find(w) != std::string::npos; });
}

// `out` is written only after every check has passed, so a refused line leaves it untouched. An
// empty GL part is accepted: "software<TAB>" gives the renderer "software" and an empty gl.
bool parseProbe(std::string_view line, RendererProbe& out) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
    line.remove_suffix(1);
  const auto tab = line.find('\t');
  if (tab == std::string_view::npos || tab == 0) return false;
  const std::string_view name = line.substr(0, tab), gl = line.substr(tab + 1);
  // Exactly one tab is allowed, so a line of the kept file must lose its display field before it
  // comes here.
  if (gl.find('\t') != std::string_view::npos) return false;
  if (std::any_of(name.begin(), name.end(), [](char c) {
        return !(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-');
      }))
    return false;
  out.renderer = std::string(name);
  out.gl = std::string(gl);
  return true;
}

std::string probeLine(const RendererProbe& p) {
  return oneField(p.renderer) + "\t" + oneField(p.gl);
}

RendererChoice chooseRenderer(std::string_view asked, std::string_view env, std::string_view kept,
                              const RendererProbe* probe) {
  RendererChoice c;
  if (!asked.empty() && asked != "auto") {
    c.driver = std::string(asked);
    c.reason = "asked for with --renderer";
    return c;
  }
  if (!env.empty()) {
    c.driver = std::string(env);
    c.reason = "asked for with SDL_RENDER_DRIVER";
    return c;
  }
  RendererProbe found;
  // A kept line that does not parse counts as none, and the probe decides.
  const bool fromKept = !kept.empty() && parseProbe(kept, found);
  if (!fromKept) {
    if (!probe) {
      c.reason = "SDL's own choice: the probe of this display's OpenGL gave no answer";
      return c;
    }
    found = *probe;
    // Only a fresh answer is handed back in `found`; a kept one shapes the driver and the reason
    // but leaves `probed` false.
    c.probed = true;
    c.found = found;
  }
  const std::string when = fromKept ? " (as found at an earlier launch)" : "";
  if (isGl(found.renderer) && softwareGl(found.gl)) {
    c.driver = "software";
    c.reason = "OpenGL here is " + found.gl + ", which draws on the CPU" + when;
  } else if (isGl(found.renderer)) {
    c.reason = "SDL's own choice, OpenGL on " + found.gl + when;
  } else {
    c.reason = "SDL's own choice, " + found.renderer + when;
  }
  return c;
}

// The probe itself: a hidden window on the display, the renderer SDL picks, its line printed.
int probeRendererMain() {
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* w = SDL_CreateWindow("probe", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
  SDL_Renderer* r =
      w ? SDL_CreateRenderer(w, -1, SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE)
        : nullptr;
  SDL_RendererInfo info;
  // Leaving without a line is how failure is told: the parent meets the end of the pipe and
  // finish() returns false.
  if (!r || SDL_GetRendererInfo(r, &info) != 0 || !info.name) return 1;
  RendererProbe p;
  p.renderer = info.name;
  // glGetString needs a current context, which SDL's OpenGL renderers have made by now. It is
  // looked up through SDL so that nothing here links to the GL library.
  if (isGl(p.renderer)) {
    using GetString = const unsigned char*(SDLCALL*)(unsigned);
    constexpr unsigned kGlRenderer = 0x1F01;
    auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* s = get ? get(kGlRenderer) : nullptr;
    p.gl = s ? reinterpret_cast<const char*>(s) : "";
  }
  std::printf("%s\n", probeLine(p).c_str());
  // _Exit() does not flush stdio, so without this the line could stay in the buffer when stdout is
  // a pipe.
  std::fflush(stdout);
  // Nothing of it is needed any more: tearing the GL library down only costs time.
  std::_Exit(0);
}

#ifndef __EMSCRIPTEN__

// finish() sets both members to -1, so this acts only on a probe that was started and never
// collected; the wait after the kill keeps it from staying a zombie.
RendererProbeRun::~RendererProbeRun() {
  if (fd_ >= 0) ::close(fd_);
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

bool RendererProbeRun::start() {
  int fds[2];
  // Close-on-exec keeps both pipe ends out of the child, while the copy that dup2 makes as its
  // stdout does not inherit the flag and stays open.
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  char exe[] = "/proc/self/exe";
  char arg0[] = "onemore";
  char arg1[] = "--probe-renderer";
  char* argv[] = {arg0, arg1, nullptr};
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, exe, &fa, nullptr, argv, environ);
  // The parent's write end is closed next, whether the spawn worked or not: while it stayed open,
  // a child that died silently would never show as end of file.
  posix_spawn_file_actions_destroy(&fa);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    return false;
  }
  pid_ = pid;
  fd_ = fds[0];
  return true;
}

// Answers once per start(): the pipe is closed and the child reaped on the way out, so a second
// call returns false at once.
bool RendererProbeRun::finish(double seconds, RendererProbe& out) {
  if (fd_ < 0) return false;
  std::string got;
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (got.find('\n') == std::string::npos) {
    // Worked out anew on each pass, so interrupted calls and partial lines cannot stretch the
    // deadline. It is cut to whole milliseconds: with 0.4 ms left it is 0 and the wait ends.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd_, POLLIN, 0};
    const int n = ::poll(&p, 1, int(left.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    char buf[512];
    const ssize_t r = ::read(fd_, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got.append(buf, std::size_t(r));
  }
  ::close(fd_);
  fd_ = -1;
  // Done or not, it is of no more use; a probe stuck in a driver is not waited for.
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
  const auto nl = got.find('\n');
  // Only text ended by a line break counts; a line cut short is refused even if it would parse.
  return nl != std::string::npos && parseProbe(std::string_view(got).substr(0, nl), out);
}

#else

// With no child process to run here, start() reports failure and finish() never has an answer.
RendererProbeRun::~RendererProbeRun() = default;
bool RendererProbeRun::start() {
  return false;
}
bool RendererProbeRun::finish(double, RendererProbe&) {
  return false;
}

#endif

// A missing or outdated file gives an empty answer silently; `problem` is set only for a malformed
// line, and one such line discards the whole file. Should a display appear twice, its last line
// wins.
std::string KeptRenderer::read(const std::string& display, double maxAge,
                               std::string& problem) const {
  namespace fs = std::filesystem;
  if (file_.empty()) return {};
  std::error_code ec;
  const auto when = fs::last_write_time(file_, ec);
  if (ec) return {};
  const double age = std::chrono::duration<double>(fs::file_time_type::clock::now() - when).count();
  // A file time slightly ahead of the clock is tolerated: an age of -30 seconds passes, -61 does
  // not.
  if (age > maxAge || age < -60) return {};  // a new driver may have come since
  std::ifstream in(file_, std::ios::binary);
  std::string line;
  std::string found;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    const auto tab = line.find('\t');
    RendererProbe p;
    if (tab == std::string::npos || !parseProbe(line.substr(tab + 1), p)) {
      problem = "the renderer kept in " + file_ + " (line " + std::to_string(n) +
                ") is not one of ours: asking the display again";
      return {};
    }
    if (line.compare(0, tab, display) == 0) found = line.substr(tab + 1);
  }
  return found;
}

// Rewrites the whole file: valid lines of other displays are carried over, this display's old line
// and malformed ones are dropped, and the new line goes last.
void KeptRenderer::write(const std::string& display, const RendererProbe& p) const {
  namespace fs = std::filesystem;
  if (file_.empty()) return;
  std::vector<std::string> lines;
  {
    std::ifstream in(file_, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      const auto tab = line.find('\t');
      RendererProbe other;
      if (tab != std::string::npos && line.compare(0, tab, display) != 0 &&
          parseProbe(line.substr(tab + 1), other))
        lines.push_back(line);
    }
  }
  lines.push_back(oneField(display) + "\t" + probeLine(p));
  std::error_code ec;
  fs::create_directories(fs::path(file_).parent_path(), ec);
  // Written beside the real file and renamed over it, so a reader meets either the old contents or
  // the new, not a half-written mix.
  const std::string tmp = file_ + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    for (const std::string& l : lines)
      out << l << "\n";
    if (!out) {
      fs::remove(tmp, ec);
      return;  // best effort: the next launch asks again
    }
  }
  fs::rename(tmp, file_, ec);
  if (ec) fs::remove(tmp, ec);
}

// Gives, for example, "SDL_VIDEODRIVER=;WAYLAND_DISPLAY=;DISPLAY=:0;", an unset variable looking
// like an empty one. Tabs become spaces because the first tab of a kept line ends the display
// name.
std::string displayName() {
  std::string out;
  for (const char* v : {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "DISPLAY"}) {
    const char* s = std::getenv(v);
    out += std::string(v) + "=" + (s ? s : "") + ";";
  }
  return oneField(out);
}

}  // namespace sdlfront

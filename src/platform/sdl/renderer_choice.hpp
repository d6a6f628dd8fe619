// Which of SDL's renderers the window draws with. SDL prefers OpenGL wherever there is one, also
// where that OpenGL draws on the CPU (Mesa's llvmpipe under a virtual display, in a virtual
// machine, without a GPU driver): there every present and every new texture costs several times
// what SDL's own software renderer takes, and the GL library alone holds some 80 MB and a thread
// a core. Such an OpenGL is asked about in a process of its own, so that the game never loads it,
// and the answer is kept for the next launches.
#pragma once

#include <string>
#include <string_view>

namespace sdlfront {

// Whether an OpenGL implementation, by its GL_RENDERER string, rasterises on the CPU.
bool softwareGl(std::string_view glRenderer);

// What the probe found: SDL's renderer on this display and, for an OpenGL one, GL_RENDERER.
struct RendererProbe {
  std::string renderer;
  std::string gl;
};
// The probe's one line, "renderer<TAB>GL_RENDERER"; false when it is not that.
bool parseProbe(std::string_view line, RendererProbe& out);
std::string probeLine(const RendererProbe& p);

// The renderer to ask SDL for (empty: its own choice) and why, in the words of the log.
struct RendererChoice {
  std::string driver;
  std::string reason;
  bool probed = false;  // this launch asked the probe (then `found` is what it said)
  RendererProbe found;
};

// What decides, first first: the player's --renderer (`asked`, empty or "auto" for none), then
// SDL_RENDER_DRIVER (`env`), then what an earlier launch on this display found (`kept`, a probe
// line), then the probe of this launch (`probe`; null: it could not be run or did not answer).
RendererChoice chooseRenderer(std::string_view asked, std::string_view env, std::string_view kept,
                              const RendererProbe* probe);

// Runs the probe in a child process of this executable, started by start() (before any thread,
// so that it forks a process of one thread) and answered by finish().
class RendererProbeRun {
 public:
  RendererProbeRun() = default;
  ~RendererProbeRun();
  RendererProbeRun(const RendererProbeRun&) = delete;
  RendererProbeRun& operator=(const RendererProbeRun&) = delete;

  bool start();
  // Waits up to `seconds` for the answer; false (the child ended) when there is none.
  bool finish(double seconds, RendererProbe& out);

 private:
  int pid_ = -1;
  int fd_ = -1;
};

// Where the choice is kept between launches, by display: "display<TAB>probe line" a line.
class KeptRenderer {
 public:
  explicit KeptRenderer(std::string file) : file_(std::move(file)) {}
  // The probe line kept for `display` when it was found less than `maxAge` seconds ago; empty
  // else. A file that is not ours is said in `problem` and probed over.
  std::string read(const std::string& display, double maxAge, std::string& problem) const;
  void write(const std::string& display, const RendererProbe& p) const;

 private:
  std::string file_;
};

// The display this process draws on, as the kept choice is filed under.
std::string displayName();

}  // namespace sdlfront

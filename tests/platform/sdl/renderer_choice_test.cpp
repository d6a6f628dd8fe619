// The window's renderer: software where the display's OpenGL draws on the CPU, unless the player
// or SDL_RENDER_DRIVER said otherwise; what a launch found is kept for the next, per display.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/sdl/renderer_choice.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using sdlfront::chooseRenderer;
using sdlfront::RendererProbe;

namespace {

// Feeds literal GL names and probe results to the renderer choice, so no real display is asked
// anything here. A probe pairs a renderer with what its OpenGL calls itself; `probeLine` turns it
// into one line of text and `parseProbe` reads it back. `chooseRenderer` weighs the request, the
// environment, a kept line and a fresh probe, while `KeptRenderer` stores such lines in a file,
// one display apart from another.
TEST(RendererChoice, OpenGlOnTheCpuIsToldFromOneOnAGpu) {
  const struct {
    const char* gl;
    bool cpu;
  } cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Software Rasterizer", true},
      {"Mesa X11 swrast", true},
      {"Google SwiftShader", true},
      {"D3D12 (Microsoft Basic Render Driver)", true},
      {"Apple Software Renderer", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"NVIDIA GeForce GTX 1060/PCIe/SSE2", false},
      {"AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
      {"virgl (ANGLE (NVIDIA, Vulkan 1.3))", false},
      {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(sdlfront::softwareGl(c.gl), c.cpu) << c.gl;
}

TEST(RendererChoice, ThePlayerFirstThenTheEnvironmentThenWhatWasFound) {
  const RendererProbe llvmpipe{"opengl", "llvmpipe (LLVM 15.0.6, 256 bits)"};
  const RendererProbe gpu{"opengl", "Mesa Intel(R) UHD Graphics 620"};
  const RendererProbe gles{"opengles2", "softpipe"};
  const RendererProbe none{"software", ""};
  // Made by `probeLine` rather than written out, so the kept text has the form a real launch would
  // store.
  const std::string keptCpu = sdlfront::probeLine(llvmpipe);
  const struct {
    const char* asked;
    const char* env;
    std::string kept;
    // Null stands for a probe that gave no answer. The third case passes null as well, to show
    // that a kept line settles the choice without one.
    const RendererProbe* probe;
    const char* driver;
    const char* reason;
    // True just where the fresh probe settled the choice, not where one was merely supplied.
    bool probed;
  } cases[] = {
      {"opengl", "software", keptCpu, &llvmpipe, "opengl", "asked for with --renderer", false},
      {"auto", "opengl", keptCpu, &llvmpipe, "opengl", "asked for with SDL_RENDER_DRIVER", false},
      {"", "", keptCpu, nullptr, "software",
       "llvmpipe (LLVM 15.0.6, 256 bits), which draws on "
       "the CPU (as found at an earlier launch)",
       false},
      {"auto", "", "", &llvmpipe, "software", "which draws on the CPU", true},
      {"auto", "", "", &gles, "software", "OpenGL here is softpipe", true},
      {"auto", "", "", &gpu, "", "SDL's own choice, OpenGL on Mesa Intel(R) UHD Graphics 620",
       true},
      {"auto", "", "", &none, "", "SDL's own choice, software", true},
      {"auto", "", "", nullptr, "", "the probe of this display's OpenGL gave no answer", false},
      // A kept line that is not one is asked again.
      {"auto", "", "garbage", &gpu, "", "OpenGL on Mesa Intel", true},
  };
  for (const auto& c : cases) {
    const auto got = chooseRenderer(c.asked, c.env, c.kept, c.probe);
    EXPECT_EQ(got.driver, c.driver) << c.reason;
    EXPECT_NE(got.reason.find(c.reason), std::string::npos) << got.reason;
    EXPECT_EQ(got.probed, c.probed) << c.reason;
  }
}

TEST(RendererChoice, TheProbesLineIsReadBackAndNothingElseIs) {
  RendererProbe p;
  ASSERT_TRUE(sdlfront::parseProbe("opengl\tllvmpipe (LLVM 15.0.6, 256 bits)\n", p));
  EXPECT_EQ(p.renderer, "opengl");
  EXPECT_EQ(p.gl, "llvmpipe (LLVM 15.0.6, 256 bits)");
  ASSERT_TRUE(sdlfront::parseProbe("software\t", p));
  EXPECT_EQ(p.gl, "");
  // In turn: nothing at all, no tab, no renderer before the tab, a space in the renderer's name,
  // and a second tab.
  for (const char* bad : {"", "opengl", "\tllvmpipe", "open gl\tx", "opengl\ta\tb"})
    EXPECT_FALSE(sdlfront::parseProbe(bad, p)) << bad;
  // What GL says is kept on one line whatever it holds.
  ASSERT_TRUE(sdlfront::parseProbe(sdlfront::probeLine({"opengl", "two\tparts\nand a line"}), p));
  EXPECT_EQ(p.gl, "two parts and a line");
}

TEST(RendererChoice, WhatALaunchFoundIsKeptPerDisplayForADay) {
  testing_support::TempDir tmp;
  // The test itself never makes the `pictures` folder, so the first write has to cope without it.
  const std::string file = (tmp.path / "pictures" / "renderer").string();
  const sdlfront::KeptRenderer kept(file);
  std::string problem;
  EXPECT_EQ(kept.read(":0", 86400, problem), "");  // nothing kept yet
  kept.write(":0", {"opengl", "llvmpipe"});
  kept.write(":1", {"opengl", "Mesa Intel"});
  kept.write(":0", {"opengl", "softpipe"});  // found again: the newer one counts
  EXPECT_EQ(kept.read(":0", 86400, problem), "opengl\tsoftpipe");
  EXPECT_EQ(kept.read(":1", 86400, problem), "opengl\tMesa Intel");
  // A display without a line is no error: the answer is empty and `problem` stays so.
  EXPECT_EQ(kept.read(":2", 86400, problem), "");
  EXPECT_EQ(problem, "");
  // Older than a day: asked again.
  fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(25));
  // Age comes from the file's modification time: 25 hours are 90000 s, over the 86400 s allowed.
  EXPECT_EQ(kept.read(":0", 86400, problem), "");

  // Writing the file anew also makes it recent, so age can't explain the empty answer below. Its
  // first line is good, yet the bad second one discards the whole file.
  testing_support::writeBytes(file, ":0\topengl\tllvmpipe\nnot a line of ours\n");
  EXPECT_EQ(kept.read(":0", 86400, problem), "");
  EXPECT_NE(problem.find(file + " (line 2) is not one of ours"), std::string::npos) << problem;
}

}  // namespace

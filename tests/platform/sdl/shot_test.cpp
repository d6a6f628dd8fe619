// Screenshots through the real executable, read back as pictures.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/harness.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

// A fresh folder for one test's files; the game's home and caches point into it too.
class ShotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* sub : {"home", "data", "cache"})
      fs::create_directories(dir / sub);
  }

  // Runs the game headless with `args`; returns its exit code, its standard error in `err`.
  int run(const std::string& args) {
    std::string q = "'" + dir.string() + "'";
    std::string cmd = "HOME=" + q + "/home XDG_DATA_HOME=" + q + "/data XDG_CACHE_HOME=" + q +
                      "/cache LSAN_OPTIONS=suppressions=" ONEMORE_TEST_DATA
                      "/sdl/lsan.supp:print_suppressions=0 " ONEMORE_EXE
                      " --headless --store :memory: " +
                      args + " 2>" + q + "/stderr";
    int rc = std::system(cmd.c_str());
    std::ifstream in(dir / "stderr");
    std::stringstream s;
    s << in.rdbuf();
    err = s.str();
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  std::string file(const char* name) const { return (dir / name).string(); }

  testing_support::TempDir tmp;
  const fs::path& dir = tmp.path;
  std::string err;
};

// A screenshot read back as RGBA bytes.
class Picture {
 public:
  explicit Picture(const std::string& file) {
    SDL_Surface* loaded = IMG_Load(file.c_str());
    if (!loaded) return;
    s_ = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
  }
  ~Picture() {
    if (s_) SDL_FreeSurface(s_);
  }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  bool ok() const { return s_ != nullptr; }
  int w() const { return s_->w; }
  int h() const { return s_->h; }
  const Uint8* px(int x, int y) const {
    return static_cast<const Uint8*>(s_->pixels) + y * s_->pitch + x * 4;
  }
  // Share of the pixels in the box that are within `tol` of the colour.
  double share(int x0, int y0, int w, int h, int r, int g, int b, int tol) const {
    long hits = 0;
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) {
        const Uint8* p = px(x, y);
        if (std::abs(p[0] - r) <= tol && std::abs(p[1] - g) <= tol && std::abs(p[2] - b) <= tol)
          ++hits;
      }
    return double(hits) / (double(w) * h);
  }

 private:
  SDL_Surface* s_ = nullptr;
};

// Where an object of the start menu lies and what colour its label has, from the scene data.
struct Caption {
  int x, y, w, h;
  int r, g, b;
};
Caption caption(const std::string& name) {
  testing_support::Game g;
  EXPECT_TRUE(g.start());
  const plat::Object* o = g.rt().find(name);
  EXPECT_TRUE(o && o->label) << name;
  if (!o || !o->label) return {0, 0, 1, 1, 0, 0, 0};
  auto c = [](float v) { return int(v * 255 + 0.5f); };
  return {int(o->rect.x),       int(o->rect.y),       int(o->rect.w),      int(o->rect.h),
          c(o->label->color.r), c(o->label->color.g), c(o->label->color.b)};
}

// Share of the caption's box drawn in the caption's colour.
double ink(const Picture& p, const Caption& c) {
  return p.share(c.x, c.y, c.w, c.h, c.r, c.g, c.b, 24);
}

TEST_F(ShotTest, StartMenuCaptionsAreDrawnInTheirBoxes) {
  // The menu fades in from black: its cover is gone after about 1.8 s.
  ASSERT_EQ(run("--shot 2.3 " + file("menu.png")), 0) << err;
  Picture p(file("menu.png"));
  ASSERT_TRUE(p.ok());
  ASSERT_EQ(p.w(), 1080);
  ASSERT_EQ(p.h(), 1920);
  // Text pixels in each box, on something of another colour (the button, the sky).
  for (const char* name : {"title", "newgame_caption", "loadgame_caption", "quitgame_caption"}) {
    Caption c = caption(name);
    EXPECT_GT(ink(p, c), 0.02) << name;
    EXPECT_LT(ink(p, c), 0.5) << name;
  }
}

TEST_F(ShotTest, NewGameCoversTheMenuInBlack) {
  // Pressed at 2.5 s, once the menu has faded in, the cover eases in (85 % at 3.25 s) until the
  // story scene loads at 3.3 s.
  std::ofstream(file("input")) << "at 2.5 press newgame\n";
  ASSERT_EQ(run("--input " + file("input") + " --shot 2.3 " + file("before.png") + " --shot 3.25 " +
                file("after.png")),
            0)
      << err;
  Picture before(file("before.png")), after(file("after.png"));
  ASSERT_TRUE(before.ok());
  ASSERT_TRUE(after.ok());
  EXPECT_GT(ink(before, caption("newgame_caption")), 0.02);  // the menu shows
  EXPECT_LT(before.share(0, 0, 1080, 1920, 0, 0, 0, 60), 0.9);
  EXPECT_GT(after.share(0, 0, 1080, 1920, 0, 0, 0, 60), 0.98);  // nothing left brighter
}

// A launch opens on the menu itself: the window had nothing on it to fade from. (A return to the
// menu still fades in from black, as the runtime test of a launch opacity shows.)
TEST_F(ShotTest, TheMenuShowsAtOnceWhenTheGameOpens) {
  ASSERT_EQ(run("--shot 0 " + file("first.png")), 0) << err;
  Picture first(file("first.png"));
  ASSERT_TRUE(first.ok());
  EXPECT_LT(first.share(0, 0, 1080, 1920, 0, 0, 0, 20), 0.5);
}

TEST_F(ShotTest, NoFontIsAClearError) {
  EXPECT_NE(run("--font " + file("nofont.ttf") + " --shot 0 " + file("x.png")), 0);
  EXPECT_NE(err.find("nofont.ttf"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(file("x.png")));
}

TEST_F(ShotTest, UnwritableFileIsAClearError) {
  EXPECT_NE(run("--shot 0 " + file("no/such/folder/x.png")), 0);
  EXPECT_NE(err.find("no/such/folder/x.png"), std::string::npos) << err;
}

}  // namespace

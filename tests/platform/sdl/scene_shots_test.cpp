// Screenshots of every scene at a few moments (a page with its text, an overlay, a choice):
// the expected regions are drawn and the text is legible. No exact pixels are compared.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

struct Region {
  int x, y, w, h;
};

struct Shot {
  SDL_Surface* s = nullptr;
  explicit Shot(const std::string& file) {
    SDL_Surface* raw = IMG_Load(file.c_str());
    if (raw) {
      s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
      SDL_FreeSurface(raw);
    }
  }
  ~Shot() { SDL_FreeSurface(s); }
  void rgb(int x, int y, int& r, int& g, int& b) const {
    auto* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
    r = p[0];
    g = p[1];
    b = p[2];
  }
};

double luminance(int r, int g, int b) {
  return 0.299 * r + 0.587 * g + 0.114 * b;
}

// Pixels near `colour` inside the region, and the luminance gap between them and the rest.
struct Legibility {
  int textPixels = 0;
  double contrast = 0;
};
Legibility legibility(const Shot& shot, Region reg, int cr, int cg, int cb) {
  Legibility l;
  double textSum = 0, restSum = 0;
  int rest = 0;
  for (int y = reg.y; y < reg.y + reg.h; ++y)
    for (int x = reg.x; x < reg.x + reg.w; ++x) {
      int r, g, b;
      shot.rgb(x, y, r, g, b);
      double d = std::sqrt((r - cr) * (r - cr) + (g - cg) * (g - cg) + (b - cb) * (b - cb));
      if (d < 60) {
        ++l.textPixels;
        textSum += luminance(r, g, b);
      } else {
        ++rest;
        restSum += luminance(r, g, b);
      }
    }
  if (l.textPixels && rest) l.contrast = std::fabs(textSum / l.textPixels - restSum / rest);
  return l;
}

// Mean difference of two shots over a region, 0..255.
double difference(const Shot& a, const Shot& b, Region reg) {
  double sum = 0;
  for (int y = reg.y; y < reg.y + reg.h; y += 2)
    for (int x = reg.x; x < reg.x + reg.w; x += 2) {
      int r1, g1, b1, r2, g2, b2;
      a.rgb(x, y, r1, g1, b1);
      b.rgb(x, y, r2, g2, b2);
      sum += (std::abs(r1 - r2) + std::abs(g1 - g2) + std::abs(b1 - b2)) / 3.0;
    }
  return sum / ((reg.w / 2) * (reg.h / 2));
}

using Dir = testing_support::TempDir;

// Runs the game headless with `args` and an input script; shots are taken as the args say.
bool runGame(const Dir& d, const std::string& args, const std::string& input) {
  std::ofstream(d.path / "in.txt") << input;
  std::string cmd = "HOME=" + d.path.string() + " XDG_DATA_HOME=" + d.path.string() +
                    " XDG_CACHE_HOME=" + d.path.string() + " " + ONEMORE_EXE +
                    " --headless --store :memory: --input " + (d.path / "in.txt").string() + " " +
                    args + " > /dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// An input script of `n` taps `every` seconds apart from `from`.
std::string everyFrom(double from, double every, int n) {
  std::string out;
  char line[48];
  for (int i = 0; i < n; ++i) {
    std::snprintf(line, sizeof line, "at %.3f tap\n", from + i * every);
    out += line;
  }
  return out;
}

std::string resume(const char* scene, int image, int text) {
  return std::string("--scene ") + scene + " --set-int saving=1 --set-str Scenes=" + scene +
         " --set-int image=" + std::to_string(image) + " --set-int text=" + std::to_string(text);
}

// Renders the moment `at` of a run and measures how legible `colour` is inside `region`.
void expectLegible(const std::string& what, const std::string& args, const std::string& input,
                   double at, Region region, const int (&colour)[3], int minPixels,
                   double minContrast) {
  Dir d;
  std::string file = (d.path / "shot.png").string();
  char when[32];
  std::snprintf(when, sizeof when, "%.2f", at);
  ASSERT_TRUE(runGame(d, args + " --shot " + when + " " + file, input)) << what;
  Shot shot(file);
  ASSERT_NE(shot.s, nullptr) << what;
  Legibility l = legibility(shot, region, colour[0], colour[1], colour[2]);
  EXPECT_GT(l.textPixels, minPixels) << what;
  EXPECT_GT(l.contrast, minContrast) << what;
}

constexpr Region kStoryText{95, 1516, 890, 130};  // the first lines of the shared text box
constexpr int kText[3] = {0xfd, 0xf6, 0xe3};      // the story text's colour
constexpr int kCaption[3] = {0xff, 0xf8, 0xe8};   // button captions

TEST(SceneShots, EveryStorySceneShowsLegibleTextOverItsPage) {
  struct Case {
    const char* what;
    std::string args;
    std::string input;
    double at;
    Region text;
  } cases[] = {
      {"Vesk, page 1", "--scene Vesk", "at 1.1 tap\nat 2 tap\nat 2.9 tap\n", 7.0, kStoryText},
      {"Vesk, title", "--scene Vesk", "", 0.9, {90, 1500, 900, 200}},
      {"Vesk1, page 1", "--scene Vesk1", "at 1.1 tap\n", 4.5, kStoryText},
      {"Vesk2, page 1", "--scene Vesk2", "at 1.1 tap\n", 4.5, kStoryText},
      {"Vesk3", "--scene Vesk3", "", 2.0, kStoryText},
      {"Vesk4", "--scene Vesk4", "", 2.0, kStoryText},
      {"Vesk5", "--scene Vesk5", "", 2.0, kStoryText},
      {"Vesk6", "--scene Vesk6", "", 2.0, kStoryText},
      {"Marro, page 10", resume("Marro", 10, 0), "at 1 tap\n", 3.0, kStoryText},
      {"Marro1, page 1", resume("Marro1", 1, 3), "", 3.5, kStoryText},
      {"Marro2, page 13", resume("Marro2", 13, 0), "", 3.5, kStoryText},
  };
  for (const Case& c : cases)
    expectLegible(c.what, c.args, c.input, c.at, c.text, kText, 400, 110);
}

TEST(SceneShots, ThePlateAndTheEmptyBoxsHintAreDrawn) {
  // "Marro1" page 4 opens on the robber's words: his name on the plate above the box.
  constexpr int kPlate[3] = {0xff, 0xf4, 0xd6};
  expectLegible("the speaker's plate", resume("Marro1", 4, 0), "", 3.5, {74, 1420, 330, 70}, kPlate,
                150, 90);
  // A new "Marro" waits for its first tap with an empty box that says so.
  constexpr int kHint[3] = {0xbf, 0xb3, 0xa0};
  expectLegible("the empty box's hint", "--scene Marro", "", 2.5, {40, 1587, 1000, 60}, kHint, 150,
                60);
}

TEST(SceneShots, EveryDeathEndsOnItsGameOverCardBeforeTheMenu) {
  // Each resumed from the save slot, so the card also says how to try again.
  constexpr int kTitle[3] = {0xff, 0xf4, 0xd6}, kHint[3] = {0xf2, 0xc7, 0x7e};
  struct Case {
    const char* what;
    std::string args, input;
    double at;  // just before the death loads the menu
  } cases[] = {
      {"Marro, the wrong answer", resume("Marro", 22, 0),
       "at 1 tap\nat 2 tap\nat 4 press left\nat 7 tap\nat 8 tap\n", 9.3},
      {"Marro1, a wrong item", resume("Marro1", 2, 4), "at 2.6 tap\nat 4.5 press umbrella\n", 12.5},
      {"Marro2, a wrong turn", resume("Marro2", 7, 1), "at 2.6 tap\nat 4 press front\n", 5.4},
  };
  for (const Case& c : cases) {
    expectLegible(c.what + std::string(": its title"), c.args, c.input, c.at, {140, 640, 800, 150},
                  kTitle, 300, 80);
    expectLegible(c.what + std::string(": try again"), c.args, c.input, c.at, {140, 840, 800, 100},
                  kHint, 200, 60);
  }
}

TEST(SceneShots, AWonRoundEndsOnAPictureOfItsOwn) {
  // A round shows some pictures whatever the outcome; a win must not end on the one a death ends
  // on. Shot 3.5 s after the press, before a won round moves to its next page.
  struct Case {
    int page, lines;
    const char *win, *lose;
  } cases[] = {
      {2, 4, "shield", "umbrella"},   {3, 3, "umbrella2", "medicine"},
      {4, 4, "medicine2", "mirror3"}, {5, 3, "mirror4", "mask4"},
      {6, 2, "mask5", "glasses5"},    {7, 2, "reason6", "glasses6"},
      {8, 2, "glasses7", "nothing7"},
  };
  for (const Case& c : cases) {
    std::string what = "Marro1 page " + std::to_string(c.page);
    Dir d;
    std::string won = (d.path / "won.png").string(), lost = (d.path / "lost.png").string();
    auto run = [&](const char* item, const std::string& file) {
      return runGame(d, resume("Marro1", c.page, c.lines) + " --shot 8.0 " + file,
                     std::string("at 2.6 tap\nat 4.5 press ") + item + "\n");
    };
    ASSERT_TRUE(run(c.win, won) && run(c.lose, lost)) << what;
    Shot a(won), b(lost);
    ASSERT_TRUE(a.s && b.s) << what;
    EXPECT_GT(difference(a, b, {0, 160, 1080, 1340}), 20) << what;  // above the text box
  }
}

TEST(SceneShots, OverlaysAndChoicesAreDrawn) {
  // An overlay: Vesk's death notice in "Marro2" covers the page it comes over.
  {
    Dir d;
    std::string before = (d.path / "before.png").string(), after = (d.path / "after.png").string();
    ASSERT_TRUE(runGame(d,
                        resume("Marro2", 15, 2) + " --shot 2.5 " + before + " --shot 4.6 " + after,
                        "at 2.6 tap\n"));
    Shot a(before), b(after);
    ASSERT_TRUE(a.s && b.s);
    EXPECT_GT(difference(a, b, {0, 0, 1080, 1300}), 20);
  }
  // Choices: their buttons carry legible captions, and the question stays on screen with them.
  struct Case {
    const char* what;
    std::string args;
    std::string input;
    double at;
    Region caption;
  } cases[] = {
      {"Marro, the steering choice",
       resume("Marro", 22, 0),
       "at 1 tap\nat 2 tap\n",
       5.5,
       {140, 1106, 800, 140}},
      {"Marro1, round one", resume("Marro1", 2, 4), "at 2.6 tap\n", 6.0, {690, 926, 330, 140}},
      {"Marro1, the dodge", resume("Marro1", 9, 4), "at 2.6 tap\n", 6.0, {506, 986, 164, 130}},
      {"Marro2, the maze", resume("Marro2", 7, 1), "at 2.6 tap\n", 5.5, {216, 1136, 164, 130}},
      {"Marro2, the wires", resume("Marro2", 24, 1), "at 2.6 tap\n", 6.5, {160, 966, 760, 130}},
      // Read to the end of page 23, its 77th line, a tap every 3.1 s.
      {"Vesk5, the bomb", "--scene Vesk5", everyFrom(1.1, 3.1, 77), 239.3, {140, 1106, 800, 140}},
  };
  for (const Case& c : cases) {
    expectLegible(c.what, c.args, c.input, c.at, c.caption, kCaption, 150, 90);
    expectLegible(c.what + std::string(": its question"), c.args, c.input, c.at, kStoryText, kText,
                  400, 110);
  }
}

}  // namespace

// The first frame's pictures are kept between launches; what comes back must be the picture
// drawn before, and a damaged or stale entry must never be shown.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/sdl/canvas.hpp"
#include "platform/sdl/picture_cache.hpp"

namespace fs = std::filesystem;
using sdlfront::PictureCache;

namespace {

class PictureCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        fs::temp_directory_path() /
        ("onemore-cache-" + std::to_string(std::hash<std::string>{}(
                                ::testing::UnitTest::GetInstance()->current_test_info()->name())));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    source_ = (dir_ / "picture.svg").string();
    writeFile(source_, "<svg width=\"4\" height=\"3\"/>");
  }
  void TearDown() override { fs::remove_all(dir_); }

  static void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static SDL_Surface* pattern(Uint32 format, int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        static_cast<Uint32*>(s->pixels)[y * s->pitch / 4 + x] =
            0x80000000u | (Uint32(y) << 8) | Uint32(x);
    return s;
  }
  std::string folder() const { return (dir_ / "kept").string(); }

  fs::path dir_;
  std::string source_;
};

TEST_F(PictureCacheTest, KeptPixelsComeBackAsTheyWere) {
  PictureCache cache(folder());
  for (Uint32 format : {sdlfront::kTextureFormat, sdlfront::kCanvasFormat}) {
    const bool opaque = format == sdlfront::kCanvasFormat;
    auto e = cache.entryFor(source_, 7, 5);
    ASSERT_FALSE(e.path.empty());
    SDL_Surface* s = pattern(format, 7, 5);
    PictureCache::write(e, s, opaque);
    bool back = !opaque;
    std::string problem;
    SDL_Surface* r = PictureCache::read(e, 7, 5, back, problem);
    ASSERT_NE(r, nullptr) << problem;
    EXPECT_EQ(r->format->format, format);
    EXPECT_EQ(back, opaque);
    for (int y = 0; y < 5; ++y)
      EXPECT_EQ(std::memcmp(static_cast<Uint8*>(r->pixels) + y * r->pitch,
                            static_cast<Uint8*>(s->pixels) + y * s->pitch, 7 * 4),
                0)
          << "row " << y;
    SDL_FreeSurface(r);
    SDL_FreeSurface(s);
  }
}

TEST_F(PictureCacheTest, AnEditedPictureOrAnotherSizeIsAnotherEntry) {
  PictureCache cache(folder());
  const std::string before = cache.entryFor(source_, 7, 5).path;
  EXPECT_NE(cache.entryFor(source_, 8, 5).path, before);
  writeFile(source_, "<svg width=\"4\" height=\"3\"><rect/></svg>");
  EXPECT_NE(cache.entryFor(source_, 7, 5).path, before);
  // Nothing to key a missing picture on, and no folder keeps nothing.
  EXPECT_TRUE(cache.entryFor((dir_ / "missing.svg").string(), 7, 5).path.empty());
  EXPECT_TRUE(PictureCache("").entryFor(source_, 7, 5).path.empty());
}

TEST_F(PictureCacheTest, ADamagedEntryIsRemovedAndNotShown) {
  PictureCache cache(folder());
  auto e = cache.entryFor(source_, 7, 5);
  SDL_Surface* s = pattern(sdlfront::kTextureFormat, 7, 5);
  PictureCache::write(e, s, false);
  SDL_FreeSurface(s);
  std::string good;
  {
    std::ifstream in(e.path, std::ios::binary);
    good.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_EQ(good.size(), 32u + 7 * 5 * 4);
  auto patched = [&](std::size_t at, std::uint32_t v) {
    std::string b = good;
    std::memcpy(b.data() + at, &v, sizeof v);
    return b;
  };
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"cut short", good.substr(0, good.size() - 3)},
      {"too long", good + "x"},
      {"only a header", good.substr(0, 32)},
      {"empty", ""},
      {"not ours", "PNG" + good.substr(3)},
      {"older version", patched(8, 0)},
      {"another width", patched(12, 6)},
      {"unknown layout", patched(20, SDL_PIXELFORMAT_RGB565)},
      {"bad flag", patched(24, 7)},
  };
  for (const auto& c : cases) {
    writeFile(e.path, c.bytes);
    bool opaque = false;
    std::string problem;
    EXPECT_EQ(PictureCache::read(e, 7, 5, opaque, problem), nullptr) << c.what;
    EXPECT_NE(problem.find(e.path), std::string::npos) << c.what << ": " << problem;
    EXPECT_FALSE(fs::exists(e.path)) << c.what;
  }
  // Not kept yet is no problem.
  bool opaque = false;
  std::string problem;
  EXPECT_EQ(PictureCache::read(e, 7, 5, opaque, problem), nullptr);
  EXPECT_TRUE(problem.empty());
}

TEST_F(PictureCacheTest, OnlyThisLaunchsEntriesAreKept) {
  PictureCache cache(folder());
  auto keep = cache.entryFor(source_, 7, 5);
  auto old = cache.entryFor(source_, 9, 9);
  SDL_Surface* s = pattern(sdlfront::kTextureFormat, 9, 9);
  PictureCache::write(keep, s, false);
  PictureCache::write(old, s, false);
  SDL_FreeSurface(s);
  const std::string leftover = old.path + ".123.tmp", other = folder() + "/notes.txt";
  writeFile(leftover, "half");
  writeFile(other, "not ours");
  cache.keepOnly({keep.path});
  EXPECT_TRUE(fs::exists(keep.path));
  EXPECT_FALSE(fs::exists(old.path));
  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_TRUE(fs::exists(other));
}

}  // namespace

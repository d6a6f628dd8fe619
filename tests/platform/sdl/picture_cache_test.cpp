// The first frame's pictures are kept between launches; what comes back must be the picture
// drawn before, and a damaged or stale entry must never be shown.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/sdl/canvas.hpp"
#include "platform/sdl/picture_cache.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using sdlfront::PictureCache;

namespace {

class PictureCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    source_ = (dir_ / "picture.svg").string();
    writeFile(source_, "<svg width=\"4\" height=\"3\"/>");
  }

  static void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // A kept entry damaged one way, for the tables of cases below.
  struct Damaged {
    const char* what;
    std::string bytes;
  };
  // `bytes` with the 32-bit word at `at` set to v.
  static std::string patched(std::string bytes, std::size_t at, std::uint32_t v) {
    std::memcpy(bytes.data() + at, &v, sizeof v);
    return bytes;
  }
  // `bytes` with the byte at `at` changed to another.
  static std::string flipped(std::string bytes, std::size_t at, std::mt19937& rng) {
    bytes[at] = static_cast<char>(bytes[at] ^ static_cast<char>(1 + rng() % 255));
    return bytes;
  }
  static SDL_Surface* pattern(Uint32 format, int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        static_cast<Uint32*>(s->pixels)[y * s->pitch / 4 + x] =
            0x80000000u | (Uint32(y) << 8) | Uint32(x);
    return s;
  }
  // Flat runs, gentle and steep gradients and a few stray pixels: every kind of code the
  // packed pixels use.
  static SDL_Surface* painting(Uint32 format, int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        Uint32 v = 0xFF102030u;
        if (x > w / 3) v = 0xFF000000u | (Uint32(x) << 16) | (Uint32(y) << 8) | Uint32(x + y);
        if (x > 2 * w / 3) v = 0xFF000000u | (Uint32(x * 7) << 16) | (Uint32(y * 13 % 256) << 8);
        if ((x * 31 + y * 17) % 97 == 0) v = 0x40000000u | Uint32(x * y);
        static_cast<Uint32*>(s->pixels)[y * s->pitch / 4 + x] = v;
      }
    return s;
  }
  static bool samePixels(SDL_Surface* a, SDL_Surface* b) {
    if (a->w != b->w || a->h != b->h) return false;
    for (int y = 0; y < a->h; ++y)
      if (std::memcmp(static_cast<Uint8*>(a->pixels) + y * a->pitch,
                      static_cast<Uint8*>(b->pixels) + y * b->pitch, std::size_t(a->w) * 4) != 0)
        return false;
    return true;
  }
  std::string folder() const { return (dir_ / "kept").string(); }

  testing_support::TempDir tmp_;
  const fs::path& dir_ = tmp_.path;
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
  // A larger picture, packed to a fraction of its pixels and back exactly.
  auto e = cache.entryFor(source_, 300, 200);
  SDL_Surface* s = painting(sdlfront::kTextureFormat, 300, 200);
  PictureCache::write(e, s, false);
  EXPECT_LT(fs::file_size(e.path), 300u * 200 * 4 / 2);
  bool opaque = true;
  std::string problem;
  SDL_Surface* r = PictureCache::read(e, 300, 200, opaque, problem);
  ASSERT_NE(r, nullptr) << problem;
  EXPECT_TRUE(samePixels(r, s));
  EXPECT_FALSE(opaque);
  SDL_FreeSurface(r);
  SDL_FreeSurface(s);
}

// Without threads a picture is packed a few rows a step: the same bytes and checksum as in one
// go, and they unpack to the picture.
TEST_F(PictureCacheTest, PackedInSlicesIsPackedInOneGo) {
  SDL_Surface* s = painting(sdlfront::kTextureFormat, 300, 200);
  sdlfront::Packed whole, sliced;
  ASSERT_TRUE(sdlfront::pack(s, false, whole));
  sdlfront::Packer packer;
  ASSERT_TRUE(packer.start(s, false, sliced));
  int steps = 1;
  while (!packer.rows(7))
    ++steps;
  EXPECT_EQ(steps, (200 + 6) / 7);
  EXPECT_EQ(sliced.bytes, whole.bytes);
  EXPECT_EQ(sliced.checksum, whole.checksum);
  EXPECT_EQ(sliced.checksum, sdlfront::pixelChecksum(s));
  SDL_Surface* back = sdlfront::unpack(sliced);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(samePixels(back, s));
  SDL_FreeSurface(back);
  SDL_FreeSurface(s);
}

TEST_F(PictureCacheTest, AnEditedPictureOrAnotherSizeIsAnotherEntry) {
  PictureCache cache(folder());
  const std::string before = cache.entryFor(source_, 7, 5).path;
  EXPECT_NE(cache.entryFor(source_, 8, 5).path, before);
  EXPECT_NE(cache.entryFor(source_, 7, 5, 1).path, before);  // made another way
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
  const std::string good = fileBytes(e.path);
  constexpr std::size_t kHeader = 40;
  ASSERT_GT(good.size(), kHeader + 7 * 5);
  auto patched = [&](std::size_t at, std::uint32_t v) { return this->patched(good, at, v); };
  // Bytes of the pixel data replaced by others at random places (seeded): a stream that no
  // longer decodes, or decodes to pixels that are not the ones kept.
  std::mt19937 rng(16);
  auto garbled = [&](int bytes) {
    std::string b = good;
    for (int i = 0; i < bytes; ++i)
      b = flipped(std::move(b), kHeader + rng() % (good.size() - kHeader), rng);
    return b;
  };
  const Damaged cases[] = {
      {"cut short", good.substr(0, good.size() - 3)},
      {"too long", good + "x"},
      {"only a header", good.substr(0, 32)},
      {"empty", ""},
      {"not ours", "PNG" + good.substr(3)},
      {"older version", patched(8, 0)},
      {"another width", patched(12, 6)},
      {"unknown layout", patched(20, SDL_PIXELFORMAT_RGB565)},
      {"bad flag", patched(24, 7)},
      {"another checksum", patched(32, 12345)},
      {"one random byte in the pixels", garbled(1)},
      {"another random byte in the pixels", garbled(1)},
      {"a third random byte in the pixels", garbled(1)},
      {"four random bytes in the pixels", garbled(4)},
      {"the pixels all random",
       [&] {
         std::string b = good;
         for (std::size_t i = kHeader; i < b.size(); ++i)
           b[i] = static_cast<char>(rng());
         return b;
       }()},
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

// Every scene's first screen is kept: beyond the budget the entries used longest ago go, and
// reading one counts as a use. Leftovers of writes cut off long ago go; other files stay.
TEST_F(PictureCacheTest, TheEntriesUsedLongestAgoGoFirst) {
  PictureCache cache(folder());
  auto oldest = cache.entryFor(source_, 7, 5);
  auto middle = cache.entryFor(source_, 8, 5);
  auto newest = cache.entryFor(source_, 9, 5);
  const auto now = fs::file_time_type::clock::now();
  int age = 3;
  for (const auto* e : {&oldest, &middle, &newest}) {
    SDL_Surface* s = pattern(sdlfront::kTextureFormat, 7 + 3 - age, 5);
    PictureCache::write(*e, s, false);
    SDL_FreeSurface(s);
    fs::last_write_time(e->path, now - std::chrono::hours(age--));
  }
  bool opaque = false;
  std::string problem;
  SDL_Surface* back = PictureCache::read(oldest, 7, 5, opaque, problem);  // used now
  ASSERT_NE(back, nullptr) << problem;
  SDL_FreeSurface(back);
  const std::string stale = middle.path + ".123.tmp", fresh = newest.path + ".456.tmp",
                    other = folder() + "/notes.txt";
  writeFile(stale, "half");
  fs::last_write_time(stale, now - std::chrono::hours(1));
  writeFile(fresh, "half, another launch is writing it");
  writeFile(other, "not ours");
  cache.trim(fs::file_size(oldest.path) + fs::file_size(newest.path));
  EXPECT_TRUE(fs::exists(oldest.path));
  EXPECT_FALSE(fs::exists(middle.path));
  EXPECT_TRUE(fs::exists(newest.path));
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(fresh));
  EXPECT_TRUE(fs::exists(other));
}

// A label's lines are kept the same way: each line's pixels come back as they were, an empty
// line stays empty, and anything that is not what was written is removed and never drawn.
TEST_F(PictureCacheTest, KeptTextComesBackAsItWasOrNotAtAll) {
  PictureCache cache(folder());
  auto e = cache.entryForText("font/40/40/250/一二三");
  ASSERT_FALSE(e.path.empty());
  EXPECT_NE(cache.entryForText("font/40/40/250/一二四").path, e.path);
  EXPECT_TRUE(PictureCache("").entryForText("font/40/40/250/一二三").path.empty());
  std::vector<SDL_Surface*> lines = {painting(sdlfront::kTextureFormat, 90, 30), nullptr,
                                     pattern(sdlfront::kTextureFormat, 7, 5)};
  int height = 0;
  std::string problem;
  std::vector<SDL_Surface*> back;
  EXPECT_FALSE(PictureCache::readText(e, height, back, problem));  // not kept yet
  EXPECT_TRUE(problem.empty());
  PictureCache::writeText(e, 42, lines);
  ASSERT_TRUE(PictureCache::readText(e, height, back, problem)) << problem;
  EXPECT_EQ(height, 42);
  ASSERT_EQ(back.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    ASSERT_EQ(back[i] == nullptr, lines[i] == nullptr) << "line " << i;
    if (!back[i]) continue;
    EXPECT_EQ(back[i]->format->format, sdlfront::kTextureFormat);
    EXPECT_TRUE(samePixels(back[i], lines[i])) << "line " << i;
    SDL_FreeSurface(back[i]);
  }
  const std::string good = fileBytes(e.path);
  constexpr std::size_t kHead = 20, kLine = 40;  // the label's header, then each line's
  auto patched = [&](std::size_t at, std::uint32_t v) { return this->patched(good, at, v); };
  std::uint32_t firstBytes = 0;  // of the first line's pixels, right after its header
  std::memcpy(&firstBytes, good.data() + kHead + 28, sizeof firstBytes);
  ASSERT_GT(firstBytes, 0u);
  std::mt19937 rng(7);
  auto garbled = [&] { return flipped(good, kHead + kLine + rng() % firstBytes, rng); };
  const Damaged cases[] = {
      {"cut short", good.substr(0, good.size() - 1)},
      {"too long", good + "x"},
      {"only the label's header", good.substr(0, kHead)},
      {"empty", ""},
      {"a picture's entry", "ompixels" + good.substr(8)},
      {"older version", patched(8, 0)},
      {"a line too many", patched(16, 4)},
      {"a line too few", patched(16, 2)},
      {"countless lines", patched(16, 0xFFFFFFFFu)},
      {"a line of another layout", patched(kHead + 20, SDL_PIXELFORMAT_RGB565)},
      {"a line of another width", patched(kHead + 12, 91)},
      {"a line's checksum", patched(kHead + 32, 12345)},
      {"a random byte in the first line's pixels", garbled()},
      {"another random byte in the first line's pixels", garbled()},
  };
  for (const auto& c : cases) {
    writeFile(e.path, c.bytes);
    problem.clear();
    EXPECT_FALSE(PictureCache::readText(e, height, back, problem)) << c.what;
    EXPECT_TRUE(back.empty()) << c.what;
    EXPECT_NE(problem.find(e.path), std::string::npos) << c.what << ": " << problem;
    EXPECT_FALSE(fs::exists(e.path)) << c.what;
  }
  for (SDL_Surface* s : lines)
    if (s) SDL_FreeSurface(s);
}

}  // namespace

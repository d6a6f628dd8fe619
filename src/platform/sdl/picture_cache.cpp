#include "platform/sdl/picture_cache.hpp"

#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/file_bytes.hpp"
#include "platform/sdl/canvas.hpp"

namespace fs = std::filesystem;

namespace sdlfront {
namespace {

// Raised whenever the way pictures are drawn or kept changes, so that no entry of an older game
// is used.
constexpr std::uint32_t kVersion = 3;
constexpr std::array<char, 8> kMagic = {'o', 'm', 'p', 'i', 'x', 'e', 'l', 's'};
constexpr const char* kSuffix = ".px";
constexpr std::size_t kMaxPixels = 4096u * 4096u;

struct Header {
  std::array<char, 8> magic;
  std::uint32_t version, w, h, format, opaque, bytes;
  std::uint32_t checksumLow, checksumHigh;
};
static_assert(sizeof(Header) == 40);

// A kept label: this, then each line as a picture is kept (a header of 0 x 0 for an empty one).
constexpr std::array<char, 8> kTextMagic = {'o', 'm', 'l', 'i', 'n', 'e', 's', '\0'};
constexpr std::uint32_t kMaxLines = 4096;
struct TextHeader {
  std::array<char, 8> magic;
  std::uint32_t version, lineHeight, lines;
};
static_assert(sizeof(TextHeader) == 20);

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

const Uint32* row(SDL_Surface* s, int y) {
  return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) +
                                         std::ptrdiff_t(y) * s->pitch);
}

// The byte stream: each pixel as one of a few short codes against the pixel before it (the same
// again, one of 64 seen lately, a small step per channel, or spelt out). Flat colours and the
// gradients the pictures are drawn with shrink to a few percent of their pixels.
constexpr std::uint8_t kIndex = 0x00, kDiff = 0x40, kLuma = 0x80, kRun = 0xC0, kRgb = 0xFE,
                       kFull = 0xFF;
constexpr int kMaxRun = 62;

struct Px {
  std::uint8_t a, r, g, b;
};
Px split(Uint32 v) {
  return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}
Uint32 join(Px p) {
  return (Uint32(p.a) << 24) | (Uint32(p.r) << 16) | (Uint32(p.g) << 8) | Uint32(p.b);
}
unsigned slot(Px p) {
  return (unsigned(p.r) * 3 + unsigned(p.g) * 5 + unsigned(p.b) * 7 + unsigned(p.a) * 11) % 64;
}

// One picture's header and pixels at the file's position, with `left` bytes to the file's end
// (less what was read, after): null, or what is wrong with them. A header of 0 x 0 with no bytes
// is an empty line of a label (`p.w` stays 0).
const char* readPicture(std::FILE* f, std::uintmax_t& left, Packed& p) {
  Header hd{};
  if (left < sizeof hd || std::fread(&hd, sizeof hd, 1, f) != 1 || hd.magic != kMagic ||
      hd.version != kVersion)
    return "is not one of ours";
  left -= sizeof hd;
  if (hd.bytes > left) return "is cut short";
  left -= hd.bytes;
  p = Packed{};
  if (hd.w == 0 && hd.h == 0 && hd.bytes == 0) return nullptr;
  if (hd.w == 0 || hd.h == 0 || std::uintmax_t(hd.w) * hd.h > kMaxPixels ||
      (hd.format != kTextureFormat && hd.format != kCanvasFormat) || hd.opaque > 1)
    return "has the wrong size or layout";
  p.w = int(hd.w);
  p.h = int(hd.h);
  p.format = hd.format;
  p.opaque = hd.opaque == 1;
  p.checksum = (std::uint64_t(hd.checksumHigh) << 32) | hd.checksumLow;
  p.bytes.resize(hd.bytes);
  if (p.bytes.empty() || std::fread(p.bytes.data(), 1, p.bytes.size(), f) != p.bytes.size())
    return "cannot be read";
  return nullptr;
}

// Writes an entry aside and renames it into place, so that a reader never sees half of one: a
// kept label's header (or none), then each picture.
void writeEntry(const std::string& path, const TextHeader* head, const Packed* const* pictures,
                std::size_t n) {
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  const std::string tmp = path + "." +
                          std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id())) +
                          ".tmp";
  bool ok = false;
  {
    File f(std::fopen(tmp.c_str(), "wb"));
    if (f) {
      ok = !head || std::fwrite(head, sizeof *head, 1, f.get()) == 1;
      for (std::size_t i = 0; ok && i < n; ++i) {
        const Packed& p = *pictures[i];
        const Header hd{kMagic,
                        kVersion,
                        std::uint32_t(p.w),
                        std::uint32_t(p.h),
                        p.w ? p.format : 0u,
                        p.opaque ? 1u : 0u,
                        std::uint32_t(p.size()),
                        std::uint32_t(p.checksum),
                        std::uint32_t(p.checksum >> 32)};
        // An empty line has no bytes (and no buffer to hand fwrite).
        ok = std::fwrite(&hd, sizeof hd, 1, f.get()) == 1 &&
             (p.size() == 0 || std::fwrite(p.bytes.data(), 1, p.size(), f.get()) == p.size());
      }
      ok = std::fclose(f.release()) == 0 && ok;
    }
  }
  if (ok) fs::rename(tmp, path, ec);
  if (!ok || ec) fs::remove(tmp, ec);
}

// The checksum's lanes: four of two pixels each, so that the multiplications do not wait on each
// other and a picture is summed at about the speed it is read.
constexpr std::uint64_t kSumStep = 0x100000001b3ull;
using Lanes = std::array<std::uint64_t, 4>;
constexpr Lanes kLanes = {1469598103934665603ull, 0x9e3779b97f4a7c15ull, 0xc2b2ae3d27d4eb4full,
                          0x165667b19e3779f9ull};

void sumRow(Lanes& h, const Uint32* p, int w) {
  int x = 0;
  for (; x + 8 <= w; x += 8)
    for (std::size_t i = 0; i < 4; ++i) {
      std::uint64_t two;
      std::memcpy(&two, p + x + 2 * i, sizeof two);
      h[i] = (h[i] ^ two) * kSumStep;
    }
  for (; x < w; ++x)
    h[0] = (h[0] ^ p[x]) * kSumStep;
}

std::uint64_t sum(const Lanes& h, int w, int rows) {
  const std::uint64_t all = h[0] ^ std::rotl(h[1], 16) ^ std::rotl(h[2], 32) ^ std::rotl(h[3], 48);
  return (all ^ (all >> 29)) * kSumStep ^ (std::uint64_t(w) << 32) ^ std::uint64_t(rows);
}

}  // namespace

std::uint64_t pixelChecksum(SDL_Surface* s) {
  Lanes h = kLanes;
  for (int y = 0; y < s->h; ++y)
    sumRow(h, row(s, y), s->w);
  return sum(h, s->w, s->h);
}

bool Packer::start(SDL_Surface* s, bool opaque, Packed& out) {
  if (!s || s->format->BytesPerPixel != 4 || s->w <= 0 || s->h <= 0) return false;
  s_ = s;
  out_ = &out;
  y_ = 0;
  out.w = s->w;
  out.h = s->h;
  out.format = s->format->format;
  out.opaque = opaque;
  out.bytes.clear();
  out.bytes.reserve(std::size_t(s->w) * std::size_t(s->h) / 8 + 64);
  seen_ = {};
  prev_ = 0xFF000000u;
  run_ = 0;
  lanes_ = kLanes;
  return true;
}

bool Packer::rows(int n) {
  if (!s_) return true;
  SDL_Surface* s = s_;
  std::vector<std::uint8_t>& b = out_->bytes;
  std::array<Uint32, 64>& seen = seen_;
  Uint32 prev = prev_;
  int run = run_;
  for (const int end = std::min(s->h, y_ + std::max(1, n)); y_ < end; ++y_) {
    const Uint32* p = row(s, y_);
    sumRow(lanes_, p, s->w);
    for (int x = 0; x < s->w; ++x) {
      const Uint32 v = p[x];
      if (v == prev) {
        if (++run == kMaxRun) {
          b.push_back(std::uint8_t(kRun | (run - 1)));
          run = 0;
        }
        continue;
      }
      if (run) {
        b.push_back(std::uint8_t(kRun | (run - 1)));
        run = 0;
      }
      const Px c = split(v), q = split(prev);
      const unsigned i = slot(c);
      prev = v;
      if (seen[i] == v) {
        b.push_back(std::uint8_t(kIndex | i));
        continue;
      }
      seen[i] = v;
      if (c.a != q.a) {
        b.insert(b.end(), {kFull, c.r, c.g, c.b, c.a});
        continue;
      }
      const int dr = std::int8_t(std::uint8_t(c.r - q.r)),
                dg = std::int8_t(std::uint8_t(c.g - q.g)),
                db = std::int8_t(std::uint8_t(c.b - q.b));
      const int rg = dr - dg, bg = db - dg;
      if (dr >= -2 && dr <= 1 && dg >= -2 && dg <= 1 && db >= -2 && db <= 1) {
        b.push_back(std::uint8_t(kDiff | ((dr + 2) << 4) | ((dg + 2) << 2) | (db + 2)));
      } else if (dg >= -32 && dg <= 31 && rg >= -8 && rg <= 7 && bg >= -8 && bg <= 7) {
        b.push_back(std::uint8_t(kLuma | (dg + 32)));
        b.push_back(std::uint8_t(((rg + 8) << 4) | (bg + 8)));
      } else {
        b.insert(b.end(), {kRgb, c.r, c.g, c.b});
      }
    }
  }
  prev_ = prev;
  run_ = run;
  if (y_ < s->h) return false;
  if (run) b.push_back(std::uint8_t(kRun | (run - 1)));
  out_->checksum = sum(lanes_, s->w, s->h);
  // Kept in memory for a while: no more than the bytes themselves, not what was reserved.
  b.shrink_to_fit();
  s_ = nullptr;
  return true;
}

bool pack(SDL_Surface* s, bool opaque, Packed& out) {
  Packer p;
  if (!p.start(s, opaque, out)) return false;
  p.rows(s->h);
  return true;
}

SDL_Surface* unpack(const Packed& p) {
  if (p.w <= 0 || p.h <= 0 || std::size_t(p.w) * std::size_t(p.h) > kMaxPixels) return nullptr;
  SDL_Surface* s = uncleared(p.w, p.h, p.format);  // every pixel is written below
  if (!s) return nullptr;
  const std::uint8_t* in = p.bytes.data();
  const std::uint8_t* end = in + p.bytes.size();
  std::array<Uint32, 64> seen{};
  Uint32 prev = 0xFF000000u;
  int run = 0;
  bool ok = true;
  for (int y = 0; ok && y < p.h; ++y) {
    auto* out =
        reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + std::ptrdiff_t(y) * s->pitch);
    for (int x = 0; x < p.w;) {
      if (run > 0) {  // a run may go on into the next row
        const int n = std::min(run, p.w - x);
        std::fill_n(out + x, n, prev);
        x += n;
        run -= n;
        continue;
      }
      if (in == end) {
        ok = false;
        break;
      }
      const std::uint8_t op = *in++;
      Px c = split(prev);
      if (op == kRgb || op == kFull) {
        const std::ptrdiff_t need = op == kRgb ? 3 : 4;
        if (end - in < need) {
          ok = false;
          break;
        }
        c.r = in[0];
        c.g = in[1];
        c.b = in[2];
        if (op == kFull) c.a = in[3];
        in += need;
      } else if ((op & 0xC0) == kIndex) {
        prev = seen[op];
        out[x++] = prev;
        continue;
      } else if ((op & 0xC0) == kDiff) {
        c.r = std::uint8_t(c.r + ((op >> 4) & 3) - 2);
        c.g = std::uint8_t(c.g + ((op >> 2) & 3) - 2);
        c.b = std::uint8_t(c.b + (op & 3) - 2);
      } else if ((op & 0xC0) == kLuma) {
        if (in == end) {
          ok = false;
          break;
        }
        const int dg = (op & 0x3F) - 32, second = *in++;
        c.r = std::uint8_t(c.r + dg + ((second >> 4) - 8));
        c.g = std::uint8_t(c.g + dg);
        c.b = std::uint8_t(c.b + dg + ((second & 15) - 8));
      } else {  // a run of the pixel before
        run = (op & 0x3F) + 1;
        continue;
      }
      prev = join(c);
      seen[slot(c)] = prev;
      out[x++] = prev;
    }
  }
  // Every byte used and no run left over, and the pixels they give are the ones kept.
  if (!ok || in != end || run != 0 || pixelChecksum(s) != p.checksum) {
    SDL_FreeSurface(s);
    return nullptr;
  }
  return s;
}

std::string PictureCache::defaultFolder() {
  if (const char* x = std::getenv("XDG_CACHE_HOME"); x && *x == '/')
    return std::string(x) + "/onemore/pictures";
  if (const char* h = std::getenv("HOME"); h && *h == '/')
    return std::string(h) + "/.cache/onemore/pictures";
  return {};
}

PictureCache::Entry PictureCache::entryFor(const std::string& file, int w, int h,
                                           std::uint32_t variant) const {
  std::string bytes;
  if (folder_.empty() || w <= 0 || h <= 0 || plat::readWhole(file, bytes) != plat::FileRead::Read)
    return {};
  SDL_version img;
  SDL_IMAGE_VERSION(&img);
  const SDL_version* linked = IMG_Linked_Version();
  std::uint32_t parts[] = {
      kVersion,      std::uint32_t(w), std::uint32_t(h),         linked->major,
      linked->minor, linked->patch,    std::uint32_t(img.major), std::uint32_t(img.minor),
      variant};
  std::uint64_t hash = plat::fnv(plat::kFnvStart, parts, sizeof parts);
  hash = plat::fnv(hash, bytes.data(), bytes.size());
  char name[64];
  std::snprintf(name, sizeof name, "%016llx-%dx%d%s", static_cast<unsigned long long>(hash), w, h,
                kSuffix);
  return {folder_ + "/" + name};
}

bool PictureCache::touch(const Entry& e) {
  if (e.path.empty()) return false;
  std::error_code ec;
  fs::last_write_time(e.path, fs::file_time_type::clock::now(), ec);
  return !ec;
}

SDL_Surface* PictureCache::read(const Entry& e, int w, int h, bool& opaque, std::string& problem,
                                Packed* packed) {
  if (e.path.empty()) return nullptr;
  File f(std::fopen(e.path.c_str(), "rb"));
  if (!f) return nullptr;  // not kept yet
  auto damaged = [&](const char* what) -> SDL_Surface* {
    problem = "the kept picture " + e.path + " " + what + "; it is drawn again";
    f.reset();
    std::error_code ec;
    fs::remove(e.path, ec);
    return nullptr;
  };
  std::error_code ec;
  std::uintmax_t left = fs::file_size(e.path, ec);
  if (ec) return damaged("cannot be measured");
  Packed p;
  if (const char* wrong = readPicture(f.get(), left, p)) return damaged(wrong);
  if (p.w != w || p.h != h) return damaged("has the wrong size or layout");
  if (left != 0) return damaged("is too long");
  SDL_Surface* s = unpack(p);
  if (!s) return damaged("does not match its checksum");
  f.reset();
  fs::last_write_time(e.path, fs::file_time_type::clock::now(), ec);  // used now: kept longest
  opaque = p.opaque;
  if (packed) *packed = std::move(p);
  return s;
}

void PictureCache::write(const Entry& e, SDL_Surface* s, bool opaque) {
  Packed p;
  if (!e.path.empty() && pack(s, opaque, p)) write(e, p);
}

void PictureCache::write(const Entry& e, const Packed& p) {
  if (e.path.empty() || p.w <= 0 || p.h <= 0 || p.size() > 0xFFFFFFFFu) return;
  const Packed* one = &p;
  writeEntry(e.path, nullptr, &one, 1);
}

PictureCache::Entry PictureCache::entryForText(std::string_view key) const {
  if (folder_.empty()) return {};
  std::uint64_t hash = plat::fnv(plat::kFnvStart, &kVersion, sizeof kVersion);
  hash = plat::fnv(hash, key.data(), key.size());
  char name[64];
  std::snprintf(name, sizeof name, "%016llx-text%s", static_cast<unsigned long long>(hash),
                kSuffix);
  return {folder_ + "/" + name};
}

bool PictureCache::readText(const Entry& e, int& lineHeight, std::vector<SDL_Surface*>& lines,
                            std::string& problem) {
  lines.clear();
  if (e.path.empty()) return false;
  File f(std::fopen(e.path.c_str(), "rb"));
  if (!f) return false;  // not kept yet
  auto damaged = [&](const char* what) {
    problem = "the kept text " + e.path + " " + what + "; it is laid out again";
    for (SDL_Surface* s : lines)
      if (s) SDL_FreeSurface(s);
    lines.clear();
    f.reset();
    std::error_code ec;
    fs::remove(e.path, ec);
    return false;
  };
  std::error_code ec;
  std::uintmax_t left = fs::file_size(e.path, ec);
  if (ec) return damaged("cannot be measured");
  TextHeader th{};
  if (left < sizeof th || std::fread(&th, sizeof th, 1, f.get()) != 1 || th.magic != kTextMagic ||
      th.version != kVersion)
    return damaged("is not one of ours");
  left -= sizeof th;
  if (th.lines > kMaxLines || th.lineHeight > 0xFFFFu) return damaged("has the wrong layout");
  for (std::uint32_t i = 0; i < th.lines; ++i) {
    Packed p;
    if (const char* wrong = readPicture(f.get(), left, p)) return damaged(wrong);
    SDL_Surface* s = nullptr;
    if (p.w && !(s = unpack(p))) return damaged("does not match its checksum");
    lines.push_back(s);
  }
  if (left != 0) return damaged("is too long");
  f.reset();
  fs::last_write_time(e.path, fs::file_time_type::clock::now(), ec);  // used now: kept longest
  lineHeight = int(th.lineHeight);
  return true;
}

void PictureCache::writeText(const Entry& e, int lineHeight,
                             const std::vector<SDL_Surface*>& lines) {
  if (e.path.empty() || lineHeight < 0 || lineHeight > 0xFFFF || lines.size() > kMaxLines) return;
  std::vector<Packed> packed(lines.size());
  std::vector<const Packed*> all;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SDL_Surface* s = lines[i];
    if (s && ((s->format->format != kTextureFormat && s->format->format != kCanvasFormat) ||
              !pack(s, false, packed[i]) || packed[i].size() > 0xFFFFFFFFu))
      return;
    all.push_back(&packed[i]);
  }
  const TextHeader th{kTextMagic, kVersion, std::uint32_t(lineHeight), std::uint32_t(lines.size())};
  writeEntry(e.path, &th, all.data(), all.size());
}

void PictureCache::trim(std::uintmax_t budget) const {
  if (folder_.empty()) return;
  struct Kept {
    fs::file_time_type used;
    std::uintmax_t size;
    fs::path path;
  };
  std::vector<Kept> kept;
  std::uintmax_t total = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    const std::string name = p.filename().string();
    std::error_code one;
    if (p.extension() == ".tmp" && name.find(kSuffix) != std::string::npos) {
      // A write cut off long enough ago that no other launch is still busy with it.
      auto t = fs::last_write_time(p, one);
      if (!one && fs::file_time_type::clock::now() - t > std::chrono::minutes(10))
        fs::remove(p, one);
    } else if (p.extension() == kSuffix) {
      Kept k{fs::last_write_time(p, one), fs::file_size(p, one), p};
      if (one) continue;
      total += k.size;
      kept.push_back(std::move(k));
    }
  }
  std::sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.used < b.used; });
  for (const Kept& k : kept) {
    if (total <= budget) break;
    std::error_code rm;
    if (fs::remove(k.path, rm)) total -= k.size;
  }
}

}  // namespace sdlfront

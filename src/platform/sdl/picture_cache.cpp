#include "platform/sdl/picture_cache.hpp"

#include <SDL_image.h>

#include <array>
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

#include "platform/sdl/canvas.hpp"

namespace fs = std::filesystem;

namespace sdlfront {
namespace {

// Raised whenever the way pictures are drawn changes, so that no entry of an older game is used.
constexpr std::uint32_t kVersion = 1;
constexpr std::array<char, 8> kMagic = {'o', 'm', 'p', 'i', 'x', 'e', 'l', 's'};
constexpr const char* kSuffix = ".px";

struct Header {
  std::array<char, 8> magic;
  std::uint32_t version, w, h, format, opaque, reserved;
};
static_assert(sizeof(Header) == 32);

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::uint64_t fnv(std::uint64_t h, const void* p, std::size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  for (std::size_t i = 0; i < n; ++i)
    h = (h ^ b[i]) * 1099511628211ull;
  return h;
}

bool readAll(const std::string& file, std::vector<char>& out) {
  File f(std::fopen(file.c_str(), "rb"));
  if (!f) return false;
  std::error_code ec;
  auto size = fs::file_size(file, ec);
  if (ec || size > (64u << 20)) return false;
  out.resize(std::size_t(size));
  return std::fread(out.data(), 1, out.size(), f.get()) == out.size();
}

}  // namespace

std::string PictureCache::defaultFolder() {
  if (const char* x = std::getenv("XDG_CACHE_HOME"); x && *x == '/')
    return std::string(x) + "/onemore/pictures";
  if (const char* h = std::getenv("HOME"); h && *h == '/')
    return std::string(h) + "/.cache/onemore/pictures";
  return {};
}

PictureCache::Entry PictureCache::entryFor(const std::string& file, int w, int h) const {
  std::vector<char> bytes;
  if (folder_.empty() || w <= 0 || h <= 0 || !readAll(file, bytes)) return {};
  SDL_version img;
  SDL_IMAGE_VERSION(&img);
  const SDL_version* linked = IMG_Linked_Version();
  std::uint32_t parts[] = {
      kVersion,      std::uint32_t(w), std::uint32_t(h),         linked->major,
      linked->minor, linked->patch,    std::uint32_t(img.major), std::uint32_t(img.minor)};
  std::uint64_t hash = fnv(1469598103934665603ull, parts, sizeof parts);
  hash = fnv(hash, bytes.data(), bytes.size());
  char name[64];
  std::snprintf(name, sizeof name, "%016llx-%dx%d%s", static_cast<unsigned long long>(hash), w, h,
                kSuffix);
  return {folder_ + "/" + name};
}

SDL_Surface* PictureCache::read(const Entry& e, int w, int h, bool& opaque, std::string& problem) {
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
  Header hd{};
  std::error_code ec;
  const auto size = fs::file_size(e.path, ec);
  if (ec) return damaged("cannot be measured");
  if (std::fread(&hd, sizeof hd, 1, f.get()) != 1 || hd.magic != kMagic || hd.version != kVersion)
    return damaged("is not one of ours");
  if (hd.w != std::uint32_t(w) || hd.h != std::uint32_t(h) ||
      (hd.format != kTextureFormat && hd.format != kCanvasFormat) || hd.opaque > 1)
    return damaged("has the wrong size or layout");
  const std::size_t row = std::size_t(w) * 4;
  if (size != sizeof hd + row * std::size_t(h)) return damaged("is cut short or too long");
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, hd.format);
  if (!s) return nullptr;
  bool ok = true;
  for (int y = 0; ok && y < h; ++y)
    ok = std::fread(static_cast<Uint8*>(s->pixels) + std::ptrdiff_t(y) * s->pitch, 1, row,
                    f.get()) == row;
  if (!ok) {
    SDL_FreeSurface(s);
    return damaged("cannot be read");
  }
  opaque = hd.opaque == 1;
  return s;
}

void PictureCache::write(const Entry& e, SDL_Surface* s, bool opaque) {
  if (e.path.empty() || !s || s->format->BytesPerPixel != 4) return;
  std::error_code ec;
  fs::create_directories(fs::path(e.path).parent_path(), ec);
  // Written aside and renamed, so a reader never sees half an entry.
  const std::string tmp = e.path + "." +
                          std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id())) +
                          ".tmp";
  bool ok = false;
  {
    File f(std::fopen(tmp.c_str(), "wb"));
    if (f) {
      Header hd{
          kMagic,           kVersion, std::uint32_t(s->w), std::uint32_t(s->h), s->format->format,
          opaque ? 1u : 0u, 0};
      ok = std::fwrite(&hd, sizeof hd, 1, f.get()) == 1;
      const std::size_t row = std::size_t(s->w) * 4;
      for (int y = 0; ok && y < s->h; ++y)
        ok = std::fwrite(static_cast<const Uint8*>(s->pixels) + std::ptrdiff_t(y) * s->pitch, 1,
                         row, f.get()) == row;
      ok = std::fclose(f.release()) == 0 && ok;
    }
  }
  if (ok) fs::rename(tmp, e.path, ec);
  if (!ok || ec) fs::remove(tmp, ec);
}

void PictureCache::keepOnly(const std::set<std::string>& paths) const {
  if (folder_.empty()) return;
  std::error_code ec;
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    const std::string name = p.filename().string();
    // Only what this cache wrote: its entries, and the leftovers of a write cut off.
    const bool ours = (p.extension() == kSuffix) ||
                      (p.extension() == ".tmp" && name.find(kSuffix) != std::string::npos);
    if (ours && !paths.count(p.string())) {
      std::error_code rm;
      fs::remove(p, rm);
    }
  }
}

}  // namespace sdlfront

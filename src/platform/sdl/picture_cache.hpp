// Pictures kept as compressed pixels: on disk between launches (the first screen of every scene,
// so that no scene waits for its SVGs to be rasterised again), and in memory for the pictures
// that were shown and let go (the start menu comes back after every chapter).
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sdlfront {

// The pixels of a 32-bit surface, compressed without loss, with a checksum of the pixels.
struct Packed {
  int w = 0, h = 0;
  Uint32 format = 0;
  bool opaque = false;
  std::uint64_t checksum = 0;
  std::vector<std::uint8_t> bytes;
  std::size_t size() const { return bytes.size(); }
};
// Null when the surface is not 32 bits a pixel.
bool pack(SDL_Surface* s, bool opaque, Packed& out);
// pack() a few rows at a time, for where there are no threads: the same bytes in the end.
class Packer {
 public:
  // False, and nothing to pack, when the surface is not 32 bits a pixel. The surface and `out`
  // must stay until the last row is in.
  bool start(SDL_Surface* s, bool opaque, Packed& out);
  // Packs up to n more rows; true once every row is in `out`, with its checksum.
  bool rows(int n);

 private:
  SDL_Surface* s_ = nullptr;
  Packed* out_ = nullptr;
  int y_ = 0, run_ = 0;
  std::array<Uint32, 64> seen_{};
  Uint32 prev_ = 0;
  std::array<std::uint64_t, 4> lanes_{};
};
// Null when the bytes do not decode to exactly w x h pixels or the pixels do not match the
// checksum.
SDL_Surface* unpack(const Packed& p);
// A checksum of the rows of a 32-bit surface.
std::uint64_t pixelChecksum(SDL_Surface* s);

class PictureCache {
 public:
  // An empty folder keeps nothing.
  explicit PictureCache(std::string folder) : folder_(std::move(folder)) {}
  // `$XDG_CACHE_HOME/onemore/pictures`, else `~/.cache/onemore/pictures`; empty without either.
  static std::string defaultFolder();
  // What the folder may hold; the entries used longest ago go first.
  static constexpr std::uintmax_t kBudget = 48u << 20;

  struct Entry {
    std::string path;  // empty: the picture cannot be kept
  };
  // Where `file` drawn at w x h is kept: named after a hash of its bytes, so an edited picture
  // is never shown from an old entry. Pictures made one way (`variant`) are kept apart from
  // those made another.
  Entry entryFor(const std::string& file, int w, int h, std::uint32_t variant = 0) const;
  // The kept pixels, or null when there are none. A damaged entry (a wrong header, a cut or
  // garbled payload, pixels that do not match their checksum) is removed and `problem` says
  // so; the caller draws the picture again. A kept entry read is marked as used now. With
  // `packed`, the entry's packed pixels go there too (no need to pack them again).
  static SDL_Surface* read(const Entry& e, int w, int h, bool& opaque, std::string& problem,
                           Packed* packed = nullptr);
  // Whether an entry is kept there, without reading it; if so it is marked as used now.
  static bool touch(const Entry& e);
  // Best effort: a full disk or a read-only folder only costs a later scene its time.
  static void write(const Entry& e, SDL_Surface* s, bool opaque);
  static void write(const Entry& e, const Packed& p);

  // A label's lines as they were drawn (one 32-bit surface each, null for an empty one), kept
  // under a name made from `key`, which holds everything that decides them: the font's bytes,
  // the sizes, the width and the text.
  Entry entryForText(std::string_view key) const;
  // False when nothing is kept there; a damaged entry is removed and `problem` says so. The
  // caller owns the surfaces.
  static bool readText(const Entry& e, int& lineHeight, std::vector<SDL_Surface*>& lines,
                       std::string& problem);
  // Best effort, as write() is; lines of other layouts are not kept.
  static void writeText(const Entry& e, int lineHeight, const std::vector<SDL_Surface*>& lines);
  // Removes the entries used longest ago until the folder holds at most `budget` bytes, and the
  // leftovers of writes that were cut off. Files that are not entries are left alone.
  void trim(std::uintmax_t budget = kBudget) const;

 private:
  std::string folder_;
};

}  // namespace sdlfront

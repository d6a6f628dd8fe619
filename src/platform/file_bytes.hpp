// A data file read whole, what kind of file a name says, and the hash that names what the game
// keeps between launches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace plat {

enum class FileRead { Read, Missing, Unreadable };

// The file's whole text, read in large pieces: no stream, which goes a character at a time and
// whose first use sets up the locales (both slow parts of a browser's start).
inline FileRead readWhole(const std::string& file, std::string& text) {
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (!in) return FileRead::Missing;
  text.clear();
  char piece[16384];
  for (std::size_t n; (n = std::fread(piece, 1, sizeof piece, in)) > 0;)
    text.append(piece, n);
  const bool bad = std::ferror(in) != 0;
  std::fclose(in);
  return bad ? FileRead::Unreadable : FileRead::Read;
}

// Whether a file's name ends in `tail` (lower case, ".svg"), in any case.
inline bool hasExtension(std::string_view name, std::string_view tail) {
  if (name.size() < tail.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    char c = name[name.size() - tail.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != tail[i]) return false;
  }
  return true;
}

// 64-bit FNV-1a over n bytes, on from `h` (kFnvStart to begin).
constexpr std::uint64_t kFnvStart = 1469598103934665603ull;
inline std::uint64_t fnv(std::uint64_t h, const void* p, std::size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  for (std::size_t i = 0; i < n; ++i)
    h = (h ^ b[i]) * 1099511628211ull;
  return h;
}

}  // namespace plat

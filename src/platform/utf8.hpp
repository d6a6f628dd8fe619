// UTF-8, read and written in one place: what a valid sequence is (no overlong forms, no
// surrogates, nothing past U+10FFFF), a character and its length, counting, and cutting without
// splitting a character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace plat::utf8 {

// The length of the valid sequence that starts at s[i], or 0 when none does.
inline std::size_t sequence(std::string_view s, std::size_t i) {
  if (i >= s.size()) return 0;
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = at(i);
  if (c < 0x80) return 1;
  std::size_t n = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // the range of the first continuation byte
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  if (at(i + 1) < lo || at(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < n; ++k)
    if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
  return n;
}

// The character that starts at s[i], and in `length` how many bytes it takes: U+FFFD and one byte
// where no valid sequence starts.
inline char32_t decode(std::string_view s, std::size_t i, std::size_t& length) {
  const std::size_t n = sequence(s, i);
  length = n == 0 ? 1 : n;
  if (n == 0) return 0xFFFD;
  const auto b = static_cast<unsigned char>(s[i]);
  char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
  for (std::size_t k = 1; k < n; ++k)
    c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return c;
}

// Calls f(character) for each character of s, U+FFFD for each byte that starts none.
template <class F>
void forEach(std::string_view s, F&& f) {
  for (std::size_t i = 0, n = 0; i < s.size(); i += n)
    f(decode(s, i, n));
}

inline std::size_t count(std::string_view s) {
  std::size_t n = 0;
  forEach(s, [&](char32_t) { ++n; });
  return n;
}

inline void append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The greatest cut at or before `at` that splits no character.
inline std::size_t cut(std::string_view s, std::size_t at) {
  if (at >= s.size()) return s.size();
  while (at > 0 && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80)
    --at;
  return at;
}

}  // namespace plat::utf8

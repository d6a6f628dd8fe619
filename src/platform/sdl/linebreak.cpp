#include "platform/sdl/linebreak.hpp"

#include <algorithm>
#include <array>

namespace sdlfront {
namespace {

// Characters that may not start a line: they stay with what comes before.
constexpr std::array<char32_t, 36> kClosing = {
    U'，', U'。', U'、', U'：', U'；', U'？', U'！', U'）', U'」', U'』', U'”', U'’',
    U'》', U'〉', U'】', U'〕', U'〗', U'〙', U'〛', U'］', U'｝', U'．', U'…', U'‥',
    U'·',  U'・', U'～', U',',  U'.',  U'!',  U'?',  U':',  U';',  U')',  U']', U'}'};
// Characters that may not end a line: they stay with what comes after.
constexpr std::array<char32_t, 16> kOpening = {U'（', U'「', U'『', U'“',  U'‘',  U'《',
                                               U'〈', U'【', U'〔', U'〖', U'〘', U'〚',
                                               U'［', U'｛', U'(',  U'['};

enum class Kind { Space, Cjk, Dash, Closing, Opening, Word };

bool isAsciiBracket(char32_t c) {
  return c < 0x80;
}

Kind classify(char32_t c) {
  if (c == U' ' || c == U'\t' || c == 0x3000) return Kind::Space;
  if (std::find(kClosing.begin(), kClosing.end(), c) != kClosing.end()) return Kind::Closing;
  if (std::find(kOpening.begin(), kOpening.end(), c) != kOpening.end()) return Kind::Opening;
  if (c == 0x2014 || c == 0x2015 || c == 0x2E3A) return Kind::Dash;
  if ((c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
      (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
      (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF))
    return Kind::Cjk;
  return Kind::Word;
}

// Length in bytes of the UTF-8 sequence at s[i] and its code point; a broken sequence counts as
// one byte of U+FFFD so bad text still lays out.
std::size_t decode(std::string_view s, std::size_t i, char32_t& out) {
  auto b = static_cast<unsigned char>(s[i]);
  std::size_t n = b < 0x80           ? 1
                  : (b >> 5) == 0x6  ? 2
                  : (b >> 4) == 0xE  ? 3
                  : (b >> 3) == 0x1E ? 4
                                     : 0;
  if (n == 0 || i + n > s.size()) {
    out = 0xFFFD;
    return 1;
  }
  char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
  for (std::size_t k = 1; k < n; ++k) {
    auto cb = static_cast<unsigned char>(s[i + k]);
    if ((cb >> 6) != 0x2) {
      out = 0xFFFD;
      return 1;
    }
    c = (c << 6) | (cb & 0x3F);
  }
  out = c;
  return n;
}

struct Unit {
  std::string core;    // what must stay together
  std::string spaces;  // may hang past the line's end
};

std::vector<Unit> units(std::string_view para) {
  std::vector<Unit> out;
  std::string prefix;  // leading spaces and opening brackets waiting for their unit
  bool inWord = false;
  auto attachToLast = [&](std::string_view bytes) {
    Unit& u = out.back();
    u.core += u.spaces;
    u.core += bytes;
    u.spaces.clear();
  };
  for (std::size_t i = 0; i < para.size();) {
    char32_t c = 0;
    std::size_t n = decode(para, i, c);
    std::string_view bytes = para.substr(i, n);
    i += n;
    switch (classify(c)) {
      case Kind::Space:
        if (out.empty() || !prefix.empty()) {
          prefix += bytes;
        } else {
          out.back().spaces += bytes;
        }
        inWord = false;
        break;
      case Kind::Closing:
        if (inWord && out.back().spaces.empty()) {
          out.back().core += bytes;  // "Hello," is one word
        } else if (!prefix.empty() || out.empty()) {
          prefix += bytes;
        } else {
          attachToLast(bytes);
        }
        break;
      case Kind::Opening:
        if (inWord && out.back().spaces.empty() && isAsciiBracket(c)) {
          out.back().core += bytes;  // "f(x)"
        } else {
          prefix += bytes;
          inWord = false;
        }
        break;
      case Kind::Dash:
        // A run of dashes is one mark and is never split.
        if (prefix.empty() && !out.empty() && out.back().spaces.empty() &&
            out.back().core.size() >= bytes.size() &&
            out.back().core.compare(out.back().core.size() - bytes.size(), bytes.size(), bytes) ==
                0) {
          out.back().core += bytes;
        } else {
          out.push_back({prefix + std::string(bytes), {}});
          prefix.clear();
        }
        inWord = false;
        break;
      case Kind::Cjk:
        out.push_back({prefix + std::string(bytes), {}});
        prefix.clear();
        inWord = false;
        break;
      case Kind::Word:
        if (inWord && out.back().spaces.empty()) {
          out.back().core += bytes;
        } else {
          out.push_back({prefix + std::string(bytes), {}});
          prefix.clear();
          inWord = true;
        }
        break;
    }
  }
  if (!prefix.empty()) {
    if (out.empty()) {
      out.push_back({prefix, {}});
    } else {
      attachToLast(prefix);
    }
  }
  return out;
}

void trimTrailingSpaces(std::string& s) {
  for (;;) {
    if (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
      s.pop_back();
    } else if (s.size() >= 3 && s.compare(s.size() - 3, 3, "\xE3\x80\x80") == 0) {
      s.resize(s.size() - 3);
    } else {
      return;
    }
  }
}

// Characters in a piece of text, spaces not counted.
int characters(std::string_view s) {
  int n = 0;
  for (std::size_t i = 0; i < s.size();) {
    char32_t c = 0;
    i += decode(s, i, c);
    if (classify(c) != Kind::Space) ++n;
  }
  return n;
}

struct Piece {
  std::string core, spaces;
  float w = 0, sw = 0;
  bool whole = true;  // false for a piece of a unit broken between characters
};

void breakParagraph(std::string_view para, float width, const MeasureFn& measure,
                    std::vector<std::string>& lines) {
  constexpr float kSlack = 1e-3f;  // sums of widths are not exact
  constexpr int kOrphan = 2;       // a last row this short looks left over
  constexpr std::size_t kMoveAtMost = 4;
  const bool wrap = width > 0;
  std::vector<std::vector<Piece>> rows(1);
  float rowW = 0;
  auto put = [&](Piece p) {
    if (wrap && !rows.back().empty() && rowW + p.w > width + kSlack) {
      rows.emplace_back();
      rowW = 0;
    }
    rowW += p.w + p.sw;
    rows.back().push_back(std::move(p));
  };
  for (const Unit& u : units(para)) {
    float w = wrap ? measure(u.core) : 0;
    float sw = wrap && !u.spaces.empty() ? measure(u.spaces) : 0;
    if (wrap && w > width + kSlack) {
      // Too wide for any line: break it between characters.
      if (!rows.back().empty()) {
        rows.emplace_back();
        rowW = 0;
      }
      for (std::size_t i = 0; i < u.core.size();) {
        char32_t c = 0;
        std::size_t n = decode(u.core, i, c);
        std::string ch(u.core.substr(i, n));
        i += n;
        put({ch, {}, measure(ch), 0, false});
      }
      if (!u.spaces.empty()) {
        rows.back().back().spaces = u.spaces;
        rowW += sw;
      }
    } else {
      put({u.core, u.spaces, w, sw, true});
    }
  }
  // A last row of one or two characters takes a few whole units from the row above, where they
  // fit, so that a paragraph does not end on a stray character.
  auto text = [](const std::vector<Piece>& row) {
    std::string s;
    for (const Piece& p : row)
      s += p.core + p.spaces;
    return s;
  };
  auto allWhole = [](const std::vector<Piece>& row) {
    return std::all_of(row.begin(), row.end(), [](const Piece& p) { return p.whole; });
  };
  if (wrap && rows.size() >= 2) {
    auto& last = rows.back();
    auto& prev = rows[rows.size() - 2];
    if (characters(text(last)) <= kOrphan && allWhole(last) && allWhole(prev)) {
      float lastW = 0;
      for (const Piece& p : last)
        lastW += p.w + p.sw;
      for (std::size_t k = 1; k <= kMoveAtMost && k < prev.size(); ++k) {
        const Piece& p = prev[prev.size() - k];
        lastW += p.w + p.sw;
        if (lastW > width + kSlack) break;
        std::vector<Piece> moved(prev.end() - static_cast<std::ptrdiff_t>(k), prev.end());
        if (characters(text(moved)) + characters(text(last)) > kOrphan) {
          last.insert(last.begin(), moved.begin(), moved.end());
          prev.resize(prev.size() - k);
          break;
        }
      }
    }
  }
  for (const auto& row : rows) {
    std::string line = text(row);
    trimTrailingSpaces(line);
    lines.push_back(std::move(line));
  }
}

}  // namespace

std::vector<std::string> breakLines(std::string_view text, float width, const MeasureFn& measure) {
  std::vector<std::string> lines;
  if (text.empty()) return lines;
  std::string clean;
  clean.reserve(text.size());
  for (char c : text)
    if (c != '\r') clean += c;
  std::string_view rest = clean;
  for (;;) {
    std::size_t nl = rest.find('\n');
    breakParagraph(rest.substr(0, nl), width, measure, lines);
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
  return lines;
}

}  // namespace sdlfront

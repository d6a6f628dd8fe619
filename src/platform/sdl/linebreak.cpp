#include "platform/sdl/linebreak.hpp"

#include <algorithm>
#include <array>

#include "platform/utf8.hpp"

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
  std::size_t n = 1;
  out = plat::utf8::decode(s, i, n);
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
        // A dash follows its character, as an ellipsis does, and a run of dashes is one mark.
        if (prefix.empty() && !out.empty() && out.back().spaces.empty()) {
          attachToLast(bytes);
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

// Characters in a piece of text, spaces and punctuation not counted: "对……" is one.
int characters(std::string_view s) {
  int n = 0;
  for (std::size_t i = 0; i < s.size();) {
    char32_t c = 0;
    i += decode(s, i, c);
    const Kind k = classify(c);
    if (k == Kind::Cjk || k == Kind::Word) ++n;
  }
  return n;
}

// Particles that end a phrase and lean on the word before it ("开始啊", "报警吧").
constexpr std::array<char32_t, 12> kParticles = {U'了', U'吧', U'呢', U'啊', U'吗', U'呀',
                                                 U'嘛', U'啦', U'哦', U'哇', U'呗', U'咯'};

bool endsWithPunctuation(std::string_view s) {
  char32_t c = 0;
  for (std::size_t i = 0; i < s.size();)
    i += decode(s, i, c);
  const Kind k = classify(c);
  return k == Kind::Closing || k == Kind::Dash;
}

bool startsWithParticle(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    char32_t c = 0;
    i += decode(s, i, c);
    const Kind k = classify(c);
    if (k == Kind::Cjk || k == Kind::Word)
      return std::find(kParticles.begin(), kParticles.end(), c) != kParticles.end();
  }
  return false;
}

struct Piece {
  std::string core, spaces;
  float w = 0, sw = 0;
  bool whole = true;  // false for a piece of a unit broken between characters
};

void breakParagraph(std::string_view para, float width, const MeasureFn& measure,
                    std::vector<std::string>& lines) {
  constexpr float kSlack = 1e-3f;  // sums of widths are not exact
  constexpr int kOrphan = 2;       // characters a last row holds at least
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
  // A last row of a single character (its punctuation not counted) looks left over: it takes
  // one character from the row above, so that the two last characters, most often a word
  // ("不对……", "问题……"), stay together; a particle left alone takes two, the word it leans
  // on ("开始啊……"). Only whole units move, and only while they fit and the row above keeps two
  // characters of its own.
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
    const std::string lastText = text(last);
    const int have = characters(lastText);
    if (have < kOrphan && allWhole(last) && allWhole(prev)) {
      const int want = startsWithParticle(lastText) ? kOrphan + 1 : kOrphan;
      std::size_t take = 0;    // units to move: the fewest that reach `want`, else `kOrphan`
      std::size_t phrase = 0;  // or, a few more, back to where a phrase starts
      float lastW = 0;
      for (const Piece& p : last)
        lastW += p.w + p.sw;
      for (std::size_t k = 1; k <= kMoveAtMost && k < prev.size(); ++k) {
        const Piece& p = prev[prev.size() - k];
        lastW += p.w + p.sw;
        const auto split = prev.end() - static_cast<std::ptrdiff_t>(k);
        if (lastW > width + kSlack || characters(text({prev.begin(), split})) < kOrphan) break;
        const int got = characters(text({split, prev.end()})) + have;
        if (got >= kOrphan && (take == 0 || got <= want)) take = k;
        if (got >= kOrphan && endsWithPunctuation((split - 1)->core)) phrase = k;
      }
      if (phrase > take) take = phrase;
      if (take > 0) {
        const auto split = prev.end() - static_cast<std::ptrdiff_t>(take);
        last.insert(last.begin(), split, prev.end());
        prev.erase(split, prev.end());
      }
    }
  }
  // In Latin text a last row of one short word ("that?", "him.") looks left behind: the word
  // before it comes down to it, while the two fit and the row above keeps a word of its own.
  auto latinWord = [](const Piece& p) {
    int letters = 0;
    bool cjk = false;
    for (std::size_t i = 0; i < p.core.size();) {
      char32_t c = 0;
      i += decode(p.core, i, c);
      const Kind k = classify(c);
      cjk = cjk || k == Kind::Cjk;
      letters += k == Kind::Word;
    }
    return cjk ? 0 : letters;
  };
  constexpr int kShortWord = 4;
  if (wrap && rows.size() >= 2) {
    auto& last = rows.back();
    auto& prev = rows[rows.size() - 2];
    if (last.size() == 1 && prev.size() >= 2 && allWhole(last) && allWhole(prev)) {
      const int letters = latinWord(last.front());
      const Piece& before = prev.back();
      if (letters > 0 && letters <= kShortWord && latinWord(before) > 0 &&
          last.front().w + last.front().sw + before.w + before.sw <= width + kSlack) {
        last.insert(last.begin(), before);
        prev.pop_back();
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
    // A paragraph of two parts ("Chapter 2 · The Invitation") that cannot stand on one row
    // breaks after its separator when each part fits a row.
    const std::string_view para = rest.substr(0, nl);
    constexpr std::string_view kSeparator = " \u00B7 ";
    if (const std::size_t dot = para.find(kSeparator);
        width > 0 && dot != std::string_view::npos && measure(para) > width) {
      const std::string_view first = para.substr(0, dot + kSeparator.size() - 1);
      const std::string_view second = para.substr(dot + kSeparator.size());
      if (measure(first) <= width && measure(second) <= width &&
          second.find(kSeparator) == std::string_view::npos) {
        lines.emplace_back(first);
        lines.emplace_back(second);
        if (nl == std::string_view::npos) break;
        rest.remove_prefix(nl + 1);
        continue;
      }
    }
    breakParagraph(para, width, measure, lines);
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
  return lines;
}

}  // namespace sdlfront

// Trying a file the way the game will use it, to tell whether it is usable (the data check).
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#ifdef ONEMORE_HAVE_VORBISFILE
#include <vorbis/vorbisfile.h>
#endif

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

#include "platform/audio.hpp"
#include "platform/file_bytes.hpp"
#include "platform/sdl/frontend.hpp"
#include "platform/sdl/svg.hpp"
#include "platform/utf8.hpp"

namespace sdlfront {
namespace {

std::string readAll(const std::string& file) {
  std::string text;
  plat::readWhole(file, text);  // what cannot be read is said by the checks of its content
  return text;
}

// Whether any pixel of a surface is not fully transparent.
bool anyInk(SDL_Surface* s) {
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  if (!argb) return false;
  bool ink = false;
  for (int y = 0; y < argb->h && !ink; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb->pixels) +
                                                      std::ptrdiff_t(y) * argb->pitch);
    for (int x = 0; x < argb->w && !ink; ++x)
      ink = (row[x] >> 24) != 0;
  }
  SDL_FreeSurface(argb);
  return ink;
}

// What is wrong with an SVG's markup: an element never closed, or closed by the wrong tag. A
// file cut short still draws what comes before the cut (often only its background), so drawing
// it proves little.
std::string svgMarkupProblem(const std::string& t) {
  std::vector<std::string> open;
  bool root = false;
  std::size_t i = 0;
  auto skipPast = [&](const char* end) {
    std::size_t at = t.find(end, i);
    i = at == std::string::npos ? t.size() + 1 : at + std::char_traits<char>::length(end);
  };
  while ((i = t.find('<', i)) != std::string::npos) {
    const std::size_t tag = i;
    if (t.compare(i, 4, "<!--") == 0) {
      skipPast("-->");
    } else if (t.compare(i, 9, "<![CDATA[") == 0) {
      skipPast("]]>");
    } else if (t.compare(i, 2, "<?") == 0) {
      skipPast("?>");
    } else if (t.compare(i, 2, "<!") == 0) {
      skipPast(">");
    } else {
      // To the end of the tag, past quoted attribute values (which may hold '>').
      std::size_t j = i + 1;
      char quote = 0;
      for (; j < t.size(); ++j) {
        if (quote) {
          if (t[j] == quote) quote = 0;
        } else if (t[j] == '"' || t[j] == '\'') {
          quote = t[j];
        } else if (t[j] == '>') {
          break;
        }
      }
      if (j >= t.size()) return "cut short: the tag at byte " + std::to_string(tag) + " never ends";
      const bool closing = t[i + 1] == '/';
      std::size_t n = i + (closing ? 2 : 1);
      std::size_t e = n;
      while (e < j && !std::isspace(static_cast<unsigned char>(t[e])) && t[e] != '/' && t[e] != '>')
        ++e;
      std::string name = t.substr(n, e - n);
      if (closing) {
        if (open.empty() || open.back() != name)
          return "</" + name + "> at byte " + std::to_string(tag) + " closes " +
                 (open.empty() ? std::string("nothing") : "<" + open.back() + ">");
        open.pop_back();
      } else if (t[j - 1] != '/') {
        if (open.empty()) {
          if (root) return "a second root element <" + name + "> at byte " + std::to_string(tag);
          if (name != "svg") return "its root element is <" + name + ">, not <svg>";
          root = true;
        }
        open.push_back(name);
      } else if (open.empty()) {
        return "its root element <" + name + "/> is empty";
      }
      i = j + 1;
    }
    if (i > t.size())
      return "cut short: a comment or section at byte " + std::to_string(tag) + " never ends";
  }
  if (!root) return "no <svg> element";
  if (!open.empty()) return "cut short: <" + open.back() + "> is never closed";
  return {};
}

std::uint32_t le32(const unsigned char* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

// What is wrong with the pages of an Ogg file: one cut short, a checksum that does not match,
// bytes between pages, or a stream that never ends.
std::string oggProblem(const std::string& s) {
  static const auto table = [] {
    std::vector<std::uint32_t> t(256);
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t r = i << 24;
      for (int k = 0; k < 8; ++k)
        r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
      t[i] = r;
    }
    return t;
  }();
  const auto* d = reinterpret_cast<const unsigned char*>(s.data());
  std::size_t at = 0, pages = 0;
  bool ended = false;
  while (at < s.size()) {
    if (ended) return "bytes after the end of the stream, at " + std::to_string(at);
    if (at + 27 > s.size() || s.compare(at, 4, "OggS") != 0)
      return "page " + std::to_string(pages) + " at byte " + std::to_string(at) + " is not a page";
    const std::size_t segs = d[at + 26];
    if (at + 27 + segs > s.size()) return "cut short in page " + std::to_string(pages);
    std::size_t body = 0;
    for (std::size_t k = 0; k < segs; ++k)
      body += d[at + 27 + k];
    const std::size_t end = at + 27 + segs + body;
    if (end > s.size()) return "cut short in page " + std::to_string(pages);
    std::uint32_t crc = 0;
    for (std::size_t k = at; k < end; ++k) {
      const unsigned char b = (k >= at + 22 && k < at + 26) ? 0 : d[k];
      crc = (crc << 8) ^ table[((crc >> 24) & 0xFF) ^ b];
    }
    if (crc != le32(d + at + 22)) return "page " + std::to_string(pages) + " is damaged";
    ended = (d[at + 5] & 0x04) != 0;
    at = end;
    ++pages;
  }
  if (!ended) return "cut short: the stream never ends";
  return {};
}

// Decodes a whole clip as the game's mixer would: seconds of sound, or why not.
std::string decode(const std::string& file, double& seconds) {
  if (plat::hasExtension(file, ".wav")) {
    SDL_AudioSpec audio{};
    Uint8* buf = nullptr;
    Uint32 len = 0;
    if (!SDL_LoadWAV(file.c_str(), &audio, &buf, &len)) return SDL_GetError();
    SDL_FreeWAV(buf);
    seconds = len / (double(audio.channels) * SDL_AUDIO_BITSIZE(audio.format) / 8 * audio.freq);
    return {};
  }
#ifdef ONEMORE_HAVE_VORBISFILE
  OggVorbis_File vf;
  if (int rc = ov_fopen(file.c_str(), &vf); rc != 0)
    return "not an Ogg Vorbis stream (" + std::to_string(rc) + ")";
  const vorbis_info* vi = ov_info(&vf, -1);
  const double rate = vi ? double(vi->rate) * vi->channels * 2 : 0;
  long bytes = 0;
  int section = 0, holes = 0;
  char buf[16384];
  for (long r; (r = ov_read(&vf, buf, sizeof buf, 0, 2, 1, &section)) != 0;) {
    if (r < 0) {
      ++holes;
      if (r != OV_HOLE || holes > 100) break;
      continue;
    }
    bytes += r;
  }
  ov_clear(&vf);
  if (holes) return "its sound is damaged (" + std::to_string(holes) + " gaps)";
  if (rate <= 0) return "no sample rate";
  seconds = double(bytes) / rate;
  return {};
#else
  (void)file;
  seconds = -1;  // no decoder in this build: the pages were checked
  return {};
#endif
}

std::string soundProblem(const std::string& file) {
  auto length = plat::clipLength(file);
  if (!length || *length <= 0) return "not a sound clip the game can play";
  if (plat::hasExtension(file, ".ogg"))
    if (std::string p = oggProblem(readAll(file)); !p.empty()) return p;
  double decoded = 0;
  if (std::string why = decode(file, decoded); !why.empty())
    return "not a sound clip the game can play (" + why + ")";
  if (decoded >= 0 && std::fabs(decoded - *length) > std::max(0.05, *length * 0.02)) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "decodes to %.2f s of its %.2f s", decoded, *length);
    return buf;
  }
  return {};
}

std::string fontProblem(const std::string& file, const std::u32string& characters) {
  if (!TTF_WasInit() && TTF_Init() != 0) return std::string("fonts unavailable: ") + TTF_GetError();
  TTF_Font* f = TTF_OpenFont(file.c_str(), 48);
  if (!f) return std::string("not a usable font (") + TTF_GetError() + ")";
  std::string missing, undrawn;
  std::size_t nMissing = 0, nUndrawn = 0;
  for (char32_t c : characters) {
    if (!TTF_GlyphIsProvided32(f, c)) {
      if (++nMissing <= 10) plat::utf8::append(missing, c);
      continue;
    }
    SDL_Surface* g = TTF_RenderGlyph32_Blended(f, c, SDL_Color{255, 255, 255, 255});
    if (!g || !anyInk(g)) {
      if (++nUndrawn <= 10) plat::utf8::append(undrawn, c);
    }
    if (g) SDL_FreeSurface(g);
  }
  TTF_CloseFont(f);
  if (nMissing + nUndrawn == 0) return {};
  std::string why;
  if (nMissing)
    why = "has no glyph for " + std::to_string(nMissing) + " characters (" + missing + ")";
  if (nUndrawn)
    why += std::string(why.empty() ? "" : "; ") + "cannot draw " + std::to_string(nUndrawn) +
           " characters (" + undrawn + ")";
  return why + " of the " + std::to_string(characters.size()) + " the game shows";
}

}  // namespace

std::string checkAsset(const std::string& file, const plat::AssetUse& use) {
  std::ifstream probe(file, std::ios::binary);
  if (!probe) return "cannot be read";
  if (plat::hasExtension(file, ".svg")) {
    std::vector<std::pair<int, int>> sizes = use.sizes;
    if (sizes.empty()) sizes.emplace_back(64, 64);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      const auto [w, h] = sizes[i];
      SDL_Surface* s = loadSvg(file, w, h);
      if (!s) return std::string("not a picture the game can draw (") + IMG_GetError() + ")";
      const bool ink = anyInk(s);
      SDL_FreeSurface(s);
      if (i == 0)
        if (std::string p = svgMarkupProblem(readAll(file)); !p.empty()) return "an SVG " + p;
      if (!ink) return "draws nothing at " + std::to_string(w) + " x " + std::to_string(h);
    }
    return {};
  }
  if (plat::hasExtension(file, ".png")) {
    SDL_Surface* s = IMG_Load(file.c_str());
    if (!s) return std::string("not a picture the game can draw (") + IMG_GetError() + ")";
    const bool ink = anyInk(s);
    SDL_FreeSurface(s);
    return ink ? std::string() : "draws nothing";
  }
  if (plat::hasExtension(file, ".ogg") || plat::hasExtension(file, ".wav"))
    return soundProblem(file);
  if (plat::hasExtension(file, ".ttf") || plat::hasExtension(file, ".otf") ||
      plat::hasExtension(file, ".ttc"))
    return fontProblem(file, use.characters);
  return "of a kind the game does not use";
}

}  // namespace sdlfront

/*
 * Picks the font files that text is drawn with and keeps them open at the sizes used. findFont()
 * and findLatinFont() return only a path and face, closing whatever they opened to test; Fonts
 * then opens that file again at each pixel size on demand and owns the handles until it is
 * destroyed. The Latin face may be missing at first: refreshLatin() can add it later and raises
 * generation_, by which label_texts.cpp sees that its laid-out text is out of date. The Latin face
 * is used only for text it covers completely, as latinFor() decides.
 */
#include "platform/sdl/fonts.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/file_bytes.hpp"
#include "platform/utf8.hpp"

namespace sdlfront {
namespace {

// A font that can be opened and has Chinese in it.
bool usableChinese(const FontFile& f) {
  TTF_Font* font = TTF_OpenFontIndex(f.path.c_str(), 16, f.face);
  if (!font) return false;
  // One Chinese character and the ideographic full stop stand for the whole script, so a font with
  // letters only is passed over. Which glyphs exist does not depend on the 16 px size.
  bool ok = TTF_GlyphIsProvided32(font, U'再') && TTF_GlyphIsProvided32(font, U'。');
  TTF_CloseFont(font);
  return ok;
}

}  // namespace

std::optional<FontFile> findFont(const std::string& requested, const std::string& assets,
                                 std::string& error) {
  if (TTF_WasInit() == 0 && TTF_Init() != 0) {
    error = std::string("cannot start the text renderer: ") + TTF_GetError();
    return std::nullopt;
  }
  // A requested font only has to open: it is not tested for Chinese, its face is 0, and a failure
  // ends the search instead of falling back to the candidates.
  if (!requested.empty()) {
    TTF_Font* font = TTF_OpenFontIndex(requested.c_str(), 16, 0);
    if (!font) {
      error = "cannot open the font " + requested + ": " + TTF_GetError();
      return std::nullopt;
    }
    TTF_CloseFont(font);
    return FontFile{requested, 0};
  }
  std::vector<FontFile> candidates{{"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 0}};
  std::vector<std::string> bundled;
  std::error_code ec;
  // With `ec` a missing fonts directory gives an empty loop rather than an exception.
  for (const auto& e : std::filesystem::directory_iterator(assets + "/fonts", ec)) {
    std::string p = e.path().string();
    if (plat::hasExtension(p, ".ttf") || plat::hasExtension(p, ".otf") ||
        plat::hasExtension(p, ".ttc"))
      bundled.push_back(p);
  }
  // Directory order is unspecified; sorting makes the same font win on every machine with the same
  // files.
  std::sort(bundled.begin(), bundled.end());
  for (auto& p : bundled)
    candidates.push_back({p, 0});
  // Face 2 of the collection is the Simplified-Chinese one.
  candidates.push_back({"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 2});
  std::string tried;
  // Order is preference: the first usable candidate wins, so the bundled fonts come before the
  // Noto collection but after WenQuanYi.
  for (const FontFile& f : candidates) {
    if (usableChinese(f)) return f;
    tried += "\n  " + f.path + (f.face ? " (face " + std::to_string(f.face) + ")" : "");
  }
  if (bundled.empty()) tried += "\n  " + assets + "/fonts/*.ttf, *.otf, *.ttc (none there)";
  error = "no Simplified-Chinese font found; tried:" + tried +
          "\ninstall the package fonts-wqy-microhei (tools/setup.sh does) or pass --font FILE";
  return std::nullopt;
}

std::optional<FontFile> findLatinFont(const std::string& assets, const FontFile& beside) {
  const std::filesystem::path besideDir = std::filesystem::path(beside.path).parent_path();
  // The directory of the game's font is searched first, and the assets only when it holds no
  // match. Within a directory the path that sorts first is taken.
  for (const std::filesystem::path& dir : {besideDir, std::filesystem::path(assets) / "fonts"}) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
      const std::string name = e.path().filename().string();
      if (name.find("latin") != std::string::npos &&
          (plat::hasExtension(name, ".ttf") || plat::hasExtension(name, ".otf")))
        found.push_back(e.path().string());
    }
    std::sort(found.begin(), found.end());
    if (!found.empty()) return FontFile{found.front(), 0};
  }
  return std::nullopt;
}

Fonts::Fonts(FontFile file, LogFn log, std::optional<FontFile> latin) : log_(std::move(log)) {
  if (TTF_WasInit() == 0) TTF_Init();
  main_.file = std::move(file);
  if (latin) {
    latin_.emplace();
    latin_->file = std::move(*latin);
  }
}

Fonts::~Fonts() {
  // Sizes that failed to open are kept as null entries, hence the check before closing.
  for (Face* f : {&main_, latin_ ? &*latin_ : nullptr})
    if (f)
      for (auto& [px, font] : f->open)
        if (font) TTF_CloseFont(font);
}

TTF_Font* Fonts::get(int px, bool latin) {
  Face& f = face(latin);
  // Clamped before the lookup, so requests for 0 and 1 share one entry, as do 1000 and 5000.
  px = std::clamp(px, 1, 1000);
  auto it = f.open.find(px);
  if (it != f.open.end()) return it->second;
  // After one failure no new size of this face is tried, while sizes opened earlier are still
  // handed out.
  TTF_Font* font = f.failed ? nullptr : TTF_OpenFontIndex(f.file.path.c_str(), px, f.file.face);
  if (!font && !f.failed) {
    f.failed = true;  // the file went away or is broken: say so once, draw no text
    if (log_) log_("cannot open the font " + f.file.path + ": " + TTF_GetError());
  }
  f.open.emplace(px, font);
  return font;
}

bool Fonts::refreshLatin() {
  if (latin_ || latinAssets_.empty()) return false;
  const std::uint64_t now = SDL_GetTicks64();
  if (now < nextLook_) return false;
  // The directories are read at most once in 250 ms, since this is called at every draw.
  nextLook_ = now + 250;
  std::optional<FontFile> found = findLatinFont(latinAssets_, main_.file);
  if (!found) return false;
  latin_.emplace();
  latin_->file = std::move(*found);
  ++generation_;
  return true;
}

bool Fonts::latinFor(std::string_view text) {
  if (!latin_ || text.empty()) return false;
  // Any size would do to ask for glyphs; using 48 each time keeps this to one open handle.
  TTF_Font* font = get(48, true);
  if (!font) return false;
  bool all = true;
  plat::utf8::forEach(text, [&](char32_t c) {
    // A newline needs no glyph because it only breaks the line. One missing character refuses the
    // whole text, so fonts are not mixed within a label.
    if (all && c != U'\n' && !TTF_GlyphIsProvided32(font, static_cast<Uint32>(c))) all = false;
  });
  return all;
}

const std::string& Fonts::identity() {
  Face& f = main_;
  if (f.identified) return f.identity;
  // Set before reading, so a file that cannot be read is tried once and the identity stays empty;
  // laidOut() then skips its cache.
  f.identified = true;
  std::string bytes;
  if (plat::readWhole(f.file.path, bytes) != plat::FileRead::Read) return f.identity;
  const std::uint64_t h = plat::fnv(plat::kFnvStart, bytes.data(), bytes.size());
  const SDL_version* ttf = TTF_Linked_Version();
  int ftMajor = 0, ftMinor = 0, ftPatch = 0;
  TTF_GetFreeTypeVersion(&ftMajor, &ftMinor, &ftPatch);
  char id[96];
  std::snprintf(id, sizeof id, "%016llx/%d/ttf %d.%d.%d/ft %d.%d.%d",
                static_cast<unsigned long long>(h), f.file.face, ttf->major, ttf->minor, ttf->patch,
                ftMajor, ftMinor, ftPatch);
  f.identity = id;
  return f.identity;
}

}  // namespace sdlfront

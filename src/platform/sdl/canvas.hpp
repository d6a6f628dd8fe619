// Drawing the object tree with an SDL renderer: the one code path for the window and for
// screenshots. Pictures and text are turned into textures once and kept while they are used.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/object.hpp"
#include "platform/sdl/picture_cache.hpp"

namespace sdlfront {

constexpr int kCanvasW = 1080;
constexpr int kCanvasH = 1920;
// The canvas is opaque, and the software renderer blends faster into a target without alpha.
constexpr Uint32 kCanvasFormat = SDL_PIXELFORMAT_RGB888;
// Every picture and text texture: the software renderer's fast blitters need one layout.
constexpr Uint32 kTextureFormat = SDL_PIXELFORMAT_ARGB8888;

using LogFn = std::function<void(const std::string&)>;

struct FontFile {
  std::string path;
  int face = 0;
};

// The font to draw with: `requested` when given, else the first installed Simplified-Chinese
// font. Nothing, with `error` naming every place tried, when there is none.
std::optional<FontFile> findFont(const std::string& requested, const std::string& assets,
                                 std::string& error);

// One font file opened at each pixel size asked for, each size once.
class Fonts {
 public:
  Fonts(FontFile file, LogFn log);
  ~Fonts();
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;
  // Null when the font cannot be opened at that size (logged once).
  TTF_Font* get(int px);

 private:
  FontFile file_;
  LogFn log_;
  std::map<int, TTF_Font*> open_;
  bool failed_ = false;
};

// Where the canvas goes in an output of `w` x `h` pixels: scaled to fit, centred, bars around.
struct Letterbox {
  float x = 0, y = 0, scale = 1;
  SDL_FRect rect() const { return {x, y, kCanvasW * scale, kCanvasH * scale}; }
  // Canvas coordinates of an output pixel; false in the bars.
  bool toCanvas(float px, float py, float& cx, float& cy) const;
};
Letterbox fitCanvas(int w, int h);

class Painter {
 public:
  Painter(SDL_Renderer* renderer, std::string assets, Fonts& fonts, LogFn log);
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  // Draws the tree over black into the renderer's current target, a 1080 x 1920 canvas, and the
  // overlay tree above it.
  void draw(const plat::Object* root, const plat::Object* overlay = nullptr);
  // Starts loading, on other threads, the pictures the tree shows now; draw() picks them up.
  // With a cache, these pictures are taken from it and kept in it.
  void prefetch(const plat::Object* root, const PictureCache* cache = nullptr);
  // Starts making, on other threads, the next hidden pictures after the top full-canvas picture
  // shown now (the pages to come), so that turning to them does not hold up a frame. Drops
  // such work for pictures that are no longer next.
  void lookAhead(const plat::Object* root);
  // What lookAhead() last took to come next, first first, as "asset@WxH".
  const std::vector<std::string>& comingNext() const { return next_; }
  // Lays out, on another thread, the labels the tree shows now; the next draw() waits for it.
  // Nothing else may use the fonts until then.
  void prepareText(const plat::Object* root);
  // The cache entries the pictures drawn so far came from or went to.
  const std::set<std::string>& cacheEntries() const { return cacheEntries_; }
  // Until then the painter only prefetches.
  void useRenderer(SDL_Renderer* r) { r_ = r; }

 private:
  struct Pic {
    SDL_Texture* tex = nullptr;
    std::size_t bytes = 0;
    std::uint64_t used = 0;
    bool opaque = false;
  };
  struct Loaded {
    SDL_Surface* surface = nullptr;
    std::string error;
    bool opaque = false;  // then the surface has no alpha channel
    std::string entry;    // where it is kept between launches
    std::string note;     // something to log that did not stop it
  };
  struct Line {
    SDL_Texture* tex = nullptr;
    int w = 0, h = 0;
  };
  // A label's lines drawn into surfaces, not yet textures: work that needs no renderer.
  struct Laid {
    std::string text;
    unsigned revision = 0;
    int px = 0;
    float width = 0;
    int lineHeight = 0;
    std::vector<SDL_Surface*> lines;  // null for an empty line
  };
  using LaidMap = std::map<const plat::Object*, Laid>;
  struct Text {
    std::string text;
    unsigned revision = 0;
    int px = 0;
    float width = 0;
    std::vector<Line> lines;
    int lineHeight = 0;
    std::uint64_t used = 0;
  };

  void visit(const plat::Object& o, float opacity, float shade);
  void drawPicture(const plat::Object& o, float opacity, float shade);
  void drawLabel(const plat::Object& o, float opacity, float shade);
  Pic* picture(const std::string& asset, int w, int h);
  static Loaded loadPicture(const std::string& file, int w, int h,
                            const PictureCache* cache = nullptr);
  // Loads on another thread into pending_; false when no thread can be had.
  bool startLoading(std::string key, const std::string& file, int w, int h,
                    const PictureCache* cache);
  static std::string pictureKey(const std::string& asset, int w, int h);
  Text* text(const plat::Object& o);
  static Laid layout(Fonts& fonts, const plat::Label& l, float width);
  static void freeLaid(LaidMap& m);
  void buildText(Text& t, Laid laid);
  void freeText(Text& t);
  void trim();
  void fileProblem(const std::string& file, const std::string& what);

  SDL_Renderer* r_;
  std::string assets_;
  Fonts& fonts_;
  LogFn log_;
  std::map<std::string, Pic> pics_;
  std::map<std::string, std::future<Loaded>> pending_;
  std::set<std::string> ahead_;               // keys in pending_ that lookAhead() started
  std::vector<std::future<Loaded>> dropped_;  // freed once they are done
  std::vector<std::string> next_;
  std::map<const plat::Object*, Text> texts_;
  std::future<LaidMap> laying_;
  LaidMap laid_;
  std::set<std::string> badFiles_;
  std::set<std::string> cacheEntries_;
  std::size_t picBytes_ = 0;
  std::uint64_t draws_ = 0;
};

}  // namespace sdlfront

// Drawing the object tree with an SDL renderer: the one code path for the window and for
// screenshots. Pictures and text are turned into textures once and kept while they are used.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/object.hpp"
#include "platform/sdl/picture_cache.hpp"
#include "platform/sdl/workers.hpp"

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
  // What decides how text comes out of this font, for keeping laid-out text: a hash of the
  // file's bytes, its face and the text renderer's versions; empty when the file cannot be read.
  const std::string& identity();

 private:
  FontFile file_;
  LogFn log_;
  std::string identity_;
  bool identified_ = false;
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

// A picture being made, read from where it is kept, or unpacked, off the frame.
class PictureMaker;

class Painter {
 public:
  Painter(SDL_Renderer* renderer, std::string assets, Fonts& fonts, LogFn log);
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  // Until told otherwise the painter draws the 1080 x 1920 canvas exactly as screenshots show it,
  // waiting for any picture it lacks. In a window it draws the canvas at the size it is shown,
  // letterboxed in an output of `w` x `h`, with pictures made at that size; it never waits for
  // one (see ready()). `software`: the renderer blends on the CPU, where colour and opacity are
  // put into the pixels of the textures that need them rather than left to its slow blitter.
  void showAt(int w, int h, bool software);
  void showCanvas();
  bool exact() const { return exact_; }
  // The canvas in output pixels.
  SDL_Rect canvasArea() const;

  enum class Readiness { Ready, Provisional, Waiting };
  // In a window: whether every picture the tree shows now can be drawn (Provisional: some only
  // from a copy made at another size, after a resize); starts making those it lacks. Pictures
  // made are turned into textures here, unless `take` is false (then only asked about).
  Readiness ready(const plat::Object* root, const plat::Object* overlay = nullptr,
                  bool take = true);
  // Draws the tree over black into the renderer's current target, and the overlay tree above it.
  // With `clip`, only that part of the output is drawn again (the rest is left as it was).
  void draw(const plat::Object* root, const plat::Object* overlay = nullptr,
            const SDL_Rect* clip = nullptr);
  // Where the label of `o` is drawn, in output pixels: its box and any line that overflows it.
  SDL_Rect labelArea(const plat::Object& o);
  // Starts making, on other threads, the pictures the tree shows now; draw() and ready() pick
  // them up. With a cache, these pictures are taken from it and kept in it.
  void prefetch(const plat::Object* root, const PictureCache* cache = nullptr);
  // Starts making, on other threads, the next hidden pictures after the top full-canvas picture
  // shown now (the pages to come), so that turning to them does not hold up a frame. Drops
  // such work for pictures that are no longer next.
  void lookAhead(const plat::Object* root);
  // What lookAhead() last took to come next, first first, as "asset@WxH".
  const std::vector<std::string>& comingNext() const { return next_; }
  // A new scene: lets go of the textures of the old one's pictures and labels, and of work made
  // ahead for it, before the new one's pictures are made.
  void sceneChanged(const plat::Object* root, const plat::Object* overlay = nullptr);
  // Until finishDrafts(), each large picture shown is made first at 1/`divisor` of its size each
  // way, taken from and kept in `cache`, and drawn stretched (ready() says Provisional) where
  // covers of one colour above it hide most of it (a scene fading in from black), else made
  // whole before it is drawn: on one thread such a first frame comes several times sooner.
  void draftFirst(int divisor, const PictureCache* cache);
  bool drafting() const { return draft_ > 1; }
  // Ends drafting: makes the pictures the drafts stand in for, at once, for up to `seconds`
  // (a draft of one flat colour is drawn as its picture would be: that one comes later).
  void finishDrafts(const plat::Object* root, const plat::Object* overlay, double seconds);
  // Where there are no threads: makes pictures for about `seconds`, a slice at a time.
  void idle(double seconds);
  // Whether pictures are still being made, or made and not yet textures.
  bool busy() const;
  // In a window: turns one picture made into a texture; false when there was none. Called in a
  // step that draws no frame, so that no frame pays for it.
  bool settle();
  // Lays out, on another thread, the labels the tree shows now; the next draw() waits for it.
  // Nothing else may use the fonts until then.
  void prepareText(const plat::Object* root);
  // Until told otherwise (null), each label laid out is taken from `cache` as it was laid out
  // before, or kept there: a browser's first screen, whose text would cost a slow phone's start
  // as much as its pictures.
  void keepText(const PictureCache* cache) { textCache_ = cache; }
  // The cache entries the pictures drawn so far came from or went to.
  const std::set<std::string>& cacheEntries() const { return cacheEntries_; }
  // Until then the painter only prefetches.
  void useRenderer(SDL_Renderer* r) { r_ = r; }
  // Bytes of picture textures held, and of pictures kept packed in memory.
  std::size_t textureBytes() const { return picBytes_; }
  std::size_t packedBytes() const { return packedBytes_; }

 public:
  struct LineBox {
    int w = 0, h = 0;
  };

 private:
  struct Pic {
    SDL_Texture* tex = nullptr;
    std::string asset;
    std::size_t bytes = 0;
    std::uint64_t used = 0;   // drawn, or kept for when a cover lifts
    std::uint64_t drawn = 0;  // drawn
    bool opaque = false;
    bool flat = false;  // no texture: a rectangle filled with `colour`
    SDL_Color colour{0, 0, 0, 255};
    int w = 0, h = 0;
    SDL_Surface* original = nullptr;  // the pixels before colour and opacity were put in
    Uint32 baked = 0xFFFFFFFFu;       // the colour and opacity in the texture's pixels
  };
  struct Job {
    std::string asset;
    std::shared_ptr<PictureMaker> maker;
    std::shared_ptr<Workers::Task> task;
    bool ahead = false;
    std::size_t bytes = 0;  // of its texture
  };
  struct Line {
    SDL_Texture* tex = nullptr;
    SDL_Surface* original = nullptr;  // white, for colour and opacity put into the pixels
    Uint32 baked = 0xFFFFFFFFu;
    int w = 0, h = 0;
  };
  // A label's lines drawn into surfaces, not yet textures: work that needs no renderer.
  struct Laid {
    std::string text;
    unsigned revision = 0;
    int px = 0, renderPx = 0;
    float width = 0;
    int lineHeight = 0;
    std::vector<SDL_Surface*> lines;  // null for an empty line
  };
  using LaidMap = std::map<const plat::Object*, Laid>;
  struct Text {
    std::string text;
    unsigned revision = 0;
    int px = 0, renderPx = 0;
    float width = 0;
    std::vector<Line> lines;
    int lineHeight = 0;
    std::uint64_t used = 0;
  };
  struct Item {
    const plat::Object* o;
    float opacity;
    float shade;  // below 1 for a pressed button
  };
  struct Kept {
    std::shared_ptr<const Packed> packed;
    std::uint64_t used = 0;
  };

  std::vector<Item> items(const plat::Object* root, const plat::Object* overlay = nullptr) const;
  // The first item drawn: the top picture below `below` that hides everything under it (then
  // `found` says so), else 0.
  std::size_t firstSeen(const std::vector<Item>& items, std::size_t below = SIZE_MAX,
                        bool* found = nullptr, bool partly = false) const;
  std::size_t underCover(const std::vector<Item>& items, std::size_t first) const;
  // Whether a picture of w x h not drawn yet may be made and kept (small ones always).
  bool roomFor(int w, int h) const;
  // How much of item i the full-canvas pictures of one colour above it hide, 0 to 1.
  float coverAbove(const std::vector<Item>& list, std::size_t i);
  // Whether a picture of w x h is drafted first (see draftFirst()).
  bool drafted(int w, int h) const;
  // Whether a picture placed at r covers the whole canvas as drawn.
  bool coversAll(const plat::Rect& r) const;
  std::size_t heldBudget() const;
  SDL_Rect place(const plat::Rect& r) const;
  void pictureSize(const plat::Rect& r, int& w, int& h) const;
  void drawPicture(const plat::Object& o, float opacity, float shade);
  void drawLabel(const plat::Object& o, float opacity, float shade);
  void copy(SDL_Texture* tex, SDL_Surface*& original, Uint32& baked, bool opaque, SDL_Color c,
            const SDL_Rect& dst);
  Pic* picture(const std::string& asset, int w, int h);
  Pic* anySize(const std::string& asset);
  Pic* upload(const std::string& key, const std::string& asset, Job& job);
  void start(const std::string& key, const std::string& asset, int w, int h,
             const PictureCache* cache, bool ahead);
  void drop(std::map<std::string, Job>::iterator it);
  void keepPacked(const std::string& key, std::shared_ptr<const Packed> p);
  static std::string pictureKey(const std::string& asset, int w, int h);
  Text* text(const plat::Object& o);
  int renderPx(float size) const;
  static Laid layout(Fonts& fonts, const plat::Label& l, float width, int renderPx);
  // layout(), or what it gave before where the text is kept (see keepText()).
  Laid laidOut(const plat::Label& l, float width, int renderPx);
  static void freeLaid(LaidMap& m);
  void buildText(Text& t, Laid laid);
  void freeText(Text& t);
  void trim();
  void letGoUnseen(const std::vector<Item>& list, std::size_t from);
  // A picture's texture and copies freed; the next entry.
  std::map<std::string, Pic>::iterator letGo(std::map<std::string, Pic>::iterator it);
  void fileProblem(const std::string& file, const std::string& what);

  SDL_Renderer* r_;
  std::string assets_;
  Fonts& fonts_;
  LogFn log_;
  bool exact_ = true, software_ = true;
  Letterbox box_;
  std::unique_ptr<Workers> workers_;
  std::map<std::string, Pic> pics_;
  std::map<std::string, Job> jobs_;
  std::map<std::string, Kept> packed_;
  std::vector<std::string> next_;
  std::map<const plat::Object*, Text> texts_;
  std::future<LaidMap> laying_;
  LaidMap laid_;
  std::set<std::string> badFiles_;
  std::set<std::string> cacheEntries_;
  std::set<std::string> opaque_;  // the pictures made so far without any see-through pixel
  std::size_t picBytes_ = 0, packedBytes_ = 0;
  std::uint64_t draws_ = 0;
  int draft_ = 1;  // see draftFirst()
  const PictureCache* draftCache_ = nullptr;
  const PictureCache* textCache_ = nullptr;
  bool whole_ = false;  // pictures started now are made in one piece, not a band a step
};

}  // namespace sdlfront

// Drawing the object tree with an SDL renderer: the one code path for the window and for
// screenshots. What is drawn, in which order, and what a cover hides is decided here; the
// pictures' textures are kept by the texture budget, the labels' by the label texts.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/object.hpp"
#include "platform/sdl/canvas.hpp"
#include "platform/sdl/fonts.hpp"
#include "platform/sdl/label_texts.hpp"
#include "platform/sdl/picture_cache.hpp"
#include "platform/sdl/texture_budget.hpp"

namespace sdlfront {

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
  // `density`: pictures are made at this much of their drawn size (see Output::density).
  void showAt(int w, int h, bool software, float density = 1);
  void showCanvas();
  bool exact() const { return out_.exact; }
  // The canvas in output pixels.
  SDL_Rect canvasArea() const { return out_.canvasArea(); }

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
  void lookAhead(const plat::Object* root) { budget_.lookAhead(root); }
  // What lookAhead() last took to come next, first first, as "asset@WxH".
  const std::vector<std::string>& comingNext() const { return budget_.comingNext(); }
  // A new scene: lets go of the textures of the old one's pictures and labels, and of work made
  // ahead for it, before the new one's pictures are made.
  void sceneChanged(const plat::Object* root, const plat::Object* overlay = nullptr);
  // Until finishDrafts(), each large picture shown is made first at 1/`divisor` of its size each
  // way, taken from and kept in `cache`, and drawn stretched (ready() says Provisional): on one
  // thread a first frame comes several times sooner, and the whole pictures follow in slices.
  void draftFirst(int divisor, const PictureCache* cache) {
    budget_.jobs().draftFirst(divisor, cache);
  }
  bool drafting() const { return budget_.jobs().drafting(); }
  // Ends drafting: starts making the pictures the drafts stand in for (a slice at a time where
  // there are no threads); until they are made, ready() says Provisional and the drafts are
  // drawn. A draft of one flat colour is drawn as its picture would be: that one comes later.
  void finishDrafts(const plat::Object* root, const plat::Object* overlay);
  // Where there are no threads: makes pictures for about `seconds`, a slice at a time.
  void idle(double seconds) { budget_.jobs().run(seconds); }
  // Whether pictures are still being made, or made and not yet textures.
  bool busy() const { return budget_.busy(); }
  // In a window: turns one picture made into a texture; false when there was none. Called in a
  // step that draws no frame, so that no frame pays for it.
  bool settle() { return budget_.settle(); }
  // Lays out, on another thread, the labels the tree shows now; the next draw() waits for it.
  // Nothing else may use the fonts until then.
  void prepareText(const plat::Object* root) { texts_.prepare(root); }
  // Where there are no threads: lays out the labels the trees show now, for about `seconds`;
  // true once all are (the next draw() draws them without laying them out).
  bool layOutAhead(const plat::Object* root, const plat::Object* overlay, double seconds) {
    return texts_.layOutAhead(root, seconds) && texts_.layOutAhead(overlay, seconds);
  }
  // How many pictures have become textures so far: a frame drawn from drafts is drawn again
  // when this moves.
  std::uint64_t texturesMade() const { return budget_.texturesMade(); }
  // Until told otherwise (null), each label laid out is taken from `cache` as it was laid out
  // before, or kept there: a browser's first screen, whose text would cost a slow phone's start
  // as much as its pictures.
  void keepText(const PictureCache* cache) { texts_.keep(cache); }
  // In a window, where pictures are kept between launches: every picture made is kept there,
  // and each scene's pictures, shown or not, are made and kept there ahead, one at a time on a
  // worker with nothing else to do (see packNext()), so that no page or timed picture is
  // rasterised while it is waited for, at this launch or a later one.
  void keepAll(const PictureCache* cache) { budget_.keepAll(cache); }
  void packAhead(const plat::Object* root, const plat::Object* overlay) {
    budget_.packAhead(root, overlay);
  }
  // Starts keeping the next picture of the scene when the workers have nothing else to do;
  // false when there is nothing left to keep.
  bool packNext() { return budget_.packNext(); }
  bool packing() const { return budget_.packing(); }
  // Until then the painter only prefetches.
  void useRenderer(SDL_Renderer* r) { out_.renderer = r; }
  // Bytes of picture textures held.
  std::size_t textureBytes() const { return budget_.textureBytes(); }
  // In a window: the colours along the canvas's edges as the last whole frame drew them (its
  // pictures', labels aside), and how many times they have changed.
  const Edges& edges() const { return edges_; }
  std::uint64_t edgesChanged() const { return edgesChanged_; }

 private:
  struct Item {
    const plat::Object* o;
    float opacity;
    float shade;  // below 1 for a pressed button
  };

  std::vector<Item> items(const plat::Object* root, const plat::Object* overlay = nullptr) const;
  // The first item drawn: the top picture below `below` that hides everything under it (then
  // `found` says so), else 0.
  std::size_t firstSeen(const std::vector<Item>& items, std::size_t below = SIZE_MAX,
                        bool* found = nullptr, bool partly = false) const;
  std::size_t underCover(const std::vector<Item>& items, std::size_t first) const;
  void drawPicture(const plat::Object& o, float opacity, float shade);
  // Puts what a picture drawn at `d` shows along the canvas's edges into `drawing_`.
  void addEdges(const TextureBudget::Pic& pic, const SDL_Rect& d, float alpha, SDL_Color tint);
  void drawLabel(const plat::Object& o, float opacity, float shade);
  void copy(SDL_Texture* tex, SDL_Surface*& original, Uint32& baked, bool opaque, SDL_Color c,
            const SDL_Rect& dst);

  Output out_;
  Edges edges_, drawing_;
  bool edging_ = false;  // a whole frame is being drawn: its edges are worked out
  std::uint64_t edgesChanged_ = 0;
  TextureBudget budget_;
  LabelTexts texts_;
};

}  // namespace sdlfront

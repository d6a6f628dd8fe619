// The textures of the pictures the painter draws, and what decides which are held: the ones
// drawn; in a window, those a cover hides and those coming next, while there is room; a few small
// ones besides; the rest let go, kept packed in memory for a while.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/object.hpp"
#include "platform/sdl/canvas.hpp"
#include "platform/sdl/picture_cache.hpp"
#include "platform/sdl/picture_maker.hpp"

namespace sdlfront {

class TextureBudget {
 public:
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
    Edges edges;                      // its own top and bottom rows, a few points across
  };

  TextureBudget(const Output& out, std::string assets, LogFn log);
  ~TextureBudget();
  TextureBudget(const TextureBudget&) = delete;
  TextureBudget& operator=(const TextureBudget&) = delete;

  // How a picture of `asset` made at w x h is known: "asset@WxH".
  static std::string pictureKey(const std::string& asset, int w, int h);
  // A draw begins: what it uses is marked with it, and trim() keeps that.
  void beginDraw() { ++draws_; }
  std::uint64_t draws() const { return draws_; }

  // The texture of `key`, if it has one; null else.
  Pic* find(const std::string& key);
  // A picture of `asset` at any size that can be drawn (after a resize, until it is made at the
  // new size); null when there is none.
  Pic* anySize(const std::string& asset);
  // The picture of `asset` at w x h, marked used. In a window, null until it has been made (it
  // is never waited for); drawing the canvas exactly, it is made now if need be.
  Pic* picture(const std::string& asset, int w, int h);
  // Whether the file of `asset` has failed to make a picture (said once, in the log).
  bool bad(const std::string& asset) const;
  // Whether the picture of `key` is known to have no see-through pixel: once made, even if let
  // go since, or made and not yet a texture.
  bool knownOpaque(const std::string& key) const;

  PictureJobs& jobs() { return jobs_; }
  const PictureJobs& jobs() const { return jobs_; }
  // The picture being made under `key`; null when none is.
  PictureJobs::Job* making(const std::string& key);
  // Starts making `asset` at w x h under `key`; from a packed copy when one is kept. With
  // `cache`, taken from it and kept in it; `ahead`: for later (see lookAhead()).
  void start(const std::string& key, const std::string& asset, int w, int h,
             const PictureCache* cache, bool ahead);
  // In a window, where pictures are kept between launches: every picture made is taken from
  // there and kept there, not only the first screen's (null: only those asked for).
  void keepAll(const PictureCache* cache) { keep_ = cache; }
  // Lists every picture of the trees, shown or not, at the size it would be drawn, to be kept
  // packed (see packNext()): a scene's pages and timed pictures are then read back, not
  // rasterised, when they come, at this launch and the next ones.
  void packAhead(const plat::Object* root, const plat::Object* overlay);
  // Starts keeping the next picture listed, on a worker with nothing else to do; false when
  // there is none left (or nowhere to keep them).
  bool packNext();
  bool packing() const { return keep_ && !toPack_.empty(); }
  // The work under `key`, if any, is for a texture, needed `now` or ahead: false, and gone, when
  // it was only to keep the picture and ended without making it (it was kept already).
  bool adopt(const std::string& key, bool now);
  // Drops the work under `key`, if any.
  void drop(const std::string& key);
  // Makes the picture made under `key` a texture and ends its work; null when it cannot be
  // drawn.
  Pic* take(const std::string& key);
  // In a window: makes one picture made a texture; false when there was none.
  bool settle();
  bool busy() const { return !jobs_.all().empty(); }

  // Whether a picture of w x h not drawn yet may be made and kept (small ones always).
  bool roomFor(int w, int h) const;
  // Lets go of the large textures neither in `keep` nor coming next.
  void letGoUnseen(const std::set<std::string>& keep);
  // Starts making, on other threads, the next hidden pictures after the top full-canvas picture
  // shown now (the pages to come), so that turning to them does not hold up a frame. Drops
  // such work for pictures that are no longer next.
  void lookAhead(const plat::Object* root);
  const std::vector<std::string>& comingNext() const { return next_; }
  // A new scene: lets go of every texture not in `shown`, and of the work made ahead for the old
  // one.
  void sceneChanged(const std::set<std::string>& shown);
  // After a draw: what is held beyond the budgets goes.
  void trim();

  std::size_t textureBytes() const { return picBytes_; }
  std::uint64_t texturesMade() const { return made_; }

 private:
  struct Kept {
    std::shared_ptr<const Packed> packed;
    std::uint64_t used = 0;
  };
  std::size_t heldBudget() const;
  Pic* upload(const std::string& key, const std::string& asset, PictureJobs::Job& job);
  void keepPacked(const std::string& key, std::shared_ptr<const Packed> p);
  // A picture's texture and copies freed; the next entry.
  std::map<std::string, Pic>::iterator letGo(std::map<std::string, Pic>::iterator it);
  void fileProblem(const std::string& file, const std::string& what);

  const Output& out_;
  std::string assets_;
  LogFn log_;
  PictureJobs jobs_;
  std::map<std::string, Pic> pics_;
  std::map<std::string, Kept> packed_;
  std::vector<std::string> next_;
  const PictureCache* keep_ = nullptr;
  struct ToPack {
    std::string key, asset;
    int w, h;
  };
  std::vector<ToPack> toPack_;  // the last first
  std::set<std::string> badFiles_;
  std::set<std::string> cacheEntries_;
  std::set<std::string> opaque_;  // the pictures made so far without any see-through pixel
  std::size_t picBytes_ = 0, packedBytes_ = 0;
  std::uint64_t made_ = 0;
  std::uint64_t draws_ = 0;
};

}  // namespace sdlfront

// Making the pictures the painter turns into textures, off the frame: each read from where it
// was kept, unpacked from memory, or rasterised (in bands, a band a step where there are no
// threads), converted, stretched and tested for see-through pixels; and the pictures being made
// on the workers, the first screen's drafts among them.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <string>

#include "platform/sdl/canvas.hpp"
#include "platform/sdl/picture_cache.hpp"
#include "platform/sdl/svg.hpp"
#include "platform/sdl/workers.hpp"

namespace sdlfront {

// Pictures of at most this many bytes at the window's size are small (buttons, text boxes):
// never drafted, and kept besides the budget of large ones.
constexpr std::size_t kSmallPicture = 1u << 20;

// One picture being made, a step at a time.
class PictureMaker {
 public:
  struct Source {
    std::string file;
    int w = 0, h = 0;
    const PictureCache* cache = nullptr;  // read from it, and keep what is made in it
    bool keep = false;
    std::shared_ptr<const Packed> packed;  // unpack this instead
    int threads = 1;                       // for rasterising, at once
    bool sliced = false;                   // one band per step
    // Rasterised a band a step on a worker (work made ahead, which gives way to what a frame
    // needs between its steps).
    bool stepped = false;
    bool pack = false;  // keep a packed copy of what is made
    // Drawn in a window: a part-covered edge does not make a picture transparent, and an opaque
    // one keeps the layout with an alpha channel. Kept apart from the screenshots' pictures.
    bool window = false;
  };
  explicit PictureMaker(Source s) : src_(std::move(s)) {}
  ~PictureMaker() {
    if (surface) SDL_FreeSurface(surface);
  }
  PictureMaker(const PictureMaker&) = delete;
  PictureMaker& operator=(const PictureMaker&) = delete;

  // One slice of the work; true once it is finished.
  bool step();
  // Takes the picture made; null on failure (`error` says why).
  SDL_Surface* take() {
    SDL_Surface* s = surface;
    surface = nullptr;
    return s;
  }

  SDL_Surface* surface = nullptr;
  // Only to be kept in the cache: done at once, with no picture, when it is kept there already.
  // Cleared from the main thread when the picture is wanted after all.
  std::atomic<bool> keepOnly{false};
  std::string error;
  bool opaque = false;  // then the surface has no alpha channel
  std::string entry;    // where it is kept between launches
  std::string note;     // something to log that did not stop it
  std::shared_ptr<const Packed> packed;
  // One opaque colour all over (a black cover): drawn as a filled rectangle, with no texture.
  bool flat = false;
  SDL_Color colour{0, 0, 0, 255};
  // Tells whether a picture made for a window is flat (on the worker, after the last step).
  void findFlat();

 private:
  enum class Phase { Start, Bands, Finish, Pack, Done };
  bool fail(const std::string& what);
  static constexpr int kFinishParts = 4;
  static constexpr int kPackParts = 8;
  bool finish(int part);

  Source src_;
  int part_ = 0;
  Phase phase_ = Phase::Start;
  std::unique_ptr<SvgRaster> raster_;
  int band_ = 0;
  PictureCache::Entry kept_;
  Packer packer_;
  std::shared_ptr<Packed> packing_;
};

// The pictures being made, by key ("asset@WxH"), and how each is made: on the workers, or a
// slice at a time from the main loop where there are no threads; whole, or at first as a draft.
class PictureJobs {
 public:
  struct Job {
    std::string asset;
    std::shared_ptr<PictureMaker> maker;
    std::shared_ptr<Workers::Task> task;
    bool ahead = false;
    // Made only to be kept packed where pictures are kept, for when it is needed: nothing is
    // made of it once it is, unless something asks for it meanwhile (then this is cleared).
    bool packOnly = false;
    std::size_t bytes = 0;  // of its texture
  };
  using Map = std::map<std::string, Job>;

  explicit PictureJobs(const Output& out);
  ~PictureJobs();  // what is under way finishes; the rest is dropped
  PictureJobs(const PictureJobs&) = delete;
  PictureJobs& operator=(const PictureJobs&) = delete;

  // Starts making `file` at `w` x `h` under `key`. `cache`: read from it, and keep what is
  // made there; `packed`: unpack this instead. `ahead`: made for later, on one core, after
  // what the frame on screen needs; `onlyKeep`: only to be kept packed (see Job::packOnly).
  // Where there are no threads it is made a slice at a time.
  void start(const std::string& key, const std::string& asset, const std::string& file, int w,
             int h, const PictureCache* cache, std::shared_ptr<const Packed> packed, bool ahead,
             bool onlyKeep = false);
  // Work started as `ahead` is needed now: it goes first.
  void hurry(Job& j) {
    j.ahead = false;
    workers_->hurry(j.task);
  }
  void drop(Map::iterator it);
  Map& all() { return jobs_; }
  const Map& all() const { return jobs_; }
  // Without threads: makes pictures for about `seconds`, a slice at a time.
  void run(double seconds) { workers_->run(seconds); }
  bool threaded() const { return workers_->threaded(); }
  // Finishes one picture now, on this thread where it has not started.
  void finish(Job& j);

  // Until endDrafts(), each large picture is made first at 1/`divisor` of its size each way,
  // taken from and kept in `cache` (see Painter::draftFirst()).
  void draftFirst(int divisor, const PictureCache* cache);
  void endDrafts();
  int divisor() const { return draft_; }
  bool drafting() const { return draft_ > 1; }
  const PictureCache* draftCache() const { return draftCache_; }
  // Whether a picture of w x h is drafted first.
  bool drafted(int w, int h) const;

 private:
  const Output& out_;
  std::unique_ptr<Workers> workers_;
  Map jobs_;
  int draft_ = 1;
  const PictureCache* draftCache_ = nullptr;
};

}  // namespace sdlfront

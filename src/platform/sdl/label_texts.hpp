// The labels' text: each label's lines broken and drawn once into textures, kept while the label
// shows and says the same; laid out ahead on another thread before the first frame.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "platform/object.hpp"
#include "platform/sdl/canvas.hpp"
#include "platform/sdl/fonts.hpp"
#include "platform/sdl/picture_cache.hpp"

namespace sdlfront {

class LabelTexts {
 public:
  struct Line {
    SDL_Texture* tex = nullptr;
    SDL_Surface* original = nullptr;  // white, for colour and opacity put into the pixels
    Uint32 baked = 0xFFFFFFFFu;
    int w = 0, h = 0;
  };
  struct Text {
    std::string text;
    unsigned revision = 0;
    int px = 0, renderPx = 0;
    float width = 0;
    float size = 0;      // the size drawn at, in canvas pixels: a Latin text may be drawn smaller
    unsigned fonts = 0;  // the fonts' generation it was laid out with
    std::vector<Line> lines;
    int lineHeight = 0;
    std::uint64_t used = 0;
    bool built = false;
  };

  LabelTexts(const Output& out, Fonts& fonts, LogFn log);
  ~LabelTexts();
  LabelTexts(const LabelTexts&) = delete;
  LabelTexts& operator=(const LabelTexts&) = delete;

  // The lines of the label of `o` as it shows now, laid out if need be.
  Text* text(const plat::Object& o);
  // A draw begins: the labels laid out ahead are taken in.
  void beginDraw();
  // A draw has ended: what was laid out ahead and not used goes, and the texts not drawn for a
  // while.
  void endDraw();
  // The labels of a scene gone with its objects.
  void clear();
  // See Painter::prepareText(), Painter::layOutAhead() and Painter::keepText().
  void prepare(const plat::Object* root);
  bool layOutAhead(const plat::Object* root, double seconds);
  void keep(const PictureCache* cache) { textCache_ = cache; }

 private:
  // A label's lines drawn into surfaces, not yet textures: work that needs no renderer.
  struct Laid {
    std::string text;
    unsigned revision = 0;
    int px = 0, renderPx = 0;
    float width = 0;
    float size = 0;
    int lineHeight = 0;
    std::vector<SDL_Surface*> lines;  // null for an empty line
    unsigned fonts = 0;
  };
  using LaidMap = std::map<const plat::Object*, Laid>;

  int renderPx(float size) const;
  static Laid layout(Fonts& fonts, const plat::Label& l, float width, float height, int renderPx);
  // layout(), or what it gave before where the text is kept (see keep()).
  Laid laidOut(const plat::Label& l, float width, float height, int renderPx);
  static void freeLaid(LaidMap& m);
  void buildText(Text& t, Laid laid);
  void freeText(Text& t);

  const Output& out_;
  Fonts& fonts_;
  LogFn log_;
  std::map<const plat::Object*, Text> texts_;
  std::future<LaidMap> laying_;
  LaidMap laid_;
  const PictureCache* textCache_ = nullptr;
  std::uint64_t draws_ = 0;
};

}  // namespace sdlfront

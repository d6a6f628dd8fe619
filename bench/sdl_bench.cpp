// Cost of drawing one frame with the software renderer: a full-screen picture, a text box, a
// two-line label and two buttons on the 1080 x 1920 canvas.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/sdl/painter.hpp"

namespace {

using plat::Object;

Object& add(Object& parent, plat::Rect r) {
  parent.children.push_back(std::make_unique<Object>());
  Object& o = *parent.children.back();
  o.parent = &parent;
  o.rect = r;
  return o;
}

plat::Label label(const char* text, float size, plat::Align a, plat::VAlign v) {
  plat::Label l;
  l.text = text;
  l.size = size;
  l.align = a;
  l.valign = v;
  return l;
}

std::unique_ptr<Object> scene() {
  auto root = std::make_unique<Object>();
  add(*root, {0, 0, 1080, 1920}).picture = plat::Picture{"pictures/start/background.svg", {}};
  Object& box = add(*root, {60, 1300, 960, 500});
  box.picture = plat::Picture{"pictures/start/badge.svg", {}};
  add(box, {100, 1340, 880, 420}).label = label(
      "他说：“再来一次吧。”我没有回答，只是看着窗外。雨还在下，街上的灯一盏一盏亮起来，"
      "像很多年前那个晚上一样。我终于明白，有些告别是不会再来一次的。",
      44, plat::Align::Left, plat::VAlign::Top);
  add(*root, {0, 180, 1080, 300}).label =
      label("再来一次\n一个关于重来与告别的故事", 72, plat::Align::Center, plat::VAlign::Middle);
  for (int i = 0; i < 2; ++i) {
    Object& b = add(*root, {240, 560 + 160.0f * float(i), 600, 130});
    b.picture = plat::Picture{"pictures/start/button.svg", {}};
    add(b, b.rect).label =
        label(i ? "读取存档" : "新的游戏", 56, plat::Align::Center, plat::VAlign::Middle);
  }
  return root;
}

// A software renderer drawing into a surface of `w` x `h`, with the painter on top.
struct Rig {
  explicit Rig(int w, int h) {
    surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, sdlfront::kCanvasFormat);
    renderer = SDL_CreateSoftwareRenderer(surface);
    std::string err;
    auto font = sdlfront::findFont("", ONEMORE_TEST_ASSETS, err);
    if (!font) throw std::runtime_error(err);
    fonts = std::make_unique<sdlfront::Fonts>(*font, nullptr);
    painter = std::make_unique<sdlfront::Painter>(renderer, ONEMORE_TEST_ASSETS, *fonts, nullptr);
  }
  ~Rig() {
    painter.reset();
    fonts.reset();
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
  SDL_Surface* surface;
  SDL_Renderer* renderer;
  std::unique_ptr<sdlfront::Fonts> fonts;
  std::unique_ptr<sdlfront::Painter> painter;
};

// Steady state: every texture is cached, as in a fade.
void BM_CanvasFrame(benchmark::State& state) {
  Rig rig(sdlfront::kCanvasW, sdlfront::kCanvasH);
  auto root = scene();
  rig.painter->draw(root.get());
  for (auto _ : state) {
    rig.painter->draw(root.get());
    SDL_RenderFlush(rig.renderer);
  }
}
BENCHMARK(BM_CanvasFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The text box gets a new line each frame, as when a page of dialogue turns.
void BM_CanvasFrameNewText(benchmark::State& state) {
  Rig rig(sdlfront::kCanvasW, sdlfront::kCanvasH);
  auto root = scene();
  rig.painter->draw(root.get());
  plat::Label& text = *root->children[1]->children[0]->label;
  for (auto _ : state) {
    ++text.revision;
    text.text.back() = text.revision % 2 ? ' ' : '.';
    rig.painter->draw(root.get());
    SDL_RenderFlush(rig.renderer);
  }
}
BENCHMARK(BM_CanvasFrameNewText)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Half-way through a fade: a black cover at half opacity over everything (arg 0), or a
// full-screen picture at half opacity (arg 1), which the software renderer blends pixel by pixel.
void BM_FadeFrame(benchmark::State& state) {
  Rig rig(sdlfront::kCanvasW, sdlfront::kCanvasH);
  auto root = scene();
  Object& cover = add(*root, {0, 0, 1080, 1920});
  cover.group = plat::OpacityGroup{0.5f, false};
  cover.picture = plat::Picture{
      state.range(0) ? "pictures/start/background.svg" : "pictures/common/black.svg", {}};
  rig.painter->draw(root.get());
  for (auto _ : state) {
    rig.painter->draw(root.get());
    SDL_RenderFlush(rig.renderer);
  }
}
BENCHMARK(BM_FadeFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The window draws at its own size: a 540 x 960 window, pictures made at that size, drawn into
// the window's pixels (here a surface of that size). Every texture is ready before timing.
struct WindowRig : Rig {
  WindowRig() : Rig(540, 960) { painter->showAt(540, 960, true); }
  void settle(const Object* root) {
    while (painter->ready(root) != sdlfront::Painter::Readiness::Ready) {
      painter->idle(0.01);
      SDL_Delay(1);
    }
    painter->draw(root);
    while (painter->busy()) {
      painter->settle();
      SDL_Delay(1);
    }
  }
};

// Half-way through a crossfade in a 540 x 960 window: the page under, the next page, the text
// box and its text all fading, each frame a little further (so the text box and the text take
// their new opacity into their pixels each time, as in a real fade).
void BM_WindowFadeFrame(benchmark::State& state) {
  WindowRig rig;
  auto root = scene();
  Object& next = add(*root, {0, 0, 1080, 1920});
  next.group = plat::OpacityGroup{0.5f, false};
  next.picture = plat::Picture{"pictures/marro/page1.svg", {}};
  Object& box = add(*root, {40, 1390, 1000, 470});
  box.group = plat::OpacityGroup{0.5f, false};
  box.picture = plat::Picture{"pictures/common/textbox.svg", {}};
  add(box, {95, 1430, 890, 400}).label =
      label("Marro：呼，总算搞定了！刚才为了躲子弹，我大概死了差不多一百次吧。", 46,
            plat::Align::Left, plat::VAlign::Top);
  rig.settle(root.get());
  int i = 0;
  for (auto _ : state) {
    const float o = 0.3f + 0.4f * float(i++ % 100) / 100;
    next.group->opacity = o;
    box.group->opacity = o;
    rig.painter->draw(root.get());
    SDL_RenderFlush(rig.renderer);
  }
}
BENCHMARK(BM_WindowFadeFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The same window with nothing fading: a page and its text box, all cached.
void BM_WindowFrame(benchmark::State& state) {
  WindowRig rig;
  auto root = scene();
  rig.settle(root.get());
  for (auto _ : state) {
    rig.painter->draw(root.get());
    SDL_RenderFlush(rig.renderer);
  }
}
BENCHMARK(BM_WindowFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

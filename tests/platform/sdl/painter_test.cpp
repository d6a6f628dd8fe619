// The drawing code on a software renderer in memory: opacity, order, tint, labels, bad files.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/sdl/painter.hpp"
#include "platform/sdl/picture_cache.hpp"
#include "support/temp_dir.hpp"

namespace {

using plat::Object;

struct Rgb {
  int r, g, b;
};

class Canvas : public ::testing::Test {
 protected:
  void SetUp() override {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, sdlfront::kCanvasW, sdlfront::kCanvasH, 32,
                                              sdlfront::kCanvasFormat);
    ASSERT_NE(surface_, nullptr);
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    ASSERT_NE(renderer_, nullptr);
    std::string err;
    auto font = sdlfront::findFont("", ONEMORE_TEST_ASSETS, err);
    ASSERT_TRUE(font) << err;
    fonts_ = std::make_unique<sdlfront::Fonts>(*font, nullptr);
    painter_ = std::make_unique<sdlfront::Painter>(
        renderer_, ONEMORE_TEST_DATA "/sdl", *fonts_,
        [this](const std::string& line) { log.push_back(line); });
    root.name = "root";
  }
  void TearDown() override {
    painter_.reset();
    fonts_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
  }

  Object& add(Object& parent, plat::Rect r) {
    parent.children.push_back(std::make_unique<Object>());
    Object& o = *parent.children.back();
    o.parent = &parent;
    o.rect = r;
    return o;
  }
  Object& picture(Object& parent, plat::Rect r, plat::Color tint = {},
                  const char* asset = "white.svg") {
    Object& o = add(parent, r);
    o.picture = plat::Picture{asset, tint};
    return o;
  }
  void draw() {
    painter_->draw(&root);
    SDL_RenderFlush(renderer_);
  }
  // As the window draws: nothing is waited for, so the frame is drawn once every picture it
  // shows has been made (on the painter's threads). Returns how often it was not ready.
  int drawWhenReady() {
    int waited = 0;
    for (int i = 0; i < 5000; ++i) {
      if (painter_->ready(&root) == sdlfront::Painter::Readiness::Ready) break;
      ++waited;
      painter_->idle(0.01);
      SDL_Delay(1);
    }
    draw();
    return waited;
  }
  // What was on screen before: anything the frame does not draw stays white.
  void whiteOver() { SDL_FillRect(surface_, nullptr, SDL_MapRGB(surface_->format, 255, 255, 255)); }
  Rgb at(int x, int y) const {
    const auto* row = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch;
    Uint32 v = reinterpret_cast<const Uint32*>(row)[x];
    Uint8 r = 0, g = 0, b = 0;
    SDL_GetRGB(v, surface_->format, &r, &g, &b);
    return {r, g, b};
  }
  // The box around every pixel brighter than black inside `r`: left, top, right, bottom.
  std::vector<int> inked(plat::Rect r) const {
    std::vector<int> box{99999, 99999, -1, -1};
    for (int y = int(r.y); y < int(r.y + r.h); ++y)
      for (int x = int(r.x); x < int(r.x + r.w); ++x) {
        Rgb c = at(x, y);
        if (c.r + c.g + c.b < 200) continue;
        box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
      }
    return box;
  }
  // The brightest pixel inside `r`: the label's own colour, without anti-aliasing.
  Rgb brightest(plat::Rect r) const {
    Rgb best{0, 0, 0};
    for (int y = int(r.y); y < int(r.y + r.h); ++y)
      for (int x = int(r.x); x < int(r.x + r.w); ++x) {
        Rgb c = at(x, y);
        if (c.r + c.g + c.b > best.r + best.g + best.b) best = c;
      }
    return best;
  }
  // Rows of ink: how many separate bands of text lines there are in `r`.
  int bands(plat::Rect r) const {
    int n = 0;
    bool inBand = false;
    for (int y = int(r.y); y < int(r.y + r.h); ++y) {
      bool ink = false;
      for (int x = int(r.x); x < int(r.x + r.w) && !ink; ++x) {
        Rgb c = at(x, y);
        ink = c.r + c.g + c.b >= 200;
      }
      if (ink && !inBand) ++n;
      inBand = ink;
    }
    return n;
  }

  sdlfront::Painter& painter() { return *painter_; }
  // A painter as a new launch has one: nothing laid out or made yet.
  void newPainter() {
    painter_ = std::make_unique<sdlfront::Painter>(
        renderer_, ONEMORE_TEST_DATA "/sdl", *fonts_,
        [this](const std::string& line) { log.push_back(line); });
  }
  std::vector<Uint32> pixels() const {
    const auto* p = static_cast<const Uint32*>(surface_->pixels);
    return {p, p + std::size_t(surface_->h) * std::size_t(surface_->pitch / 4)};
  }

  Object root;
  std::vector<std::string> log;

 private:
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<sdlfront::Fonts> fonts_;
  std::unique_ptr<sdlfront::Painter> painter_;
};

void expectNear(Rgb got, Rgb want, const char* what) {
  EXPECT_NEAR(got.r, want.r, 3) << what;
  EXPECT_NEAR(got.g, want.g, 3) << what;
  EXPECT_NEAR(got.b, want.b, 3) << what;
}

TEST_F(Canvas, OpacityOrderTintAndActiveFlags) {
  picture(root, {0, 0, 100, 100}, {1, 0, 0, 1});
  picture(root, {0, 0, 50, 50}, {0, 0, 1, 1});  // a later sibling draws on top
  Object& half = add(root, {100, 0, 200, 100});
  half.group = plat::OpacityGroup{0.5f, true};
  picture(half, {100, 0, 100, 100});
  Object& quarter = add(half, {200, 0, 100, 100});
  quarter.group = plat::OpacityGroup{0.5f, true};
  picture(quarter, {200, 0, 100, 100});
  picture(half, {300, 0, 100, 100}, {1, 1, 1, 0.5f});  // tint alpha times the group's opacity
  Object& off = picture(root, {400, 0, 100, 100});
  off.active = false;
  picture(off, {400, 0, 100, 100});  // active, but below an inactive object
  Object& clear = add(root, {500, 0, 100, 100});
  clear.group = plat::OpacityGroup{0.0f, true};
  picture(clear, {500, 0, 100, 100});
  picture(root, {600, 0, 100, 100}, {1, 1, 1, 1}, "missing.png");
  picture(root, {700, 0, 100, 100}, {1, 1, 1, 1}, "broken.png");
  picture(root, {800, 0, 100, 100}, {0, 1, 0, 1});  // after the bad files, still drawn
  picture(root, {900, 0, 100, 100}, {1, 1, 1, 1}, "half.svg");
  picture(half, {1000, 0, 80, 100}, {1, 1, 1, 1}, "half.svg");

  draw();
  draw();
  const struct {
    const char* what;
    int x;
    Rgb want;
  } cases[] = {
      {"red tint", 75, {255, 0, 0}},
      {"later sibling on top", 25, {0, 0, 255}},
      {"opacity 0.5", 150, {128, 128, 128}},
      {"opacity 0.5 x 0.5", 250, {64, 64, 64}},
      {"tint alpha 0.5 x opacity 0.5", 350, {64, 64, 64}},
      {"inactive subtree", 450, {0, 0, 0}},
      {"opacity 0 subtree", 550, {0, 0, 0}},
      {"missing file", 650, {0, 0, 0}},
      {"undecodable file", 750, {0, 0, 0}},
      {"drawn after bad files", 850, {0, 255, 0}},
      {"half-transparent picture", 950, {128, 128, 128}},
      {"half-transparent picture at opacity 0.5", 1040, {64, 64, 64}},
  };
  for (const auto& c : cases)
    expectNear(at(c.x, 40), c.want, c.what);

  // Each bad file is named once, however often it is drawn.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_NE(log[0].find("missing.png"), std::string::npos) << log[0];
  EXPECT_NE(log[1].find("broken.png"), std::string::npos) << log[1];
}

// A window of 540 x 960 shows the canvas at half its size: the same colours, where the canvas
// has them, halved; the opacities and tints of the screenshot, though the text box path puts them
// into the texture's pixels rather than leaving them to the renderer.
TEST_F(Canvas, AWindowDrawsTheCanvasAtItsOwnSize) {
  painter().showAt(540, 960, true);
  picture(root, {0, 0, 100, 100}, {1, 0, 0, 1});
  Object& half = add(root, {100, 0, 200, 100});
  half.group = plat::OpacityGroup{0.5f, true};
  picture(half, {100, 0, 100, 100});
  picture(root, {200, 0, 100, 100}, {0, 1, 0, 0.5f});
  picture(root, {300, 0, 100, 100}, {1, 1, 1, 1}, "half.svg");
  picture(half, {400, 0, 100, 100}, {1, 1, 1, 1}, "half.svg");
  picture(half, {500, 0, 100, 100}, {0, 0, 1, 1}, "half.svg");
  picture(root, {600, 0, 100, 100}, {1, 1, 1, 1}, "missing.png");

  EXPECT_GT(drawWhenReady(), 0) << "the pictures were ready at once: nothing was made";
  const struct {
    const char* what;
    int x;
    Rgb want;
  } cases[] = {
      {"red tint", 25, {255, 0, 0}},
      {"opacity 0.5", 75, {128, 128, 128}},
      {"green at tint alpha 0.5", 125, {0, 128, 0}},
      {"half-transparent picture", 175, {128, 128, 128}},
      {"half-transparent picture at opacity 0.5", 225, {64, 64, 64}},
      {"blue half-transparent picture at opacity 0.5", 275, {0, 0, 64}},
      {"missing file", 325, {0, 0, 0}},
      {"the next picture starts at half its canvas x", 52, {128, 128, 128}},
  };
  for (const auto& c : cases)
    expectNear(at(c.x, 20), c.want, c.what);
  // Nothing lands where the canvas itself would have put it.
  expectNear(at(700, 20), {0, 0, 0}, "outside the window's canvas");
  expectNear(at(25, 60), {0, 0, 0}, "below the half-size picture");
  // The same frame again, with the opacity changed, takes it into the pixels once more.
  half.group->opacity = 1;
  draw();
  expectNear(at(75, 20), {255, 255, 255}, "opacity 1");
  expectNear(at(225, 20), {128, 128, 128}, "half-transparent picture at opacity 1");
  EXPECT_EQ(painter().comingNext(), std::vector<std::string>{});
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("missing.png"), std::string::npos) << log[0];
}

// In a window, pages are made at the size they are shown; screenshots draw the whole canvas.
TEST_F(Canvas, TheWindowsPagesAreMadeAtItsSize) {
  painter().showAt(540, 960, true);
  Object& next = picture(root, {0, 0, 1080, 1920}, {}, "grey.svg");
  next.group = plat::OpacityGroup{0.0f, true};
  Object& page = picture(root, {0, 0, 1080, 1920}, {1, 0, 0, 1}, "white.svg");
  whiteOver();
  drawWhenReady();
  expectNear(at(270, 480), {255, 0, 0}, "the page, at the window's size");
  expectNear(at(800, 480), {0, 0, 0}, "beside the window's canvas: a bar");
  expectNear(at(270, 1400), {0, 0, 0}, "below the window's canvas: a bar");
  painter().lookAhead(&root);
  EXPECT_EQ(painter().comingNext(), (std::vector<std::string>{"grey.svg@540x960"}));
  page.picture->tint = {1, 1, 1, 1};
  painter().showCanvas();
  draw();
  painter().lookAhead(&root);
  EXPECT_EQ(painter().comingNext(), (std::vector<std::string>{"grey.svg@1080x1920"}));
  expectNear(at(1000, 1900), {255, 255, 255}, "the screenshot's whole canvas");
}

TEST_F(Canvas, PicturesStretchToTheirRectangle) {
  picture(root, {10, 500, 1000, 20});
  draw();
  expectNear(at(12, 510), {255, 255, 255}, "left end");
  expectNear(at(1007, 510), {255, 255, 255}, "right end");
  expectNear(at(500, 522), {0, 0, 0}, "below");
}

TEST_F(Canvas, LabelsWrapAndAlignInsideTheirBox) {
  // Ten characters at 40 px in a 250 px box: two lines.
  const struct {
    plat::Align align;
    plat::VAlign valign;
  } cases[] = {
      {plat::Align::Left, plat::VAlign::Top},
      {plat::Align::Center, plat::VAlign::Middle},
      {plat::Align::Right, plat::VAlign::Bottom},
  };
  std::vector<plat::Rect> boxes;
  float y = 100;
  for (const auto& c : cases) {
    plat::Rect r{100, y, 250, 300};
    Object& o = add(root, r);
    o.label = plat::Label{};
    o.label->text = "一二三四五六七八九十";
    o.label->size = 40;
    o.label->align = c.align;
    o.label->valign = c.valign;
    boxes.push_back(r);
    y += 400;
  }
  draw();
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const plat::Rect& r = boxes[i];
    auto ink = inked({r.x - 20, r.y - 20, r.w + 40, r.h + 40});
    ASSERT_GE(ink[2], 0) << "case " << i << ": nothing drawn";
    EXPECT_EQ(bands({r.x, r.y - 20, r.w, r.h + 40}), 2) << "case " << i;
    EXPECT_GE(ink[0], r.x) << "case " << i;
    EXPECT_LE(ink[2], r.x + r.w) << "case " << i;
    float left = float(ink[0]) - r.x, right = r.x + r.w - float(ink[2]);
    float top = float(ink[1]) - r.y, bottom = r.y + r.h - float(ink[3]);
    switch (cases[i].align) {
      case plat::Align::Left:
        EXPECT_LT(left, 8) << "case " << i;
        break;
      case plat::Align::Center:
        EXPECT_NEAR(left, right, 8) << "case " << i;
        break;
      case plat::Align::Right:
        EXPECT_LT(right, 8) << "case " << i;
        break;
    }
    switch (cases[i].valign) {
      case plat::VAlign::Top:
        EXPECT_LT(top, 15) << "case " << i;
        break;
      case plat::VAlign::Middle:
        EXPECT_NEAR(top, bottom, 15) << "case " << i;
        break;
      case plat::VAlign::Bottom:
        EXPECT_LT(bottom, 15) << "case " << i;
        break;
    }
  }
}

TEST_F(Canvas, LabelColourAndTextChangesShow) {
  Object& o = add(root, {0, 0, 1080, 200});
  o.label = plat::Label{};
  o.label->text = "一";
  o.label->size = 150;
  o.label->color = {1, 0, 0, 1};
  o.label->align = plat::Align::Center;
  o.label->valign = plat::VAlign::Middle;
  draw();
  auto before = inked({0, 0, 1080, 200});
  Rgb c = brightest({0, 0, 1080, 200});
  EXPECT_GT(c.r, 200);
  EXPECT_LT(c.g + c.b, 20);

  o.label->text = "一二三";
  ++o.label->revision;
  o.label->color = {0, 1, 0, 1};
  draw();
  auto after = inked({0, 0, 1080, 200});
  EXPECT_GT(after[2] - after[0], 2 * (before[2] - before[0]));  // three characters now
  c = brightest({0, 0, 1080, 200});
  EXPECT_GT(c.g, 200);
  EXPECT_LT(c.r + c.b, 20);
}

// Kept laid-out text draws exactly as the text laid out, and is what is drawn when it is there; a
// damaged entry is said, laid out again and kept again.
TEST_F(Canvas, KeptTextDrawsAsTheTextLaidOut) {
  testing_support::TempDir dir;
  const std::string kept = (dir.path / "kept").string();
  sdlfront::PictureCache cache(kept);
  auto entries = [&] {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& f : std::filesystem::directory_iterator(kept, ec))
      out.push_back(f.path().string());
    std::sort(out.begin(), out.end());
    return out;
  };
  Object& o = add(root, {100, 100, 250, 600});
  o.label = plat::Label{};
  o.label->text = "一二三四五六七八九十\n\n十一";  // two lines, an empty one, a third
  o.label->size = 40;
  o.label->color = {1, 0.5f, 0, 1};
  draw();
  const std::vector<Uint32> laid = pixels();
  EXPECT_GE(bands({100, 90, 250, 620}), 3);

  newPainter();
  painter().keepText(&cache);
  draw();
  EXPECT_EQ(pixels(), laid) << "kept while drawn";
  const std::vector<std::string> one = entries();
  ASSERT_EQ(one.size(), 1u);
  newPainter();
  painter().keepText(&cache);
  draw();
  EXPECT_EQ(pixels(), laid) << "drawn from what was kept";

  // Another text is another entry; with the first one's lines in its place, those are drawn.
  const std::string text = o.label->text;
  o.label->text = "十一";
  ++o.label->revision;
  newPainter();
  painter().keepText(&cache);
  draw();
  const std::vector<Uint32> other = pixels();
  ASSERT_NE(other, laid);
  std::vector<std::string> two = entries();
  ASSERT_EQ(two.size(), 2u);
  const std::string second = two[0] == one[0] ? two[1] : two[0];
  std::filesystem::copy_file(one[0], second, std::filesystem::copy_options::overwrite_existing);
  newPainter();
  painter().keepText(&cache);
  draw();
  EXPECT_EQ(pixels(), laid);

  // Damaged: laid out again, said once, kept again.
  testing_support::writeBytes(second, "omlines damaged");
  log.clear();
  newPainter();
  painter().keepText(&cache);
  draw();
  EXPECT_EQ(pixels(), other);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find(second), std::string::npos) << log[0];
  newPainter();
  painter().keepText(&cache);
  log.clear();
  draw();
  EXPECT_EQ(pixels(), other);
  EXPECT_TRUE(log.empty());

  // Not kept any more once told so.
  o.label->text = text + "。";
  ++o.label->revision;
  painter().keepText(nullptr);
  draw();
  EXPECT_EQ(entries().size(), 2u);
}

// The pages to come are made on other threads while the reader is on this one: two of the hidden
// pictures above the top full-canvas picture shown, else those beneath it (under a title card).
TEST_F(Canvas, TheNextPagesAreMadeAhead) {
  auto page = [&](const char* asset, float opacity, plat::Rect r = {0, 0, 1080, 1920}) {
    Object& o = picture(root, r, {}, asset);
    o.group = plat::OpacityGroup{};
    o.group->opacity = opacity;
    return &o;
  };
  const std::string at = "@1080x1920";
  auto next = [&] {
    draw();
    painter().lookAhead(&root);
    return painter().comingNext();
  };
  using Keys = std::vector<std::string>;

  page("white.svg", 1);
  Object* second = page("half.svg", 0);
  page("grey.svg", 0);
  page("dark.svg", 0, {40, 1390, 1000, 470});  // a text box: not a page, but it comes too
  EXPECT_EQ(next(), (Keys{"half.svg" + at, "grey.svg" + at}));
  second->group->opacity = 1;  // the page turns
  EXPECT_EQ(next(), (Keys{"grey.svg" + at, "dark.svg@1000x470"}));
  EXPECT_TRUE(log.empty());
}

// A page made ahead keeps its texture until it shows, frame after frame, rather than being let go
// and made again.
TEST_F(Canvas, APageMadeAheadIsMadeOnce) {
  painter().showAt(540, 960, true);
  const std::size_t page = 540u * 960u * 4u;
  picture(root, {0, 0, 1080, 1920}, {}, "page-grey.svg");
  Object& next = picture(root, {0, 0, 1080, 1920}, {}, "page-dark.svg");
  next.group = plat::OpacityGroup{0, true};
  drawWhenReady();
  painter().lookAhead(&root);
  ASSERT_TRUE(painter().busy()) << "the next page is not being made";
  for (int i = 0; i < 5000 && painter().busy(); ++i) {
    painter().idle(0.01);
    painter().settle();
    SDL_Delay(1);
  }
  ASSERT_EQ(painter().textureBytes(), 2 * page);
  for (int frame = 0; frame < 4; ++frame) {
    draw();
    painter().lookAhead(&root);
    EXPECT_FALSE(painter().busy()) << "made again at frame " << frame;
    EXPECT_EQ(painter().textureBytes(), 2 * page) << "let go at frame " << frame;
  }
  EXPECT_TRUE(log.empty());
}

// A frame held while its new page is made holds no texture of the page it no longer shows.
TEST_F(Canvas, AFrameWaitingForItsPageHoldsNotThePageGone) {
  painter().showAt(540, 960, true);
  const std::size_t page = 540u * 960u * 4u;
  Object& gone = picture(root, {0, 0, 1080, 1920}, {}, "page-grey.svg");
  drawWhenReady();
  ASSERT_EQ(painter().textureBytes(), page);
  gone.active = false;
  picture(root, {0, 0, 1080, 1920}, {}, "page-dark.svg");
  painter().ready(&root);
  EXPECT_EQ(painter().textureBytes(), 0u);
  drawWhenReady();
  EXPECT_EQ(painter().textureBytes(), page);
  EXPECT_TRUE(log.empty());
}

// Under a card that covers everything, a page fading in or out keeps its texture for when the
// card lifts; what that page hides lets go of its own, and is made again when it shows.
// The pages here carry a mark in a corner: a picture of one colour takes no texture at all.
TEST_F(Canvas, WhatAFadingPageHidesUnderACoverLetsGo) {
  painter().showAt(540, 960, true);
  const std::size_t page = 540u * 960u * 4u;
  auto add = [&](const char* asset, float opacity) {
    Object& o = picture(root, {0, 0, 1080, 1920}, {}, asset);
    o.group = plat::OpacityGroup{opacity, true};
    return &o;
  };
  add("page-grey.svg", 1);
  add("page-dark.svg", 0.5f);
  Object* card = add("page-white.svg", 1);
  drawWhenReady();
  draw();
  EXPECT_EQ(painter().textureBytes(), 2 * page) << "the grey page is hidden twice over";
  expectNear(at(270, 480), {255, 255, 255}, "the card");
  card->group->opacity = 0;  // the card lifts
  drawWhenReady();
  expectNear(at(270, 480), {0x50, 0x50, 0x50}, "the dark page half over the grey one");
  EXPECT_EQ(painter().textureBytes(), 2 * page);
  EXPECT_TRUE(log.empty());
}

// Two shapes of a page that meet off the pixels (here at half the size) leave the row between them
// a little see-through; in a window the page is drawn as opaque all the same, with no line of
// what lies beneath showing through.
TEST_F(Canvas, APageWhoseShapesMeetOffThePixelsIsOpaqueInAWindow) {
  painter().showAt(540, 960, true);
  picture(root, {0, 0, 1080, 1920}, {}, "page-white.svg");
  picture(root, {0, 0, 1080, 1920}, {}, "page-seam.svg");
  drawWhenReady();
  for (int y = 570; y < 580; ++y)
    expectNear(at(270, y), {0x40, 0x40, 0x40}, ("row " + std::to_string(y)).c_str());
  EXPECT_TRUE(log.empty());
}

// Pages fading out under a card fading in: once together they let through less than a level of
// what lies beneath, that is neither drawn nor made, and the frame is not held for it.
TEST_F(Canvas, WhatNearlyOpaqueCoversHideTogetherIsNotWaitedFor) {
  painter().showAt(540, 960, true);
  const std::size_t page = 540u * 960u * 4u;
  picture(root, {0, 0, 1080, 1920}, {}, "page-grey.svg");
  Object& mid = picture(root, {0, 0, 1080, 1920}, {}, "page-dark.svg");
  Object& top = picture(root, {0, 0, 1080, 1920}, {}, "page-white.svg");
  Object& card = picture(root, {0, 0, 1080, 1920}, {}, "dark.svg");
  card.group = plat::OpacityGroup{0.5f, true};
  drawWhenReady();
  for (int i = 0; i < 5000 && painter().busy(); ++i) {  // the page under the top one, made
    painter().idle(0.01);
    painter().settle();
    SDL_Delay(1);
  }
  draw();
  ASSERT_EQ(painter().textureBytes(), 2 * page) << "the grey page is hidden twice over";
  mid.group = top.group = plat::OpacityGroup{244.0f / 255, true};
  card.group->opacity = 236.0f / 255;
  EXPECT_EQ(painter().ready(&root), sdlfront::Painter::Readiness::Ready);
  draw();
  EXPECT_EQ(painter().textureBytes(), 2 * page);
  expectNear(at(270, 480), {48, 48, 48}, "the card over the pages");
  EXPECT_TRUE(log.empty());
}

// A frame that draws a stack of pages holds nothing more besides: the page to come is made once
// the stack is gone.
TEST_F(Canvas, NothingIsMadeAheadWhileAStackOfPagesIsDrawn) {
  painter().showAt(540, 960, true);
  std::vector<Object*> stack;
  for (int i = 0; i < 7; ++i) {
    stack.push_back(
        &picture(root, {0, 0, 1080, 1920}, {}, i % 2 ? "page-grey.svg" : "page-white.svg"));
    stack.back()->picture->tint = {1, 1, 1, i == 0 ? 1.0f : 0.5f};
    stack.back()->rect.w -= float(i);  // each a picture of its own
  }
  Object& next = picture(root, {0, 0, 1080, 1920}, {}, "page-dark.svg");
  next.group = plat::OpacityGroup{0, true};
  drawWhenReady();
  painter().lookAhead(&root);
  EXPECT_EQ(painter().comingNext(), std::vector<std::string>{"page-dark.svg@540x960"});
  EXPECT_FALSE(painter().busy()) << "made ahead while seven pages are held";
  for (Object* o : stack)
    if (o != stack.front()) o->active = false;
  draw();
  painter().lookAhead(&root);
  EXPECT_TRUE(painter().busy()) << "the page to come is not being made";
  EXPECT_TRUE(log.empty());
}

TEST_F(Canvas, ThePagesUnderATitleCardComeNext) {
  for (const char* asset : {"half.svg", "grey.svg", "white.svg"}) {
    Object& o = picture(root, {0, 0, 1080, 1920}, {}, asset);
    o.group = plat::OpacityGroup{};
    o.group->opacity = 0;
  }
  picture(root, {0, 0, 1080, 1920}, {}, "dark.svg");
  draw();
  painter().lookAhead(&root);
  EXPECT_EQ(painter().comingNext(),
            (std::vector<std::string>{"half.svg@1080x1920", "grey.svg@1080x1920"}));
  EXPECT_TRUE(log.empty());
}

// Where there are no threads the first screen's large pictures are made at half their size each
// way and drawn stretched, then made whole while the drafts show; a cover of one colour stands in
// for itself (it is drawn as a filled rectangle either way).
TEST_F(Canvas, TheFirstScreenIsDrawnFromDraftsThenWhole) {
  using R = sdlfront::Painter::Readiness;
  const std::size_t page = 540u * 960u * 4u, draft = 270u * 480u * 4u;
  auto whenNotWaiting = [&] {
    R r = R::Waiting;
    for (int i = 0; i < 5000 && (r = painter().ready(&root)) == R::Waiting; ++i) {
      painter().idle(0.01);
      SDL_Delay(1);
    }
    return r;
  };
  for (const float cover : {0.95f, 0.5f}) {
    SCOPED_TRACE("cover at " + std::to_string(cover));
    newPainter();
    root.children.clear();
    painter().showAt(540, 960, true);
    painter().draftFirst(2, nullptr);
    picture(root, {0, 0, 1080, 1920}, {}, "page-grey.svg");
    picture(root, {0, 0, 1080, 1920}, {1, 1, 1, cover}, "dark.svg");
    // As a window starts: the first screen's pictures made before its first frame is asked for.
    painter().prefetch(&root);
    for (int i = 0; i < 5000 && painter().busy(); ++i) {
      painter().idle(0.01);
      painter().settle();
      SDL_Delay(1);
    }
    EXPECT_EQ(whenNotWaiting(), R::Provisional) << "drawn from the drafts";
    EXPECT_EQ(painter().textureBytes(), draft) << "the page's draft, and the flat cover's none";
    draw();
    const int grey = 0x80, dark = 0x20;
    const int mixed = int(std::lround(cover * float(dark) + (1 - cover) * float(grey)));
    expectNear(at(270, 480), {mixed, mixed, mixed}, "the draft under its cover");
    painter().finishDrafts(&root, nullptr);
    EXPECT_FALSE(painter().drafting());
    EXPECT_EQ(painter().ready(&root), R::Provisional) << "the drafts stand in meanwhile";
    for (int i = 0; i < 5000 && whenNotWaiting() != R::Ready; ++i) {
      painter().idle(0.01);
      painter().settle();
      SDL_Delay(1);
    }
    ASSERT_EQ(painter().ready(&root), R::Ready);
    draw();
    EXPECT_GE(painter().textureBytes(), page) << "the page whole";
    expectNear(at(270, 480), {mixed, mixed, mixed}, "the page under its cover");
  }
  EXPECT_TRUE(log.empty());
}

}  // namespace

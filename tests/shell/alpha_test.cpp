// The fade panel's easing, snap and pointer-flag rules.
#include <gtest/gtest.h>

#include "shell/alpha.hpp"

namespace {

struct Panel {
  plat::Object obj;
  shell::Alpha alpha;
  explicit Panel(float opacity = 0, bool pointer = false) {
    obj.group = plat::OpacityGroup{opacity, pointer};
    alpha.attachTo(obj);
    alpha.onBind();
  }
  float opacity() const { return obj.group->opacity; }
  // Frames until the opacity reaches `target` exactly.
  int framesTo(float target, double dt) {
    int n = 0;
    while (opacity() != target && n < 10000) {
      alpha.onFrame(dt);
      ++n;
    }
    return n;
  }
};

TEST(Alpha, FullFadeTakesAboutOnePointEightSeconds) {
  struct Case {
    double fps;
    int frames;
  } cases[] = {{60, 109}, {30, 53}};
  for (const Case& c : cases) {
    Panel in;
    in.alpha.Show();
    EXPECT_EQ(in.framesTo(1, 1 / c.fps), c.frames) << c.fps << " fps, fade in";
    Panel out(1, true);
    out.alpha.Hide();
    EXPECT_EQ(out.framesTo(0, 1 / c.fps), c.frames) << c.fps << " fps, fade out";
  }
}

TEST(Alpha, LongFrameCompletesTheFadeInOneStep) {
  Panel p;
  p.alpha.Show();
  p.alpha.onFrame(0.4);
  EXPECT_EQ(p.opacity(), 1.0f);
}

TEST(Alpha, SnapsWithinOneHundredth) {
  Panel p(0.995f);
  p.alpha.Show();
  p.alpha.onFrame(1.0 / 1000);
  EXPECT_EQ(p.opacity(), 1.0f);
}

TEST(Alpha, ShowThenHideInOneFrameNeverRises) {
  Panel p(0.5f, false);
  p.alpha.Show();
  EXPECT_TRUE(p.obj.group->pointer);
  p.alpha.Hide();
  EXPECT_FALSE(p.obj.group->pointer);
  p.alpha.onFrame(1.0 / 60);
  EXPECT_LT(p.opacity(), 0.5f);
}

TEST(Alpha, ZeroFrameTimeLeavesTheOpacity) {
  Panel p(0.3f);
  p.alpha.Show();
  p.alpha.onFrame(0);
  EXPECT_EQ(p.opacity(), 0.3f);
}

TEST(Alpha, ShowAtFullOpacityOnlySwitchesThePointerOn) {
  Panel p(1, false);
  p.alpha.Show();
  EXPECT_TRUE(p.obj.group->pointer);
  EXPECT_FALSE(p.alpha.animating());
  p.alpha.onFrame(1.0 / 60);
  EXPECT_EQ(p.opacity(), 1.0f);
}

TEST(Alpha, StartsWithTargetZero) {
  Panel p(0.8f, true);
  p.alpha.onFrame(1.0 / 60);
  EXPECT_LT(p.opacity(), 0.8f);
  EXPECT_TRUE(p.obj.group->pointer);  // left as the scene data set it until the first message
}

}  // namespace

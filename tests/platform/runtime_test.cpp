// The scene runtime on small fixture scenes: call order, lookup, failures, hit-testing, loading.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/driver.hpp"
#include "platform/runtime.hpp"
#include "shell/alpha.hpp"
#include "support/harness.hpp"

namespace {

std::vector<std::string> calls;

class Probe final : public plat::Component {
 public:
  static const plat::ComponentType kType;
  const plat::ComponentType& type() const override { return kType; }
  void onStart() override { calls.push_back("start:" + object().name); }
  void one() { calls.push_back("one"); }
  void two() { calls.push_back("two"); }
  void three() { calls.push_back("three"); }
  void boom() {
    calls.push_back("boom");
    throw plat::Fault("deliberate");
  }
  void again() {
    calls.push_back("again");
    schedule("one", 0);
  }
  void leave() { load("Other"); }
};
const plat::Operation kProbeOps[] = {OM_OP(Probe, one),  OM_OP(Probe, two),   OM_OP(Probe, three),
                                     OM_OP(Probe, boom), OM_OP(Probe, again), OM_OP(Probe, leave)};
const plat::ComponentType Probe::kType{
    "Probe", kProbeOps, {}, {}, [] { return static_cast<plat::Component*>(new Probe); }};

class Holder final : public plat::Component {
 public:
  static const plat::ComponentType kType;
  const plat::ComponentType& type() const override { return kType; }
  plat::Object* target = nullptr;
};
const plat::Field kHolderFields[] = {OM_FIELD(Holder, target, Object)};
const plat::ComponentType Holder::kType{
    "Holder", {}, kHolderFields, {}, [] { return static_cast<plat::Component*>(new Holder); }};

struct Fixture : ::testing::Test {
  plat::TypeRegistry types;
  std::unique_ptr<plat::Store> store = plat::Store::memory();
  plat::SilentAudio audio;
  std::vector<std::string> log;
  std::unique_ptr<plat::Runtime> rt;

  void SetUp() override {
    calls.clear();
    types.add(Probe::kType);
    types.add(Holder::kType);
    types.add(shell::Alpha::kType);
    rt = std::make_unique<plat::Runtime>(
        plat::Runtime::Config{.assets = ONEMORE_TEST_DATA,
                              .sceneNames = {"Probe", "Other", "Broken", "Truncated", "Absent"},
                              .types = &types,
                              .store = store.get(),
                              .audio = &audio,
                              .log = [this](const std::string& l) { log.push_back(l); }});
    ASSERT_TRUE(rt->start("Probe"));
    calls.clear();
  }
  Probe& probe() { return static_cast<Probe&>(*rt->find("probe")->components.front()); }
  void frames(int n, plat::PointerInput in = {}) {
    for (int i = 0; i < n; ++i)
      rt->frame(1.0 / 60, i == 0 ? in : plat::PointerInput{});
  }
};

TEST_F(Fixture, EqualDueTimesRunInSchedulingOrder) {
  rt->schedule(probe(), "three", 0.5);
  rt->schedule(probe(), "one", 0.5);
  rt->schedule(probe(), "two", 0.25);
  rt->schedule(probe(), "two", 0.5);
  frames(40);
  EXPECT_EQ(calls, (std::vector<std::string>{"two", "three", "one", "two"}));
}

TEST_F(Fixture, CallScheduledWhileTheQueueRunsWaitsForTheNextFrame) {
  rt->schedule(probe(), "again", 0);
  frames(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"again"}));
  frames(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"again", "one"}));
}

TEST_F(Fixture, PendingCallsAreAskedOfTheQueueAndCancelledThere) {
  rt->schedule(probe(), "one", 0.5);
  rt->schedule(probe(), "two", 0.2);
  rt->schedule(probe(), "one", 0.1);
  rt->schedule(probe(), "three", 0.3);
  EXPECT_EQ(rt->pending(probe(), "one"), 2);
  EXPECT_EQ(rt->pending(probe(), "three"), 1);
  frames(9);  // 0.15 s: the first "one" has run
  EXPECT_EQ(calls, std::vector<std::string>{"one"});
  EXPECT_EQ(rt->pending(probe(), "one"), 1);
  rt->cancel(probe(), "one");
  EXPECT_EQ(rt->pending(probe(), "one"), 0);
  EXPECT_EQ(rt->pending(probe(), "two"), 1);
  frames(30);
  // What was not cancelled keeps its order.
  EXPECT_EQ(calls, (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_THROW(rt->pending(probe(), "nosuch"), plat::Fault);
}

TEST_F(Fixture, SceneLoadDropsPendingCalls) {
  rt->schedule(probe(), "one", 1.0);
  rt->schedule(probe(), "leave", 0.1);
  frames(120);
  EXPECT_EQ(rt->sceneName(), "Other");
  EXPECT_EQ(calls, (std::vector<std::string>{"start:other"}));
  EXPECT_EQ(rt->pendingCalls(), 0u);
}

TEST_F(Fixture, LookupFindsOnlyActiveObjects) {
  plat::Object* twin = rt->find("twin");
  ASSERT_NE(twin, nullptr);
  EXPECT_EQ(twin->label->text, "active");
  twin->parent->active = false;
  EXPECT_EQ(rt->find("twin"), nullptr);
}

TEST_F(Fixture, FailingOperationIsContainedAndLogged) {
  rt->schedule(probe(), "boom", 0.1);
  rt->schedule(probe(), "one", 0.1);
  frames(10);
  EXPECT_EQ(calls, (std::vector<std::string>{"boom", "one"}));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("Probe"), std::string::npos);
  EXPECT_NE(log[0].find("boom"), std::string::npos);
  EXPECT_NE(log[0].find("deliberate"), std::string::npos);
}

TEST_F(Fixture, UnknownDelayedCallIsAFault) {
  EXPECT_THROW(rt->schedule(probe(), "nothing", 1), plat::Fault);
}

TEST_F(Fixture, PressesReachTheTopmostObjectThatTakesInput) {
  // A press on a button (its caption is on top and passes the press up to the button).
  frames(1, {true, 150, 150});
  EXPECT_EQ(calls, (std::vector<std::string>{"one"}));
  EXPECT_TRUE(rt->focusHeld());
  // A shown cover catches the press over the button at once, while still transparent.
  rt->send(rt->find("cover"), "Show");
  calls.clear();
  frames(1, {true, 150, 150});
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(rt->focusHeld());
  EXPECT_TRUE(rt->pointerDown());
  // A hidden button lets the press through: it becomes a tap.
  frames(1, {true, 150, 450});
  EXPECT_EQ(calls, (std::vector<std::string>{"two"}));
  rt->send(rt->find("hidden"), "Hide");
  calls.clear();
  frames(1, {true, 150, 450});
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(rt->focusHeld());
}

TEST_F(Fixture, AKeyboardTapOverAButtonIsAStoryTap) {
  frames(1, {true, 150, 150, true});
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(rt->pointerDown());
  EXPECT_FALSE(rt->focusHeld());
}

TEST_F(Fixture, RefusedLoadsLeaveTheSceneRunning) {
  struct Case {
    const char* scene;
    const char* message;
  } cases[] = {
      {"../x", "not one of the game's scenes"},
      {"", "not one of the game's scenes"},
      {"Absent", "is missing"},
      {"Truncated", "not valid JSON"},
      {"Broken", "unknown component type \"Nonesuch\""},
      {"Broken", "Probe has no operation \"nothing\""},
      {"Broken", "field \"target\" refers to \"missing\""},
      {"Broken", "d: Alpha needs an opacity group"},
  };
  for (const Case& c : cases) {
    log.clear();
    rt->requestLoad(c.scene);
    frames(1);
    EXPECT_EQ(rt->sceneName(), "Probe") << c.scene;
    ASSERT_EQ(log.size(), 1u) << c.scene;
    EXPECT_NE(log[0].find(c.message), std::string::npos) << log[0];
  }
  calls.clear();
  frames(1, {true, 150, 150});
  EXPECT_EQ(calls, (std::vector<std::string>{"one"}));
}

TEST_F(Fixture, BrokenSceneListsEveryFaultWithFileAndPath) {
  std::vector<std::string> errors;
  EXPECT_EQ(plat::buildScene("Broken", ONEMORE_TEST_DATA, types, errors), nullptr);
  ASSERT_EQ(errors.size(), 4u);
  for (const auto& e : errors)
    EXPECT_NE(e.find("Broken.json: "), std::string::npos) << e;
}

// An overlay left for later (a browser on the menu builds it once its first frame is out) is
// built once and told of the scene running, and the game then plays as if it had been there
// from the start: the same trace, byte for byte.
TEST(OverlayLater, IsBuiltOnceToldOfTheSceneAndPlaysTheSame) {
  testing_support::Game now;
  ASSERT_TRUE(now.start());
  testing_support::Game later;
  later.overlayAfterFrames = 1;
  ASSERT_TRUE(later.start());
  const plat::Object* root = later.rt().overlayRoot();
  ASSERT_NE(root, nullptr);
  EXPECT_NE(later.rt().findOverlay("menubar"), nullptr);  // the menu's bar: told of the scene
  later.rt().startOverlay();
  EXPECT_EQ(later.rt().overlayRoot(), root);
  now.step({});
  for (auto* g : {&now, &later})
    g->run("at 3.0 press settings\nat 3.5 press close\nat 4.0 press newgame\n", 8);
  EXPECT_EQ(later.traceText(), now.traceText());
  EXPECT_TRUE(later.inScene("Marro"));
}

// Seeded plays across the game, the overlay built after the scene started.
TEST(OverlayLater, SeededPlaysGiveTheSameTrace) {
  for (unsigned seed : {3u, 11u}) {
    testing_support::Game now, later;
    later.overlayAfterFrames = 0;
    EXPECT_EQ(testing_support::playRandomly(now, seed, 2), "") << seed;
    EXPECT_EQ(testing_support::playRandomly(later, seed, 2), "") << seed;
    EXPECT_EQ(later.traceText(), now.traceText()) << seed;
    EXPECT_GT(now.events("load").size(), 2u) << seed;  // it went beyond the menu
  }
}

// A group may start otherwise when its scene opens the game: a menu that fades in from black
// when the player comes back to it shows at once at a launch.
TEST_F(Fixture, AGroupStartsAtItsLaunchOpacityOnlyInTheFirstScene) {
  auto veil = [&] { return rt->find("veil")->group->opacity; };
  EXPECT_EQ(veil(), 0.0f) << "the launch";
  rt->requestLoad("Probe");
  frames(1);
  EXPECT_EQ(veil(), 1.0f) << "a later load takes the scene data's opacity";
}

// A page reads a scene in the frame that asks for it, builds it in a frame where nothing else
// happens, and starts it as the next frame begins: the old scene is still the one shown in
// between, nothing of it runs again, and the game's clock stands while it is built.
TEST_F(Fixture, ASceneLoadedInStepsStartsTwoFramesOn) {
  plat::Runtime paged(
      plat::Runtime::Config{.assets = ONEMORE_TEST_DATA,
                            .sceneNames = {"Probe", "Other", "Broken"},
                            .types = &types,
                            .store = store.get(),
                            .audio = &audio,
                            .log = [this](const std::string& l) { log.push_back(l); },
                            .loadInSteps = true});
  ASSERT_TRUE(paged.start("Probe"));
  calls.clear();
  auto& p = static_cast<Probe&>(*paged.find("probe")->components.front());
  paged.schedule(p, "leave", 0);
  paged.schedule(p, "one", 1.5 / 60);  // due in the frame that only builds: it never runs
  paged.frame(1.0 / 60, {});
  EXPECT_EQ(paged.sceneName(), "Probe") << "read, not built";
  const double clock = paged.clock();
  paged.frame(1.0 / 60, {true, 150, 150});
  EXPECT_EQ(paged.sceneName(), "Probe") << "built, not started";
  EXPECT_EQ(paged.clock(), clock) << "the clock stands while the scene is built";
  EXPECT_TRUE(calls.empty());
  paged.frame(1.0 / 60, {});
  EXPECT_EQ(paged.sceneName(), "Other");
  EXPECT_EQ(calls, (std::vector<std::string>{"start:other"}));
  EXPECT_NEAR(paged.clock(), clock + 1.0 / 60, 1e-9) << "the frame that started it ran on";
  EXPECT_TRUE(log.empty());
  // A scene that cannot be built is said as a load that fails is.
  paged.requestLoad("Broken");
  for (int i = 0; i < 3; ++i)
    paged.frame(1.0 / 60, {});
  EXPECT_EQ(paged.sceneName(), "Other");
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log[0].find("unknown component type"), std::string::npos) << log[0];
}

}  // namespace

// The window's input on an overlay of its own: the keys, the wheel and a finger's swipe press the
// buttons the action map names, and a finger elsewhere is a tap where it lands.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/runtime.hpp"
#include "platform/sdl/window_input.hpp"
#include "support/temp_dir.hpp"

namespace {

// The buttons' target. The tests read presses from the trace and not from an effect, so hit() can
// stay empty, but the operation has to exist for "Keys.hit" to name something.
class Keys final : public plat::Component {
 public:
  static const plat::ComponentType kType;
  const plat::ComponentType& type() const override { return kType; }
  void hit() {}
};
const plat::Operation kKeysOps[] = {OM_OP(Keys, hit)};
const plat::ComponentType Keys::kType{
    "Keys", kKeysOps, {}, {}, [] { return static_cast<plat::Component*>(new Keys); }};

// Names no game uses: what is pressed comes from the map, not from the window.
sdlfront::Actions actions() {
  sdlfront::Actions a;
  a.tab = "ffwd";
  a.keyA = "automatic";
  a.escape = "gear";
  // Expected in place of "gear" when the runtime is paused as Escape arrives.
  a.escapePaused = "shut";
  a.pageUp = "older";
  // The fallback for pageUp: "history" is expected while "older" is inactive, "older" once it is
  // shown.
  a.pageUpElse = "history";
  a.pageDown = "newer";
  a.swipeDown = "pulled";
  // As x, y, width, height this is the band from y 1500 down to 1920, the canvas's bottom edge. A
  // swipe begun at 1600 is inside it, one begun at 1300 is not.
  a.swipeArea = {0, 1500, 1080, 420};
  return a;
}

nlohmann::json button(const char* name, float x, float y = 100) {
  return {{"name", name}, {"rect", {x, y, 100, 100}}, {"button", {{"call", "Keys.hit"}}}};
}

// The overlay: a bar of buttons, one under a faded group, one under a group that takes no
// pointer, and "older" shown or not.
std::string overlay(bool olderShown) {
  nlohmann::json bar = nlohmann::json::array();
  // x grows by 110 before each use, so the 100 wide buttons start at 110, 220 and so on up to 770,
  // and "older" comes last at 880. They never overlap and all end within the 1080 wide canvas.
  float x = 0;
  for (const char* n : {"ffwd", "automatic", "gear", "shut", "history", "newer", "pulled"})
    bar.push_back(button(n, x += 110));
  nlohmann::json older = button("older", x += 110);
  // "older" is part of the overlay either way; only its active flag differs, which is what decides
  // between pageUp and pageUpElse.
  older["active"] = olderShown;
  bar.push_back(older);
  nlohmann::json objects = {
      {{"name", "keys"}, {"components", {"Keys"}}},
      {{"name", "bar"}, {"group", {{"opacity", 1}, {"pointer", true}}}, {"children", bar}},
      {{"name", "faded"},
       {"group", {{"opacity", 0.4}, {"pointer", true}}},
       {"children", {button("dim", 100, 400)}}},
      {{"name", "deaf"},
       {"group", {{"opacity", 1}, {"pointer", false}}},
       {"children", {button("numb", 300, 400)}}}};
  return nlohmann::json{{"objects", objects}}.dump();
}

// The helpers are public: the cases' actions are plain functions given the fixture.
class WindowInputTest : public ::testing::Test {
 public:
  WindowInputTest() { types_.add(Keys::kType); }
  // A fresh game on the made-up overlay; `pointerEvents()` then tells what each frame pressed.
  void start(bool olderShown = false, sdlfront::Actions a = actions()) {
    std::filesystem::create_directories(dir_.path / "scenes");
    testing_support::writeBytes(
        dir_.path / "scenes/Page.json",
        R"({"objects": [{"name": "page", "rect": [0, 0, 1080, 1920], "label": {"text": "页"}}]})");
    testing_support::writeBytes(dir_.path / "scenes/Keys.json", overlay(olderShown));
    // The stream grows data_ and size_ by itself, but they are only up to date after a flush or a
    // close, hence the fflush in frame().
    buf_ = open_memstream(&data_, &size_);
    trace_ = plat::Trace(buf_);
    // The runtime is given raw pointers to members of the fixture. A line it reports through the
    // last callback fails the test.
    rt_ = std::make_unique<plat::Runtime>(
        plat::Runtime::Config{dir_.path.string(),
                              {"Page"},
                              "Keys",
                              &types_,
                              store_.get(),
                              &audio_,
                              &trace_,
                              [](const std::string& line) { ADD_FAILURE() << line; }});
    ASSERT_TRUE(rt_->start("Page"));
    input_ = std::make_unique<sdlfront::WindowInput>(
        a,
        // A window as large as the canvas, with no bars: its points are canvas pixels.
        [](float x, float y, float& cx, float& cy) {
          cx = x;
          cy = y;
          return x >= 0 && y >= 0 && x < 1080 && y < 1920;
        },
        [](int& w, int& h) {
          w = 1080;
          h = 1920;
        });
  }
  // The input and the runtime go before the stream is closed, and the buffer is freed only after
  // fclose, which may still write to it. Nulling the pointers lets TearDown call this again after
  // a case has already stopped.
  void stop() {
    input_.reset();
    rt_.reset();
    if (buf_) std::fclose(buf_);
    std::free(data_);
    buf_ = nullptr;
    data_ = nullptr;
    size_ = read_ = 0;
  }
  void TearDown() override { stop(); }

  void send(const SDL_Event& e, double at = 0) { input_->handle(e, *rt_, at); }
  void key(SDL_Keycode k) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = k;
    send(e);
  }
  void wheel(int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = y;
    send(e);
  }
  // SDL reports fingers as fractions of the window, so canvas pixels are divided by its size: x
  // 540 is sent as 0.5. The fixed finger id makes a down, its motions and the up one gesture.
  void finger(Uint32 type, float x, float y, double at = 0) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = 7;
    e.tfinger.x = x / 1080;
    e.tfinger.y = y / 1920;
    send(e, at);
  }

  // Runs a frame with the next press, if any, and returns what it pressed: "press NAME",
  // "tap X Y", or nothing.
  std::string frame() {
    plat::PointerInput in;
    input_->take(in);
    rt_->frame(1.0 / 60, in);
    std::fflush(buf_);
    std::string out;
    const std::string text(data_ ? data_ : "", size_);
    for (std::size_t at = read_; at < text.size();) {
      std::size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      const auto ev = nlohmann::json::parse(text.substr(at, end - at));
      if (ev["ev"] == "press") out += "press " + ev["obj"].get<std::string>();
      if (ev["ev"] == "tap")
        out +=
            "tap " + std::to_string(ev["x"].get<int>()) + " " + std::to_string(ev["y"].get<int>());
      at = end + 1;
    }
    // Events already returned are not seen again, so a second call tells whether a press was
    // repeated.
    read_ = text.size();
    return out;
  }

  plat::Runtime& rt() { return *rt_; }
  sdlfront::WindowInput& input() { return *input_; }

 private:
  // Members are destroyed in reverse order, so the runtime at the end goes before the store,
  // audio, trace and types it points to.
  testing_support::TempDir dir_;
  plat::TypeRegistry types_;
  std::unique_ptr<plat::Store> store_ = plat::Store::memory();
  plat::SilentAudio audio_;
  std::FILE* buf_ = nullptr;
  char* data_ = nullptr;
  std::size_t size_ = 0, read_ = 0;
  plat::Trace trace_;
  std::unique_ptr<plat::Runtime> rt_;
  std::unique_ptr<sdlfront::WindowInput> input_;
};

TEST_F(WindowInputTest, KeysAndTheWheelPressTheButtonsTheMapNames) {
  struct Case {
    const char* what;
    bool olderShown, paused;
    void (*act)(WindowInputTest&);
    const char* pressed;
  };
  const Case cases[] = {
      {"Tab", false, false, [](WindowInputTest& t) { t.key(SDLK_TAB); }, "press ffwd"},
      {"A", false, false, [](WindowInputTest& t) { t.key(SDLK_a); }, "press automatic"},
      {"Escape", false, false, [](WindowInputTest& t) { t.key(SDLK_ESCAPE); }, "press gear"},
      {"back", false, false, [](WindowInputTest& t) { t.key(SDLK_AC_BACK); }, "press gear"},
      {"Escape, paused", false, true, [](WindowInputTest& t) { t.key(SDLK_ESCAPE); }, "press shut"},
      {"PageUp", false, false, [](WindowInputTest& t) { t.key(SDLK_PAGEUP); }, "press history"},
      {"PageUp, older shown", true, false, [](WindowInputTest& t) { t.key(SDLK_PAGEUP); },
       "press older"},
      {"wheel up", false, false, [](WindowInputTest& t) { t.wheel(1); }, "press history"},
      {"wheel up, older shown", true, false, [](WindowInputTest& t) { t.wheel(1); }, "press older"},
      {"PageDown", false, false, [](WindowInputTest& t) { t.key(SDLK_PAGEDOWN); }, "press newer"},
      {"wheel down", false, false, [](WindowInputTest& t) { t.wheel(-1); }, "press newer"},
      // Space reads on: a tap at the centre, whatever button lies there.
      {"Space", false, false, [](WindowInputTest& t) { t.key(SDLK_SPACE); }, "tap 540 960"},
      {"another key", false, false, [](WindowInputTest& t) { t.key(SDLK_b); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start(c.olderShown);
    // Set before the event is sent, since handle() is given the runtime and Escape's button
    // depends on the pause.
    rt().setPaused(c.paused);
    c.act(*this);
    EXPECT_EQ(frame(), c.pressed);
    EXPECT_EQ(frame(), "") << "one press, once";
    stop();
  }
}

TEST_F(WindowInputTest, AButtonAFingerCouldNotPressIsNotPressed) {
  struct Case {
    const char* what;
    const char* name;
  };
  const Case cases[] = {{"under a faded group", "dim"},
                        {"under a group that takes no pointer", "numb"},
                        {"not in the overlay", "nonesuch"},
                        {"no name", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sdlfront::Actions a = actions();
    // Only Tab's button is replaced, so each case differs from a working key by the name alone.
    a.tab = c.name;
    start(false, a);
    key(SDLK_TAB);
    EXPECT_TRUE(input().quiet()) << "nothing to press, so nothing falls through to the scene";
    EXPECT_EQ(frame(), "");
    stop();
  }
}

TEST_F(WindowInputTest, AFingerDrawnDownInTheSwipeAreaPressesTheSwipesButton) {
  struct Case {
    const char* what;
    void (*act)(WindowInputTest&);
    const char* pressed;
  };
  const Case cases[] = {
      {"drawn down",
       [](WindowInputTest& t) {
         // 100 pixels down with 10 sideways counts as a swipe, and the lift adds no tap.
         t.finger(SDL_FINGERDOWN, 300, 1600);
         t.finger(SDL_FINGERMOTION, 300, 1650);
         t.finger(SDL_FINGERMOTION, 310, 1700);
         t.finger(SDL_FINGERUP, 310, 1700);
       },
       "press pulled"},
      {"lifted where it went down",
       [](WindowInputTest& t) {
         // 80 pixels down is still a tap, placed where the finger went down and not at 1680 where
         // it lifted.
         t.finger(SDL_FINGERDOWN, 300, 1600);
         t.finger(SDL_FINGERMOTION, 300, 1680);
         t.finger(SDL_FINGERUP, 300, 1680);
       },
       "tap 300 1600"},
      {"held",
       [](WindowInputTest& t) {
         // No lift is sent: the tap is still held back 0.2 after the touch and let go by 0.4,
         // through expire() alone.
         t.finger(SDL_FINGERDOWN, 300, 1600, 1.0);
         t.input().expire(1.2);
         EXPECT_FALSE(t.input().quiet()) << "held back a moment";
         t.input().expire(1.4);
       },
       "tap 300 1600"},
      {"drawn down outside the area",
       [](WindowInputTest& t) {
         // Drawn 150, further than the swipe above, but begun above the area: it is a tap at once,
         // with neither a lift nor an expiry.
         t.finger(SDL_FINGERDOWN, 300, 1300);
         t.finger(SDL_FINGERMOTION, 300, 1450);
       },
       "tap 300 1300"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start();
    c.act(*this);
    EXPECT_EQ(frame(), c.pressed);
    EXPECT_TRUE(input().quiet());
    stop();
  }
}

}  // namespace

// The scene runtime: one scene at a time, stepped frame by frame.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio.hpp"
#include "platform/component.hpp"
#include "platform/object.hpp"
#include "platform/speech.hpp"
#include "platform/store.hpp"
#include "platform/trace.hpp"

namespace plat {

// The component types a game offers to its scene data.
class TypeRegistry {
 public:
  void add(const ComponentType& t) { types_.push_back(&t); }
  const ComponentType* find(std::string_view name) const {
    for (const ComponentType* t : types_)
      if (t->name == name) return t;
    return nullptr;
  }
  const std::vector<const ComponentType*>& all() const { return types_; }

 private:
  std::vector<const ComponentType*> types_;
};

// The game's texts by key: null when it has none by that key.
using TextLookup = std::function<const std::string*(std::string_view key)>;

// A scene built from its data, not yet running.
struct Scene {
  std::string name;
  std::string file;
  std::unique_ptr<Object> root;
  std::vector<std::unique_ptr<Component>> components;               // in tree order
  std::map<std::string, std::vector<Object*>, std::less<>> byName;  // tree order per name
  std::map<std::string, std::vector<Object*>, std::less<>> byRole;  // tree order per role
  std::vector<std::string> warnings;  // problems that do not stop the scene (missing assets)
};

// Reads and checks a scene file; on failure `errors` lists every fault with file and object path.
// A label that shows a game's text by its key gets the text from `texts` (a key it lacks is a
// fault); without `texts` the key is kept and the text left empty.
std::unique_ptr<Scene> buildScene(const std::string& sceneName, const std::string& assets,
                                  const TypeRegistry& types, std::vector<std::string>& errors,
                                  const TextLookup& texts = {});
// buildScene() in two halves: the file read and parsed (null, with `errors`, when it cannot be),
// then the scene built from it.
struct SceneFile;
struct SceneFileGone {
  void operator()(SceneFile* f) const;
};
using SceneFilePtr = std::unique_ptr<SceneFile, SceneFileGone>;
SceneFilePtr readScene(const std::string& sceneName, const std::string& assets,
                       std::vector<std::string>& errors);
const std::string& sceneOf(const SceneFile& file);
std::unique_ptr<Scene> buildScene(const SceneFile& file, const std::string& assets,
                                  const TypeRegistry& types, std::vector<std::string>& errors,
                                  const TextLookup& texts = {});

struct PointerInput {
  bool down = false;
  float x = 0, y = 0;  // canvas coordinates
  // A tap from the keyboard: it reads on in the story and never presses a button, so a key
  // meant to go on cannot make a choice or start a menu entry by chance.
  bool storyOnly = false;
  // The key that fast-forwards while held is down.
  bool hurry = false;
  // A press that only the scene sees, as if there were no overlay (tests that play the Parts'
  // game alone).
  bool sceneOnly = false;
};

class Runtime {
 public:
  // A line for the player about something that went wrong around the game (the progress store,
  // a scene that cannot be loaded); the front-ends show the newest.
  struct Notice {
    std::string key;   // what it is, as the game's texts name it
    std::string text;  // what the player reads
    double at = 0;     // clock time it was posted
  };

  struct Config {
    std::string assets = {};                   // root folder of the game's assets
    std::vector<std::string> sceneNames = {};  // the only names that may be loaded
    // A scene file drawn above every scene and kept across loads (empty: none). Its objects take
    // the pointer first; its components step after each frame's delayed calls.
    std::string overlay = {};
    const TypeRegistry* types = nullptr;
    Store* store = nullptr;
    Audio* audio = nullptr;
    Trace* trace = nullptr;
    std::function<void(const std::string&)> log = {};  // one line per message
    // The scene a failed load returns to, so that a broken scene file never strands the player
    // (empty: the current scene stays).
    std::string home = {};
    // Told of each notice as it is posted (a page shell that shows it outside the canvas).
    std::function<void(const Notice&)> onNotice = {};
    // The game's texts by key, for labels and what components write.
    TextLookup text = {};
    // The texts in the language the player chose: one the game writes, in any language, as the
    // chosen one says it; the same back into the source's; choosing a language (false: the game
    // is not written in it). Without them every text is shown as written.
    std::function<std::string_view(std::string_view)> shown = {};
    std::function<std::string_view(std::string_view)> source = {};
    std::function<bool(std::string_view)> chooseLanguage = {};
    std::string sourceLanguage = {};  // the one the game is written in
    std::string language = {};        // the one chosen at the start (empty: the source)
    // Told of the language as the game starts and at each change (a page's own texts follow it).
    std::function<void(std::string_view)> onLanguage = {};
    // A scene asked for is read in the frame that asks for it, built in a frame of its own (in
    // which nothing else happens and the clock stands), and started as the frame after that
    // begins: for a page, whose every step must stay short, three steps of a third of the work.
    // The game sees the same frames and times either way.
    bool loadInSteps = false;
    // The voice that reads the game aloud (null: none; what would be said is still traced).
    Speech* speech = nullptr;
  };

  explicit Runtime(Config c);
  ~Runtime();

  // Loads a scene now (before the first frame). False, with the errors logged, when it cannot.
  // With `overlayLater` the overlay waits for startOverlay(): a first frame that shows nothing of
  // it comes sooner.
  bool start(std::string_view scene, bool overlayLater = false);
  // A launch whose first scene could not be loaded (start() said false): a screen of its own
  // with what the notices said, so that a window stays open with the message instead of closing.
  void showFailure();
  // Builds the overlay that start() left for later (once) and tells it of the scene running.
  void startOverlay();
  // One frame: clock, pointer, component steps, due delayed calls, then a requested scene load.
  void frame(double dt, const PointerInput& in);

  // Scene services used by components.
  Object* find(std::string_view name) const;
  void send(Object* target, std::string_view message);
  void schedule(Component& c, std::string_view op, double delay);
  // How many calls of `op` on `c` are still due, and dropping them: what is pending is asked of
  // the queue, never counted beside it.
  int pending(const Component& c, std::string_view op) const;
  void cancel(const Component& c, std::string_view op);
  // A load at the end of the frame. One that the player asked for from the overlay (back to the
  // title) goes ahead over the overlay's holds.
  void requestLoad(std::string_view scene, bool overHolds = false);
  void setText(Object* o, std::string_view text);
  void setOpacity(Object* o, float value);
  void setTint(Object* o, Color c);
  void activate(Object* o);
  void play(Object* o);
  void stop(Object* o);
  bool isPlaying(Object* o);
  void quit();
  // A press went down in this frame and reached the scene (not held back, see below).
  bool pointerDown() const { return pointerDown_; }
  // A press went down in this frame, whatever it reached.
  bool pressSeen() const { return pressSeen_; }
  bool focusHeld() const { return focus_; }
  bool hurryHeld() const { return hurry_; }
  // The overlay's own hold on the scene: while paused, the scene's clock, components and delayed
  // calls stand still and only the overlay takes input and steps.
  void setPaused(bool p) {
    if (p != paused_ && cfg_.speech) cfg_.speech->pause(p, clock_);
    paused_ = p;
  }
  // A scene asked for is being read or built (see Config::loadInSteps).
  bool loading() const { return read_ || built_; }
  bool paused() const { return paused_; }
  // Traces a tap that stands for a finger's without one (a comfort reading on).
  void traceTap(float x, float y);
  // The overlay's hold on what comes next, while it shows something the player must see (a card
  // at the end of a chapter or a life): a load the scene asks for waits until the hold is let
  // go, and presses reach only the overlay until the clock reaches `until` (negative: not held).
  // Both end with the scene.
  void holdLoads(bool held) { loadsHeld_ = held; }
  bool loadsHeld() const { return loadsHeld_; }
  void holdSceneInput(double until) { inputHeldUntil_ = until; }
  // How many frames a front-end runs for each it shows (fast-forward): game time itself never
  // changes pace.
  void setSpeed(int frames) { speed_ = frames < 1 ? 1 : frames; }
  // The player's volumes, 0 to 1, for music and for the other sounds.
  void setVolumes(float music, float effects) {
    if (cfg_.audio) cfg_.audio->setVolumes(music, effects);
  }
  int speed() const { return speed_; }
  Store& store() const { return *cfg_.store; }
  // Logs a failure or a refusal, in the log and the trace.
  void error(const std::string& message);
  void warn(const std::string& message);
  // Tells the player the game's text with the key `key` (kept in notices()), and logs the
  // failure: `message` (no paths) in the log and as a trace error, `detail` (paths allowed) in
  // the log only. An empty `key` only logs.
  void notice(std::string_view key, const std::string& message, const std::string& detail = {});
  const std::vector<Notice>& notices() const { return notices_; }

  double clock() const { return clock_; }
  bool quitting() const { return quit_; }
  const std::string& sceneName() const { return sceneName_; }
  const Object* root() const { return scene_ ? scene_->root.get() : nullptr; }
  const Object* overlayRoot() const { return overlay_ ? overlay_->root.get() : nullptr; }
  // The first active object of that name in the overlay, or nothing.
  Object* findOverlay(std::string_view name) const;
  // Every object of the scene with that name, active or not, in tree order.
  std::span<Object* const> named(std::string_view name) const;
  // Every object of the scene with that role, active or not, in tree order.
  std::span<Object* const> withRole(std::string_view role) const;
  // The story scene's components, for the overlay's; the overlay's own.
  const std::vector<std::unique_ptr<Component>>* sceneComponents() const {
    return scene_ ? &scene_->components : nullptr;
  }
  const std::vector<std::unique_ptr<Component>>* overlayComponents() const {
    return overlay_ ? &overlay_->components : nullptr;
  }
  // The game's text with that key, or null.
  const std::string* text(std::string_view key) const {
    return cfg_.text ? cfg_.text(key) : nullptr;
  }
  // Shows every text in another language at once: the labels of the scene and the overlay, then
  // each component's own (onLanguage()). Traced as "lang". False for a language the game lacks.
  bool setLanguage(std::string_view language);
  const std::string& language() const { return language_; }
  // A text the game wrote, as the language chosen shows it.
  std::string_view shown(std::string_view text) const {
    return cfg_.shown ? cfg_.shown(text) : text;
  }
  // Reading aloud: says `text` (read as `reading`, in `voice`), cutting off what was being said,
  // and traces it; hush() cuts it off. The clock standing still holds it (see setPaused).
  void say(std::string_view text, std::string_view reading, std::string_view voice, float rate,
           float volume);
  void hush() {
    if (cfg_.speech) cfg_.speech->hush();
  }
  bool speaking() const { return cfg_.speech && cfg_.speech->speaking(clock_); }
  void enableSpeech(bool on) {
    if (cfg_.speech) cfg_.speech->enable(on);
  }
  void speechVolume(float v) {
    if (cfg_.speech) cfg_.speech->setVolume(v);
  }
  // The line on display, for the system's own screen reader.
  void mirror(std::string_view text) {
    if (cfg_.speech) cfg_.speech->mirror(text);
  }
  // The buttons a finger could press now, overlay first, in drawing order from the top.
  std::vector<Speech::Control> visibleControls() const;
  // Traces a value the player chose that changes what every scene shows (`kind`: "textsize").
  void traceValue(std::string_view kind, double value);
  const std::string& assets() const { return cfg_.assets; }
  std::size_t pendingCalls() const { return queue_.size(); }
  // For front-ends that sleep while nothing moves: whether any component animates, and the clock
  // time of the next delayed call (negative when none is pending).
  bool animating() const;
  double nextDue() const { return queue_.empty() ? -1 : queue_.front().due; }

  // Runs one operation of a component with the failure contained (used for button presses too).
  void invoke(Component& c, int op, const std::string& arg);
  // Runs `f` as an operation `what` of `c`, with the failure contained (a signal's call).
  void guarded(Component& c, std::string_view what, const std::function<void()>& f) {
    contained(c, what, f);
  }
  // The object a press at (x, y) would reach, for tests and the driver.
  Object* hitTest(float x, float y) const;
  Object* hitTestTree(Object& root, float x, float y) const;

 private:
  struct Call {
    double due;
    std::uint64_t seq;
    Component* comp;
    int op;
  };
  struct Later {
    bool operator()(const Call& a, const Call& b) const {
      return a.due != b.due ? a.due > b.due : a.seq > b.seq;
    }
  };

  // False, with what went wrong (`why` without paths, `detail` with them), when it cannot.
  bool loadNow(std::string_view scene, std::string& why, std::string& detail);
  // loadNow() in its parts: the scene read, then built (null, with why and detail, when it
  // cannot be), then the old one ended and the new one started.
  SceneFilePtr read(std::string_view scene, std::string& why, std::string& detail);
  std::unique_ptr<Scene> build(const SceneFile& file, std::string& why, std::string& detail);
  void begin(std::unique_ptr<Scene> next);
  void loadFailed(const std::string& scene, const std::string& why, const std::string& detail);
  void told(const Store::Problem& p);  // a problem of the store, for the player or the log
  void pausedFrame(double dt, const PointerInput& in);
  // Tells the speech of the buttons on screen, where it wants them and they changed.
  void tellControls();
  void press(Object& button);
  void buildOverlay();
  void runDue();
  // Runs f as one operation of c: a failure inside is logged and goes no further.
  template <class F>
  void contained(Component& c, std::string_view what, F&& f) {
    const Component* prevC = current_;
    std::string_view prevOp = currentOp_;
    current_ = &c;
    currentOp_ = what;
    try {
      f();
    } catch (const std::exception& e) {
      failed(c, what, e.what());
    }
    current_ = prevC;
    currentOp_ = prevOp;
  }
  void failed(Component& c, std::string_view what, const char* why);
  Trace::Event ev(std::string_view kind);

  Config cfg_;
  std::unique_ptr<Scene> scene_;
  std::unique_ptr<Scene> overlay_;
  std::vector<Component*> overlayFramed_;
  std::string sceneName_;
  std::string language_;  // the one chosen
  void showText(Object& o, std::string_view text);
  std::vector<Component*> framed_;
  std::vector<Component*> afterFramed_;
  std::vector<Call> queue_;                                 // a heap ordered by Later
  std::vector<std::pair<Object*, std::uint64_t>> pressed_;  // buttons drawn pressed, until frame
  std::uint64_t seq_ = 0;
  double clock_ = 0;
  std::uint64_t frame_ = 0;
  bool pointerDown_ = false;
  bool pressSeen_ = false;
  bool focus_ = false;
  bool hurry_ = false;
  bool paused_ = false;
  int speed_ = 1;
  bool quit_ = false;
  bool loadPending_ = false;
  bool loadOverHolds_ = false;
  bool loadsHeld_ = false;
  double inputHeldUntil_ = -1;
  std::string pendingScene_;
  // A load in steps (see Config::loadInSteps): read, then built, then started.
  SceneFilePtr read_;
  std::string readName_;
  std::unique_ptr<Scene> built_;
  std::vector<Notice> notices_;
  std::vector<Speech::Control> controlsSaid_;  // what the speech was last told of the buttons
  const Component* current_ = nullptr;         // the component whose operation runs now
  std::string_view currentOp_;
  static constexpr double kEpsilon = 1e-7;  // due times are sums of frame times
};

}  // namespace plat

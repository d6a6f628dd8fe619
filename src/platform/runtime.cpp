#include "platform/runtime.hpp"

#include <algorithm>
#include <exception>
#include <functional>

#include "platform/notice_keys.hpp"

namespace plat {

std::string Object::path() const {
  std::string p = name;
  for (const Object* o = parent; o && o->parent; o = o->parent)
    p = o->name + "/" + p;
  return p;
}

// Component conveniences -------------------------------------------------------------------------

Object* Component::find(std::string_view name) const {
  return rt_->find(name);
}

Object& Component::need(std::string_view name) const {
  Object* o = rt_->find(name);
  if (!o) throw Fault("no active object named \"" + std::string(name) + "\"");
  return *o;
}

void Component::show(Object* o) const {
  rt_->send(o, "Show");
}
void Component::hide(Object* o) const {
  rt_->send(o, "Hide");
}
void Component::schedule(std::string_view op, double delay) {
  rt_->schedule(*this, op, delay);
}
int Component::pending(std::string_view op) const {
  return rt_->pending(*this, op);
}
void Component::cancel(std::string_view op) {
  rt_->cancel(*this, op);
}
void Component::setText(Object* label, std::string_view text) const {
  rt_->setText(label, text);
}
void Component::play(Object* sound) const {
  rt_->play(sound);
}
void Component::stop(Object* sound) const {
  rt_->stop(sound);
}
bool Component::isPlaying(Object* sound) const {
  return rt_->isPlaying(sound);
}
Store& Component::store() const {
  return rt_->store();
}
void Component::load(std::string_view scene) const {
  rt_->requestLoad(scene);
}

// Runtime ---------------------------------------------------------------------------------------

Runtime::Runtime(Config c) : cfg_(std::move(c)), language_(cfg_.sourceLanguage) {
  if (cfg_.store)
    cfg_.store->setObserver([this](std::string_view key, const Store::Value& v) {
      if (!cfg_.trace || !cfg_.trace->on()) return;
      auto e = ev("set");
      e.str("key", key);
      if (const auto* i = std::get_if<std::int32_t>(&v)) {
        e.num("value", *i);
      } else {
        e.str("value", std::get<std::string>(v));
      }
      e.end();
    });
  if (cfg_.store) cfg_.store->setProblemSink([this](const Store::Problem& p) { told(p); });
}

Runtime::~Runtime() {
  if (cfg_.store) {
    cfg_.store->setObserver(nullptr);
    cfg_.store->setProblemSink(nullptr);
  }
}

Trace::Event Runtime::ev(std::string_view kind) {
  return Trace::Event(*cfg_.trace, clock_, frame_, sceneName_, kind);
}

void Runtime::error(const std::string& message) {
  if (cfg_.log) cfg_.log("error: [" + sceneName_ + "] " + message);
  if (cfg_.trace && cfg_.trace->on()) ev("error").str("message", message).end();
}

void Runtime::warn(const std::string& message) {
  if (cfg_.log) cfg_.log("warning: [" + sceneName_ + "] " + message);
}

void Runtime::notice(std::string_view key, const std::string& message, const std::string& detail) {
  if (cfg_.log)
    cfg_.log("error: [" + sceneName_ + "] " + message +
             (detail.empty() ? "" : " (" + detail + ")"));
  if (cfg_.trace && cfg_.trace->on()) ev("error").str("message", message).end();
  if (key.empty()) return;
  constexpr std::size_t kKept = 32;
  if (notices_.size() >= kKept) notices_.erase(notices_.begin());
  // The game says it in its own words; without them the key at least says what happened.
  const std::string* words = text(key);
  notices_.push_back({std::string(key), words ? *words : std::string(key), clock_});
  if (cfg_.onNotice) cfg_.onNotice(notices_.back());
}

bool Runtime::start(std::string_view scene, bool overlayLater) {
  if (!cfg_.language.empty() && !setLanguage(cfg_.language))
    error("the game has no texts in the language \"" + cfg_.language + "\"");
  if (cfg_.onLanguage) cfg_.onLanguage(language_);
  if (!cfg_.overlay.empty() && !overlay_ && !overlayLater) buildOverlay();
  std::string why, detail;
  const bool ok = loadNow(scene, why, detail);
  if (!ok) notice(notice::kSceneFailed, why, detail);
  if (ok && scene_ && scene_->root) {
    auto launch = [](auto&& self, Object& o) -> void {
      if (o.group && o.group->atLaunch >= 0) o.group->opacity = o.group->atLaunch;
      for (auto& c : o.children)
        self(self, *c);
    };
    launch(launch, *scene_->root);
  }
  // What the store met before the runtime existed is told now, in the first scene.
  if (cfg_.store)
    for (const Store::Problem& p : cfg_.store->takeOpeningProblems())
      told(p);
  return ok;
}

void Runtime::showFailure() {
  auto scene = std::make_unique<Scene>();
  scene->root = std::make_unique<Object>();
  scene->root->rect = Rect{0, 0, 1080, 1920};
  auto message = std::make_unique<Object>();
  message->name = "message";
  message->parent = scene->root.get();
  message->rect = Rect{90, 660, 900, 600};
  Label l;
  for (const Notice& n : notices_)
    l.text += (l.text.empty() ? "" : "\n") + n.text;
  if (l.text.empty()) l.text = std::string(notice::kSceneFailed);
  l.size = 52;
  l.color = Color{1.0f, 0.957f, 0.839f, 1.0f};
  l.align = Align::Center;
  l.valign = VAlign::Middle;
  message->label = l;
  scene->root->children.push_back(std::move(message));
  scene_ = std::move(scene);
  sceneName_.clear();
}

void Runtime::told(const Store::Problem& p) {
  if (!p.info) {
    notice(p.notice, p.message, p.detail);
  } else if (cfg_.log) {
    cfg_.log("note: [" + sceneName_ + "] " + p.line());
  }
}

void Runtime::loadFailed(const std::string& scene, const std::string& why,
                         const std::string& detail) {
  const bool home = !cfg_.home.empty() && sceneName_ != cfg_.home && scene != cfg_.home;
  notice(home ? notice::kSceneFailedHome : notice::kSceneFailed, why, detail);
  if (home) {
    std::string why2, detail2;
    if (loadNow(cfg_.home, why2, detail2)) return;
    notice(notice::kSceneFailed, why2, detail2);
  }
  if (scene_)
    for (auto& c : scene_->components)
      contained(*c, "loadFailed", [&] { c->onLoadFailed(scene); });
}

void Runtime::startOverlay() {
  if (cfg_.overlay.empty() || overlay_) return;
  buildOverlay();
  if (overlay_ && scene_)
    for (auto& c : overlay_->components)
      contained(*c, "scene", [&] { c->onScene(); });
}

void Runtime::buildOverlay() {
  std::vector<std::string> errors;
  overlay_ = buildScene(cfg_.overlay, cfg_.assets, *cfg_.types, errors, cfg_.text);
  if (!overlay_) {
    // The game plays on without what the overlay adds.
    std::string msg = "cannot build the overlay \"" + cfg_.overlay + "\":";
    for (const auto& e : errors)
      msg += "\n  " + e;
    error(msg);
    return;
  }
  for (const auto& w : overlay_->warnings)
    warn(w);
  for (auto& c : overlay_->components) {
    c->rt_ = this;
    if (c->wantsFrames()) overlayFramed_.push_back(c.get());
  }
  for (auto& c : overlay_->components)
    contained(*c, "create", [&] { c->onCreate(); });
  for (auto& c : overlay_->components)
    contained(*c, "bind", [&] { c->onBind(); });
  for (auto& c : overlay_->components)
    contained(*c, "start", [&] { c->onStart(); });
}

bool Runtime::loadNow(std::string_view name, std::string& why, std::string& detail) {
  SceneFilePtr file = read(name, why, detail);
  if (!file) return false;
  auto next = build(*file, why, detail);
  if (!next) return false;
  begin(std::move(next));
  return true;
}

SceneFilePtr Runtime::read(std::string_view name, std::string& why, std::string& detail) {
  const auto& names = cfg_.sceneNames;
  if (std::find(names.begin(), names.end(), name) == names.end()) {
    why = "refused to load scene " + quote(name) + ": it is not one of the game's scenes";
    return nullptr;
  }
  std::vector<std::string> errors;
  SceneFilePtr file = readScene(std::string(name), cfg_.assets, errors);
  if (!file) {
    why = "cannot load scene \"" + std::string(name) + "\"";
    for (const auto& e : errors)
      detail += "\n  " + e;
  }
  return file;
}

std::unique_ptr<Scene> Runtime::build(const SceneFile& file, std::string& why,
                                      std::string& detail) {
  // Scenes read the store as they start: what another program wrote is seen.
  if (cfg_.store) cfg_.store->refresh();
  // A translation takes in the scripts that have come since it was chosen (a page's later data).
  if (cfg_.chooseLanguage && language_ != cfg_.sourceLanguage) cfg_.chooseLanguage(language_);
  std::vector<std::string> errors;
  auto next = buildScene(file, cfg_.assets, *cfg_.types, errors, cfg_.text);
  if (!next) {
    why = "cannot load scene \"" + sceneOf(file) + "\"";
    for (const auto& e : errors)
      detail += "\n  " + e;
  }
  return next;
}

void Runtime::begin(std::unique_ptr<Scene> next) {
  // The old scene ends: its sounds, its pending calls, the holds on it and its objects.
  if (cfg_.audio) cfg_.audio->stopAll();
  queue_.clear();
  afterFramed_.clear();
  loadsHeld_ = false;
  inputHeldUntil_ = -1;
  framed_.clear();
  for (auto& [o, until] : pressed_)
    o->button->pressed = false;
  pressed_.clear();
  scene_ = std::move(next);
  sceneName_ = scene_->name;
  for (const auto& w : scene_->warnings)
    warn(w);
  for (auto& c : scene_->components) {
    c->rt_ = this;
    if (c->wantsFrames()) framed_.push_back(c.get());
    if (c->wantsAfterFrame()) afterFramed_.push_back(c.get());
  }
  for (auto& c : scene_->components)
    contained(*c, "create", [&] { c->onCreate(); });
  for (auto& c : scene_->components)
    contained(*c, "bind", [&] { c->onBind(); });
  if (cfg_.trace && cfg_.trace->on()) ev("load").str("name", sceneName_).end();
  for (auto& c : scene_->components)
    contained(*c, "start", [&] { c->onStart(); });
  if (overlay_)
    for (auto& c : overlay_->components)
      contained(*c, "scene", [&] { c->onScene(); });
}

void Runtime::failed(Component& c, std::string_view what, const char* why) {
  error(std::string(c.type().name) + " on \"" + c.object().path() + "\", " + std::string(what) +
        ": " + why);
}

void Runtime::invoke(Component& c, int op, const std::string& arg) {
  const auto& ops = c.type().ops;
  if (op < 0 || static_cast<std::size_t>(op) >= ops.size()) return;
  const Operation& o = ops[static_cast<std::size_t>(op)];
  contained(c, o.name, [&] { o.fn(c, arg); });
}

void Runtime::press(Object& button) {
  Component& target = *button.button->target;
  const auto& op = target.type().ops[static_cast<std::size_t>(button.button->op)];
  if (cfg_.trace && cfg_.trace->on()) ev("press").str("obj", button.name).str("op", op.name).end();
  if (button.sound && button.sound->cue == Sound::Cue::Press) play(&button);
  constexpr std::uint64_t kPressedFor = 9;  // frames: about 0.15 s, also while the clock stands
  if (!button.button->pressed) pressed_.push_back({&button, frame_ + kPressedFor});
  button.button->pressed = true;
  invoke(target, button.button->op, button.button->arg.value_or(std::string()));
}

Object* Runtime::hitTest(float x, float y) const {
  if (!scene_) return nullptr;
  if (overlay_)
    if (Object* hit = hitTestTree(*overlay_->root, x, y)) return hit;
  return hitTestTree(*scene_->root, x, y);
}

Object* Runtime::hitTestTree(Object& root, float x, float y) const {
  // From the top of the drawing order down: later siblings and children draw over earlier ones.
  std::function<Object*(Object*)> visit = [&](Object* o) -> Object* {
    if (!o->active) return nullptr;
    if (o->group && !o->group->pointer) return nullptr;
    for (auto it = o->children.rbegin(); it != o->children.rend(); ++it)
      if (Object* hit = visit(it->get())) return hit;
    if ((o->picture || o->label || o->button) && o->rect.contains(x, y)) return o;
    return nullptr;
  };
  return visit(&root);
}

void Runtime::frame(double dt, const PointerInput& given) {
  if (!scene_ || quit_) return;
  if (built_) {
    begin(std::move(built_));
  } else if (read_) {
    // A frame of building alone: nothing moves, and a press in it goes nowhere.
    std::string why, detail;
    built_ = build(*read_, why, detail);
    read_.reset();
    if (!built_) loadFailed(readName_, why, detail);
    return;
  }
  if (cfg_.store) cfg_.store->retry();
  ++frame_;
  hurry_ = given.hurry;
  std::erase_if(pressed_, [&](const std::pair<Object*, std::uint64_t>& p) {
    if (p.second > frame_) return false;
    p.first->button->pressed = false;
    return true;
  });
  if (paused_) {
    pausedFrame(dt, given);
    tellControls();
    return;
  }
  const PointerInput& in = given;
  clock_ += dt;
  const bool held = inputHeldUntil_ >= 0 && clock_ + kEpsilon < inputHeldUntil_;
  pressSeen_ = in.down;
  pointerDown_ = in.down && !held;
  focus_ = false;
  if (in.down) {
    Object* hit = in.storyOnly   ? nullptr
                  : held         ? (overlay_ ? hitTestTree(*overlay_->root, in.x, in.y) : nullptr)
                  : in.sceneOnly ? hitTestTree(*scene_->root, in.x, in.y)
                                 : hitTest(in.x, in.y);
    Object* button = hit;
    while (button && !button->button)
      button = button->parent;
    if (button && button->button->target) {
      focus_ = true;
      press(*button);
    } else if (cfg_.trace && cfg_.trace->on()) {
      ev("tap").num("x", in.x).num("y", in.y).end();
    }
  }
  for (Component* c : framed_) {
    contained(*c, "frame", [&] { c->onFrame(dt); });
  }
  runDue();
  for (Component* c : afterFramed_) {
    contained(*c, "after frame", [&] { c->afterFrame(); });
  }
  for (Component* c : overlayFramed_) {
    contained(*c, "frame", [&] { c->onFrame(dt); });
  }
  if (loadPending_ && (!loadsHeld_ || loadOverHolds_)) {
    loadPending_ = false;
    loadOverHolds_ = false;
    std::string next = std::move(pendingScene_);
    std::string why, detail;
    if (cfg_.loadInSteps) {
      read_ = read(next, why, detail);
      readName_ = next;
      if (!read_) loadFailed(next, why, detail);
    } else if (!loadNow(next, why, detail)) {
      loadFailed(next, why, detail);
    }
  }
  tellControls();
}

void Runtime::tellControls() {
  if (!cfg_.speech || !cfg_.speech->wantsControls()) return;
  // A screen reader needs no frame's exactness: a look every sixth of a second keeps a page's
  // steps short.
  if (frame_ % 10 != 0) return;
  std::vector<Speech::Control> now = visibleControls();
  if (now == controlsSaid_) return;
  controlsSaid_ = std::move(now);
  cfg_.speech->controls(controlsSaid_);
}

// Paused: the scene stands still; a press reaches the overlay's buttons only.
void Runtime::pausedFrame(double dt, const PointerInput& in) {
  pointerDown_ = false;
  pressSeen_ = false;
  focus_ = false;
  if (in.down && overlay_) {
    Object* button = hitTestTree(*overlay_->root, in.x, in.y);
    while (button && !button->button)
      button = button->parent;
    if (button && button->button->target) press(*button);
  }
  for (Component* c : overlayFramed_)
    contained(*c, "frame", [&] { c->onFrame(dt); });
}

void Runtime::runDue() {
  // Calls scheduled while the queue runs wait for the next frame, even when already due.
  const std::uint64_t limit = seq_;
  while (!queue_.empty()) {
    const Call& top = queue_.front();
    if (top.due > clock_ + kEpsilon || top.seq >= limit) break;
    Call c = top;
    std::pop_heap(queue_.begin(), queue_.end(), Later{});
    queue_.pop_back();
    invoke(*c.comp, c.op, std::string());
  }
}

void Runtime::schedule(Component& c, std::string_view op, double delay) {
  int idx = c.type().findOp(op);
  if (idx < 0)
    throw Fault("delayed call to \"" + std::string(op) + "\", which " + std::string(c.type().name) +
                " does not have");
  queue_.push_back(Call{clock_ + std::max(0.0, delay), seq_++, &c, idx});
  std::push_heap(queue_.begin(), queue_.end(), Later{});
}

int Runtime::pending(const Component& c, std::string_view op) const {
  int idx = c.type().findOp(op);
  if (idx < 0)
    throw Fault("pending calls of \"" + std::string(op) + "\" asked, which " +
                std::string(c.type().name) + " does not have");
  int n = 0;
  for (const Call& call : queue_)
    if (call.comp == &c && call.op == idx) ++n;
  return n;
}

void Runtime::cancel(const Component& c, std::string_view op) {
  int idx = c.type().findOp(op);
  if (idx < 0)
    throw Fault("cancel of \"" + std::string(op) + "\", which " + std::string(c.type().name) +
                " does not have");
  auto gone = std::remove_if(queue_.begin(), queue_.end(),
                             [&](const Call& call) { return call.comp == &c && call.op == idx; });
  if (gone == queue_.end()) return;
  queue_.erase(gone, queue_.end());
  std::make_heap(queue_.begin(), queue_.end(), Later{});
}

std::span<Object* const> Runtime::named(std::string_view name) const {
  if (!scene_) return {};
  auto it = scene_->byName.find(name);
  if (it == scene_->byName.end()) return {};
  return it->second;
}

std::span<Object* const> Runtime::withRole(std::string_view role) const {
  if (!scene_) return {};
  auto it = scene_->byRole.find(role);
  if (it == scene_->byRole.end()) return {};
  return it->second;
}

Object* Runtime::findOverlay(std::string_view name) const {
  if (!overlay_) return nullptr;
  auto it = overlay_->byName.find(name);
  if (it == overlay_->byName.end()) return nullptr;
  for (Object* o : it->second)
    if (o->activeInTree()) return o;
  return nullptr;
}

Object* Runtime::find(std::string_view name) const {
  if (!scene_) return nullptr;
  auto it = scene_->byName.find(name);
  if (it == scene_->byName.end()) return nullptr;
  for (Object* o : it->second)
    if (o->activeInTree()) return o;
  return nullptr;
}

void Runtime::send(Object* target, std::string_view message) {
  if (!target) throw Fault("message \"" + std::string(message) + "\" sent to a missing object");
  if (cfg_.trace && cfg_.trace->on()) {
    if (message == "Show") ev("show").str("obj", target->name).end();
    if (message == "Hide") ev("hide").str("obj", target->name).end();
  }
  if (message == "Show" && target->sound && target->sound->cue == Sound::Cue::Show) play(target);
  for (Component* c : target->components) {
    int idx = c->type().findOp(message);
    if (idx >= 0) c->type().ops[static_cast<std::size_t>(idx)].fn(*c, std::string());
  }
}

void Runtime::requestLoad(std::string_view scene, bool overHolds) {
  loadPending_ = true;
  loadOverHolds_ = overHolds;
  pendingScene_ = std::string(scene);
}

void Runtime::say(std::string_view text, std::string_view reading, std::string_view voice,
                  float rate, float volume) {
  if (cfg_.trace && cfg_.trace->on())
    ev("speak").str("text", text).str("pinyin", reading).str("voice", voice).end();
  if (cfg_.speech)
    cfg_.speech->say({std::string(text), std::string(reading), std::string(voice), rate, volume},
                     clock_);
}

std::vector<Speech::Control> Runtime::visibleControls() const {
  constexpr float kW = 1080, kH = 1920;  // the reference canvas
  std::vector<Speech::Control> out;
  auto caption = [](const Object& o) {
    std::function<const Label*(const Object&)> first = [&](const Object& x) -> const Label* {
      if (x.label && !x.label->shown().empty()) return &*x.label;
      for (const auto& c : x.children)
        if (c->active)
          if (const Label* l = first(*c)) return l;
      return nullptr;
    };
    const Label* l = first(o);
    return l ? std::string(l->shown()) : std::string();
  };
  std::function<void(const Object&)> walk = [&](const Object& o) {
    if (!o.active) return;
    for (auto it = o.children.rbegin(); it != o.children.rend(); ++it)
      walk(**it);
    if (!o.button || !o.button->target) return;
    const Rect& r = o.rect;
    // Pressable as a finger would press it: the hit-test at its centre reaches it.
    for (const Object* hit = hitTest(r.x + r.w / 2, r.y + r.h / 2); hit; hit = hit->parent)
      if (hit == &o) {
        out.push_back({o.name, caption(o), {r.x / kW, r.y / kH, r.w / kW, r.h / kH}});
        break;
      }
  };
  if (overlay_) walk(*overlay_->root);
  if (scene_) walk(*scene_->root);
  return out;
}

void Runtime::traceValue(std::string_view kind, double value) {
  if (cfg_.trace && cfg_.trace->on()) ev(kind).num("value", value).end();
}

void Runtime::setText(Object* o, std::string_view text) {
  if (!o) throw Fault("text written to a missing label");
  if (!o->label) throw Fault("\"" + o->path() + "\" has no text label");
  o->label->source = std::string(cfg_.source ? cfg_.source(text) : text);
  showText(*o, shown(text));
}

void Runtime::showText(Object& o, std::string_view text) {
  o.label->text = std::string(text);
  ++o.label->revision;
  if (cfg_.trace && cfg_.trace->on()) ev("text").str("obj", o.name).str("text", text).end();
}

bool Runtime::setLanguage(std::string_view language) {
  if (language == language_) return true;
  if (!cfg_.chooseLanguage || !cfg_.chooseLanguage(language)) return false;
  language_ = std::string(language);
  if (cfg_.trace && cfg_.trace->on()) ev("lang").str("lang", language).end();
  if (cfg_.onLanguage) cfg_.onLanguage(language_);
  // What a label shows by its key comes from the book again; what the game wrote is shown anew.
  std::function<void(Object&)> relabel = [&](Object& o) {
    if (o.label) {
      const std::string* byKey = o.label->key.empty() ? nullptr : text(o.label->key);
      const std::string_view now = byKey                     ? std::string_view(*byKey)
                                   : o.label->source.empty() ? std::string_view(o.label->text)
                                                             : shown(o.label->source);
      if (now != o.label->text) showText(o, now);
    }
    for (auto& c : o.children)
      relabel(*c);
  };
  for (Scene* s : {scene_.get(), overlay_.get()})
    if (s && s->root) relabel(*s->root);
  for (Scene* s : {scene_.get(), overlay_.get()})
    if (s)
      for (auto& c : s->components)
        contained(*c, "language", [&] { c->onLanguage(); });
  return true;
}

void Runtime::traceTap(float x, float y) {
  if (cfg_.trace && cfg_.trace->on()) ev("tap").num("x", x).num("y", y).end();
}

void Runtime::setOpacity(Object* o, float value) {
  if (!o) throw Fault("opacity set on a missing object");
  if (!o->group) throw Fault("\"" + o->path() + "\" has no opacity group");
  o->group->opacity = value;
  if (cfg_.trace && cfg_.trace->on()) ev("opacity").str("obj", o->name).num("value", value).end();
}

void Runtime::setTint(Object* o, Color c) {
  if (!o) throw Fault("tint set on a missing object");
  if (!o->picture) throw Fault("\"" + o->path() + "\" has no picture");
  o->picture->tint = c;
  if (cfg_.trace && cfg_.trace->on()) {
    std::string rgba = "[" + formatNumber(c.r) + "," + formatNumber(c.g) + "," + formatNumber(c.b) +
                       "," + formatNumber(c.a) + "]";
    ev("tint").str("obj", o->name).raw("rgba", rgba).end();
  }
}

void Runtime::activate(Object* o) {
  if (!o) throw Fault("activation of a missing object");
  o->active = true;
  if (cfg_.trace && cfg_.trace->on()) ev("activate").str("obj", o->name).end();
}

void Runtime::play(Object* o) {
  if (!o) throw Fault("play on a missing sound source");
  if (!o->sound) throw Fault("\"" + o->path() + "\" has no sound source");
  if (cfg_.trace && cfg_.trace->on()) ev("play").str("obj", o->name).end();
  if (cfg_.audio) cfg_.audio->play(*o->sound, cfg_.assets + "/" + o->sound->clip, clock_);
}

void Runtime::stop(Object* o) {
  if (!o) throw Fault("stop on a missing sound source");
  if (!o->sound) throw Fault("\"" + o->path() + "\" has no sound source");
  if (cfg_.trace && cfg_.trace->on()) ev("stop").str("obj", o->name).end();
  if (cfg_.audio) cfg_.audio->stop(*o->sound);
}

bool Runtime::isPlaying(Object* o) {
  if (!o) throw Fault("play state asked of a missing sound source");
  if (!o->sound) throw Fault("\"" + o->path() + "\" has no sound source");
  return cfg_.audio && cfg_.audio->isPlaying(*o->sound, clock_);
}

bool Runtime::animating() const {
  for (const Component* c : framed_)
    if (c->animating()) return true;
  for (const Component* c : overlayFramed_)
    if (c->animating()) return true;
  return false;
}

void Runtime::quit() {
  if (quit_) return;
  quit_ = true;
  if (cfg_.trace && cfg_.trace->on()) ev("quit").end();
}

}  // namespace plat

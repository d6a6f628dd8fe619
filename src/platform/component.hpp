// Components: behaviour attached to scene objects. Each class declares once a table of its
// operations by name; messages, delayed calls and button bindings all go through that table.
#pragma once

#include <algorithm>
#include <array>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/object.hpp"

namespace plat {

class Runtime;
class Store;
class Component;

// Raised by a step that meets a missing object or an index past the end; the runtime contains it
// to the one operation that raised it.
struct Fault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using OpFn = void (*)(Component&, const std::string& arg);

struct Operation {
  std::string_view name;
  OpFn fn;
  bool takesArg = false;
};

enum class FieldKind { Object, Objects, Label, Sound, Picture };

// A public reference field that scene data sets.
struct Field {
  std::string_view name;
  FieldKind kind;
  Object** (*one)(Component&) = nullptr;
  std::vector<Object*>* (*many)(Component&) = nullptr;
};

// What scene checking needs to know about the scene a component is loaded into.
struct CheckContext {
  std::string scene;
  std::string assets;  // root folder of the assets
  std::string where;   // the scene file and the component's object path, for messages
  std::vector<std::string>* errors;
  void error(std::string e) const { errors->push_back(std::move(e)); }
};

struct ComponentType {
  std::string_view name;
  std::span<const Operation> ops;
  std::span<const Field> fields;
  std::span<const std::string_view> lookups;  // object names the component finds at run time
  Component* (*make)();
  // Load-time checks of a component whose fields are set (its script, its lists, its buttons).
  void (*check)(const Component&, const CheckContext&) = nullptr;
  bool needsGroup = false;  // its object must have an opacity group

  int findOp(std::string_view op) const {
    for (std::size_t i = 0; i < ops.size(); ++i)
      if (ops[i].name == op) return static_cast<int>(i);
    return -1;
  }
};

class Component {
 public:
  virtual ~Component() = default;
  virtual const ComponentType& type() const = 0;

  virtual void onCreate() {}
  virtual void onBind() {}
  virtual void onStart() {}
  // For a component of the overlay: a scene has started beneath it (after the scene's own starts).
  virtual void onScene() {}
  virtual void onFrame(double /*dt*/) {}
  // For a component of a scene: the frame's steps and due delayed calls have all run, and the
  // overlay has yet to step (what the frame shows, as the overlay will see it).
  virtual void afterFrame() {}
  virtual bool wantsAfterFrame() const { return false; }
  virtual bool wantsFrames() const { return false; }
  // A scene this scene asked for could not be loaded; the scene stays. Undo what the load was
  // waiting for (a cover, a hand-off flag), so that the player can go on.
  virtual void onLoadFailed(std::string_view /*scene*/) {}
  // The player chose another language: labels the game wrote are shown in it already; write
  // again what the component made up of pieces (a page of the backlog, a count in a sentence).
  virtual void onLanguage() {}
  // True while the component changes what is on screen from frame to frame (a fade under way).
  virtual bool animating() const { return false; }

  Object& object() const { return *object_; }
  Runtime& rt() const { return *rt_; }
  void attachTo(Object& o) { object_ = &o; }  // used by the scene builder

 protected:
  // Conveniences for game code; each throws a Fault where the scene data lacks what is needed.
  Object* find(std::string_view name) const;  // first active object of that name, or null
  Object& need(std::string_view name) const;  // as find, but a Fault when missing
  void show(Object* o) const;                 // named message "Show"
  void hide(Object* o) const;                 // named message "Hide"
  void show(std::string_view name) const { show(&need(name)); }
  void hide(std::string_view name) const { hide(&need(name)); }
  void schedule(std::string_view op, double delay);
  int pending(std::string_view op) const;  // calls of `op` on this component still due
  void cancel(std::string_view op);        // drops them
  void setText(Object* label, std::string_view text) const;
  void play(Object* sound) const;
  void stop(Object* sound) const;
  bool isPlaying(Object* sound) const;
  Store& store() const;
  void load(std::string_view scene) const;

 private:
  friend class Runtime;
  Object* object_ = nullptr;
  Runtime* rt_ = nullptr;
};

// Tables joined at compile time: a class's operations are its base's followed by its own.
template <class T, std::size_t... N>
constexpr std::array<T, (N + ...)> join(const std::array<T, N>&... parts) {
  std::array<T, (N + ...)> out{};
  std::size_t i = 0;
  ((std::copy(parts.begin(), parts.end(), out.begin() + static_cast<std::ptrdiff_t>(i)), i += N),
   ...);
  return out;
}

inline Object* at(const std::vector<Object*>& list, int index, std::string_view what) {
  if (index < 0 || static_cast<std::size_t>(index) >= list.size())
    throw Fault(std::string(what) + " index " + std::to_string(index) + " is out of range (size " +
                std::to_string(list.size()) + ")");
  return list[static_cast<std::size_t>(index)];
}

}  // namespace plat

// Table helpers for component classes.
#define OM_OP(Class, op)                                                                        \
  ::plat::Operation {                                                                           \
#op, +[](::plat::Component & c, const std::string&) { static_cast<Class&>(c).op(); }, false \
  }
#define OM_OP_ARG(Class, op)                                                                      \
  ::plat::Operation {                                                                             \
#op, +[](::plat::Component & c, const std::string& a) { static_cast<Class&>(c).op(a); }, true \
  }
#define OM_FIELD(Class, field, kind)                                                  \
  ::plat::Field {                                                                     \
#field, ::plat::FieldKind::kind,                                                  \
        +[](::plat::Component &                                                       \
            c) -> ::plat::Object** { return &static_cast<Class&>(c).field; }, nullptr \
  }
#define OM_LIST(Class, field)                                                               \
  ::plat::Field {                                                                           \
#field, ::plat::FieldKind::Objects, nullptr,                                            \
        +[](::plat::Component &                                                             \
            c) -> std::vector < ::plat::Object*>* { return &static_cast<Class&>(c).field; } \
  }

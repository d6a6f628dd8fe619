// What a component says has happened, for other components to hear: a listener connects a call,
// and each call runs as an operation of its listener, so that a failure in it is the listener's
// (logged and contained there) and never stops the component that spoke, nor the others.
// A signal lives with the component that declares it; connecting again after that component is
// gone is the listener's business (it connects to the next scene's).
#pragma once

#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/runtime.hpp"

namespace plat {

template <class Event>
class Signal {
 public:
  using Call = std::function<void(const Event&)>;

  void connect(Component& listener, std::string_view what, Call call) {
    slots_.push_back({&listener, what, std::move(call)});
  }
  void emit(Runtime& rt, const Event& e) const {
    for (const Slot& s : slots_)
      rt.guarded(*s.listener, s.what, [&] { s.call(e); });
  }

 private:
  struct Slot {
    Component* listener;
    std::string_view what;
    Call call;
  };
  std::vector<Slot> slots_;
};

}  // namespace plat

// A full-screen panel of the overlay (the backlog, the settings, the loop record): while one is
// open the game's clock stands still and only the overlay takes presses; opening one closes any
// other. A scene that starts closes it.
#pragma once

#include "platform/component.hpp"

namespace reader {

class Panel : public plat::Component {
 public:
  // Bound to the panel's own close button (and pressed by the back key or gesture).
  void close();
  bool isOpen() const { return open_; }
  // The label of the panel's title (its child named after it, "_title" added), or null.
  const plat::Object* title() const;
  void onScene() override { close(); }

 protected:
  void open();
  // Opens it, or closes it when it is open: the same button both ways.
  void flip();
  virtual void closing() {}

 private:
  bool open_ = false;
};

}  // namespace reader

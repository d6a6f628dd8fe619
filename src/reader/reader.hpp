// Around the story: what a reader has beyond the scenes themselves, drawn in the overlay above
// every scene. It reads the scene's story controller through the page mechanism's own tap check,
// taps through the same input path as a finger, pauses the game clock while a panel is open, and
// never changes what the controller does: unused, it leaves every trace as it was.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue/page_controller.hpp"
#include "platform/component.hpp"
#include "reader/layout.hpp"

namespace reader {


// The player's settings, kept in the store's table "settings".
struct Settings {
  int music = 80, sound = 80;  // 0 to 100
  bool mute = false;
  int size = 0;         // text size: 0 (the standard), 1 or 2
  int autoSpeed = 1;    // auto-advance: 0 slow, 1 normal, 2 fast
  bool unread = false;  // fast-forward also passes lines not read before
};

class Reader final : public plat::Component {
 public:
  static const plat::ComponentType kType;
  const plat::ComponentType& type() const override { return kType; }

  // The continue marker: shown exactly while a tap would be taken.
  plat::Object* nextmark = nullptr;
  // "轻触继续" in a box still waiting for its first line.
  plat::Object* nexthint = nullptr;
  // The speaker's name plate above the text box, and its label.
  plat::Object* plate = nullptr;
  plat::Object* platetext = nullptr;
  // A choice's question, kept on screen while its buttons are up, in a box like the text box.
  plat::Object* question = nullptr;
  plat::Object* questiontext = nullptr;
  // The end of a chapter: its title (and, at a route's end, its credits).
  plat::Object* endcard = nullptr;
  plat::Object* endtitle = nullptr;
  plat::Object* endcredits = nullptr;
  // The bar of a story scene (fast-forward, auto, backlog), and what every scene has (settings).
  plat::Object* storybar = nullptr;
  plat::Object* skipmark = nullptr;  // shows that fast-forward is on
  plat::Object* automark = nullptr;  // shows that auto-advance is on
  plat::Object* menubar = nullptr;   // the loop record's button, on the start menu
  // The panels, each pausing the game while open.
  plat::Object* backlog = nullptr;
  plat::Object* backlogtext = nullptr;
  plat::Object* settings = nullptr;
  plat::Object* record = nullptr;
  plat::Object* recordsummary = nullptr;
  std::vector<plat::Object*> settingvalues;  // music, sound, mute, size, auto speed, unread
  std::vector<plat::Object*> deathcards;     // one per death, with its picture and title
  std::vector<plat::Object*> endingmarks;    // one per route ending
  // Back to the title from the settings, and the question that makes sure of it.
  plat::Object* titlebutton = nullptr;
  plat::Object* titleconfirm = nullptr;
  // A short line on screen: a problem the player should hear of.
  plat::Object* notice = nullptr;
  plat::Object* noticetext = nullptr;

  bool wantsFrames() const override { return true; }
  void onCreate() override;
  void onStart() override;
  void onScene() override;
  void onFrame(double dt) override;

  // The bar's and the panels' buttons.
  void skip();
  void autoplay();
  void log();
  void logup();
  void logdown();
  void opensettings();
  void openrecord();
  void close();
  void musicdown();
  void musicup();
  void sounddown();
  void soundup();
  void mutetoggle();
  void sizetoggle();
  void autospeed();
  void unreadtoggle();
  void totitle();
  void totitleyes();
  void totitleno();

  // The scene's story controller, or null (the menu).
  const dialogue::PageController* story() const { return story_; }
  bool skipping() const { return skip_; }
  // A card holds the scene until the player lets it go with a tap.
  bool cardHolding() const { return card_ && !cardReleased_; }
  bool autoing() const { return auto_; }
  const Settings& current() const { return settings_; }

 private:
  void bars();
  void marker();
  void hint();
  void plates();
  void choice();
  void ending();
  void gameOver();
  void choiceAnswered();
  void deaths();
  void cards();
  void lineShown(const dialogue::LineShown& e);
  void drive(double dt);
  void notices();
  void applySettings();
  void applySize();
  void saveSettings();
  void showSettings();
  void showBacklog();
  void showRecord();
  void open(plat::Object* panel);
  void setSkip(bool on);
  void setAuto(bool on);
  void toggle(plat::Object* o, bool& state, bool want);
  const std::string* text(const std::string& key) const;
  std::string lineKey(int page, int line) const;

  dialogue::PageController* story_ = nullptr;
  // What the story said of itself (its signals), as of this frame.
  std::string question_;
  std::vector<std::string_view> choiceButtons_;
  bool endReached_ = false, routeEnds_ = false;
  const dialogue::Death* death_ = nullptr;
  bool markShown_ = false, hintShown_ = false, questionShown_ = false, endShown_ = false;
  std::unique_ptr<dialogue::Script> texts_;
  const plat::Object* plateFor_ = nullptr;  // the label whose tag the plate shows
  unsigned plateRevision_ = 0;

  Layout layout_;
  float risen_ = 0;  // how far the scene's choice objects have risen with the text box
  Settings settings_;
  bool skip_ = false, auto_ = false, hurried_ = false;
  plat::Object* panel_ = nullptr;  // the panel open, if any

  // Whether the line on display had been read before it came.
  bool lineWasRead_ = false;
  double waited_ = 0;  // auto-advance: reading time spent on the line
  std::vector<std::string> backlog_;
  std::size_t scroll_ = 0;  // backlog entries hidden below the newest

  std::vector<std::string> deathsSeen_;   // the game-over cards seen in this visit of the scene
  std::vector<std::string_view> choice_;  // the buttons of the choice open in the last frame
  bool dying_ = false;                    // a death's picture or its card has come
  // The card up (a game-over or end card), since when it is fully shown, and whether the player
  // has let it go.
  const plat::Object* card_ = nullptr;
  double cardFullAt_ = -1;
  bool cardReleased_ = false;
  bool endingNoted_ = false;
  double lastNoticeAt_ = -1;
  std::string lastNotice_;
  double noticeUntil_ = -1;
};

}  // namespace reader

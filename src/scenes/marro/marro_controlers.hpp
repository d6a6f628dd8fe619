// The controllers of the Marro route, one class per scene.
#pragma once

#include "dialogue/page_controller.hpp"

namespace marro {

using dialogue::SavingController;
using dialogue::TextshowLock;
using dialogue::Variant;

// "Marro" lays its text out like comic panels: a label and box per page, the line written by the
// tap (so a page's first line comes with its first tap), no input lock at all.
inline constexpr Variant kMarro{.honoursLock = false,
                                .pinWhileSaving = true,
                                .showThenStep = true,
                                .textshow = TextshowLock::Leaves,
                                .changeImageHides = true};

class MarroGameControler final : public SavingController {
 public:
  static const plat::ComponentType kType;
  std::string_view scene() const override { return "Marro"; }
  static constexpr dialogue::Death kDeaths[] = {{"gameover_marro", "death1_3", "death.Marro"}};
  std::span<const dialogue::Death> deaths() const override { return kDeaths; }
  static constexpr int kLines[] = {2, 1, 1, 0, 0, 2, 0, 0, 0, 1, 2, 0, 0,
                                   0, 3, 0, 0, 0, 3, 4, 0, 0, 1, 1, 4, 0};
  static constexpr dialogue::ScriptShape kShape{kLines, dialogue::kSaveTexts};
  const Variant& variant() const override { return kMarro; }
  const plat::ComponentType& type() const override { return kType; }

  plat::Object* ads = nullptr;

  void onStart() override;
  void Changing() override;
  void starttextshow();
  void ButtonShow();
  void Deadth1();
  void live();
  void backstart();
  void tomarro2();
  int pageOnDisplay() const override;

 private:
  bool lineOnDisplay() const override;
  std::vector<std::string_view> choiceButtons() const override;
  bool choiceComing() const override { return pending("ButtonShow") > 0; }
  // Makes the label and box of page `page` current.
  void textOf(int page);
  void reveal(std::initializer_list<double> changes, int textPage, double showAt);
};

// An item button of a round: its object, the item it shows, and the round's operation it runs.
// The controller offers a round's buttons in this order at the end of its page (2 to 8), and the
// round takes them away in the same order.
struct ItemButton {
  std::string_view name, item, op;
};
inline constexpr ItemButton kRoundButtons1[] = {{"umbrella", "umbrella", "umbrella"},
                                                {"shield", "shield", "shield"},
                                                {"mirror", "mirror", "mirror"},
                                                {"mask", "mask", "mask"},
                                                {"glasses", "glasses", "glasses"}};
inline constexpr ItemButton kRoundButtons2[] = {{"umbrella2", "umbrella", "umbrella"},
                                                {"medicine", "medicine", "medicine"},
                                                {"mirror2", "mirror", "mirror"},
                                                {"mask2", "mask", "mask"},
                                                {"glasses2", "glasses", "glasses"}};
inline constexpr ItemButton kRoundButtons3[] = {{"mirror3", "mirror", "mirror"},
                                                {"mask3", "mask", "mirror"},
                                                {"glasses3", "glasses", "mirror"},
                                                {"medicine2", "medicine", "medicine"},
                                                {"nothing", "nothing", "mirror"}};
inline constexpr ItemButton kRoundButtons4[] = {{"mirror4", "mirror", "mirror"},
                                                {"mask4", "mask", "mask"},
                                                {"glasses4", "glasses", "mask"},
                                                {"reason", "reason", "mask"},
                                                {"nothing4", "nothing", "mask"}};
inline constexpr ItemButton kRoundButtons5[] = {{"glasses5", "glasses", "glasses"},
                                                {"mask5", "mask", "mask"},
                                                {"dance", "dance", "glasses"},
                                                {"reason5", "reason", "glasses"},
                                                {"nothing5", "nothing", "glasses"}};
inline constexpr ItemButton kRoundButtons6[] = {{"glasses6", "glasses", "glasses"},
                                                {"reason6", "reason", "reason"},
                                                {"nothing6", "nothing", "glasses"}};
inline constexpr ItemButton kRoundButtons7[] = {{"glasses7", "glasses", "glasses"},
                                                {"nothing7", "nothing", "nothing"}};

// The round panels by page, from page 2.
inline constexpr std::string_view kRoundPanels[] = {"round",  "round2", "round3", "round4",
                                                    "round5", "round6", "round7"};

// "Marro1": the shared label, the lock honoured, ChangeText writes the current line as it stands.
inline constexpr Variant kMarro1{.pinWhileSaving = true,
                                 .textshow = TextshowLock::Leaves,
                                 .changeTextResets = false,
                                 .changeImageHides = true};

class MarroControler1 final : public SavingController {
 public:
  static const plat::ComponentType kType;
  std::string_view scene() const override { return "Marro1"; }
  // A wrong item's death: the round's game-over card, and the picture that seals the death.
  static constexpr dialogue::Death kDeaths[] = {
      {"gameover1", "dead2", "death.roundone"},   {"gameover2", "dead5", "death.roundtwo"},
      {"gameover3", "dead8", "death.roundthree"}, {"gameover4", "dead11", "death.roundfour"},
      {"gameover5", "dead13", "death.roundfive"}, {"gameover6", "dead15", "death.roundsix"},
      {"gameover7", "dead17", "death.roundseven"}};
  std::span<const dialogue::Death> deaths() const override { return kDeaths; }
  static constexpr int kLines[] = {6, 8, 4, 3, 4, 3, 2, 2, 2, 4, 2, 0};
  static const std::string_view kTexts[];
  static const dialogue::ScriptShape kShape;
  const Variant& variant() const override { return kMarro1; }
  const plat::ComponentType& type() const override { return kType; }

  // The scene's controller, for the item rounds; replaced by the next visit of the scene.
  static MarroControler1* _instance;
  ~MarroControler1() override;

  plat::Object* ads = nullptr;

  void onCreate() override;
  void onStart() override;
  void Changing() override;
  void startimage();
  void blackhide();
  void rondshow();
  void ButtonShow();
  void gun();
  void next();
  void musicstop();

 private:
  bool lineOnDisplay() const override;
  std::vector<std::string_view> choiceButtons() const override;
  bool choiceComing() const override { return pending("ButtonShow") > 0; }
  plat::Object* nowround = nullptr;
};

// "Marro2": the shared label; textshow releases the lock before it shows the text.
inline constexpr Variant kMarro2{
    .pinWhileSaving = true, .textshow = TextshowLock::ReleasesFirst, .changeImageHides = true};

class MarroControler2 final : public SavingController {
 public:
  static const plat::ComponentType kType;
  std::string_view scene() const override { return "Marro2"; }
  static constexpr dialogue::Death kDeaths[] = {{"gameover_maze", "die", "death.maze"}};
  std::span<const dialogue::Death> deaths() const override { return kDeaths; }
  bool endsRoute() const override { return true; }
  static constexpr int kLines[] = {15, 2, 2, 2, 5, 2, 2, 1, 1, 3, 2, 2, 5, 2, 5, 3, 2, 4, 1,
                                   10, 1, 1, 4, 2, 2, 1, 1, 1, 1, 1, 1, 2, 3, 5, 2, 2, 1};
  static constexpr std::string_view kTexts[] = {"save.idle",   "save.saving", "save.done",
                                                "save.failed", "wire.blue",   "wire.last"};
  static constexpr dialogue::ScriptShape kShape{kLines, kTexts};
  const Variant& variant() const override { return kMarro2; }
  const plat::ComponentType& type() const override { return kType; }

  std::vector<plat::Object*> endimages;
  plat::Object* redText = nullptr;
  plat::Object* greenText = nullptr;
  plat::Object* blueText = nullptr;
  plat::Object* loading = nullptr;
  plat::Object* loading2 = nullptr;
  plat::Object* blackfrond = nullptr;
  plat::Object* endloading = nullptr;
  plat::Object* blackall = nullptr;
  plat::Object* endingtext = nullptr;
  plat::Object* ads = nullptr;
  plat::Object* ads2 = nullptr;
  plat::Object* ads3 = nullptr;
  plat::Object* ads4 = nullptr;
  plat::Object* cars = nullptr;

  void onStart() override;
  void Changing() override;
  static void checkFields(const MarroControler2& c, const plat::CheckContext& ctx);

  // The page flow and the choices.
  void startimageshow();
  void startblackhide();
  void musicplay();
  void veskdiehide();
  void monthshow();
  void monthhide();
  void loadingshow();
  void loadingshow2();
  void loadingblack();
  void loadingblack2();
  void cut2();
  void cut3();
  void ButtonShow();
  void ButtonHide();
  void left();
  void front();
  void die();
  void red1();
  void green1();
  void blue1();
  void redtext();
  void greentext();
  void endtext();
  void boom1();
  void boom2();
  void boom3();
  void boom4();
  void greenend();
  void greenend2();
  void greenend3();
  void backstart();
  // The endings.
  void ending1();
  void ending2();
  void endchanging();
  void endingmusicplay();
  void endingshow(int picture);  // "endingshow1" … "endingshow9": one picture of the first ending
  void blackfrondshow();
  void endloadingshow();
  void blackallshow();
  void blackhide();
  void endingtextshow();
  void endinghide();

 private:
  bool lineOnDisplay() const override;
  std::vector<std::string_view> choiceButtons() const override { return buttonSet(); }
  bool choiceComing() const override { return pending("ButtonShow") > 0; }
  void step();
  void textLater(double changeText, double textshow);
  std::vector<std::string_view> buttonSet() const;
  void cutFirst(const char* relabel);
  void secondCut();
  void blast(const char* picture, const char* next);
};

}  // namespace marro

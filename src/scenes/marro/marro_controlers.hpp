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
  static constexpr int kLines[] = {2, 1, 1, 0, 0, 2, 0, 0, 0, 1, 2, 0, 0,
                                   0, 3, 0, 0, 0, 3, 4, 0, 0, 1, 1, 4, 0};
  static constexpr dialogue::ScriptShape kShape{kLines, {}};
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

 private:
  bool tapRefused() const override;
  // Makes the label and box of page `page` current.
  void textOf(int page);
  void reveal(std::initializer_list<double> changes, int textPage, double showAt);
};

// The item buttons of the seven rounds, in the order they are shown and hidden: the controller
// offers them at the end of pages 2 to 8, the rounds take them away.
inline constexpr std::string_view kRoundButtons1[] = {"umbrella", "shield", "mirror", "mask",
                                                      "glasses"};
inline constexpr std::string_view kRoundButtons2[] = {"umbrella2", "medicine", "mirror2", "mask2",
                                                      "glasses2"};
inline constexpr std::string_view kRoundButtons3[] = {"mirror3", "mask3", "glasses3", "medicine2",
                                                      "nothing"};
inline constexpr std::string_view kRoundButtons4[] = {"mirror4", "mask4", "glasses4", "reason",
                                                      "nothing4"};
inline constexpr std::string_view kRoundButtons5[] = {"glasses5", "mask5", "dance", "reason5",
                                                      "nothing5"};
inline constexpr std::string_view kRoundButtons6[] = {"glasses6", "reason6", "nothing6"};
inline constexpr std::string_view kRoundButtons7[] = {"glasses7", "nothing7"};

// "Marro1": the shared label, the lock honoured, ChangeText writes the current line as it stands.
inline constexpr Variant kMarro1{.pinWhileSaving = true,
                                 .textshow = TextshowLock::Leaves,
                                 .changeTextResets = false,
                                 .changeImageHides = true};

class MarroControler1 final : public SavingController {
 public:
  static const plat::ComponentType kType;
  std::string_view scene() const override { return "Marro1"; }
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
  bool tapRefused() const override;
  plat::Object* nowround = nullptr;
};

// "Marro2": the shared label; textshow releases the lock before it shows the text.
inline constexpr Variant kMarro2{
    .pinWhileSaving = true, .textshow = TextshowLock::ReleasesFirst, .changeImageHides = true};

class MarroControler2 final : public SavingController {
 public:
  static const plat::ComponentType kType;
  std::string_view scene() const override { return "Marro2"; }
  static constexpr int kLines[] = {15, 2, 2, 2, 5, 2, 2, 1, 1, 3, 2, 2, 5, 2, 5, 3, 2, 4, 1,
                                   10, 1, 1, 4, 2, 2, 1, 1, 1, 1, 1, 1, 2, 3, 5, 2, 2, 1};
  static constexpr dialogue::ScriptShape kShape{kLines, {}};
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
  bool tapRefused() const override;
  void step();
  void textLater(double changeText, double textshow);
  std::vector<std::string_view> buttonSet() const;
  void cutFirst(const char* relabel);
  void secondCut();
  void blast(const char* picture, const char* next);
};

}  // namespace marro

// The start menu.
#pragma once

#include <string>
#include <vector>

#include "platform/component.hpp"

namespace shell {

class StartControler final : public plat::Component {
 public:
  static const plat::ComponentType kType;
  const plat::ComponentType& type() const override { return kType; }

  plat::Object* black = nullptr;
  plat::Object* changing = nullptr;
  plat::Object* start2 = nullptr;
  plat::Object* start3 = nullptr;
  plat::Object* start2button = nullptr;
  plat::Object* ads = nullptr;
  plat::Object* ads2 = nullptr;
  std::vector<plat::Object*> poltButton;

  void onStart() override;
  void onLoadFailed(std::string_view scene) override;

  void StartGame();
  void LoadGame();
  void ExitGame();
  void vesk();
  void loadingPolitscence(const std::string& name);
  void changescence();
  void loadingscence();
  void nosavehide();
};

}  // namespace shell

#include "shell/keys.hpp"

namespace shell {

std::optional<plat::Store::Kind> keyKind(std::string_view key) {
  using K = plat::Store::Kind;
  if (key == "Scenes" || key == "VeskScenes") return K::String;
  if (key == "donttouch" || key == "saving" || key == "image" || key == "text" ||
      key == "marropass" || key == "nomore")
    return K::Int;
  if (oneOf(key, kChapterFlags)) return K::Int;
  return std::nullopt;
}

}  // namespace shell

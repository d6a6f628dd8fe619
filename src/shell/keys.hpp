// The progress keys and the game's scene names.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "platform/store.hpp"

namespace shell {

inline constexpr std::array<std::string_view, 11> kSceneNames = {
    "Start", "Marro", "Marro1", "Marro2", "Vesk", "Vesk1",
    "Vesk2", "Vesk3", "Vesk4",  "Vesk5",  "Vesk6"};

// Chapter flags by chapter-button index, and the scene each button opens.
inline constexpr std::array<std::string_view, 10> kChapterFlags = {
    "Marro0", "Marro1", "Marro2", "Vesk0", "Vesk1", "Vesk2", "Vesk3", "Vesk4", "Vesk5", "Vesk6"};
inline constexpr std::array<std::string_view, 10> kChapterScenes = {
    "Marro", "Marro1", "Marro2", "Vesk", "Vesk1", "Vesk2", "Vesk3", "Vesk4", "Vesk5", "Vesk6"};

// The values the game ever stores in the save slot and in the Vesk-route key.
inline constexpr std::array<std::string_view, 3> kSaveScenes = {"Marro", "Marro1", "Marro2"};
inline constexpr std::array<std::string_view, 6> kVeskRouteScenes = {"Vesk",  "Vesk1", "Vesk2",
                                                                     "Vesk3", "Vesk4", "Vesk5"};

template <std::size_t N>
bool oneOf(std::string_view v, const std::array<std::string_view, N>& set) {
  for (std::string_view s : set)
    if (s == v) return true;
  return false;
}

// The kind every key of the game is stored with.
std::optional<plat::Store::Kind> keyKind(std::string_view key);

}  // namespace shell

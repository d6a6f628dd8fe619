#include "dialogue/story_events.hpp"

#include "platform/utf8.hpp"

namespace dialogue {
namespace {

constexpr std::string_view kColon = "：";
constexpr std::size_t kMaxName = 8;

}  // namespace

std::size_t speakerTag(std::string_view line) {
  std::size_t colon = line.find(kColon);
  if (colon == std::string_view::npos || colon == 0) return 0;
  std::string_view name = line.substr(0, colon);
  if (name.find('\n') != std::string_view::npos) return 0;
  std::string_view rest = line.substr(colon + kColon.size());
  if (rest == "完" || rest == "完。") return 0;  // a chapter's end marker is a caption
  std::string_view counted = name;
  if (auto aside = name.find("（"); aside != std::string_view::npos && name.ends_with("）"))
    counted = name.substr(0, aside);
  if (counted.empty() || plat::utf8::count(counted) > kMaxName) return 0;
  return colon + kColon.size();
}

}  // namespace dialogue

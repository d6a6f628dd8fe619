#include "dialogue/story_events.hpp"

#include "platform/utf8.hpp"

namespace dialogue {
namespace {

constexpr std::string_view kColon = "：";
constexpr std::size_t kMaxName = 8;
constexpr std::size_t kMaxLatinName = 24;  // a translation's "Terrorist (quietly)"
constexpr std::string_view kInnerVoice = "内心";
constexpr std::string_view kHint = "提示";

// The length of the Latin name that opens a tag ("Vesk" of "Vesk惊讶地说"), or 0.
std::size_t latinName(std::string_view tag) {
  std::size_t n = 0;
  while (n < tag.size() && static_cast<unsigned char>(tag[n]) < 0x80)
    ++n;
  return n;
}

}  // namespace

std::size_t speakerTag(std::string_view line) {
  std::size_t colon = line.find(kColon);
  if (colon == std::string_view::npos || colon == 0) return 0;
  std::string_view name = line.substr(0, colon);
  if (name.find('\n') != std::string_view::npos) return 0;
  std::string_view rest = line.substr(colon + kColon.size());
  if (rest == "完" || rest == "完。") return 0;  // a chapter's end marker is a caption
  if (name == kHint) return 0;                   // and so is a hint
  std::string_view counted = name;
  if (auto aside = name.find("（"); aside != std::string_view::npos && name.ends_with("）"))
    counted = name.substr(0, aside);
  else if (aside = name.find(" ("); aside != std::string_view::npos && name.ends_with(")"))
    counted = name.substr(0, aside);
  if (counted.empty()) return 0;
  if (latinName(counted) == counted.size() ? counted.size() > kMaxLatinName
                                           : plat::utf8::count(counted) > kMaxName)
    return 0;
  return colon + kColon.size();
}

Plate plateOf(std::string_view line) {
  const std::size_t tag = speakerTag(line);
  if (tag == 0) return {};
  const std::string_view name = line.substr(0, tag - kColon.size());
  const std::size_t latin = latinName(name);
  if (latin == 0 || latin == name.size() || name.ends_with("）")) return {std::string(name), tag};
  const std::string_view rest = name.substr(latin);
  if (rest == kInnerVoice)
    return {std::string(name.substr(0, latin)) + "（" + std::string(rest) + "）", tag};
  return {std::string(name.substr(0, latin)), latin};
}

}  // namespace dialogue

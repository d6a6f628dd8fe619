#include "platform/speech.hpp"

#include <algorithm>
#include <cctype>

namespace plat {

double SilentSpeech::duration(std::string_view reading, float rate) {
  // One token a syllable, a name or a mark: a syllable or name counts whole, a mark as a pause.
  double seconds = 0;
  for (std::size_t i = 0; i < reading.size();) {
    const std::size_t end = std::min(reading.find(' ', i), reading.size());
    const std::string_view token = reading.substr(i, end - i);
    if (!token.empty()) {
      const auto c = static_cast<unsigned char>(token.front());
      seconds += c < 0x80 && std::isalnum(c) ? 1 / 3.5 : 0.2;
    }
    i = end + 1;
  }
  return seconds / std::max(rate, 0.1f);
}

void SilentSpeech::say(const Line& line, double clock) {
  pausedAt_ = -1;
  endsAt_ = clock + duration(line.reading, line.rate);
}

void SilentSpeech::pause(bool paused, double clock) {
  if (endsAt_ < 0) return;
  if (paused && pausedAt_ < 0) {
    pausedAt_ = clock;
  } else if (!paused && pausedAt_ >= 0) {
    endsAt_ += clock - pausedAt_;
    pausedAt_ = -1;
  }
}

}  // namespace plat

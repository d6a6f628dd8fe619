/*
 * Forwards the game's speech calls to the page's JavaScript object in a browser build; elsewhere
 * it compiles to nothing. Text crosses as UTF-8 pointers which the script copies during the call,
 * so no buffer need outlive it. No state is kept here, and the clock arguments go unused.
 */
#include "platform/sdl/web_speech.hpp"

#ifdef __EMSCRIPTEN__

#include <emscripten.h>

#include <nlohmann/json.hpp>
#include <string>

// Each call goes only to a page that has the voice, and only to what it offers.
// clang-format off
EM_JS(void, om_speech_enable, (int on), {
  var s = window.onemoreSpeech;
  if (s && s.enable) s.enable(!!on);
});
EM_JS(void, om_speech_say, (const char* text, const char* pinyin, double rate, double volume), {
  var s = window.onemoreSpeech;
  if (s && s.say) s.say(UTF8ToString(text), UTF8ToString(pinyin), rate, volume);
});
EM_JS(void, om_speech_hush, (), {
  var s = window.onemoreSpeech;
  if (s && s.hush) s.hush();
});
EM_JS(void, om_speech_pause, (int paused), {
  var s = window.onemoreSpeech;
  if (s && s.pause) s.pause(!!paused);
});
// A page without the voice, or without this function, answers 0, the same as silence.
EM_JS(int, om_speech_speaking, (), {
  var s = window.onemoreSpeech;
  return s && s.speaking && s.speaking() ? 1 : 0;
});
EM_JS(void, om_speech_mirror, (const char* text), {
  var s = window.onemoreSpeech;
  if (s && s.mirror) s.mirror(UTF8ToString(text));
});
EM_JS(void, om_speech_controls, (const char* list), {
  var s = window.onemoreSpeech;
  if (s && s.controls) s.controls(JSON.parse(UTF8ToString(list)));
});
// clang-format on

namespace sdlfront {

void WebSpeech::enable(bool on) {
  om_speech_enable(on ? 1 : 0);
}

void WebSpeech::say(const Line& line, double) {
  om_speech_say(line.text.c_str(), line.reading.c_str(), double(line.rate), double(line.volume));
}

void WebSpeech::hush() {
  om_speech_hush();
}

void WebSpeech::pause(bool paused, double) {
  om_speech_pause(paused ? 1 : 0);
}

bool WebSpeech::speaking(double) const {
  return om_speech_speaking() != 0;
}

// A view need not end in a zero byte, which UTF8ToString stops at: the temporary copy adds one and
// lives until the call returns.
void WebSpeech::mirror(std::string_view text) {
  om_speech_mirror(std::string(text).c_str());
}

void WebSpeech::controls(const std::vector<Control>& visible) {
  // An array from the start, so that no visible controls gives "[]" and not "null".
  nlohmann::json list = nlohmann::json::array();
  for (const Control& c : visible)
    list.push_back({{"name", c.name},
                    {"caption", c.caption},
                    {"x", c.rect.x},
                    {"y", c.rect.y},
                    {"w", c.rect.w},
                    {"h", c.rect.h}});
  // Invalid UTF-8 in a name or caption becomes U+FFFD; the default handler would throw.
  om_speech_controls(list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
}

}  // namespace sdlfront

#endif

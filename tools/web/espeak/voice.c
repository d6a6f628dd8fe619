// The browser's Mandarin voice: espeak-ng's cmn-latn-pinyin, given pinyin with tone numbers,
// synthesised whole into one buffer of 16-bit mono samples for the page to play.
#include <emscripten.h>
#include <espeak-ng/speak_lib.h>
#include <stdlib.h>
#include <string.h>

static short *samples;
static size_t count, room;
static int failed;

static int collect(short *wav, int n, espeak_EVENT *events) {
  (void)events;
  if (wav == NULL || n <= 0) return 0;
  if (count + (size_t)n > room) {
    size_t want = room ? room : 1 << 16;
    while (want < count + (size_t)n) want *= 2;
    short *grown = realloc(samples, want * sizeof *samples);
    if (grown == NULL) {
      failed = 1;
      return 1;  // stops the synthesis
    }
    samples = grown;
    room = want;
  }
  memcpy(samples + count, wav, (size_t)n * sizeof *samples);
  count += (size_t)n;
  return 0;
}

// The folder holding espeak-ng-data; the sample rate, or a negative number naming what failed.
EMSCRIPTEN_KEEPALIVE int voice_open(const char *folder) {
  int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, folder, espeakINITIALIZE_DONT_EXIT);
  if (rate <= 0) return -1;
  espeak_SetSynthCallback(collect);
  if (espeak_SetVoiceByName("cmn-latn-pinyin") != EE_OK) return -2;
  return rate;
}

// Speaks the pinyin at wpm words (syllables) a minute; the number of samples made, or -1.
EMSCRIPTEN_KEEPALIVE int voice_say(const char *pinyin, int wpm) {
  count = 0;
  failed = 0;
  espeak_SetParameter(espeakRATE, wpm, 0);
  if (espeak_Synth(pinyin, strlen(pinyin) + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, NULL, NULL) !=
      EE_OK)
    return -1;
  return failed ? -1 : (int)count;
}

EMSCRIPTEN_KEEPALIVE const short *voice_samples(void) { return samples; }

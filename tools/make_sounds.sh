#!/usr/bin/env bash
# Makes every sound clip of the game with sox (apt-get install sox libsox-fmt-all).
# The OGG files are committed, so building needs none of this; rerun after changing a recipe.
# Noise and the Ogg streams differ from run to run: commit only the clips whose recipes changed.
# Music loops are whole bars with no fade at their ends, so they repeat without a seam.
set -euo pipefail
cd "$(dirname "$0")/../assets/sounds"
mkdir -p common start vesk marro marro1 marro2
R=(-r 22050 -c 1)

# A note: note FILE SECONDS FREQUENCY [more synth arguments]
tone() { local s=$1 f=$2; shift 2; echo "synth $s sine $f $*"; }

# music FILE GAIN "NOTE NOTE ..." BEAT VOICE: a melody of equal beats on one voice, looped as is.
music() {
  local out=$1 gain=$2 notes=$3 beat=$4 voice=$5 parts=() i=0
  for n in $notes; do
    parts+=("$(mktemp --suffix=.wav)")
    sox -n "${R[@]}" "${parts[$i]}" synth "$beat" "$voice" "$n" synth "$beat" sine amod 0 0 \
      fade t 0.005 "$beat" 0.02
    i=$((i + 1))
  done
  sox "${parts[@]}" "$out" gain -n "$gain"
  rm -f "${parts[@]}"
}

# Start menu: load chime and the "no saved game" buzz.
sox -n "${R[@]}" start/load.ogg synth 0.7 sine 523.25 sine 783.99 fade t 0.01 0.7 0.3 gain -n -6
sox -n "${R[@]}" start/nosave.ogg synth 0.12 square 196 : synth 0.1 square 0 : synth 0.18 square 165 \
  gain -n -10

# Effects shared by the scenes.
sox -n "${R[@]}" common/click.ogg synth 0.05 sine 1320 fade t 0 0.05 0.04 gain -n -12
sox -n "${R[@]}" common/crash.ogg synth 1.2 brownnoise synth 1.2 pinknoise mix fade q 0.005 1.2 1.0 \
  lowpass 2500 gain -n -3
sox -n "${R[@]}" common/brakes.ogg synth 1.0 sine 1800-1400 synth 1.0 pinknoise amod 30 fade q 0.05 1.0 0.3 \
  bandpass 1800 400 gain -n -6
sox -n "${R[@]}" common/blast.ogg synth 1.6 brownnoise fade q 0.002 1.6 1.4 lowpass 900 gain -n -2
sox -n "${R[@]}" common/gunshot.ogg synth 0.15 whitenoise fade q 0.001 0.15 0.14 lowpass 3000 \
  pad 0 0.1 repeat 2 gain -n -4
sox -n "${R[@]}" common/sting.ogg synth 1.4 sine 220 sine 207.65 fade t 0.01 1.4 1.0 gain -n -6
sox -n "${R[@]}" common/chime.ogg synth 0.25 sine 659.25 : synth 0.25 sine 783.99 : \
  synth 0.5 sine 1046.5 fade t 0.01 0.5 0.3 gain -n -8
sox -n "${R[@]}" common/whoosh.ogg synth 0.6 pinknoise bandpass 900 600 fade h 0.3 0.6 0.3 gain -n -6
sox -n "${R[@]}" common/snip.ogg synth 0.06 square 2400 fade t 0 0.06 0.05 pad 0 0.05 repeat 1 gain -n -10

# layers FILE GAIN "SYNTH..." "SYNTH...": sounds made apart, each with its own filters, then mixed.
layers() {
  local out=$1 gain=$2 parts=() i=0
  shift 2
  for recipe in "$@"; do
    parts+=("$(mktemp --suffix=.wav)")
    # shellcheck disable=SC2086  # each recipe is a list of sox arguments, split on purpose
    sox -n "${R[@]}" "${parts[$i]}" $recipe
    i=$((i + 1))
  done
  sox -m "${parts[@]}" "$out" gain -n "$gain"
  rm -f "${parts[@]}"
}

# Explosions, each its own: the car hitting the windscreen (a crack, then the boom), the car's
# fireball rolling over the road, the glass bursting a second time, and the aftermath of a blast
# (the ears ringing in the white-out, debris raining down).
layers common/impact.ogg -2 "synth 0.12 whitenoise gain -6 highpass 1500 fade q 0 0.12 0.11" \
  "synth 1.3 brownnoise synth 1.3 pinknoise mix fade q 0.003 1.3 1.15 lowpass 1200 overdrive 8"
layers common/fireball.ogg -2 "synth 1.8 brownnoise fade h 0.08 1.8 1.5 lowpass 450 tremolo 6 45" \
  "synth 1.8 pinknoise fade q 0.02 1.8 1.6 bandpass 900 500 tremolo 13 70 gain -10"
layers common/shatter.ogg -2 "synth 1.2 brownnoise fade q 0.002 1.2 1.1 lowpass 800" \
  "synth 1.2 whitenoise gain -8 highpass 5000 tremolo 21 95 fade q 0.002 1.2 1.0" \
  "synth 0.9 sine 3136 sine 4186 tremolo 11 90 fade q 0.01 0.9 0.8 gain -20"
layers common/ringing.ogg -3 "synth 1.8 sine 3000 sine 3007 fade t 0.02 1.8 1.3 gain -6" \
  "synth 1.8 brownnoise lowpass 150 fade q 0.002 1.8 1.0 gain -14"
layers common/debris.ogg -3 "synth 1.6 brownnoise fade q 0.01 1.6 1.4 lowpass 300 tremolo 4 30" \
  "synth 1.6 whitenoise gain -14 highpass 2500 tremolo 17 100 fade q 0.05 1.6 1.4"
# The last wire: the bomb's tick winding down, and the crowd's cheer.
layers common/halt.ogg -12 "synth 0.05 square 1200 gain -6 pad 0 0.9" \
  "synth 0.7 square 900-120 gain -6 lowpass 2000 fade t 0 0.7 0.45 pad 0.25 0"
layers common/cheer.ogg -6 "synth 1.8 pinknoise bandpass 1100 800 tremolo 7 60 fade h 0.25 1.8 0.8" \
  "synth 1.8 pinknoise bandpass 2400 900 tremolo 11 70 fade h 0.4 1.8 0.7 gain -4"

# Loops. Engine hum: a whole number of amplitude-modulation periods.
sox -n "${R[@]}" vesk/ride.ogg synth 4 brownnoise synth 4 sine amod 2 40 lowpass 400 gain -n -20
cp vesk/ride.ogg marro/road.ogg
music vesk/danger.ogg -20 "110 110 131 123 110 110 147 131" 0.5 triangle
music vesk/show.ogg -22 "392 523 659 523 392 523 659 784" 0.25 square
sox -n "${R[@]}" vesk/broadcast.ogg synth 4 pinknoise bandpass 1500 600 tremolo 6 50 gain -n -24
music vesk/parting.ogg -20 "330 294 262 247 262 294 330 330" 0.75 sine
music vesk/newworld.ogg -20 "262 330 392 523 392 330 294 392" 0.5 sine
sox -n "${R[@]}" vesk/cars.ogg synth 2.5 brownnoise lowpass 300 fade q 0.3 2.5 1 gain -n -8
music marro1/mall.ogg -22 "294 349 440 349 330 392 494 392" 0.3 square
music marro2/show.ogg -22 "523 659 784 659 523 659 784 1047" 0.25 sawtooth
music marro2/news.ogg -20 "196 175 196 233 220 196 175 165" 0.75 sine
sox -n "${R[@]}" marro2/bomb.ogg synth 0.05 square 1200 pad 0 0.45 repeat 7 gain -n -18
music marro2/ending.ogg -20 "262 330 392 330 220 277 330 277 247 311 370 311 262 330 392 523" 0.5 sine
sox -n "${R[@]}" marro2/cars.ogg synth 0.6 square 440 square 554 gain -14 : \
  synth 1.2 pinknoise bandpass 3000 800 fade q 0 1.2 0.6 gain -n -6
for f in */*.ogg; do printf '%-24s %6.2f s\n' "$f" "$(soxi -D "$f")"; done

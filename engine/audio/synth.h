// Sound synthesis: every sound of the game is made when it is first needed from a small content
// file of numbers (content/sounds/*.json), so that sounds are tuned by editing text.
//
// A sound file is one JSON object. "kind" picks the recipe, the other fields are its numbers.
// Times are in seconds, pitches in Hz or as note names ("C5", "F#4", "Bb3"; A4 = 440 Hz), levels in
// 0..1. Every kind also takes "seed" (which noise, default 1) and "peak" (the loudest sample in
// dBFS, default -3). A field that the kind does not know is refused, so a misspelt name is caught.
//
//   pop       a bubbly sine chirp with a tiny click
//             duration, startPitch, endPitch, sweep (glide time constant), attack, decay,
//             click (level of the click)
//   click     a crisp tick: a short tone and a burst of bright noise
//             duration, pitch, decay, noise, noiseCutoff (high-pass)
//   clatter   wooden knocks: a few short detuned resonant knocks with a bright noise transient each
//             duration, knocks (how many), spread (over how long they follow the first), pitch,
//             detune (fraction each knock's pitch may differ), partials, noise, noiseDecay,
//             noiseCutoff (high-pass)
//   thud      a low sine whose pitch drops fast, with a soft noise body, gently saturated
//             duration, startPitch, endPitch, sweep, attack, decay, noise, noiseCutoff (low-pass),
//             noiseDecay, drive (0: none)
//   whoosh    band-passed noise that swells and sweeps up, then falls away
//             duration, swell (time of the loudest point), startCutoff, endCutoff, q
//   buzz      low notes of a softened square or saw, two slightly detuned voices
//             notes, step, noteLength, attack, release, wave, cutoff, detune (cents)
//   falling   a gentle descending phrase; the last note bends down with a little vibrato
//             notes, step, noteLength, lastNoteLength, attack, decay, release, wave, cutoff,
//             bend (semitones over the last note), vibrato (semitones), vibratoRate
//   coin      quick high notes, each cut by the next; the last one rings
//             notes, step, noteLength, lastNoteLength, attack, decay, release, wave, cutoff
//   chime     bell strikes, each note made of its partials
//             notes, step, noteLength, attack, release, partials
//   jingle    a rising arpeggio of bell notes with a few sparkles after the last
//             notes, step, noteLength, lastNoteLength, attack, release, partials, sparkle (level),
//             sparkles (how many)
//   rumble    a steady rolling rumble made to loop: twice low-passed noise under a soft low tone,
//             swelling gently as a rolling ball does; it has no fade in or out, and its last
//             sample runs on into its first without a click (the tone and the swell are rounded
//             to a whole number of cycles in the loop)
//             duration (of one pass of the loop), cutoff (low-pass), tone (pitch), toneLevel
//             (1: as loud as the noise), wobble (swells per second), wobbleDepth (0: steady)
//
// Notes are a list; note i starts at i × step and sounds for noteLength (the last for
// lastNoteLength, when given). "wave" is one of sine, triangle, square, saw; its harmonics roll
// off above "cutoff" Hz. "partials" is a list of {"ratio", "level", "decay"}: frequency as a
// multiple of the note (or knock) pitch, loudness, and the time constant of its fading.
//
// The result is mono 16-bit PCM: without DC, faded in and out so that it neither starts nor ends
// with a click (a rumble, which loops, instead joins its end to its start), and scaled so that its
// loudest sample sits at "peak". The same file gives the same samples every time.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Throws DataError naming `shownName` and the field for an unknown kind or an unusable value;
// std::invalid_argument for a sample rate outside 8000..192000.
std::vector<int16_t> Synthesize(const nlohmann::json& params, int sampleRate, const std::string& shownName);

// The peak every sound is scaled to unless its file says otherwise (dBFS).
inline constexpr double kDefaultSoundPeakDb = -3.0;

}  // namespace engine

/*
 * Turns a JSON description of a sound into 16-bit mono samples. Synthesize looks up the kind and
 * passes a Fields reader to that kind's maker, which reads its numbers, checks their ranges and
 * fills a buffer of doubles at whatever level results. Finish then removes the offset, fades the
 * ends of a one-shot and scales to the requested peak. Fields remembers the names it was asked
 * for, so unknown fields can be refused only after the maker has run. Each noisy maker draws from
 * one seeded generator, so adding or moving a draw changes the sound of existing files.
 */
#include "engine/audio/synth.h"

#include "engine/core/random.h"
#include "engine/data/data_error.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>

namespace engine {
namespace {

using nlohmann::json;

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kMaxSeconds = 6.0;
constexpr double kFadeIn = 0.0005;  // s
constexpr double kFadeOut = 0.006;  // s, at most a quarter of the sound

// Six significant digits, so a limit reads as 0.3 in a message and not with its binary rounding
// error.
std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

std::string KindOf(const json& j) {
  if (j.is_null()) return "null";
  if (j.is_boolean()) return "true or false";
  if (j.is_number()) return "a number";
  if (j.is_string()) return "text";
  if (j.is_array()) return "a list";
  return "an object";
}

// ---------------------------------------------------------------------------------------------
// Reading the numbers

struct Partial {
  double ratio, level, decay;
};

enum class Wave { kSine, kTriangle, kSquare, kSaw };

// Note names: letter, optional '#' or 'b', octave (-1..9). A4 = 440 Hz.
bool ParseNote(const std::string& s, double& hz) {
  // Semitones above C within an octave.
  static const std::map<char, int> kSemitone = {{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5}, {'G', 7}, {'A', 9}, {'B', 11}};
  if (s.empty()) return false;
  auto it = kSemitone.find(s[0]);
  if (it == kSemitone.end()) return false;
  int semi = it->second;
  size_t i = 1;
  // The accidental may carry the note over an octave boundary without special care: Cb4 becomes 60
  // - 1 = 59, which is B3.
  if (i < s.size() && (s[i] == '#' || s[i] == 'b')) semi += s[i++] == '#' ? 1 : -1;
  if (i >= s.size()) return false;
  int sign = 1;
  if (s[i] == '-') {
    sign = -1;
    ++i;
  }
  // Exactly one digit must be left, so "C", "C10" and "C4 " are all refused.
  if (i + 1 != s.size() || s[i] < '0' || s[i] > '9') return false;
  const int octave = sign * (s[i] - '0');
  if (octave < -1) return false;
  // Octave -1 starts at 0, so A4 is 5 × 12 + 9 = 69, the reference below, and C5 is 72, about
  // 523.25 Hz.
  const int midi = (octave + 1) * 12 + semi;
  hz = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
  return true;
}

// Reads one sound's fields and turns each problem into a DataError that names the field. It keeps
// references to the JSON and the file name, so both must outlive it.
class Fields {
 public:
  Fields(const json& j, const std::string& file, std::string kind) : j_(j), file_(file), kind_(std::move(kind)) {}

  [[noreturn]] void Fail(const std::string& field, const std::string& problem) const {
    throw DataError(file_, "", field, problem);
  }

  const json* Find(const std::string& name) {
    // Recorded even when the field is absent: what counts for RefuseUnknown is that the kind knows
    // the name.
    used_.insert(name);
    auto it = j_.find(name);
    return it == j_.end() ? nullptr : &*it;
  }
  const json& Need(const std::string& name) {
    const json* v = Find(name);
    if (!v) Fail(name, "missing; a '" + kind_ + "' sound needs it");
    return *v;
  }

  // Both bounds are inclusive. An empty unit means a plain ratio or level, and the messages then
  // leave the unit out.
  double NumberOf(const json& v, const std::string& field, double lo, double hi, const char* unit) const {
    if (!v.is_number())
      Fail(field,
           std::string("expected a number") + (*unit ? std::string(" (") + unit + ")" : "") + ", found " + KindOf(v));
    const double d = v.get<double>();
    if (!std::isfinite(d) || d < lo || d > hi) {
      Fail(field, "must be between " + Num(lo) + " and " + Num(hi) + (*unit ? std::string(" ") + unit : "") +
                      ", found " + Num(d));
    }
    return d;
  }
  double Number(const std::string& name, double lo, double hi, const char* unit) {
    return NumberOf(Need(name), name, lo, hi, unit);
  }
  // The fallback stands in only for an absent field and is not checked against the range. A field
  // that is present but null is still an error.
  double Number(const std::string& name, double lo, double hi, const char* unit, double fallback) {
    const json* v = Find(name);
    return v ? NumberOf(*v, name, lo, hi, unit) : fallback;
  }
  int Count(const std::string& name, int lo, int hi) {
    const json* v = Find(name);
    if (!v) Fail(name, "missing; a '" + kind_ + "' sound needs it");
    return CountOf(*v, name, lo, hi);
  }
  int CountOf(const json& v, const std::string& name, int lo, int hi) const {
    // A number written as 3.0 is refused too, because the parser stores it as floating point.
    if (!v.is_number_integer() && !v.is_number_unsigned()) Fail(name, "expected a whole number, found " + KindOf(v));
    // Read as 64 bits and checked before narrowing, so a value too large for an int gets a range
    // error and does not wrap into the range.
    const int64_t n = v.get<int64_t>();
    if (n < lo || n > hi) {
      Fail(name,
           "must be between " + std::to_string(lo) + " and " + std::to_string(hi) + ", found " + std::to_string(n));
    }
    return static_cast<int>(n);
  }
  double PitchOf(const json& v, const std::string& field) const {
    if (v.is_string()) {
      double hz = 0;
      if (!ParseNote(v.get<std::string>(), hz)) {
        Fail(field, "'" + v.get<std::string>() + "' is not a note (names like C5, F#4, Bb3) or a pitch in Hz");
      }
      // Note names can spell pitches outside the range that plain numbers must keep: C-1 is valid
      // as a name but is about 8.18 Hz, so it is refused here.
      if (hz < 20 || hz > 16000) Fail(field, "note '" + v.get<std::string>() + "' is outside 20..16000 Hz");
      return hz;
    }
    if (!v.is_number()) Fail(field, "expected a pitch in Hz or a note name, found " + KindOf(v));
    return NumberOf(v, field, 20, 16000, "Hz");
  }
  double Pitch(const std::string& name) { return PitchOf(Need(name), name); }

  std::vector<double> Notes(const std::string& name, size_t most) {
    const json& v = Need(name);
    if (!v.is_array()) Fail(name, "expected a list of notes, found " + KindOf(v));
    if (v.empty()) Fail(name, "needs at least one note");
    if (v.size() > most) Fail(name, "at most " + std::to_string(most) + " notes, found " + std::to_string(v.size()));
    std::vector<double> out;
    // The index goes into the field name, so a bad third note is reported as notes[2].
    for (size_t i = 0; i < v.size(); ++i) out.push_back(PitchOf(v[i], name + "[" + std::to_string(i) + "]"));
    return out;
  }

  std::vector<Partial> Partials(const std::string& name) {
    const json& v = Need(name);
    if (!v.is_array()) Fail(name, "expected a list of {\"ratio\", \"level\", \"decay\"}, found " + KindOf(v));
    if (v.empty()) Fail(name, "needs at least one partial");
    if (v.size() > 12) Fail(name, "at most 12 partials, found " + std::to_string(v.size()));
    std::vector<Partial> out;
    for (size_t i = 0; i < v.size(); ++i) {
      const std::string at = name + "[" + std::to_string(i) + "]";
      const json& p = v[i];
      if (!p.is_object()) Fail(at, "expected {\"ratio\", \"level\", \"decay\"}, found " + KindOf(p));
      // RefuseUnknown looks only at the top level of the file, so a misspelt name inside a partial
      // has to be caught here.
      for (auto it = p.begin(); it != p.end(); ++it) {
        if (it.key() != "ratio" && it.key() != "level" && it.key() != "decay") {
          Fail(at + "." + it.key(), "not a field of a partial (ratio, level, decay)");
        }
      }
      auto need = [&](const char* f) -> const json& {
        auto it = p.find(f);
        if (it == p.end()) Fail(at + "." + f, "missing");
        return *it;
      };
      Partial part;
      part.ratio = NumberOf(need("ratio"), at + ".ratio", 0.25, 16, "");
      part.level = NumberOf(need("level"), at + ".level", 0, 1, "");
      part.decay = NumberOf(need("decay"), at + ".decay", 0.001, 5, "s");
      out.push_back(part);
    }
    return out;
  }

  // Walks the names in table order and skips those the kind does not allow, so the error message
  // offers only waves that would be accepted. A wave that exists but is not allowed fails like an
  // unknown one.
  Wave WaveOf(const std::string& name, std::initializer_list<Wave> allowed) {
    static const std::vector<std::pair<const char*, Wave>> kNames = {
        {"sine", Wave::kSine}, {"triangle", Wave::kTriangle}, {"square", Wave::kSquare}, {"saw", Wave::kSaw}};
    const json& v = Need(name);
    std::string choices;
    for (const auto& [n, w] : kNames) {
      if (std::find(allowed.begin(), allowed.end(), w) == allowed.end()) continue;
      if (v.is_string() && v.get<std::string>() == n) return w;
      choices += choices.empty() ? n : std::string(", ") + n;
    }
    const std::string found = v.is_string() ? "'" + v.get<std::string>() + "'" : KindOf(v);
    Fail(name, "expected one of " + choices + ", found " + found);
  }

  // Every field of the file must have been asked for.
  void RefuseUnknown() const {
    for (auto it = j_.begin(); it != j_.end(); ++it) {
      if (!used_.count(it.key())) Fail(it.key(), "not a field of a '" + kind_ + "' sound");
    }
  }

  const std::string& file() const { return file_; }

 private:
  const json& j_;
  const std::string& file_;
  std::string kind_;
  std::set<std::string> used_;
};

// ---------------------------------------------------------------------------------------------
// Building blocks

// A smooth rise over `attack` into an exponential fall with time constant `decay` (0: none); the
// fall runs from the strike, as a struck thing's does.
double AttackDecay(double t, double attack, double decay) {
  if (t < 0) return 0;
  double g = decay > 0 ? std::exp(-t / decay) : 1.0;
  // With an attack of 0 this branch is never entered, so nothing is divided by zero. Halfway
  // through the attack the rise is sin²(π/4) = 0.5, times the decay already under way.
  if (t < attack) {
    const double s = std::sin(0.5 * kPi * t / attack);
    g *= s * s;
  }
  return g;
}

// A cosine fade to zero over the last `release` seconds of `length`.
double ReleaseGain(double t, double length, double release) {
  if (t >= length) return 0;
  const double left = length - t;
  // A release of 0 holds full level up to the end of the note and never reaches the division
  // below.
  if (release <= 0 || left >= release) return 1;
  const double s = std::sin(0.5 * kPi * left / release);
  return s * s;
}

// An exponential glide from `from` towards `to` with time constant `tau`.
double Glide(double t, double from, double to, double tau) { return to + (from - to) * std::exp(-t / tau); }

class Noise {
 public:
  explicit Noise(uint64_t seed) : random_(seed) {}
  double Next() { return random_.Range(-1.0f, 1.0f); }
  double Uniform(double lo, double hi) { return lo + (hi - lo) * random_.Value(); }

 private:
  Random random_;
};

// State-variable filter (trapezoidal), stable while its cutoff moves.
class Svf {
 public:
  struct Out {
    double low, band, high;
  };
  Out Run(double x, double cutoff, double q, int sampleRate) {
    // The tangent below grows without bound as the cutoff nears half the sample rate, so the
    // cutoff stays under it. At 8000 Hz a cutoff of 16000 becomes 3600.
    const double fc = std::clamp(cutoff, 10.0, 0.45 * sampleRate);
    const double g = std::tan(kPi * fc / sampleRate);
    const double k = 1.0 / q;
    // These three factors solve the filter's feedback for the current sample directly, without a
    // one-sample delay in the loop. They are recomputed on each call because the cutoff may move.
    const double a1 = 1.0 / (1.0 + g * (g + k));
    const double a2 = g * a1;
    const double a3 = g * a2;
    const double v3 = x - ic2_;
    const double v1 = a1 * ic1_ + a2 * v3;
    const double v2 = ic2_ + a2 * ic1_ + a3 * v3;
    // The two integrator states carry the filter from one sample to the next, so each independent
    // signal needs its own Svf, run once per sample in order.
    ic1_ = 2 * v1 - ic1_;
    ic2_ = 2 * v2 - ic2_;
    // The high output is what low and band leave over, so the three always add up to the input.
    return {v2, k * v1, x - k * v1 - v2};  // band normalised to unity gain at the centre
  }

 private:
  double ic1_ = 0, ic2_ = 0;
};

// One cycle of a band-limited wave for a fundamental of up to `hz`: harmonics are summed up to
// 0.45 × the sample rate and roll off above `cutoff` like a gentle low-pass. Read by phase in
// cycles, with linear interpolation.
class WaveTable {
 public:
  static constexpr int kSize = 4096;

  // The caller passes the highest pitch it will play, since harmonics that fit at hz also fit at
  // any lower pitch. The extra entry at the end is for interpolation.
  WaveTable(Wave wave, double hz, double cutoff, int sampleRate) : table_(kSize + 1) {
    std::vector<std::pair<int, double>> harmonics;
    // A 1000 Hz note at 44100 Hz keeps harmonics 1 to 19, as the limit is 19845 Hz. A fundamental
    // at or above the limit leaves the table silent.
    for (int k = 1; k * hz < 0.45 * sampleRate; ++k) {
      double amp = 0;
      switch (wave) {
        case Wave::kSine:
          amp = k == 1 ? 1.0 : 0.0;
          break;
        case Wave::kSquare:
          // The Fourier series of a ±1 square: odd harmonics only, falling as 1/k.
          amp = (k & 1) ? 4.0 / (kPi * k) : 0;
          break;
        case Wave::kSaw:
          amp = 2.0 / (kPi * k);
          break;
        case Wave::kTriangle:
          // Odd harmonics falling as 1/k², with the sign alternating: plus for 1, minus for 3,
          // plus for 5. Without the alternation the peaks would not be those of a triangle.
          amp = (k & 1) ? (((k >> 1) & 1) ? -8.0 : 8.0) / (kPi * kPi * k * k) : 0;
          break;
      }
      // A harmonic exactly at the cutoff is divided by √2, about 3 dB down; far above it the
      // division approaches k·hz/cutoff.
      const double ratio = k * hz / cutoff;
      amp /= std::sqrt(1.0 + ratio * ratio);
      // Harmonics this weak are inaudible, and each one dropped saves a pass over the whole table.
      if (std::abs(amp) > 1e-5) harmonics.emplace_back(k, amp);
    }
    for (const auto& [k, amp] : harmonics) {
      // sin(k·phase) around the cycle by a rotating phasor, renewed now and then against drift
      const double w = kTwoPi * k / kSize;
      const double c = std::cos(w), sn = std::sin(w);
      double re = 1, im = 0;
      for (int i = 0; i < kSize; ++i) {
        // Every 256 steps the phasor is set from exact values, so rounding from the
        // multiplications cannot build up over the 4096 entries.
        if ((i & 255) == 0) {
          re = std::cos(w * i);
          im = std::sin(w * i);
        }
        table_[static_cast<size_t>(i)] += amp * im;
        const double nr = re * c - im * sn;
        im = re * sn + im * c;
        re = nr;
      }
    }
    // Repeats the first entry at the end, so At can read i + 1 from the last step of the cycle
    // without wrapping.
    table_[kSize] = table_[0];
  }

  double At(double cycles) const {
    const double x = (cycles - std::floor(cycles)) * kSize;
    // The fraction of a cycle can round up to exactly 1, which would index the guard entry and
    // read past it; the minimum holds i at the last step, with frac 1.
    const size_t i = std::min(static_cast<size_t>(x), static_cast<size_t>(kSize - 1));
    const double frac = x - double(i);
    return table_[i] + (table_[i + 1] - table_[i]) * frac;
  }

 private:
  std::vector<double> table_;
};

// A struck note of partials: each rings at pitch × ratio and fades with its own decay. Each partial
// is a damped rotating phasor, so that a long bell costs two multiplications a sample.
void AddPartials(std::vector<double>& out, int sampleRate, double onset, double length, double hz,
                 const std::vector<Partial>& partials, double attack, double release, double gain) {
  if (length <= 0 || onset < 0) return;
  const size_t first = static_cast<size_t>(std::llround(onset * sampleRate));
  // The note is cut at the end of the buffer, and one that starts beyond it gets a count of zero,
  // so the loop below needs no bounds check.
  const size_t count = std::min(static_cast<size_t>(std::llround(length * sampleRate)),
                                first < out.size() ? out.size() - first : size_t{0});
  // Between attackEnd and releaseStart both envelope gains are 1, so the loop computes them only
  // outside that stretch. The rounding goes outwards, up for the attack and down for the release,
  // so no sample that needs a gain is missed.
  const size_t attackEnd = static_cast<size_t>(std::ceil(attack * sampleRate));
  const size_t releaseStart = static_cast<size_t>(std::max(0.0, std::floor((length - release) * sampleRate)));
  for (const Partial& p : partials) {
    const double f = hz * p.ratio;
    // A partial this high would fold back as a wrong, lower tone. At 44100 Hz a ratio of 6 over
    // 4000 Hz is 24000 Hz and is left out, while the note's other partials still sound.
    if (f >= 0.45 * sampleRate || p.level <= 0) continue;
    const double w = kTwoPi * f / sampleRate;
    // The loss per sample, chosen so that after decay seconds the partial has fallen to 1/e, about
    // 37%.
    const double damp = std::exp(-1.0 / (p.decay * sampleRate));
    const double stepRe = damp * std::cos(w), stepIm = damp * std::sin(w);
    double re = gain * p.level, im = 0;  // the sample is the imaginary part: it starts at zero
    for (size_t i = 0; i < count; ++i) {
      double v = im;
      if (i < attackEnd || i >= releaseStart) {
        const double t = double(i) / sampleRate;
        v *= AttackDecay(t, attack, 0) * ReleaseGain(t, length, release);
      }
      out[first + i] += v;
      // Multiplies the phasor by the step, which turns it by one sample's angle and shrinks it by
      // damp in the same operation. nr is kept aside because im still needs the old re.
      const double nr = re * stepRe - im * stepIm;
      im = re * stepIm + im * stepRe;
      re = nr;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Melodic kinds share how their notes are laid out

struct Phrase {
  std::vector<double> pitches;
  double step = 0, noteLength = 0, lastNoteLength = 0, attack = 0, release = 0;

  double Onset(size_t i) const { return double(i) * step; }
  double LengthOf(size_t i) const { return i + 1 == pitches.size() ? lastNoteLength : noteLength; }
  // Needs at least one pitch, which Notes guarantees. Three notes with step 0.1 and a last note of
  // 0.4 s last 0.6 s; an earlier note that would ring longer is cut at the buffer's end.
  double Duration() const { return Onset(pitches.size() - 1) + lastNoteLength; }
};

// Reads the fields that the melodic kinds share. With hasLastNote false, lastNoteLength is never
// asked for, so a file that gives it is refused as having an unknown field.
Phrase ReadPhrase(Fields& f, bool hasLastNote) {
  Phrase p;
  p.pitches = f.Notes("notes", 16);
  p.step = f.Number("step", 0.01, 1, "s");
  p.noteLength = f.Number("noteLength", 0.01, 3, "s");
  p.lastNoteLength = hasLastNote ? f.Number("lastNoteLength", 0.01, 4, "s", p.noteLength) : p.noteLength;
  p.attack = f.Number("attack", 0, 0.5, "s");
  p.release = f.Number("release", 0.001, 2, "s");
  for (size_t i = 0; i < p.pitches.size(); ++i) {
    // Keeps the rise and the release from overlapping, so each note reaches its full envelope. The
    // small margin lets lengths that are equal on paper, such as 0.1 + 0.2 and 0.3, pass despite
    // rounding.
    if (p.attack + p.release > p.LengthOf(i) + 1e-9) {
      f.Fail(i + 1 == p.pitches.size() && hasLastNote ? "lastNoteLength" : "noteLength",
             "a note must be at least attack + release (" + Num(p.attack + p.release) + " s) long");
    }
  }
  return p;
}

std::vector<double> Silence(double seconds, int sampleRate) {
  return std::vector<double>(static_cast<size_t>(std::ceil(seconds * sampleRate)), 0.0);
}

// ---------------------------------------------------------------------------------------------
// The kinds

std::vector<double> Pop(Fields& f, int sr, uint64_t seed) {
  const double duration = f.Number("duration", 0.02, 1, "s");
  const double from = f.Pitch("startPitch"), to = f.Pitch("endPitch");
  const double sweep = f.Number("sweep", 0.001, 1, "s");
  const double attack = f.Number("attack", 0, 0.1, "s");
  const double decay = f.Number("decay", 0.002, 1, "s");
  const double click = f.Number("click", 0, 1, "");
  auto out = Silence(duration, sr);
  Noise noise(seed);
  Svf hp;
  double phase = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = double(i) / sr;
    // The phase is summed step by step because the pitch moves: sin(2π·f(t)·t) would also bend
    // with the change of f and give the wrong pitch.
    phase += kTwoPi * Glide(t, from, to, sweep) / sr;
    double x = std::sin(phase) * AttackDecay(t, attack, decay);
    const double tick = hp.Run(noise.Next(), 3000, 0.7, sr).high;
    // A burst of high-passed noise with a time constant of 1.5 ms marks the strike, whatever the
    // decay of the body is.
    x += click * tick * std::exp(-t / 0.0015);
    out[i] = x;
  }
  return out;
}

std::vector<double> Click(Fields& f, int sr, uint64_t seed) {
  const double duration = f.Number("duration", 0.004, 0.1, "s");
  const double pitch = f.Pitch("pitch");
  const double decay = f.Number("decay", 0.0005, 0.1, "s");
  const double noiseLevel = f.Number("noise", 0, 1, "");
  const double cutoff = f.Number("noiseCutoff", 100, 16000, "Hz");
  auto out = Silence(duration, sr);
  Noise noise(seed);
  Svf hp;
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = double(i) / sr;
    // The body and a harder mode above it that dies twice as fast: a small plastic tick.
    double x = std::sin(kTwoPi * pitch * t) * std::exp(-t / decay);
    // The upper mode is left out when it would pass the highest usable frequency: at 44100 Hz a
    // pitch of 8000 would put it at 22080, above 19845.
    if (2.76 * pitch < 0.45 * sr) x += 0.4 * std::sin(kTwoPi * 2.76 * pitch * t) * std::exp(-2 * t / decay);
    x += noiseLevel * hp.Run(noise.Next(), cutoff, 0.7, sr).high * std::exp(-2 * t / decay);
    out[i] = x;
  }
  return out;
}

std::vector<double> Clatter(Fields& f, int sr, uint64_t seed) {
  const double duration = f.Number("duration", 0.05, 2, "s");
  const int knocks = f.Count("knocks", 1, 12);
  const double spread = f.Number("spread", 0, 1, "s");
  const double pitch = f.Pitch("pitch");
  const double detune = f.Number("detune", 0, 0.5, "");
  const auto partials = f.Partials("partials");
  const double noiseLevel = f.Number("noise", 0, 1, "");
  const double noiseDecay = f.Number("noiseDecay", 0.0005, 0.5, "s");
  const double cutoff = f.Number("noiseCutoff", 100, 16000, "Hz");
  // No onset lies beyond spread, so a spread below duration leaves each knock some time to sound.
  if (spread >= duration) f.Fail("spread", "must be shorter than duration (" + Num(duration) + " s)");

  auto out = Silence(duration, sr);
  std::vector<double> burst(out.size(), 0.0);  // the noise transients' envelope
  Noise noise(seed);
  for (int k = 0; k < knocks; ++k) {
    // The first knock leads at full strength; the rest scatter after it, softer.
    const double onset = k == 0 ? 0.0 : noise.Uniform(0.15, 1.0) * spread;
    const double strength = k == 0 ? 1.0 : noise.Uniform(0.35, 0.8);
    // A detune of 0.1 moves each knock, the first included, by up to 10% either way, so repeated
    // knocks do not sound identical.
    const double hz = pitch * (1.0 + detune * noise.Next());
    // No release here: the knocks ring to the end of the buffer, where Finish applies its fade.
    AddPartials(out, sr, onset, duration - onset, hz, partials, 0.0002, 0.0, strength);
    const size_t first = static_cast<size_t>(std::llround(onset * sr));
    // Only the envelopes are added up per knock. A single noise stream is then filtered once and
    // shaped by their sum, so the filter runs undisturbed across all knocks.
    for (size_t i = first; i < burst.size(); ++i) burst[i] += strength * std::exp(-double(i - first) / sr / noiseDecay);
  }
  Svf hp;
  for (size_t i = 0; i < out.size(); ++i) out[i] += noiseLevel * burst[i] * hp.Run(noise.Next(), cutoff, 0.7, sr).high;
  return out;
}

std::vector<double> Thud(Fields& f, int sr, uint64_t seed) {
  const double duration = f.Number("duration", 0.03, 2, "s");
  const double from = f.Pitch("startPitch"), to = f.Pitch("endPitch");
  const double sweep = f.Number("sweep", 0.001, 1, "s");
  const double attack = f.Number("attack", 0, 0.1, "s");
  const double decay = f.Number("decay", 0.005, 2, "s");
  const double noiseLevel = f.Number("noise", 0, 1, "");
  const double cutoff = f.Number("noiseCutoff", 40, 8000, "Hz");
  const double noiseDecay = f.Number("noiseDecay", 0.001, 1, "s");
  // Dividing by tanh(drive) below maps an input of 1 to 1 at any drive, so more drive lifts the
  // quieter parts: at drive 4, 0.1 becomes about 0.38. Zero takes the plain branch, as the formula
  // would be 0/0.
  const double drive = f.Number("drive", 0, 8, "");
  auto out = Silence(duration, sr);
  Noise noise(seed);
  Svf lp;
  double phase = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = double(i) / sr;
    phase += kTwoPi * Glide(t, from, to, sweep) / sr;
    double x = std::sin(phase) * AttackDecay(t, attack, decay);
    // The noise shares the body's attack but has its own decay, so a short slap can sit on a long
    // thump.
    x += noiseLevel * 2.0 * lp.Run(noise.Next(), cutoff, 0.6, sr).low * AttackDecay(t, attack, noiseDecay);
    // Saturation adds the overtones that let a low thump be heard on a small speaker.
    out[i] = drive > 0 ? std::tanh(drive * x) / std::tanh(drive) : x;
  }
  return out;
}

std::vector<double> Whoosh(Fields& f, int sr, uint64_t seed) {
  const double duration = f.Number("duration", 0.05, 3, "s");
  const double swell = f.Number("swell", 0.005, 3, "s");
  const double from = f.Number("startCutoff", 40, 16000, "Hz");
  const double to = f.Number("endCutoff", 40, 16000, "Hz");
  const double q = f.Number("q", 0.3, 20, "");
  // Keeps the falling side of the envelope longer than zero, which the division by duration -
  // swell relies on.
  if (swell >= duration) f.Fail("swell", "must come before the end (duration " + Num(duration) + " s)");
  auto out = Silence(duration, sr);
  Noise noise(seed);
  Svf band1, band2;
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = double(i) / sr;
    // Moves by equal ratios in equal times, as the ear hears pitch: from 400 to 6400 Hz the
    // halfway point is 1600, not 3400.
    const double centre = from * std::pow(to / from, t / duration);
    // Two band-passes in a row: a clearer, airier sweep than one.
    const double x = band2.Run(band1.Run(noise.Next(), centre, q, sr).band, centre, q, sr).band;
    // A straight rise to 1 at swell and a straight fall to 0 at the end, squared below. With
    // duration 1 and swell 0.25, u at 0.625 s is 0.5 and the gain 0.25.
    const double u = t < swell ? t / swell : (duration - t) / (duration - swell);
    out[i] = x * u * u;
  }
  return out;
}

// Adds one note of a wave: its pitch at time t from `hzAt`, its loudness from `gainAt`.
template <class PitchFn, class GainFn>
void AddWaveNote(std::vector<double>& out, int sr, double onset, double length, const WaveTable& table, PitchFn hzAt,
                 GainFn gainAt) {
  const size_t first = static_cast<size_t>(std::llround(onset * sr));
  double cycles = 0;
  // Stops at the note's length or the buffer's end, whichever comes first.
  for (size_t i = 0; first + i < out.size() && double(i) / sr < length; ++i) {
    const double t = double(i) / sr;
    out[first + i] += table.At(cycles) * gainAt(t);
    // The phase advances after the sample is read, so each note starts at phase 0, where the
    // tables are zero. Adding up the steps keeps the wave continuous while hzAt bends the pitch.
    cycles += hzAt(t) / sr;
    cycles -= std::floor(cycles);
  }
}

std::vector<double> Buzz(Fields& f, int sr) {
  const Phrase p = ReadPhrase(f, false);
  const Wave wave = f.WaveOf("wave", {Wave::kSquare, Wave::kSaw});
  const double cutoff = f.Number("cutoff", 100, 16000, "Hz");
  const double detune = f.Number("detune", 0, 50, "cents");
  auto out = Silence(p.Duration(), sr);
  // There are 1200 cents to the octave, so 2400 gives half the detune. At 20 cents, 440 Hz splits
  // into about 442.5 and 437.5, whose slow beating makes the buzz.
  const double spread = std::pow(2.0, detune / 2400.0);  // each voice half the detune away
  for (size_t n = 0; n < p.pitches.size(); ++n) {
    const double hz = p.pitches[n], length = p.LengthOf(n);
    // Built for the higher of the two voices, so both can read the one table without harmonics
    // above the limit.
    const WaveTable table(wave, hz * spread, cutoff, sr);
    // The decay of 0 holds the note level between attack and release; the 0.5 makes the two voices
    // together as loud as one at most.
    auto gain = [&](double t) { return 0.5 * AttackDecay(t, p.attack, 0) * ReleaseGain(t, length, p.release); };
    AddWaveNote(
        out, sr, p.Onset(n), length, table, [&](double) { return hz * spread; }, gain);
    AddWaveNote(
        out, sr, p.Onset(n), length, table, [&](double) { return hz / spread; }, gain);
  }
  return out;
}

std::vector<double> Falling(Fields& f, int sr) {
  const Phrase p = ReadPhrase(f, true);
  const Wave wave = f.WaveOf("wave", {Wave::kSine, Wave::kTriangle, Wave::kSquare, Wave::kSaw});
  const double cutoff = f.Number("cutoff", 100, 16000, "Hz");
  const double bend = f.Number("bend", 0, 12, "semitones");
  const double vibrato = f.Number("vibrato", 0, 2, "semitones");
  const double vibratoRate = f.Number("vibratoRate", 0.1, 20, "Hz");
  const double decay = f.Number("decay", 0.01, 5, "s");
  auto out = Silence(p.Duration(), sr);
  for (size_t n = 0; n < p.pitches.size(); ++n) {
    const bool last = n + 1 == p.pitches.size();
    const double hz = p.pitches[n], length = p.LengthOf(n);
    // The vibrato lifts the last note above its written pitch, so its table is built for the
    // highest point. The bend only lowers the pitch and needs no allowance.
    const WaveTable table(wave, last ? hz * std::pow(2.0, vibrato / 12.0) : hz, cutoff, sr);
    auto pitch = [&](double t) {
      if (!last) return hz;
      // The bend eases in; the vibrato grows as the note is held.
      const double u = t / length;
      // With a bend of 4 semitones the note is 1 down at half its length and 4 down at its end.
      // The vibrato reaches full depth at the halfway point.
      const double semis = -bend * u * u + vibrato * std::min(1.0, 2.0 * u) * std::sin(kTwoPi * vibratoRate * t);
      return hz * std::pow(2.0, semis / 12.0);
    };
    // Later notes a little softer: the phrase sinks away.
    const double level = std::max(0.4, 1.0 - 0.12 * double(n));
    // The level goes 1, 0.88, 0.76 and so on, and stays at 0.4 from the sixth note.
    AddWaveNote(out, sr, p.Onset(n), length, table, pitch,
                [&](double t) { return level * AttackDecay(t, p.attack, decay) * ReleaseGain(t, length, p.release); });
  }
  return out;
}

std::vector<double> Coin(Fields& f, int sr) {
  const Phrase p = ReadPhrase(f, true);
  const double decay = f.Number("decay", 0.005, 3, "s");
  const Wave wave = f.WaveOf("wave", {Wave::kSine, Wave::kTriangle, Wave::kSquare, Wave::kSaw});
  const double cutoff = f.Number("cutoff", 100, 16000, "Hz");
  // A single note has no next one to overlap, so it is exempt. A noteLength equal to step is
  // allowed, with the usual margin for rounding.
  if (p.pitches.size() > 1 && p.noteLength > p.step + 1e-9) {
    f.Fail("noteLength", "a coin's notes do not overlap: at most step (" + Num(p.step) + " s)");
  }
  auto out = Silence(p.Duration(), sr);
  for (size_t n = 0; n < p.pitches.size(); ++n) {
    const double hz = p.pitches[n], length = p.LengthOf(n);
    const bool last = n + 1 == p.pitches.size();
    const WaveTable table(wave, hz, cutoff, sr);
    // Only the last note fades; the ones before are cut short by the next.
    AddWaveNote(
        out, sr, p.Onset(n), length, table, [&](double) { return hz; },
        [&](double t) { return AttackDecay(t, p.attack, last ? decay : 0) * ReleaseGain(t, length, p.release); });
  }
  return out;
}

std::vector<double> Chime(Fields& f, int sr) {
  const Phrase p = ReadPhrase(f, false);
  const auto partials = f.Partials("partials");
  auto out = Silence(p.Duration(), sr);
  for (size_t n = 0; n < p.pitches.size(); ++n) {
    // The notes are added into one buffer, so with a noteLength longer than step they ring over
    // each other.
    AddPartials(out, sr, p.Onset(n), p.LengthOf(n), p.pitches[n], partials, p.attack, p.release, 1.0);
  }
  return out;
}

// A loop joins its end to its start: the noise is made longer by `overlap` and its tail is laid over
// its head with an equal-power crossfade, so the last sample runs on into the first as the noise
// itself runs on; the tone and the rolling swell fit a whole number of cycles into the loop.
std::vector<double> Rumble(Fields& f, int sr, uint64_t seed) {
  const double duration = f.Number("duration", 0.25, 4, "s");
  const double cutoff = f.Number("cutoff", 40, 4000, "Hz");
  const double tone = f.Pitch("tone");
  const double toneLevel = f.Number("toneLevel", 0, 1, "");
  const double wobble = f.Number("wobble", 0, 40, "Hz");
  const double wobbleDepth = f.Number("wobbleDepth", 0, 1, "");
  auto out = Silence(duration, sr);
  const size_t n = out.size();
  // A tenth of a second, or a quarter of the loop if that is shorter: a loop of 0.25 s crossfades
  // over 0.0625 s.
  const size_t overlap = std::min(n / 4, static_cast<size_t>(0.1 * sr));

  Noise noise(seed);
  Svf first, second;
  // Two low-passes in a row cut the highs twice as steeply as one. The order of calls matters, as
  // each one advances the noise and both filters.
  auto next = [&] { return second.Run(first.Run(noise.Next(), cutoff, 0.7, sr).low, cutoff, 0.7, sr).low; };
  for (int i = 0; i < sr / 20; ++i) next();  // past the filters' start
  std::vector<double> raw(n + overlap);
  double sumSq = 0;
  for (double& v : raw) {
    v = next();
    sumSq += v * v;
  }
  // Dividing by the measured level makes the noise equally strong at any cutoff, so toneLevel is a
  // ratio to it.
  const double rms = std::sqrt(sumSq / double(raw.size()));
  if (!(rms > 0)) f.Fail("cutoff", "leaves no noise to hear");

  // The tone moves to the nearest pitch that closes the loop: 55 Hz over 1.33 s is 73.15 cycles,
  // played as 73, about 54.9 Hz. At least one cycle is kept.
  const double toneCycles = std::max(1.0, std::round(tone * duration));
  // May round to zero, and the swell below then stays at 1.
  const double swells = std::round(wobble * duration);
  for (size_t i = 0; i < n; ++i) {
    double x = raw[i];
    if (i < overlap) {
      const double w = 0.5 * kPi * double(i) / double(overlap);
      // At i = 0 this is raw[n], the sample that followed raw[n - 1], the last of the loop. Since
      // sin² + cos² = 1, the noise keeps its power throughout the crossfade.
      x = raw[i] * std::sin(w) + raw[n + i] * std::cos(w);
    }
    const double u = double(i) / double(n);  // where in the loop, 0..1
    // The √2 gives the sine the same RMS as the noise when toneLevel is 1.
    const double body = x / rms + toneLevel * std::sqrt(2.0) * std::sin(kTwoPi * toneCycles * u);
    // Moves between 1 and 1 - wobbleDepth, starting and ending the loop at 1.
    const double swell = 1.0 - wobbleDepth * 0.5 * (1.0 - std::cos(kTwoPi * swells * u));
    out[i] = body * swell;
  }
  return out;
}

std::vector<double> Jingle(Fields& f, int sr, uint64_t seed) {
  const Phrase p = ReadPhrase(f, true);
  const auto partials = f.Partials("partials");
  const double sparkle = f.Number("sparkle", 0, 1, "");
  const int sparkles = f.Count("sparkles", 0, 32);
  auto out = Silence(p.Duration(), sr);
  for (size_t n = 0; n < p.pitches.size(); ++n) {
    // Rising notes grow a little louder towards the top.
    const double gain = 0.75 + 0.25 * double(n) / std::max<size_t>(1, p.pitches.size() - 1);
    // Five notes get 0.75, 0.8125, 0.875, 0.9375 and 1; a single note gets 0.75.
    AddPartials(out, sr, p.Onset(n), p.LengthOf(n), p.pitches[n], partials, p.attack, p.release, gain);
  }
  // Sparkles: tiny high pings in the key of the phrase, scattered over the last note.
  Noise noise(seed);
  const double lastOnset = p.Onset(p.pitches.size() - 1);
  // The first 0.03 s of the last note and its final 0.12 s stay free of onsets, so a full-length
  // ping still fits. When the last note is shorter than 0.15 s the window is zero, and AddPartials
  // skips a ping with no time left.
  const double window = std::max(0.0, p.lastNoteLength - 0.15);
  for (int s = 0; s < sparkles && sparkle > 0; ++s) {
    const double onset = lastOnset + 0.03 + noise.Uniform(0, 1) * window;
    // The 0.999 keeps the index below the number of pitches. Four times the pitch is two octaves
    // up, and the halving that follows moves in octaves too, so a ping keeps its note's name.
    double hz = p.pitches[static_cast<size_t>(noise.Uniform(0, 0.999) * p.pitches.size())] * 4.0;
    while (hz >= 0.45 * sr && hz > 40) hz *= 0.5;
    const double level = sparkle * noise.Uniform(0.5, 1.0);
    AddPartials(out, sr, onset, std::min(0.12, p.Duration() - onset), hz, {{1.0, 1.0, 0.03}}, 0.001, 0.01, level);
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Finishing: no DC, no clicks, the right peak

std::vector<int16_t> Finish(std::vector<double> x, int sr, double peakDb, bool loop, const std::string& file) {
  const size_t n = x.size();
  if (loop) {
    // A filter would start from rest and fades would break the seam: the mean goes, nothing else.
    double mean = 0;
    for (double v : x) mean += v;
    mean /= double(std::max<size_t>(1, n));
    for (double& v : x) v -= mean;
  } else {
    // DC blocker at about 20 Hz.
    const double r = std::exp(-kTwoPi * 20.0 / sr);
    double prevIn = 0, prevOut = 0;
    for (double& v : x) {
      // Passes changes and lets a constant level die away: the difference removes the offset, and
      // r feeds back enough of the last output to keep the lows.
      const double y = v - prevIn + r * prevOut;
      prevIn = v;
      prevOut = y;
      v = y;
    }
    // Limiting each fade to a quarter keeps the two apart in very short sounds. At 44100 Hz they
    // are normally 23 and 265 samples.
    const size_t fadeIn = std::min(n / 4, static_cast<size_t>(std::ceil(kFadeIn * sr)));
    const size_t fadeOut = std::min(n / 4, static_cast<size_t>(std::ceil(kFadeOut * sr)));
    // The factor is 0 at i = 0 in both fades, so the first and the last sample are exactly zero.
    for (size_t i = 0; i < fadeIn; ++i) x[i] *= 0.5 - 0.5 * std::cos(kPi * double(i) / fadeIn);
    for (size_t i = 0; i < fadeOut; ++i) x[n - 1 - i] *= 0.5 - 0.5 * std::cos(kPi * double(i) / fadeOut);
  }

  // Measured after the offset and fades have been dealt with, since both can change the peak.
  double peak = 0;
  for (double v : x) peak = std::max(peak, std::abs(v));
  // Also stops an empty buffer, whose peak stays 0, before the division by peak.
  if (!(peak > 1e-9) || !std::isfinite(peak)) throw DataError(file, "", "", "these numbers make no sound");
  // A peak of -6 dBFS puts the largest sample at about 16422 of 32767.
  const double scale = 32767.0 * std::pow(10.0, peakDb / 20.0) / peak;
  std::vector<int16_t> pcm(n);
  for (size_t i = 0; i < n; ++i) {
    pcm[i] = static_cast<int16_t>(std::clamp(std::lround(x[i] * scale), -32767l, 32767l));
  }
  return pcm;
}

}  // namespace

std::vector<int16_t> Synthesize(const nlohmann::json& params, int sampleRate, const std::string& shownName) {
  // A bad rate is the calling code's mistake, not the sound file's, so it is not reported as a
  // DataError.
  if (sampleRate < 8000 || sampleRate > 192000) {
    throw std::invalid_argument("sample rate " + std::to_string(sampleRate) + " is outside 8000..192000");
  }
  if (!params.is_object()) throw DataError(shownName, "", "", "a sound file holds one object, found " + KindOf(params));
  auto kindIt = params.find("kind");
  if (kindIt == params.end()) throw DataError(shownName, "", "kind", "missing; says what sound this is");
  if (!kindIt->is_string()) {
    throw DataError(shownName, "", "kind", "expected the name of a kind, found " + KindOf(*kindIt));
  }
  const std::string kind = kindIt->get<std::string>();

  Fields f(params, shownName, kind);
  // Already read above; this marks it as used so that RefuseUnknown accepts it.
  f.Find("kind");
  uint64_t seed = 1;
  // Read here for all kinds, so a file may give a seed even when its kind draws no noise.
  if (const json* s = f.Find("seed")) seed = static_cast<uint64_t>(f.CountOf(*s, "seed", 0, 2147483647));
  const double peakDb = f.Number("peak", -30, -0.5, "dBFS", kDefaultSoundPeakDb);

  using Maker = std::function<std::vector<double>(Fields&, int, uint64_t)>;
  // Kinds without noise are wrapped to drop the seed. The map is sorted, so the error below lists
  // the names alphabetically.
  static const std::map<std::string, Maker> kKinds = {
      {"pop", Pop},
      {"click", Click},
      {"clatter", Clatter},
      {"thud", Thud},
      {"whoosh", Whoosh},
      {"buzz", [](Fields& fl, int sr, uint64_t) { return Buzz(fl, sr); }},
      {"falling", [](Fields& fl, int sr, uint64_t) { return Falling(fl, sr); }},
      {"coin", [](Fields& fl, int sr, uint64_t) { return Coin(fl, sr); }},
      {"chime", [](Fields& fl, int sr, uint64_t) { return Chime(fl, sr); }},
      {"jingle", Jingle},
      {"rumble", Rumble},
  };
  auto maker = kKinds.find(kind);
  if (maker == kKinds.end()) {
    std::string names;
    for (const auto& [name, m] : kKinds) names += (names.empty() ? "" : ", ") + name;
    throw DataError(shownName, "", "kind", "unknown kind '" + kind + "' (known: " + names + ")");
  }
  std::vector<double> samples = maker->second(f, sampleRate, seed);
  f.RefuseUnknown();
  // Fields that are each in range can still add up to too much: 16 notes with a step of 1 s and a
  // last note of 4 s would last 19 s.
  if (samples.size() > static_cast<size_t>(kMaxSeconds * sampleRate)) {
    throw DataError(
        shownName, "", "",
        "the sound would last " + Num(double(samples.size()) / sampleRate) + " s; at most " + Num(kMaxSeconds) + " s");
  }
  const bool loops = kind == "rumble";  // the one kind made to be played over and over
  return Finish(std::move(samples), sampleRate, peakDb, loops, shownName);
}

}  // namespace engine

// Synthesis: every sound file the game ships, made as the mixer makes it and measured; pitches and
// levels that the numbers promise; a loop that joins its end to its start; and what a broken file
// says.
#include "engine/audio/synth.h"
#include "engine/data/data_error.h"
#include "engine/data/resources.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The sample rate for every test that doesn't pick its own; a hundredth of a second is 441
// samples.
constexpr int kRate = 44100;

// The defaults describe silence: -200 dB is also what Db gives for a zero level, so an empty sound
// and an all-zero one read alike.
struct Measure {
  double seconds = 0, peakDb = -200, rmsDb = -200, mean = 0;  // mean as a fraction of full scale
  bool clipped = false;
  int start = 0;                  // the largest |sample| among the first two
  int end = 0;                    // among the last three
  double crossingsPerSecond = 0;  // upward zero crossings (past a small threshold): a rough pitch
};

// Decibels relative to full scale: 1.0 gives 0 dB and 0.5 about -6. The floor of 1e-10 keeps log10
// away from zero and puts silence at -200 dB.
double Db(double fractionOfFullScale) { return 20.0 * std::log10(std::max(fractionOfFullScale, 1e-10)); }

// Works in two passes: the first gathers peak, sums and clipping, the second counts crossings. The
// last loop then looks at the ends alone.
Measure MeasureOf(const std::vector<int16_t>& pcm, int rate) {
  Measure m;
  m.seconds = double(pcm.size()) / rate;
  double peak = 0, sumSq = 0, sum = 0;
  for (int16_t s : pcm) {
    peak = std::max(peak, std::abs(double(s)));
    sumSq += double(s) * s;
    sum += s;
    // Both 32767 and -32767 count, as does -32768, so a sound that merely touches full scale is
    // reported as clipped.
    if (s >= 32767 || s <= -32767) m.clipped = true;
  }
  // Everything below divides by the sample count or by the length in seconds, and both are zero
  // for an empty sound.
  if (pcm.empty()) return m;
  m.peakDb = Db(peak / 32768.0);
  m.rmsDb = Db(std::sqrt(sumSq / pcm.size()) / 32768.0);
  m.mean = sum / pcm.size() / 32768.0;
  int crossings = 0, side = 0;
  for (int16_t s : pcm) {
    // Samples within 200 of zero leave `side` as it is, so faint noise around zero isn't counted
    // as pitch. With side at 0 the first swing may go either way: 0, 300, 100, 250, -300, 300
    // gives two crossings, at the first and the last 300.
    if (side <= 0 && s > 200) {
      ++crossings;
      side = 1;
    } else if (side >= 0 && s < -200) {
      side = -1;
    }
  }
  m.crossingsPerSecond = crossings / m.seconds;
  // The bound on pcm.size() also keeps the index from the end from wrapping below zero when a
  // sound has fewer than three samples.
  for (size_t i = 0; i < 3 && i < pcm.size(); ++i) {
    if (i < 2) m.start = std::max(m.start, std::abs(int(pcm[i])));
    m.end = std::max(m.end, std::abs(int(pcm[pcm.size() - 1 - i])));
  }
  return m;
}

// How long a sound of each kind may sensibly last in this game, in seconds.
const std::map<std::string, std::pair<double, double>> kSaneLength = {
    {"click", {0.008, 0.03}}, {"pop", {0.05, 0.3}},    {"clatter", {0.15, 0.6}}, {"thud", {0.12, 0.5}},
    {"whoosh", {0.25, 0.9}},  {"buzz", {0.15, 0.5}},   {"coin", {0.25, 0.8}},    {"chime", {0.4, 1.6}},
    {"jingle", {0.6, 1.8}},   {"falling", {0.8, 2.2}}, {"rumble", {0.5, 4.0}},
};

// Kinds made to loop: they neither start nor end at zero, they run on from their end into their start.
bool Loops(const std::string& kind) { return kind == "rumble"; }

// The largest jump between neighbouring samples, the last to the first included when `around`.
int LargestStep(const std::vector<int16_t>& pcm, bool around) {
  int step = 0;
  // Starting at 1 gives 0 for an empty or one-sample sound. The difference is taken in int because
  // two 16-bit samples can lie up to 65535 apart.
  for (size_t i = 1; i < pcm.size(); ++i) step = std::max(step, std::abs(int(pcm[i]) - int(pcm[i - 1])));
  if (around && !pcm.empty()) step = std::max(step, std::abs(int(pcm.front()) - int(pcm.back())));
  return step;
}

fs::path SoundsDir() { return fs::path(PF_TEST_CONTENT_DIR) / "sounds"; }

// Called while GoogleTest registers the suite, not inside a test. The sort matters because
// directory_iterator promises no order, and the order of the tests would otherwise vary between
// machines.
std::vector<fs::path> SoundFiles() {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(SoundsDir())) {
    if (e.path().extension() == ".json") files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Hands over the short name along with the real path, in the same form that shown() builds, so
// both label a file alike.
json Load(const fs::path& file) { return engine::Resources::ReadJson(file, "sounds/" + file.filename().string()); }

// Each test of this suite runs once for every .json file that SoundFiles finds, so a new sound
// file is covered without touching the code.
class ShippedSound : public ::testing::TestWithParam<fs::path> {
 protected:
  std::string shown() const { return "sounds/" + GetParam().filename().string(); }
};

TEST_P(ShippedSound, IsCleanAndOfASaneLengthAtTheMixerRate) {
  const json params = Load(GetParam());
  const auto pcm = engine::Synthesize(params, kRate, shown());
  const Measure m = MeasureOf(pcm, kRate);
  const std::string kind = params.at("kind");

  auto range = kSaneLength.find(kind);
  // Must be an ASSERT: it leaves the test here, before the next lines read through an iterator
  // that points at nothing. A new kind of sound therefore needs an entry in kSaneLength first.
  ASSERT_NE(range, kSaneLength.end()) << shown() << ": no sane length known for kind '" << kind << "'";
  EXPECT_GE(m.seconds, range->second.first) << shown();
  EXPECT_LE(m.seconds, range->second.second) << shown();

  // A file without a peak is held to the synthesiser's default, so the headroom check below covers
  // that default too.
  const double target = params.value("peak", engine::kDefaultSoundPeakDb);
  EXPECT_NEAR(m.peakDb, target, 0.1) << shown();
  // -1 dB is about 0.89 of full scale, a sample value near 29204.
  EXPECT_LE(target, -1.0) << shown() << ": leaves no headroom for overlapping sounds";
  EXPECT_FALSE(m.clipped) << shown();
  // -32 dB is about 0.025 of full scale. The peak alone can't show this: a single loud spike in
  // near silence would reach its target and still fail here.
  EXPECT_GT(m.rmsDb, -32.0) << shown() << ": too little sound besides the peak";
  // 0.005 of full scale is about 164 sample steps of constant offset.
  EXPECT_LT(std::abs(m.mean), 0.005) << shown() << ": DC offset";
  if (Loops(kind)) {
    // Round the seam, no jump bigger than the sound makes anywhere else.
    EXPECT_LE(std::abs(int(pcm.front()) - int(pcm.back())), LargestStep(pcm, false))
        << shown() << ": clicks at the seam";
    return;
  }
  // A click may start sharply, but from zero; every sound dies away to nothing.
  EXPECT_LE(m.start, 330) << shown() << ": starts away from zero";
  // 100 is about -50 dB, stricter than the 330 (about -40 dB) allowed at the start, where an
  // attack may already be rising.
  EXPECT_LE(m.end, 100) << shown() << ": ends away from zero (a click)";
}

TEST_P(ShippedSound, GivesTheSameSamplesEveryTime) {
  const json params = Load(GetParam());
  // Compares the whole vectors sample by sample, so noise drawn from anything that changes between
  // two calls would fail here.
  EXPECT_EQ(engine::Synthesize(params, kRate, shown()), engine::Synthesize(params, kRate, shown()));
}

TEST_P(ShippedSound, SoundsTheSameAtOtherDeviceRates) {
  const json params = Load(GetParam());
  const Measure at44 = MeasureOf(engine::Synthesize(params, kRate, shown()), kRate);
  // One rate is half of kRate and can carry nothing above 11025 Hz; the other lies a little above
  // it. Times and levels must not shift with either.
  for (int rate : {22050, 48000}) {
    const Measure m = MeasureOf(engine::Synthesize(params, rate, shown()), rate);
    // A length counted in samples rather than seconds would show here: the same count lasts twice
    // as long at 22050 as at 44100.
    EXPECT_NEAR(m.seconds, at44.seconds, 0.001) << shown() << " at " << rate << " Hz";
    EXPECT_NEAR(m.peakDb, at44.peakDb, 0.1) << shown() << " at " << rate << " Hz";
    EXPECT_FALSE(m.clipped) << shown() << " at " << rate << " Hz";
    // Noise above what the lower rate carries moves this a little; an octave off is a fault.
    EXPECT_NEAR(m.crossingsPerSecond / at44.crossingsPerSecond, 1.0, 0.2) << shown() << " at " << rate << " Hz";
  }
}

// The file's stem becomes the test's name. GoogleTest takes only letters, digits and underscores
// there and wants each name once, so a sound file with a hyphen or a space in its name stops the
// suite from registering.
INSTANTIATE_TEST_SUITE_P(Content, ShippedSound, ::testing::ValuesIn(SoundFiles()),
                         [](const ::testing::TestParamInfo<fs::path>& p) { return p.param.stem().string(); });

// Every "sounds/..." path in the game's scenes and templates names a file that synthesises.
void CollectSoundPaths(const json& j, std::set<std::string>& out) {
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    // rfind from position 0 can match only at the very start, so a text that mentions "sounds/"
    // further along is passed over. The set keeps a path used in many places just once.
    if (s.rfind("sounds/", 0) == 0) out.insert(s);
  } else if (j.is_structured()) {
    // Going through an object this way yields its values and not its keys. Numbers, booleans and
    // null match neither branch and end the recursion.
    for (const auto& v : j) CollectSoundPaths(v, out);
  }
}

TEST(ShippedSounds, EverySoundTheContentNamesExistsAndSynthesises) {
  std::set<std::string> named;
  const fs::path content(PF_TEST_CONTENT_DIR);
  for (const char* dir : {"scenes", "templates"}) {
    for (const auto& e : fs::recursive_directory_iterator(content / dir)) {
      // The recursive iterator also yields the folders themselves; this skips them along with
      // other files.
      if (e.path().extension() != ".json") continue;
      CollectSoundPaths(engine::Resources::ReadJson(e.path(), e.path().string()), named);
    }
  }
  // Without this, a wrong folder or a changed path prefix would leave nothing to check and the
  // loop below would pass.
  ASSERT_FALSE(named.empty());
  for (const std::string& path : named) {
    const fs::path file = content / path;
    // Stops at the first missing file, before Load tries to read it; a file that exists but won't
    // synthesise is only noted, and the rest are still tried.
    ASSERT_TRUE(fs::is_regular_file(file)) << path;
    EXPECT_NO_THROW(engine::Synthesize(Load(file), kRate, path)) << path;
  }
}

TEST(ShippedSounds, TheNoiseSeedChangesTheNoiseButNotTheLevel) {
  json params = Load(SoundsDir() / "launch_1.json");
  const auto a = engine::Synthesize(params, kRate, "launch");
  // A file without a seed is taken as having 1, so its second run uses 2.
  params["seed"] = params.value("seed", 1) + 1;
  const auto b = engine::Synthesize(params, kRate, "launch");
  EXPECT_NE(a, b);
  EXPECT_NEAR(MeasureOf(a, kRate).peakDb, MeasureOf(b, kRate).peakDb, 0.1);
  // The loudness gets a wider margin than the peak, since a different run of noise spreads its
  // energy differently under the same highest point.
  EXPECT_NEAR(MeasureOf(a, kRate).rmsDb, MeasureOf(b, kRate).rmsDb, 1.5);
}

// ---------------------------------------------------------------------------------------------
// Pitches and levels: one pure partial, so that the tone's frequency can be counted.

double MeasuredHz(const std::vector<int16_t>& pcm, int rate) {
  // Rising zero crossings over the middle half, with sub-sample positions.
  const size_t from = pcm.size() / 4, to = 3 * pcm.size() / 4;
  // -1 means no crossing yet; real positions are never negative. Keeping to the middle half leaves
  // out the attack and the release.
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = from; i + 1 < to; ++i) {
    if (pcm[i] < 0 && pcm[i + 1] >= 0) {
      // A straight line between the two samples places the crossing: from -100 to 300 it lies a
      // quarter of the way, at i + 0.25. Counting whole samples would be too coarse for high
      // notes, where a period at 4186 Hz is only about 10.5 samples.
      const double at = double(i) + double(-pcm[i]) / double(pcm[i + 1] - pcm[i]);
      if (first < 0) first = at;
      last = at;
      ++crossings;
    }
  }
  // N crossings enclose N - 1 periods: three of them at 1000, 1100 and 1200 give 2 * 44100 / 200 =
  // 441 Hz. Fewer than two give 0, which fails any pitch check.
  return crossings > 1 ? (crossings - 1) * rate / (last - first) : 0;
}

// Takes the note as JSON so that a name such as "A4" and a plain frequency go the same way. With
// one partial at ratio 1 the crossings count the note itself, and the decay is long beside the
// note's 0.4 so that the tone stays strong enough to count.
json PureTone(json note) {
  return {{"kind", "chime"},
          {"notes", json::array({std::move(note)})},
          {"step", 0.1},
          {"noteLength", 0.4},
          {"attack", 0.001},
          {"release", 0.01},
          {"partials", json::array({{{"ratio", 1.0}, {"level", 1.0}, {"decay", 2.0}}})}};
}

struct ToneCase {
  json note;
  double hz;
};

class NotePitch : public ::testing::TestWithParam<ToneCase> {};

TEST_P(NotePitch, SoundsAtItsFrequency) {
  const auto pcm = engine::Synthesize(PureTone(GetParam().note), kRate, "tone");
  // 0.3% is 1.32 Hz at A4, far less than the 6% or so between neighbouring semitones, so a note
  // one step off can't pass.
  EXPECT_NEAR(MeasuredHz(pcm, kRate), GetParam().hz, GetParam().hz * 0.003) << GetParam().note.dump();
}

INSTANTIATE_TEST_SUITE_P(Names, NotePitch,
                         ::testing::Values(ToneCase{"A4", 440.0}, ToneCase{"A5", 880.0}, ToneCase{"C4", 261.626},
                                           ToneCase{"F#4", 369.994}, ToneCase{"Bb3", 233.082}, ToneCase{"E6", 1318.51},
                                           ToneCase{"C2", 65.4064}, ToneCase{"C8", 4186.01}, ToneCase{330, 330.0}));

TEST(Synth, PartialRatiosMultiplyThePitch) {
  json params = PureTone("A4");
  params["partials"][0]["ratio"] = 1.5;
  // 440 * 1.5 = 660.
  EXPECT_NEAR(MeasuredHz(engine::Synthesize(params, kRate, "tone"), kRate), 660.0, 2.0);
}

TEST(Synth, PeakFollowsTheFile) {
  for (double peak : {-1.0, -3.0, -6.0, -12.0, -24.0}) {
    json params = PureTone("A4");
    params["peak"] = peak;
    // Even at -24 dB the peak is near 2067, where one sample step is about 0.004 dB, so rounding
    // to 16 bits stays well within the margin.
    EXPECT_NEAR(MeasureOf(engine::Synthesize(params, kRate, "tone"), kRate).peakDb, peak, 0.05) << peak;
  }
}

TEST(Synth, ARefusedSampleRateIsNotADataError) {
  // The rate comes from the caller and not from the file, so there is no field to blame.
  EXPECT_THROW(engine::Synthesize(PureTone("A4"), 1000, "tone"), std::invalid_argument);
}

// ---------------------------------------------------------------------------------------------
// A rumble loops: no fade at either end, a seam as smooth as the rest, as loud at the ends as in
// the middle, and its low tone fitted to the loop.

json Rumble() {
  return {{"kind", "rumble"}, {"duration", 1.0}, {"cutoff", 300},     {"tone", 55},
          {"toneLevel", 0.4}, {"wobble", 3},     {"wobbleDepth", 0.3}};
}

// Covers from up to but not including to; the range must not be empty, as its length is the
// divisor.
double RmsOf(const std::vector<int16_t>& pcm, size_t from, size_t to) {
  double sumSq = 0;
  for (size_t i = from; i < to; ++i) sumSq += double(pcm[i]) * pcm[i];
  return std::sqrt(sumSq / double(to - from));
}

TEST(Synth, ARumbleLoopsWithoutASeamOrAFade) {
  // The empty object tests the plain rumble. At a duration of 0.37 a 55 Hz tone makes 20.35
  // cycles, and 61.3 Hz makes 61.3 in one second; left at those pitches, neither would meet its
  // own start at the seam.
  for (const json& changed : {json::object(), json{{"wobble", 0}}, json{{"toneLevel", 0}}, json{{"duration", 0.37}},
                              json{{"tone", 61.3}, {"seed", 9}}}) {
    json params = Rumble();
    params.merge_patch(changed);
    const auto pcm = engine::Synthesize(params, kRate, "rumble");
    const std::string what = changed.dump();
    EXPECT_NEAR(double(pcm.size()) / kRate, params["duration"].get<double>(), 0.001) << what;
    // The step across the seam is one the sound takes anywhere: at most its typical largest.
    EXPECT_LE(std::abs(int(pcm.front()) - int(pcm.back())), LargestStep(pcm, false)) << what;
    const size_t tenMs = kRate / 100;
    const double whole = RmsOf(pcm, 0, pcm.size());
    // Sets the first 10 ms (441 samples) against the whole: a slow rise from zero would leave them
    // well under 0.3 of the average loudness.
    EXPECT_GT(RmsOf(pcm, 0, tenMs), 0.3 * whole) << what << ": fades in";
    EXPECT_GT(RmsOf(pcm, pcm.size() - tenMs, pcm.size()), 0.3 * whole) << what << ": fades out";
  }
}

// The strength of one frequency in the sound (Goertzel).
double Strength(const std::vector<int16_t>& pcm, double hz, int rate) {
  const double w = 2.0 * 3.14159265358979323846 * hz / rate;
  const double c = 2.0 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (int16_t x : pcm) {
    const double s0 = x + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return std::sqrt(s1 * s1 + s2 * s2 - c * s1 * s2);
}

TEST(Synth, ARumblesToneSitsAtItsPitch) {
  json params = Rumble();
  params["cutoff"] = 40;  // the noise far below the tone
  params["tone"] = 220;
  const auto pcm = engine::Synthesize(params, kRate, "rumble");
  const double tone = Strength(pcm, 220, kRate);
  // Over Rumble's one second each of these whole-number frequencies completes whole cycles, so a
  // steady 220 Hz tone adds next to nothing at 205 or 235. A factor of 10 is 20 dB.
  for (double beside : {190.0, 205.0, 235.0, 250.0}) EXPECT_GT(tone, 10 * Strength(pcm, beside, kRate)) << beside;
}

// ---------------------------------------------------------------------------------------------
// Broken files: each names the file and the field at fault.

const std::map<std::string, json> kValid = {
    {"pop",
     {{"kind", "pop"},
      {"duration", 0.1},
      {"startPitch", 500},
      {"endPitch", 1200},
      {"sweep", 0.02},
      {"attack", 0.002},
      {"decay", 0.03},
      {"click", 0.2}}},
    {"clatter",
     {{"kind", "clatter"},
      {"duration", 0.3},
      {"knocks", 3},
      {"spread", 0.05},
      {"pitch", 700},
      {"detune", 0.1},
      {"partials", json::array({{{"ratio", 1}, {"level", 1}, {"decay", 0.04}}})},
      {"noise", 0.5},
      {"noiseDecay", 0.006},
      {"noiseCutoff", 3000}}},
    {"whoosh",
     {{"kind", "whoosh"}, {"duration", 0.4}, {"swell", 0.25}, {"startCutoff", 300}, {"endCutoff", 2500}, {"q", 1.5}}},
    {"buzz",
     {{"kind", "buzz"},
      {"notes", {"D3", "D3"}},
      {"step", 0.14},
      {"noteLength", 0.11},
      {"attack", 0.004},
      {"release", 0.03},
      {"wave", "square"},
      {"cutoff", 1000},
      {"detune", 10}}},
    {"jingle",
     {{"kind", "jingle"},
      {"notes", {"C5", "E5", "G5"}},
      {"step", 0.09},
      {"noteLength", 0.4},
      {"attack", 0.002},
      {"release", 0.1},
      {"sparkle", 0.2},
      {"sparkles", 3},
      {"partials", json::array({{{"ratio", 1}, {"level", 1}, {"decay", 0.3}}})}}},
    {"coin",
     {{"kind", "coin"},
      {"notes", {"B5", "E6"}},
      {"step", 0.07},
      {"noteLength", 0.07},
      {"lastNoteLength", 0.4},
      {"attack", 0.002},
      {"decay", 0.14},
      {"release", 0.01},
      {"wave", "square"},
      {"cutoff", 4000}}},
    {"rumble",
     {{"kind", "rumble"},
      {"duration", 1.0},
      {"cutoff", 300},
      {"tone", 55},
      {"toneLevel", 0.4},
      {"wobble", 3},
      {"wobbleDepth", 0.3}}},
};

// One way to spoil a file: `base` picks an entry of kValid, and `field` is the path the error must
// report, list index included, as in "partials[1].ratio".
struct BrokenCase {
  const char* name;
  const char* base;  // a valid file of this kind, changed by `patch` (null removes a field)
  json patch;
  const char* field;
};

class BrokenSound : public ::testing::TestWithParam<BrokenCase> {};

TEST(BrokenSoundFixtures, AreValidAsTheyStand) {
  // If a base were itself refused, a broken case could pass because of the base's fault and not
  // the patch's.
  for (const auto& [kind, params] : kValid) EXPECT_NO_THROW(engine::Synthesize(params, kRate, kind)) << kind;
}

TEST_P(BrokenSound, NamesTheFileAndTheField) {
  const BrokenCase& c = GetParam();
  json params = kValid.at(c.base);
  // A merge patch replaces a list as a whole, never element by element, so the cases that spoil
  // one partial or note write out the full list.
  params.merge_patch(c.patch);
  try {
    engine::Synthesize(params, kRate, "sounds/broken.json");
    // Reached only if the synthesiser accepts the file. An exception of another type isn't caught
    // below, and GoogleTest reports it as a failure.
    FAIL() << c.name << ": accepted";
  } catch (const engine::DataError& e) {
    EXPECT_EQ(e.file(), "sounds/broken.json") << c.name;
    EXPECT_EQ(e.field(), c.field) << c.name << ": " << e.what();
    EXPECT_NE(std::string(e.what()).find("sounds/broken.json"), std::string::npos) << e.what();
  }
}

// Some limits depend on two fields, and the expected one needn't be the one patched. An attack and
// release of 0.1 each need 0.2, more than buzz's note of 0.11, and noteLength is blamed. The
// coin's last note of 0.01 is shorter than its 0.002 + 0.01 envelope, and a swell at 0.5 lies past
// the whoosh's 0.4.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenSound,
    ::testing::Values(
        BrokenCase{"UnknownKind", "pop", {{"kind", "zap"}}, "kind"},
        BrokenCase{"NoKind", "pop", {{"kind", nullptr}}, "kind"},
        BrokenCase{"KindNotText", "pop", {{"kind", 3}}, "kind"},
        BrokenCase{"MissingNumber", "pop", {{"decay", nullptr}}, "decay"},
        BrokenCase{"NumberAsText", "pop", {{"duration", "long"}}, "duration"},
        BrokenCase{"NegativeTime", "pop", {{"duration", -0.1}}, "duration"},
        BrokenCase{"TooLong", "pop", {{"duration", 30}}, "duration"},
        BrokenCase{"LevelAboveOne", "pop", {{"click", 1.5}}, "click"},
        BrokenCase{"PitchBelowHearing", "pop", {{"startPitch", 5}}, "startPitch"},
        BrokenCase{"MisspeltField", "pop", {{"decy", 0.03}}, "decy"},
        BrokenCase{"FieldOfAnotherKind", "pop", {{"notes", {"C5"}}}, "notes"},
        BrokenCase{"SeedNotWhole", "pop", {{"seed", 1.5}}, "seed"},
        BrokenCase{"SeedNegative", "pop", {{"seed", -1}}, "seed"},
        BrokenCase{"PeakAboveFullScale", "pop", {{"peak", 3}}, "peak"},
        BrokenCase{"KnocksNotWhole", "clatter", {{"knocks", 2.5}}, "knocks"},
        BrokenCase{"NoKnocks", "clatter", {{"knocks", 0}}, "knocks"},
        BrokenCase{"SpreadPastTheEnd", "clatter", {{"spread", 0.5}}, "spread"},
        BrokenCase{"PartialsNotAList", "clatter", {{"partials", 1}}, "partials"},
        BrokenCase{"PartialWithoutDecay",
                   "clatter",
                   {{"partials", json::array({{{"ratio", 1}, {"level", 1}}})}},
                   "partials[0].decay"},
        BrokenCase{"PartialWithStrayField",
                   "jingle",
                   {{"partials", json::array({{{"ratio", 1}, {"level", 1}, {"decay", 0.3}, {"pan", 1}}})}},
                   "partials[0].pan"},
        BrokenCase{"SecondPartialRatioZero",
                   "jingle",
                   {{"partials", json::array({{{"ratio", 1}, {"level", 1}, {"decay", 0.3}},
                                              {{"ratio", 0}, {"level", 1}, {"decay", 0.3}}})}},
                   "partials[1].ratio"},
        BrokenCase{"SwellAfterTheEnd", "whoosh", {{"swell", 0.5}}, "swell"},
        BrokenCase{"NoteNameWrong", "jingle", {{"notes", {"C5", "H5", "G5"}}}, "notes[1]"},
        BrokenCase{"NoteWithoutOctave", "jingle", {{"notes", {"C"}}}, "notes[0]"},
        BrokenCase{"NoteAboveRange", "jingle", {{"notes", {"C5", 20000}}}, "notes[1]"},
        BrokenCase{"NoNotes", "jingle", {{"notes", json::array()}}, "notes"},
        BrokenCase{"NotesNotAList", "buzz", {{"notes", "D3"}}, "notes"},
        BrokenCase{"UnknownWave", "buzz", {{"wave", "sawtooth"}}, "wave"},
        BrokenCase{"WaveNotFitForTheKind", "buzz", {{"wave", "sine"}}, "wave"},
        BrokenCase{"NoteShorterThanItsEnvelope", "buzz", {{"attack", 0.1}, {"release", 0.1}}, "noteLength"},
        BrokenCase{"CoinNotesOverlap", "coin", {{"noteLength", 0.2}}, "noteLength"},
        BrokenCase{"LastNoteShorterThanItsEnvelope", "coin", {{"lastNoteLength", 0.01}}, "lastNoteLength"},
        BrokenCase{"RumbleWithoutTone", "rumble", {{"tone", nullptr}}, "tone"},
        BrokenCase{"RumbleTooShortToLoop", "rumble", {{"duration", 0.05}}, "duration"},
        BrokenCase{"RumbleWithAFade", "rumble", {{"release", 0.1}}, "release"}),
    [](const ::testing::TestParamInfo<BrokenCase>& p) { return std::string(p.param.name); });

TEST(BrokenSound, NotAnObject) {
  // A list at the top has no fields to name, so only the type of the error is checked.
  EXPECT_THROW(engine::Synthesize(json::array({1, 2}), kRate, "sounds/list.json"), engine::DataError);
}

TEST(BrokenSound, NumbersThatMakeNoSoundAreRefused) {
  // A single partial above what the rate can carry leaves nothing to hear.
  json params = PureTone(15000);
  try {
    // This rate carries nothing above 11025 Hz, so the 15000 Hz partial can't sound.
    engine::Synthesize(params, 22050, "sounds/high.json");
    FAIL() << "accepted";
  } catch (const engine::DataError& e) {
    EXPECT_EQ(e.file(), "sounds/high.json");
  }
}

}  // namespace

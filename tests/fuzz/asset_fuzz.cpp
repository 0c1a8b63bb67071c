// Fuzz target: the content files other than levels, each through the code the game reads it with.
// The first byte picks the kind of file, the rest is the file:
//   0 a font: the system's text font cut and patched, so that no font's bytes live in the seeds
//     (four bytes of the length kept, big-endian, then patches of a four-byte offset and a byte),
//     checked, then laid out and rasterised as text is;
//   1 a sound (synthesised), 2 a material, 3 a mesh (built), 4 the named sprite looks,
//   5 the build settings.
// A file that cannot be used is a DataError naming what is wrong; any other way out, a crash, a
// hang or a sanitizer report is a fault. Files are read from a scratch content folder of the
// process, as the game reads them from its own.
#include "engine/audio/synth.h"
#include "engine/data/data_error.h"
#include "engine/data/resources.h"
#include "engine/render/mesh_builder.h"
#include "engine/ui/font_atlas.h"
#include "engine/ui/sprite_sheet.h"
#include "game/playfield/GameMeshes.h"
#include "game/services/BuildSettings.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

enum Kind : uint8_t { kFont, kSound, kMaterial, kMesh, kSprites, kSettings, kKinds };

// A content folder of this process's own, and the content it is read as.
struct Session {
  fs::path content;
  engine::Resources* resources = nullptr;

  Session() {
    std::string pattern = (fs::temp_directory_path() / "pinflick-fuzz-asset-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    content = fs::path(pattern) / "content";
    fs::create_directories(content / "fonts");
    resources = new engine::Resources(content);  // kept: the fuzzer calls the target millions of times
    pinflick::RegisterGameMeshes();
    static fs::path made;
    made = content.parent_path();
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(made, ec);
    });
  }

  fs::path Hold(const std::string& name, const uint8_t* data, size_t size) const {
    const fs::path file = content / name;
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return file;
  }
};

Session& TheSession() {
  static Session* session = new Session;
  return *session;
}

nlohmann::json Parse(const uint8_t* data, size_t size, const std::string& shown) {
  return engine::Resources::ParseJson(std::string(reinterpret_cast<const char*>(data), size), shown);
}

constexpr const char* kSystemFont = "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf";

std::string Cut(const uint8_t* data, size_t size) {
  static const std::string whole = [] {
    std::ifstream in(kSystemFont, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  const auto u32 = [data](size_t at) {
    return (uint32_t{data[at]} << 24) | (uint32_t{data[at + 1]} << 16) | (uint32_t{data[at + 2]} << 8) | data[at + 3];
  };
  std::string font = whole.substr(0, size >= 4 ? u32(0) : whole.size());
  for (size_t at = 4; at + 5 <= size; at += 5) {
    if (u32(at) < font.size()) font[u32(at)] = static_cast<char>(data[at + 4]);
  }
  return font;
}

void RunFont(Session& s, const uint8_t* data, size_t size) {
  const std::string font = Cut(data, size);
  s.Hold("fonts/Comfortaa-Bold.ttf", reinterpret_cast<const uint8_t*>(font.data()), font.size());
  engine::FontAtlas atlas(256);
  for (const char32_t c : {U'A', U'g', U' ', U'\u00e9', U'\uffff'}) {
    atlas.Advance(engine::FontFace::Text, c);
    atlas.Glyph(engine::FontFace::Text, c, 24);
  }
  atlas.Kerning(engine::FontFace::Text, U'A', U'V');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || data[0] >= kKinds) return 0;
  Session& session = TheSession();
  const uint8_t* file = data + 1;
  const size_t length = size - 1;
  try {
    switch (static_cast<Kind>(data[0])) {
      case kFont:
        RunFont(session, file, length);
        break;
      case kSound:
        engine::Synthesize(Parse(file, length, "sounds/fuzz.json"), 8000, "sounds/fuzz.json");
        break;
      case kMaterial:
        engine::ReadMaterial(Parse(file, length, "materials/fuzz.json"), "materials/fuzz.json");
        break;
      case kMesh:
        engine::BuildMesh(Parse(file, length, "meshes/fuzz.json"), "meshes/fuzz.json");
        break;
      case kSprites:
        engine::SpriteSheet().Load(Parse(file, length, "ui/sprites.json"), "ui/sprites.json");
        break;
      case kSettings:
        session.Hold("settings.json", file, length);
        pinflick::BuildSettings::Load(*session.resources);
        break;
      case kKinds:
        break;
    }
  } catch (const engine::DataError&) {}
  return 0;
}

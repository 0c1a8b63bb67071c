// Fuzz target: a level or template file through the real loader and builder, with every component
// type of the game registered. The bytes are read as a file of the content folder would be
// (Resources::ReadJson), built as a template is loaded (its prototype), checked as an
// instantiation checks the finished tree, and written out again as the level tool's rebuild does.
// A file that cannot be used is a DataError naming what is wrong; any other way out, a crash, a
// hang or a sanitizer report is a fault. Templates it names come from the shipped content folder.
//
// Each input's work is bounded by the builder's own limits (kMaxObjectDepth, kMaxObjectsPerBuild)
// and by the fuzzer's input size.
#include "engine/core/engine.h"
#include "engine/data/data_error.h"
#include "engine/data/json_format.h"
#include "engine/data/registry.h"
#include "engine/data/resources.h"
#include "engine/data/template.h"
#include "game/core/Register.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// The registered types, the content folder and an in-memory file that holds each input. Made once
// and kept for the life of the process: the fuzzer calls the target millions of times.
struct Session {
  engine::Engine engine;
  engine::Resources resources{PF_TEST_CONTENT_DIR};
  int fd = -1;
  std::string path;

  Session() {
    pinflick::RegisterGameTypes();
    engine.SetScene(std::make_unique<engine::Scene>("fuzz"));
    fd = ::memfd_create("level.json", MFD_CLOEXEC);
    if (fd < 0) std::abort();
    path = "/proc/self/fd/" + std::to_string(fd);
  }

  void Hold(const uint8_t* data, size_t size) const {
    if (::ftruncate(fd, 0) != 0) std::abort();
    size_t done = 0;
    while (done < size) {
      const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
      if (n <= 0) std::abort();
      done += static_cast<size_t>(n);
    }
  }
};

Session& TheSession() {
  static Session* session = new Session;  // never destroyed: other statics may outlive it
  return *session;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Session& session = TheSession();
  session.Hold(data, size);
  const std::string shown = "templates/Levels/fuzz.json";
  try {
    auto json = engine::Resources::ReadJson(session.path, shown);
    if (!json.is_object()) return 0;  // the loader refuses it: a template file holds one object
    const engine::Template level("Levels/fuzz", shown, std::move(json), session.resources);
    const engine::GameObject& built = level.prototype();
    engine::CheckBuiltTree(built, shown, nullptr);
    engine::FormatDataFile(engine::SaveObject(built, shown));
  } catch (const engine::DataError&) {}
  return 0;
}

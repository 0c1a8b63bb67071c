// A throwaway content folder and a few registered component types for the data-layer tests.
//
// Gadget has a field of every codec kind; Target is something a Ref<Target> can point at, and so
// is SpecialTarget, a Target of its own registered type;
// Recorder writes its Awake and OnEnable into a journal and can look an object up while awake.
#pragma once

#include "engine/core/engine.h"
#include "engine/data/data_error.h"
#include "engine/data/registry.h"
#include "engine/data/resources.h"
#include "engine/data/template.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace data_test {

enum class Mood { Calm, Eager, Grumpy };

struct Prize {
  std::string id;
  int points = 0;
  engine::Color tint;
};

}  // namespace data_test

namespace engine {
template <>
struct EnumNames<data_test::Mood> {
  static constexpr std::array<std::string_view, 3> names = {"Calm", "Eager", "Grumpy"};
};
template <>
struct RecordFields<data_test::Prize> {
  static void Describe(RecordBuilder<data_test::Prize>& b) {
    b.Field("id", &data_test::Prize::id)
        .Field("points", &data_test::Prize::points)
        .Field("tint", &data_test::Prize::tint);
  }
};
}  // namespace engine

namespace data_test {

class Target : public engine::Component {};
class SpecialTarget : public Target {};

class Gadget : public engine::Component {
 public:
  bool flag = false;
  int count = 0;
  float speed = 0;
  std::string label;
  glm::vec3 offset{0};
  engine::Color tint;
  Mood mood = Mood::Calm;
  std::vector<int> steps;
  Prize prize;
  std::vector<Prize> prizes;
  engine::Ref<engine::GameObject> buddy;
  engine::Ref<Target> target;
  engine::TemplateRef spawn;
  engine::AssetRef mesh;
};

// A Gadget registered under its own name that takes over Gadget's fields.
class FancyGadget : public Gadget {
 public:
  int sparkle = 0;
};

inline std::vector<std::string>* g_journal = nullptr;

class Recorder : public engine::Component {
 public:
  std::string label;    // how it appears in the journal; its object's name when empty
  std::string lookFor;  // an object Awake looks up in the scene
  glm::vec3 awakePosition{0};

  void Awake() override {
    awakePosition = transform().position();
    std::string line = "Awake " + Who();
    if (!lookFor.empty()) line += scene().Find(lookFor) ? " finds " + lookFor : " misses " + lookFor;
    Write(line);
  }
  void OnEnable() override { Write("OnEnable " + Who()); }
  void OnDestroy() override { Write("OnDestroy " + Who()); }

 private:
  std::string Who() const { return label.empty() ? gameObject().name() : label; }
  static void Write(const std::string& line) {
    if (g_journal) g_journal->push_back(line);
  }
};

inline void RegisterTestTypes() {
  auto& registry = engine::TypeRegistry::Get();
  registry.Register<Target>("Target");
  registry.Register<SpecialTarget>("SpecialTarget").Base<Target>();
  registry.Register<Gadget>("Gadget")
      .Field("flag", &Gadget::flag)
      .Field("count", &Gadget::count)
      .Field("speed", &Gadget::speed)
      .Field("label", &Gadget::label)
      .Field("offset", &Gadget::offset)
      .Field("tint", &Gadget::tint)
      .Field("mood", &Gadget::mood)
      .Field("steps", &Gadget::steps)
      .Field("prize", &Gadget::prize)
      .Field("prizes", &Gadget::prizes)
      .Field("buddy", &Gadget::buddy)
      .Field("target", &Gadget::target)
      .Field("spawn", &Gadget::spawn)
      .Field("mesh", &Gadget::mesh);
  registry.Register<FancyGadget>("FancyGadget").Base<Gadget>().Field("sparkle", &FancyGadget::sparkle);
  registry.Register<Recorder>("Recorder").Field("label", &Recorder::label).Field("lookFor", &Recorder::lookFor);
}

// A fresh folder <tmp>/pf_data_XXXXXX/content with templates/, scenes/ and one asset.
struct ContentFolder {
  ContentFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pf_data_XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
    top = pattern;
    content = top / "content";
    std::filesystem::create_directories(content / "templates");
    std::filesystem::create_directories(content / "scenes");
    std::filesystem::create_directories(content / "meshes");
  }
  ~ContentFolder() {
    std::error_code ec;
    std::filesystem::remove_all(top, ec);
  }
  std::filesystem::path top, content;
};

class ContentTest : public testing::Test {
 protected:
  ContentTest() {
    RegisterTestTypes();
    g_journal = &journal_;
    engine_.SetScene(std::make_unique<engine::Scene>("before"));
    Write("meshes/ball.json", R"({"radius": 0.5})");
    Write("templates/Part.json", R"({"name": "Part"})");
    Write("templates/Widget.json", R"({"name": "Widget", "components": [{"type": "Gadget"}]})");
  }
  ~ContentTest() override { g_journal = nullptr; }

  // Writes a file under content/.
  void Write(const std::string& relative, const std::string& text) {
    const auto file = folder_.content / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }

  engine::Scene& scene() { return *engine_.scene(); }

  std::vector<std::string> journal_;
  ContentFolder folder_;
  engine::Engine engine_;
  engine::Resources resources_{folder_.content};
};

}  // namespace data_test

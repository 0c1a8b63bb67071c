// Templates: object trees described in a data file, instantiated as many times as needed.
//
// An object in a file:
//   { "name": "Bowling", "tag": "Bowling", "layer": "Default", "active": true,
//     "position": [0, 0, 0], "rotation": [0, 90, 0] (degrees, or a quaternion [x, y, z, w]),
//     "scale": [1, 1, 1] (or one number),
//     "components": [ { "type": "Bowling", "enabled": true, "hideEffect": "Effects/PinPop" } ],
//     "children": [ ... ] }
// or an instance of another template, with the placement and values it overrides:
//   { "template": "Bowling", "name": "Pin 1", "position": [0, 0, 3],
//     "overrides": { "Bowling": { "MinCollisionTime": 0.3 } } }
// An override's key is a component type of the instance's root, or a descendant's path from the
// root followed by its component type: "Caption/Label": { "text": "Play" }.
// Paths of objects in the same file start at a top-level object: "ShooterPoint/FakeBall".
#pragma once

#include "engine/core/game_object.h"
#include "engine/data/codecs.h"

#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace engine {

class Resources;

// Limits of one build (a scene file, or a template loaded or instantiated, with every template
// instance inside it): how deep its objects may nest, counting the top object as 1, and how many
// objects it may make. Beyond them the build is refused with an error naming the file and object.
inline constexpr int kMaxObjectDepth = 64;
inline constexpr size_t kMaxObjectsPerBuild = 20000;

// Builds the objects of a list of file nodes: every object and component first, then every field,
// so that references may point forwards. Nothing it builds is live; on error nothing is kept.
std::vector<std::unique_ptr<GameObject>> BuildObjects(const nlohmann::json& nodes, const std::string& file,
                                                      Resources& resources);

// The file form of a live or built tree (every template instance written out in full). References
// to objects outside the tree are an error naming the object and the field.
nlohmann::json SaveObject(const GameObject& root, const std::string& file);

class Template {
 public:
  Template(std::string path, std::string file, nlohmann::json root, Resources& resources);

  const std::string& path() const { return path_; }
  const std::string& file() const { return file_; }
  const nlohmann::json& json() const { return root_; }

  // A new tree, not live. Throws DataError. The checks of the finished tree (CheckBuiltTree) are
  // left to whoever builds the outermost tree.
  std::unique_ptr<GameObject> Build() const;
  // Builds, checks the tree against where it goes (handler names bind up through `parent`), and
  // adds it to the active scene under `parent` (top level when null), keeping the template's own
  // local pose; Awake and OnEnable run before it returns.
  GameObject* Instantiate(Transform* parent = nullptr) const;
  // The same, placed at a world position and rotation.
  GameObject* Instantiate(const glm::vec3& position, const glm::quat& rotation, Transform* parent = nullptr) const;
  template <class T>
  T* InstantiateAs(Transform* parent = nullptr) const {
    GameObject* o = Instantiate(parent);
    return o ? o->GetComponent<T>() : nullptr;
  }

  // A built copy that is never live, for reading the template's values (a level's id).
  const GameObject& prototype() const;

 private:
  std::unique_ptr<GameObject> BuildFor(const Transform* parent) const;

  std::string path_;
  std::string file_;
  nlohmann::json root_;
  Resources* resources_;
  mutable std::unique_ptr<GameObject> prototype_;
};

}  // namespace engine

/*
 * Turns JSON object descriptions into GameObject trees, and trees back into JSON. A build makes
 * the objects and components first and queues their field values; these are read once every object
 * of the file has a path, so that a field can refer to an object further down, and the value
 * checks come last. A template instance is a nested build with a Builder of its own, while
 * thread-local state carries the depth, the object count and the chain of open templates from one
 * build to the next. Instantiating builds and checks the whole tree before the scene adopts it.
 */
#include "engine/data/template.h"

#include "engine/core/engine.h"
#include "engine/core/layers.h"
#include "engine/data/registry.h"
#include "engine/data/resources.h"

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/euler_angles.hpp>

#include <algorithm>
#include <unordered_map>

namespace engine {
namespace {

using nlohmann::json;

// The test comes before the count rises, so 16 instances may be open inside one another and the
// next one fails. A template that contains itself is normally caught sooner, by its path in
// t_build.templates.
constexpr int kMaxNesting = 16;
thread_local int t_nesting = 0;

// One outermost build (a scene file, a template being loaded or instantiated) and the template
// builds it runs inside it, on this thread: how deep the tree is where a nested build starts, how
// many objects it made so far, and which templates are being built, outermost first.
struct BuildState {
  // How many BuildScopes are open on this thread; 0 means that the next one is the outermost.
  int level = 0;
  int baseDepth = 0;
  size_t objects = 0;
  std::vector<std::string> templates;
};
thread_local BuildState t_build;

// Opens one build for as long as it lives. Only the outermost scope clears the depth and the
// object count, so nested template builds draw on the same limits. The destructor also runs when a
// build throws, which keeps the level and the template chain right for the next build on this
// thread.
class BuildScope {
 public:
  explicit BuildScope(const std::string* templatePath) : pushed_(templatePath != nullptr) {
    if (t_build.level++ == 0) {
      t_build.baseDepth = 0;
      t_build.objects = 0;
    }
    if (pushed_) t_build.templates.push_back(*templatePath);
  }
  ~BuildScope() {
    if (pushed_) t_build.templates.pop_back();
    --t_build.level;
  }
  BuildScope(const BuildScope&) = delete;
  BuildScope& operator=(const BuildScope&) = delete;

 private:
  bool pushed_;
};

// A fault of the whole build rather than of one template (a template that contains itself, too
// many objects): passed up through the instances with only the place renamed, since its message
// already says all there is, where wrapping it once per level would repeat it.
class WholeBuildError : public DataError {
 public:
  using DataError::DataError;
};

std::string CycleText(const std::string& again) {
  std::string chain;
  // The chain starts at the first place where the repeated template is open, leaving out what
  // merely led there: with A, B and C open and C naming B, the text shows "B -> C -> B".
  auto from = std::find(t_build.templates.begin(), t_build.templates.end(), again);
  for (auto it = from; it != t_build.templates.end(); ++it) chain += *it + " -> ";
  return "templates nest too deep: '" + again + "' contains itself (" + chain + again + ")";
}

bool IsOneOf(const std::string& key, std::initializer_list<const char*> keys) {
  for (const char* k : keys) {
    if (key == k) return true;
  }
  return false;
}

// Builds the objects of one file. Node must have run for every top-level object before
// ApplyFields, and ApplyFields before CheckValues. The builder holds plain pointers into the trees
// that Node hands out and into the JSON, so the caller must keep both alive until the last step.
class Builder {
 public:
  Builder(const std::string& file, Resources& resources) : file_(file), resources_(resources) {}

  // `depth` counts the node's object from the top of the outermost tree (1 for a top-level object).
  std::unique_ptr<GameObject> Node(const json& node, const std::string& parentPath, int depth);
  void ApplyFields();
  void CheckValues() const;

 private:
  struct Pending {
    Component* component;
    const TypeInfo* type;
    const json* fields;
    std::string objectPath;
    std::string fieldPrefix = {};  // the descendant an instance's override reaches: "Caption/"
  };

  [[noreturn]] void Fail(const std::string& path, const std::string& problem) const {
    throw DataError(file_, path, "", problem);
  }
  void ApplyPlacement(const json& node, GameObject& o, const std::string& path) const;
  void AddComponents(const json& list, GameObject& o, const std::string& path);
  void RegisterPaths(GameObject& o, const std::string& path);
  void Override(GameObject& instance, const std::string& path, const std::string& key, const json& fields);
  GameObject* Resolve(std::string_view path) const;

  // A reference, not a copy: the string has to outlive the builder.
  const std::string& file_;
  Resources& resources_;
  // Filled with emplace, so when siblings share a name the first one keeps the path and a
  // reference reaches that one.
  std::unordered_map<std::string, GameObject*> paths_;
  std::vector<Pending> pending_;
};

ReadContext MakeContext(const std::string& file, const std::string& path, const std::string& field,
                        std::function<GameObject*(std::string_view)> resolve, Resources& resources) {
  ReadContext ctx;
  ctx.file = file;
  ctx.objectPath = path;
  ctx.field = field;
  ctx.resolve = std::move(resolve);
  ctx.resources = &resources;
  return ctx;
}

// Touches only what the node names. On a template instance, a key that is left out therefore keeps
// the value that the template's root already has.
void Builder::ApplyPlacement(const json& node, GameObject& o, const std::string& path) const {
  // These values are read while the tree is still being made and paths_ is incomplete, so the
  // context gets no resolver.
  auto ctxFor = [&](const char* field) { return MakeContext(file_, path, field, nullptr, resources_); };
  if (auto it = node.find("tag"); it != node.end()) {
    std::string tag;
    Codec<std::string>::Read(*it, tag, ctxFor("tag"));
    o.SetTag(tag);
  }
  if (auto it = node.find("layer"); it != node.end()) {
    std::string layer;
    Codec<std::string>::Read(*it, layer, ctxFor("layer"));
    const int l = LayerFromName(layer);
    if (l < 0) ctxFor("layer").Fail("unknown layer '" + layer + "'");
    o.SetLayer(l);
  }
  if (auto it = node.find("active"); it != node.end()) {
    bool active = true;
    Codec<bool>::Read(*it, active, ctxFor("active"));
    o.SetActive(active);
  }
  Transform& t = o.transform();
  if (auto it = node.find("position"); it != node.end()) {
    glm::vec3 p;
    Codec<glm::vec3>::Read(*it, p, ctxFor("position"));
    t.SetLocalPosition(p);
  }
  if (auto it = node.find("rotation"); it != node.end()) {
    // Four numbers are a quaternion, anything else is read as three Euler angles. The glm::quat
    // constructor takes w first, hence the changed order below.
    if (it->is_array() && it->size() == 4) {
      glm::vec4 q;
      Codec<glm::vec4>::Read(*it, q, ctxFor("rotation"));
      if (glm::length(q) < 1e-6f) ctxFor("rotation").Fail("a rotation quaternion must not be zero");
      t.SetLocalRotation(glm::quat(q.w, q.x, q.y, q.z));
    } else {
      glm::vec3 e;
      Codec<glm::vec3>::Read(*it, e, ctxFor("rotation"));
      t.SetLocalEulerAngles(e);
    }
  }
  if (auto it = node.find("scale"); it != node.end()) {
    glm::vec3 s;
    // A single number scales all axes alike: 2 becomes (2, 2, 2).
    if (it->is_number()) {
      float f = 1;
      Codec<float>::Read(*it, f, ctxFor("scale"));
      s = glm::vec3(f);
    } else {
      Codec<glm::vec3>::Read(*it, s, ctxFor("scale"));
    }
    // A flat or mirrored object has no sensible collider, and a mirrored one is drawn inside out.
    if (s.x <= 0 || s.y <= 0 || s.z <= 0) ctxFor("scale").Fail("a scale must be above 0 on every axis");
    t.SetLocalScale(s);
  }
}

// Creates the components at once but only queues their fields, since a field may refer to an
// object that does not exist yet. "enabled" refers to nothing and is applied straight away.
void Builder::AddComponents(const json& list, GameObject& o, const std::string& path) {
  if (!list.is_array()) Fail(path, "'components' must be a list");
  for (const json& entry : list) {
    if (!entry.is_object()) Fail(path, "each component must be an object with a \"type\"");
    auto typeIt = entry.find("type");
    if (typeIt == entry.end() || !typeIt->is_string()) Fail(path, "a component has no \"type\"");
    const std::string typeName = typeIt->get<std::string>();
    const TypeInfo* type = TypeRegistry::Get().Find(typeName);
    if (!type) Fail(path, "unknown component type '" + typeName + "'");
    if (!type->add) Fail(path, "component type '" + typeName + "' cannot be placed on an object");
    Component* c = type->add(o);
    if (auto en = entry.find("enabled"); en != entry.end()) {
      bool enabled = true;
      Codec<bool>::Read(*en, enabled, MakeContext(file_, path, typeName + ".enabled", nullptr, resources_));
      c->SetEnabled(enabled);
    }
    // Keeps the address of the entry inside the parsed document; `entry` must stay a reference, as
    // a copy would be gone by the time the fields are read.
    pending_.push_back({c, type, &entry, path});
  }
}

// An instance's objects were made by another Builder, so this one does not know their paths.
// Entering the whole subtree lets fields of the outer file refer to objects inside the instance.
void Builder::RegisterPaths(GameObject& o, const std::string& path) {
  paths_.emplace(path, &o);
  Transform& t = o.transform();
  for (size_t i = 0; i < t.childCount(); ++i) {
    GameObject& child = t.GetChild(i).gameObject();
    RegisterPaths(child, path + "/" + child.name());
  }
}

std::unique_ptr<GameObject> Builder::Node(const json& node, const std::string& parentPath, int depth) {
  // Checked before going down, so that no file can nest deep enough to exhaust the stack.
  if (depth > kMaxObjectDepth) {
    Fail(parentPath, "objects nest more than " + std::to_string(kMaxObjectDepth) + " levels deep");
  }
  // The count runs on through nested builds, because small templates multiply: three levels of ten
  // instances each already make a thousand objects at the bottom. An instance counts at least
  // twice, once for its node here and once for the template's root.
  if (++t_build.objects > kMaxObjectsPerBuild) {
    throw WholeBuildError(
        file_, parentPath, "",
        "more than " + std::to_string(kMaxObjectsPerBuild) + " objects in one build (templates fan out too far)");
  }
  if (!node.is_object()) Fail(parentPath, "an object must be a JSON object, found " + JsonKind(node));
  std::string name = "GameObject";
  if (auto it = node.find("name"); it != node.end()) {
    if (!it->is_string()) Fail(parentPath, "'name' must be a text");
    name = it->get<std::string>();
  }
  const bool isInstance = node.contains("template");
  // An instance without a "name" goes by the provisional "GameObject" here, in case an error has
  // to be reported; its path is corrected once the template's root is built and its name known.
  std::string path = parentPath.empty() ? name : parentPath + "/" + name;

  // Refusing unknown keys turns a misspelt one into an error instead of a value that is silently
  // ignored. An instance cannot list "components" or "children": it changes the template's
  // components through "overrides".
  for (auto it = node.begin(); it != node.end(); ++it) {
    const bool known = isInstance ? IsOneOf(it.key(), {"template", "name", "tag", "layer", "active", "position",
                                                       "rotation", "scale", "overrides"})
                                  : IsOneOf(it.key(), {"name", "tag", "layer", "active", "position", "rotation",
                                                       "scale", "components", "children"});
    if (!known) Fail(path, "unknown key '" + it.key() + "'" + (isInstance ? " on a template instance" : ""));
  }

  std::unique_ptr<GameObject> o;
  if (isInstance) {
    std::string templatePath;
    Codec<std::string>::Read(node["template"], templatePath, MakeContext(file_, path, "template", nullptr, resources_));
    // Build enters each template's path in this list while it runs, so finding the path here means
    // that the template is about to contain itself. The test has to come before the nested build,
    // which would run into the same instance again.
    if (std::find(t_build.templates.begin(), t_build.templates.end(), templatePath) != t_build.templates.end()) {
      throw WholeBuildError(file_, path, "template", CycleText(templatePath));
    }
    if (t_nesting >= kMaxNesting) Fail(path, "templates nest too deep (does '" + templatePath + "' contain itself?)");
    ++t_nesting;
    const int savedBase = t_build.baseDepth;
    // Lets the depth go on counting inside the template: for an instance at depth 3 the base
    // becomes 2, the template's root is built at base + 1 = 3 again, and its children at 4. Each
    // way out of the block below puts the old base back.
    t_build.baseDepth = depth - 1;
    try {
      // The shared pointer keeps the template alive during its build, whatever happens to the
      // cache meanwhile.
      auto tmpl = resources_.LoadTemplate(templatePath);
      o = tmpl->Build();
    } catch (const WholeBuildError& e) {
      // This handler must stand before the one for DataError, the base class, which would
      // otherwise take the error and wrap it.
      --t_nesting;
      t_build.baseDepth = savedBase;
      throw WholeBuildError(file_, path, "template", e.problem());
    } catch (const DataError& e) {
      --t_nesting;
      t_build.baseDepth = savedBase;
      // No file: the path itself was refused; the mistake is in this file, on this object.
      if (e.file().empty()) throw DataError(file_, path, "template", e.problem());
      // An error from another file keeps its full text and gains the place of the instance in this
      // one, so the message leads from the outer file to the broken one.
      if (e.file() != file_) {
        throw DataError(file_, path, "template", "template '" + templatePath + "' is broken: " + e.what());
      }
      throw;
    }
    --t_nesting;
    t_build.baseDepth = savedBase;
    // The final name must be settled before RegisterPaths below, which derives the path of every
    // object in the instance from it.
    if (node.contains("name")) {
      o->SetName(name);
    } else {
      path = parentPath.empty() ? o->name() : parentPath + "/" + o->name();
    }
    // Comes after the template's build, so the instance's own placement wins over that of the
    // template's root.
    ApplyPlacement(node, *o, path);
    RegisterPaths(*o, path);
    // The template's fields were already read and checked inside its Build. Overrides are queued
    // in this builder and so land on top, replacing only the fields they name; the component's
    // value checks then run again on the result.
    if (auto ov = node.find("overrides"); ov != node.end()) {
      if (!ov->is_object()) Fail(path, "'overrides' must map component types to their values");
      for (auto it = ov->begin(); it != ov->end(); ++it) Override(*o, path, it.key(), it.value());
    }
    return o;
  }

  o = std::make_unique<GameObject>(name);
  paths_.emplace(path, o.get());
  ApplyPlacement(node, *o, path);
  if (auto it = node.find("components"); it != node.end()) AddComponents(*it, *o, path);
  if (auto it = node.find("children"); it != node.end()) {
    if (!it->is_array()) Fail(path, "'children' must be a list");
    for (const json& child : *it) {
      o->transform().AttachBuiltChild(Node(child, path, depth + 1));
    }
  }
  return o;
}

// `key` is a component type of the instance's root ("Button"), or the path of a descendant from
// the root and then the type ("Caption/Label").
void Builder::Override(GameObject& instance, const std::string& path, const std::string& key, const json& fields) {
  GameObject* holder = &instance;
  std::string typeName = key;
  std::string prefix;
  // Split at the last slash, since the path may be several objects long: "Panel/Caption/Label"
  // gives the object "Panel/Caption", the type "Label" and the prefix "Panel/Caption/", which
  // error messages put before the field name.
  if (const size_t slash = key.rfind('/'); slash != std::string::npos) {
    const std::string childPath = key.substr(0, slash);
    typeName = key.substr(slash + 1);
    // A key such as "/Label" has an empty object path and is refused, not taken to mean the root.
    Transform* child = childPath.empty() ? nullptr : instance.transform().Find(childPath);
    if (!child) Fail(path, "overrides name '" + key + "', but the template has no object '" + childPath + "'");
    holder = &child->gameObject();
    prefix = childPath + "/";
  }
  Component* target = nullptr;
  const TypeInfo* type = nullptr;
  // Takes the first component that is of the named type or derives from it, so a base type's name
  // works as a key; with several matches the order of the components decides. From here on the
  // component's actual type is used, so fields that only the derived type has can be overridden
  // too.
  for (const auto& c : holder->components()) {
    const TypeInfo* t = TypeRegistry::Get().Find(typeid(*c));
    if (t && t->IsA(typeName)) {
      target = c.get();
      type = t;
      break;
    }
  }
  if (!target) {
    Fail(path, "overrides name '" + key + "', which the template's object" +
                   (prefix.empty() ? std::string() : " '" + prefix.substr(0, prefix.size() - 1) + "'") +
                   " does not have");
  }
  if (!fields.is_object()) Fail(path, "overrides of '" + key + "' must be an object");
  if (auto en = fields.find("enabled"); en != fields.end()) {
    bool enabled = true;
    Codec<bool>::Read(*en, enabled, MakeContext(file_, path, prefix + type->name + ".enabled", nullptr, resources_));
    target->SetEnabled(enabled);
  }
  pending_.push_back({target, type, &fields, path, prefix});
}

// Paths start at the name of a top-level object of this build. A template has a Builder of its
// own, so references in its file cannot reach the objects around an instance. Null when no object
// has the path.
GameObject* Builder::Resolve(std::string_view path) const {
  auto it = paths_.find(std::string(path));
  return it == paths_.end() ? nullptr : it->second;
}

// Needs the finished trees: only then does paths_ hold every object that a field may name. A field
// that the JSON leaves out is not touched, so it keeps the component's default or, under an
// override, the template's value.
void Builder::ApplyFields() {
  auto resolve = [this](std::string_view p) { return Resolve(p); };
  for (const Pending& p : pending_) {
    for (auto it = p.fields->begin(); it != p.fields->end(); ++it) {
      // Both keys belong to the component entry itself and are no registered fields; looking them
      // up would fail as unknown.
      if (it.key() == "type" || it.key() == "enabled") continue;
      const std::string fieldName = p.fieldPrefix + p.type->name + "." + it.key();
      const FieldInfo* field = p.type->FindField(it.key());
      if (!field) throw DataError(file_, p.objectPath, fieldName, "unknown field");
      field->read(*p.component, it.value(), MakeContext(file_, p.objectPath, fieldName, resolve, resources_));
    }
  }
}

// A check is given the whole component, so it runs after all fields are in, including those that a
// second override adds to the same component, and not after each single value.
void Builder::CheckValues() const {
  for (const Pending& p : pending_) {
    const ValueContext ctx{file_, p.objectPath, p.fieldPrefix + p.type->name + "."};
    for (const ValueCheckFn& check : p.type->valueChecks) check(*p.component, ctx);
  }
}

// Saving --------------------------------------------------------------------------------------

void CollectPaths(const GameObject& o, const std::string& path, std::unordered_map<const GameObject*, std::string>& out,
                  std::unordered_map<std::string, const GameObject*>& firstByPath) {
  // The two maps differ where siblings share a name: two children "Pin" of "Lane" both get the
  // path "Lane/Pin" in `out`, but `firstByPath` holds only the first. SaveObject uses this to tell
  // whether a path leads back to the object it came from.
  out.emplace(&o, path);
  firstByPath.emplace(path, &o);
  const Transform& t = o.transform();
  for (size_t i = 0; i < t.childCount(); ++i) {
    const GameObject& child = t.GetChild(i).gameObject();
    CollectPaths(child, path + "/" + child.name(), out, firstByPath);
  }
}

// Writes the tree in full, as plain objects with "components" and "children": nothing in the
// output refers to a template. Placement keys are left out at the values tested here, while every
// registered field of a component is written.
json SaveNode(const GameObject& o, const std::string& path, const std::string& file, const WriteContext& ctx) {
  json node = json::object();
  node["name"] = o.name();
  if (o.tag() != "Untagged") node["tag"] = o.tag();
  if (o.layer() != 0) node["layer"] = LayerName(o.layer());
  if (!o.activeSelf()) node["active"] = false;
  const Transform& t = o.transform();
  if (t.localPosition() != glm::vec3(0.0f)) node["position"] = Codec<glm::vec3>::Write(t.localPosition(), ctx);
  const glm::quat q = t.localRotation();
  // For a unit quaternion, w is the cosine of half the angle, so w near 1 or -1 both mean no turn.
  // With this tolerance, turns below roughly 0.05 degrees are left out.
  if (std::abs(std::abs(q.w) - 1.0f) > 1e-7f) {
    glm::vec3 e;
    // The angles come out in the order Y, X, Z, so the arguments are swapped to land in their x,
    // y, z places. The order has to match that of SetLocalEulerAngles, through which a build reads
    // the three numbers back.
    glm::extractEulerAngleYXZ(glm::mat4_cast(q), e.y, e.x, e.z);
    glm::vec3 degrees = glm::degrees(e);
    // A half turn comes out as +180 or -180 by rounding: always write +180, so that rebuilding a
    // file does not flip it.
    for (int i = 0; i < 3; ++i) {
      if (degrees[i] <= -179.9995f) degrees[i] = 180.0f;
    }
    node["rotation"] = Codec<glm::vec3>::Write(degrees, ctx);
  }
  if (t.localScale() != glm::vec3(1.0f)) node["scale"] = Codec<glm::vec3>::Write(t.localScale(), ctx);
  if (!o.components().empty()) {
    json list = json::array();
    for (const auto& c : o.components()) {
      const TypeInfo* type = TypeRegistry::Get().Find(typeid(*c));
      if (!type)
        throw DataError(file, path, "", "component '" + c->typeName() + "' is not registered and cannot be saved");
      json entry = json::object();
      entry["type"] = type->name;
      if (!c->enabled()) entry["enabled"] = false;
      for (const auto& f : type->fields) {
        // A writer that fails, for example on a reference that pathOf refuses, does not know where
        // it is; the file, object and field are added here.
        try {
          entry[f.name] = f.write(*c, ctx);
        } catch (const std::exception& e) {
          throw DataError(file, path, type->name + "." + f.name, e.what());
        }
      }
      list.push_back(std::move(entry));
    }
    node["components"] = std::move(list);
  }
  if (t.childCount() > 0) {
    json children = json::array();
    for (size_t i = 0; i < t.childCount(); ++i) {
      const GameObject& child = t.GetChild(i).gameObject();
      children.push_back(SaveNode(child, path + "/" + child.name(), file, ctx));
    }
    node["children"] = std::move(children);
  }
  return node;
}

}  // namespace

// Builds all top-level objects with one Builder before any field is read, so objects in different
// trees of the list can refer to each other. If anything throws, the trees made so far are
// destroyed with `roots`.
std::vector<std::unique_ptr<GameObject>> BuildObjects(const json& nodes, const std::string& file,
                                                      Resources& resources) {
  if (!nodes.is_array()) throw DataError(file, "", "", "expected a list of objects");
  // A list of objects is no template, so no path joins the chain; the scope is still needed to
  // start the counters.
  BuildScope scope(nullptr);
  Builder builder(file, resources);
  std::vector<std::unique_ptr<GameObject>> roots;
  for (const json& node : nodes) roots.push_back(builder.Node(node, "", t_build.baseDepth + 1));
  builder.ApplyFields();
  builder.CheckValues();
  return roots;
}

// The paths of the whole tree are collected before anything is written, because a component may
// refer to an object that is saved later.
json SaveObject(const GameObject& root, const std::string& file) {
  std::unordered_map<const GameObject*, std::string> paths;
  std::unordered_map<std::string, const GameObject*> firstByPath;
  CollectPaths(root, root.name(), paths, firstByPath);
  WriteContext ctx;
  ctx.pathOf = [&](const GameObject* o) -> std::string {
    auto it = paths.find(o);
    if (it == paths.end()) throw std::runtime_error("refers to '" + o->name() + "', which is outside what is saved");
    // On loading, a shared path leads to the first object that has it, so a reference to a later
    // sibling would come back pointing at the wrong one. It is refused here instead.
    if (firstByPath.at(it->second) != o)
      throw std::runtime_error("refers to '" + it->second + "', a name its siblings share");
    return it->second;
  };
  return SaveNode(root, root.name(), file, ctx);
}

Template::Template(std::string path, std::string file, nlohmann::json root, Resources& resources)
    : path_(std::move(path)), file_(std::move(file)), root_(std::move(root)), resources_(&resources) {}

// Makes a new tree on each call. Called for an instance inside another build, the base depth puts
// the root at the instance's depth; called on its own, the root is at depth 1.
std::unique_ptr<GameObject> Template::Build() const {
  // Straight from the parsed file: an instantiation reads the template, it never copies it.
  BuildScope scope(&path_);
  Builder builder(file_, *resources_);
  auto root = builder.Node(root_, "", t_build.baseDepth + 1);
  builder.ApplyFields();
  builder.CheckValues();
  return root;
}

// The check throws before the scene is given the tree, so after a failure nothing has been
// adopted.
std::unique_ptr<GameObject> Template::BuildFor(const Transform* parent) const {
  auto root = Build();
  CheckBuiltTree(*root, file_, parent);
  return root;
}

GameObject* Template::Instantiate(Transform* parent) const {
  Scene* scene = Engine::Get().scene();
  if (!scene) throw std::logic_error("Instantiate('" + path_ + "') with no active scene");
  // The root keeps the placement written in the template, which counts as local to `parent` when
  // there is one.
  return scene->Adopt(BuildFor(parent), parent);
}

// Position and rotation are in world space and replace those of the template's root; its scale
// stays. They are set before the scene adopts the tree, so the object joins it already in place.
GameObject* Template::Instantiate(const glm::vec3& position, const glm::quat& rotation, Transform* parent) const {
  Scene* scene = Engine::Get().scene();
  if (!scene) throw std::logic_error("Instantiate('" + path_ + "') with no active scene");
  auto root = BuildFor(parent);
  Transform& t = root->transform();
  if (parent) {
    // Local values are stored, so the parent's transform is taken out first: under an unrotated,
    // unscaled parent at (10, 0, 0), the world position (12, 0, 0) is stored as (2, 0, 0).
    t.SetLocalPosition(parent->InverseTransformPoint(position));
    t.SetLocalRotation(glm::inverse(parent->rotation()) * rotation);
  } else {
    t.SetLocalPosition(position);
    t.SetLocalRotation(rotation);
  }
  return scene->Adopt(std::move(root), parent);
}

// Built on first use and then kept, so later calls return the same object, which the template
// owns. If the build throws, prototype_ stays empty and the next call tries again.
const GameObject& Template::prototype() const {
  if (!prototype_) prototype_ = Build();
  return *prototype_;
}

}  // namespace engine

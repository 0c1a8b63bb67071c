/*
 * Reads named sprite looks from JSON with the registry's field readers and hands out pointers to
 * them by name. Find and Preload trigger LoadContentFile once, which passes the parsed file to
 * Load; Load can also be called directly and then marks the sheet as loaded, so the content file
 * is not read afterwards. Pointers from Find last until the next successful Load, which destroys
 * the old looks.
 */
#include "engine/ui/sprite_sheet.h"

#include "engine/core/log.h"
#include "engine/data/data_error.h"
#include "engine/data/registry.h"
#include "engine/data/resources.h"

#include <nlohmann/json.hpp>

namespace engine {
namespace {

const TypeInfo& SpriteType() {
  TypeRegistry& r = TypeRegistry::Get();
  if (!r.Find(typeid(Sprite))) RegisterWidgetTypes();
  return r.Require(typeid(Sprite));
}

}  // namespace

SpriteSheet::SpriteSheet() = default;
SpriteSheet::~SpriteSheet() = default;

bool SpriteSheet::IsLookField(std::string_view field) {
  if (field == "spriteName") return false;
  const TypeInfo* widget = TypeRegistry::Get().Find(typeid(Widget));
  if (widget && widget->FindField(field)) return false;
  return SpriteType().FindField(field) != nullptr;
}

void SpriteSheet::Load(const nlohmann::json& file, const std::string& shownName) {
  const TypeInfo& type = SpriteType();
  if (!file.is_object())
    throw DataError(shownName, "", "", "expected an object of named sprite looks, found " + JsonKind(file));
  // Filled aside and moved in at the end, so a throw halfway leaves looks_ as it was.
  std::map<std::string, std::unique_ptr<Sprite>, std::less<>> looks;
  for (auto entry = file.begin(); entry != file.end(); ++entry) {
    ReadContext ctx;
    ctx.file = shownName;
    ctx.objectPath = entry.key();
    if (!entry->is_object()) ctx.Fail("expected an object of Sprite fields, found " + JsonKind(*entry));
    auto look = std::make_unique<Sprite>();
    for (auto field = entry->begin(); field != entry->end(); ++field) {
      ctx.field = "Sprite." + field.key();
      // Must come before the read below: it proves that FindField returns non-null.
      if (!IsLookField(field.key())) ctx.Fail("not a field of a sprite's look");
      type.FindField(field.key())->read(*look, field.value(), ctx);
    }
    const ValueContext values{shownName, entry.key(), "Sprite."};
    // Run after all fields are read, since a check sees the whole look, defaults included.
    for (const ValueCheckFn& check : type.valueChecks) check(*look, values);
    looks.emplace(entry.key(), std::move(look));
  }
  looks_ = std::move(looks);
  shownName_ = shownName;
  loaded_ = true;
  reportedMissing_.clear();
}

void SpriteSheet::LoadContentFile() {
  // Set before the read, so that a missing content folder is logged once, not on each Find.
  loaded_ = true;
  if (!Resources::Exists()) {
    log::Error("no content folder: the named sprite looks of {} are missing", kFile);
    return;
  }
  Resources& res = Resources::Get();
  // A broken file stops the game (DataError), as a broken level does.
  const auto path = res.AssetFile(kFile);
  shownName_ = res.ShownName(path);
  Load(Resources::ReadJson(path, shownName_), shownName_);
}

const Sprite* SpriteSheet::Find(std::string_view name) {
  if (!loaded_) LoadContentFile();
  if (auto it = looks_.find(name); it != looks_.end()) return it->second.get();
  if (reportedMissing_.insert(std::string(name)).second) {
    log::Error("{}: no sprite look named '{}'; sprites that name it draw nothing", shownName_, name);
  }
  return nullptr;
}

}  // namespace engine

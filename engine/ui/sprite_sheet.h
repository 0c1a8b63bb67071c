// SpriteSheet: the named sprite looks of content/ui/sprites.json, which a Sprite picks by its
// `spriteName` ("select_01", "coin").
//
// The file is one object from names to looks. A look is an object of the Sprite fields that say
// how a sprite looks (every field of Sprite but its place and size, which are Widget's, and
// `spriteName` itself), written as in a scene file: they are read with the component registry's
// own readers of Sprite, so a field means the same in both. Fields a look leaves out keep
// Sprite's defaults: a named look never depends on the widget that shows it.
//
// Main thread only.
#pragma once

#include "engine/ui/widget.h"

#include <nlohmann/json_fwd.hpp>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace engine {

class SpriteSheet {
 public:
  static constexpr const char* kFile = "ui/sprites.json";

  SpriteSheet();
  ~SpriteSheet();
  SpriteSheet(const SpriteSheet&) = delete;
  SpriteSheet& operator=(const SpriteSheet&) = delete;

  // The look called `name`, the file being read from the content folder on first use. Null when
  // there is none; logged once per name. A file that cannot be read or holds a broken look throws
  // DataError (naming the file, the look and the field) from that first use.
  const Sprite* Find(std::string_view name);

  // Reads the content file now, if it has not been read: throws as the first Find would.
  void Preload() {
    if (!loaded_) LoadContentFile();
  }

  // Replaces every look with those of a parsed file. Throws DataError naming `shownName`, the
  // look and the field when a look is not an object of look fields with good values; the looks
  // stay as they were then.
  void Load(const nlohmann::json& file, const std::string& shownName);

  // Whether `field` of Sprite belongs to its look.
  static bool IsLookField(std::string_view field);

  size_t size() const { return looks_.size(); }

 private:
  void LoadContentFile();

  bool loaded_ = false;
  std::string shownName_ = kFile;
  std::map<std::string, std::unique_ptr<Sprite>, std::less<>> looks_;
  std::set<std::string, std::less<>> reportedMissing_;
};

}  // namespace engine

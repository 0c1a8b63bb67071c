// What a scene needs made before it shows: the templates it names and the asset files (meshes,
// sounds ...) that it and those templates name, found by reading the files alone.
//
// Every text value of the scene file is looked at:
// - a resource path whose last part has an extension ("meshes/pin.json") is an asset;
// - a resource path without one that names a template file ("Effects/PinPop") is a template, and
//   that template's file is read and looked at the same way, once.
// A list whose entries are all templates is a catalogue that the game picks from while it runs
// (the levels); its entries are not followed. The game names the ones it will need at once as
// `moreTemplates`.
//
// Reads files only, never the content cache: safe on a worker thread.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

namespace engine {

class Resources;

struct SceneAssets {
  std::vector<std::string> templates;  // resource paths, each once, in the order first met
  std::vector<std::string> assets;     // resource paths, each once, in the order first met
};

// A template file that is missing or broken is left out: loading the scene reports it properly.
SceneAssets CollectSceneAssets(const nlohmann::json& scene, const Resources& resources,
                               const std::vector<std::string>& moreTemplates = {});

}  // namespace engine

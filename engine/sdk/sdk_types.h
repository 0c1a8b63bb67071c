// Registers the SDK layer's components (the video overlay and its close handler) with the
// component registry; the app calls it where it registers the game's types.
#pragma once

namespace engine::sdk {

void RegisterSdkTypes();

}  // namespace engine::sdk

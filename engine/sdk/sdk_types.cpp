/*
 * Makes VideoOverlay known to the type registry, with ButtonClose callable by its name.
 */
#include "engine/sdk/sdk_types.h"

#include "engine/data/registry.h"
#include "engine/sdk/video_overlay.h"

namespace engine::sdk {

void RegisterSdkTypes() {
  TypeRegistry::Get().Register<VideoOverlay>("VideoOverlay").Method("ButtonClose", &VideoOverlay::ButtonClose);
}

}  // namespace engine::sdk

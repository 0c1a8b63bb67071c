/*
 * Defines the one shared volume, which starts at full level.
 */
#include "engine/audio/listener.h"

namespace engine {
ListenerVolume AudioListener::volume{1.0f};
}  // namespace engine

#include "engine/audio/listener.h"

namespace engine {
float AudioListener::volume = 1.0f;
}  // namespace engine

#pragma once
namespace pinflick {
// Registers every component type of the game and of the engine's toolkits, once, before any
// scene or template is loaded.
void RegisterGameTypes();
}  // namespace pinflick

#pragma once
namespace pinflick {
// Registers every component type of the play field.
void RegisterPlayfieldTypes();
}  // namespace pinflick

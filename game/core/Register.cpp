/*
 * Fills the type registry by calling one register function per group of types, the engine's
 * toolkits first and the game's own after them. A component type missing from these calls is not
 * registered here for scenes to use.
 */
#include "game/core/Register.h"

#include "game/core/DataManager.h"
#include "game/core/GameManager.h"
#include "game/core/LoadingPanel.h"
#include "game/core/TemplateManager.h"
#include "engine/render/mesh.h"
#include "engine/render/render_types.h"
#include "engine/ui/widget.h"
#include "game/playfield/Register.h"
#include "game/services/SDKCombo.h"
#include "game/ui/Panels.h"

namespace pinflick {

void RegisterGameTypes() {
  engine::RegisterWidgetTypes();
  engine::RegisterMeshTypes();
  engine::RegisterRenderTypes();
  RegisterGameManager();
  RegisterTemplateManager();
  RegisterDataManager();
  RegisterLoadingPanel();
  RegisterPlayfieldTypes();
  RegisterUiTypes();
  RegisterServiceTypes();
}

}  // namespace pinflick

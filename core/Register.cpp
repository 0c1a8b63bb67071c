/*
 * Runs the registration of the engine's widget, mesh and render types and then that of the game's
 * own, so a program sets them all up with a single call.
 */
#include "core/Register.h"

#include "core/DataManager.h"
#include "core/GameManager.h"
#include "core/LoadingPanel.h"
#include "core/TemplateManager.h"
#include "engine/render/mesh.h"
#include "engine/render/render_types.h"
#include "engine/ui/widgets.h"
#include "playfield/Register.h"
#include "ui/Panels.h"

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
}

}  // namespace pinflick

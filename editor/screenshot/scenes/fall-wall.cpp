// The Fall wall dialog as the user opens it.
#include "editor/FallWallDlg.h"
#include "editor/screenshot/Scenes.h"

namespace {

void Drive(const std::string&) { SceneShowForm(*FallWallForm); }

const TSceneRegistration registration("fall-wall", &Drive);

}  // namespace

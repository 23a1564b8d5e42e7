// The Move apart dialog as the user opens it, its description and options.
#include "editor/MoveApart.h"
#include "editor/screenshot/Scenes.h"

namespace {

void Drive(const std::string&) { SceneShowForm(*MoveApartForm); }

const TSceneRegistration registration("move-apart", &Drive);

}  // namespace

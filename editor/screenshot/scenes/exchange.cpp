// The Exchange place dialog as the user opens it.
#include "editor/ExchangePlace.h"
#include "editor/screenshot/Scenes.h"

namespace {

void Drive(const std::string&) { SceneShowForm(*ExchangePlaceForm); }

const TSceneRegistration registration("exchange", &Drive);

}  // namespace

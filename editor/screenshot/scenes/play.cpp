// The scene without a name: the file playing in the preview.
#include "editor/Preview.h"
#include "editor/screenshot/Scenes.h"

namespace {

void Drive(const std::string&) { GifPreview->RunGif->Click(); }

const TSceneRegistration registration("play", &Drive);

}  // namespace

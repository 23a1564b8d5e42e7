// The import wizard on the file, with its thumbnails and the third frame
// selected and shown at its real size.
#include "editor/MapDlg.h"
#include "editor/Main.h"
#include "editor/screenshot/Scenes.h"

namespace {

void Drive(const std::string&) {
  Rozora->MapofGIF1->Click();
  if (!MapForm) return;
  if (MapForm->ImagePicker->Count() > 2) {
    MapForm->ImagePicker->SetItemIndex(2);
    MapForm->ImagePickerClick(MapForm->ImagePicker);
  }
  SceneWait(300);
}

const TSceneRegistration registration("import", &Drive);

}  // namespace

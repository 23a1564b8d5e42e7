// The File menu open over the main window, with its separators.
#include <QMenu>
#include <QMenuBar>

#include "editor/Main.h"
#include "editor/screenshot/Scenes.h"

namespace {

void Drive(const std::string&) {
  QMenuBar* bar = Rozora->MainMenu1->Bar();
  const QRect item = bar->actionGeometry(Rozora->File1->Action());
  Rozora->File1->Menu()->popup(bar->mapToGlobal(item.bottomLeft()));
  SceneWait(300);
}

const TSceneRegistration registration("menu", &Drive);

}  // namespace

/*
 * Brings up the editor's windows behind a splash window. The splash is owned locally, while
 * LoadForm only borrows it; the other windows are made through the application into their globals.
 * Code that uses one of those globals relies on this function having run.
 */
#include "editor/Startup.h"

#include <memory>

#include "editor/EditPropDlg.h"
#include "editor/ExchangePlace.h"
#include "editor/ExtensTypeDlg.h"
#include "editor/FallWallDlg.h"
#include "editor/LinesDlg.h"
#include "editor/LoadingDlg.h"
#include "editor/Main.h"
#include "editor/MoveApart.h"
#include "editor/MoveFrameDlg.h"
#include "editor/NewGIF.h"
#include "editor/OpenWizDlg.h"
#include "editor/OptionDlg.h"
#include "editor/PrevWizDlj.h"
#include "editor/Preview.h"
#include "editor/RainDFlg.h"
#include "editor/SaveJPEGDlg.h"

void CreateEditorWindows(TApplication& application) {
  application.SetIcon("pelisko");
  auto splash = std::make_unique<TLoadForm>();
  LoadForm = splash.get();
  splash->Show();
  // Painted and pumped now, because creating the windows below keeps this thread busy and the
  // splash would otherwise stay blank.
  splash->Repaint();
  application.ProcessMessages();

  application.Initialize();
  application.SetTitle("Pelisko Pro");
  application.CreateForm(Rozora);
  application.CreateForm(GifPreview);
  application.CreateForm(CreateGIFForm);
  application.CreateForm(OptionForm);
  application.CreateForm(OpenWizForm);
  application.CreateForm(SaveJPEGForm);
  application.CreateForm(FallWallForm);
  application.CreateForm(RainForm);
  application.CreateForm(MoveApartForm);
  application.CreateForm(LinesForm);
  application.CreateForm(PreviewWizForm);
  application.CreateForm(ExchangePlaceForm);
  application.CreateForm(MoveFrameForm);
  application.CreateForm(EditPropertyForm);
  application.CreateForm(ExtensType);

  splash->Hide();
  // Freed only after the last window exists.
  splash.reset();
}

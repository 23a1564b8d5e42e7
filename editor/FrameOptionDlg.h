// The global palette window: the project's global colour table as a grid of
// colour cells, the colour under the pointer read out in the status bar, and
// a click on a cell to change that colour.
#pragma once

#include "editor/core/PaletteGrid.h"
#include "editor/core/Project.h"
#include "gif/GIFColorMap.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/PaintBox.h"

class TFrameOptionForm : public TForm {
public:
  TFrameOptionForm();
  ~TFrameOptionForm() override;

  TPanel* Panel2;
  TToolBar* ToolBar1;
  TToolButton* ExitButton;
  TPaintBox* PaintBoxPalette;
  TStatusBar* StatusBar1;
  TColorDialog ColorDialog1;

  // The grid as last laid out, and whether a table with colours is laid out.
  TPaletteGrid Grid;
  bool HasColorMap = false;

  // Lays the grid out for table's colours and paints it at once. The window
  // does not keep the table: it paints, reads out and changes the global
  // table of the preview's copy as it is at that moment.
  void ShowColorMap(TGIFColorMap* table);
  // The table shown: the preview's copy's global table (none while no
  // project is open).
  TGIFColorMap* ShownTable() const;

  void FormShow(TPersistent* Sender);
  void FormResize(TPersistent* Sender);
  void PaintBoxPalettePaint(TPersistent* Sender);
  void PaintBoxPaletteMouseMove(TPersistent* Sender, TShiftState Shift, Integer X, Integer Y);
  void PaintBoxPaletteMouseUp(TPersistent* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  void ExitButtonClick(TPersistent* Sender);
  void FormClose(TPersistent* Sender, TCloseAction& Action);

private:
  TProjectSubscription listener_;
};

extern TFrameOptionForm* FrameOptionForm;

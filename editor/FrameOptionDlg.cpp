#include "editor/FrameOptionDlg.h"

#include <algorithm>

#include "editor/EditorServices.h"
#include "gif/GIFImage.h"

TFrameOptionForm* FrameOptionForm = nullptr;

TFrameOptionForm::TFrameOptionForm() {
  SetFormStyle(fsMDIChild);
  SetCaption("Gif global palette");
  SetBounds(253, 204, 413, 222);

  Panel2 = Add<TPanel>(this);
  Panel2->SetAlign(alClient);
  Panel2->SetBevelOuter(bvLowered);
  ToolBar1 = Add<TToolBar>(Panel2);
  ToolBar1->SetAlign(alTop);
  ToolBar1->SetImages(EditorImages());
  ExitButton = MakeToolButton(*this, ToolBar1, tbsButton, "Выход", "Close|Close Gif global palette",
                              "close");
  ExitButton->SetWidth(52);
  ExitButton->SetCursor(crHandPoint);
  ToolBar1->Arrange();
  StatusBar1 = Add<TStatusBar>(Panel2);
  for (const char* text : {"Index:", "Color", "Red", "Green", "Blue", "Hex"}) StatusBar1->AddPanel(80, text);
  StatusBar1->AddPanel(100);
  // The read-out's panels are wide enough for their widest texts in the
  // bar's font, and the window for the six of them.
  const Integer readout = StatusBar1->FitPanels(
      {{"Index:255"}, WidestColorTexts(), {"Red:255"}, {"Green:255"}, {"Blue:255"}, WidestHexTexts()});
  SetBounds(Left(), Top(), Width() + std::max<Integer>(readout - StatusBar1->Width(), 0), Height());
  PaintBoxPalette = Add<TPaintBox>(Panel2);
  PaintBoxPalette->SetAlign(alClient);
  ColorDialog1.FullOpen = true;

  OnShow = [this](TPersistent* s) { FormShow(s); };
  OnResize = [this](TPersistent* s) { FormResize(s); };
  OnClose = [this](TPersistent* s, TCloseAction& a) { FormClose(s, a); };
  ExitButton->OnClick = [this](TPersistent* s) { ExitButtonClick(s); };
  PaintBoxPalette->OnPaint = [this](TPersistent* s) { PaintBoxPalettePaint(s); };
  PaintBoxPalette->OnMouseMove = [this](TPersistent* s, TShiftState shift, Integer x, Integer y) {
    PaintBoxPaletteMouseMove(s, shift, x, y);
  };
  PaintBoxPalette->OnMouseUp = [this](TPersistent* s, TMouseButton button, TShiftState shift, Integer x,
                                      Integer y) { PaintBoxPaletteMouseUp(s, button, shift, x, y); };
  // A changed project is laid out afresh: its table may hold other colours
  // or none, and a closed project leaves the box empty. One colour set
  // keeps the layout; extensions and settings leave the table as it is.
  if (TProject* project = EditorProject())
    listener_ = project->AddListener([this](const TProjectChange& change) {
      switch (change.Event) {
        case TProjectEvent::ExtensionsChanged:
        case TProjectEvent::SettingsChanged: return;
        case TProjectEvent::ColorTableChanged: PaintBoxPalette->Repaint(); return;
        default: break;
      }
      if (TGIFColorMap* table = ShownTable()) {
        ShowColorMap(table);
        return;
      }
      HasColorMap = false;
      PaintBoxPalette->Repaint();
    });
  // An MDI child is shown as it is made: its show handler runs now, on the
  // project of the running editor, which the subscription above holds.
  FormShow(this);
}

TFrameOptionForm::~TFrameOptionForm() {
  if (FrameOptionForm == this) FrameOptionForm = nullptr;
}

TGIFColorMap* TFrameOptionForm::ShownTable() const {
  TProject* project = listener_.OpenProject();
  TGIFImage* copy = project && project->View() ? project->View()->ShownCopy() : nullptr;
  return copy ? &copy->GlobalColorTable() : nullptr;
}

void TFrameOptionForm::ShowColorMap(TGIFColorMap* table) {
  if (!listener_.OpenProject() || !table) return;
  if (table->UsedEntries() == 0) {
    HasColorMap = false;
    PaintBoxPalette->Repaint();
    return;
  }
  HasColorMap = true;
  Grid = TPaletteGrid::Layout(table->UsedEntries(), PaintBoxPalette->ClientWidth(),
                              PaintBoxPalette->ClientHeight());
  PaintBoxPalette->Repaint();
}

void TFrameOptionForm::FormShow(TPersistent*) {
  if (listener_.OpenProject()) ShowColorMap(ShownTable());
}

void TFrameOptionForm::FormResize(TPersistent*) { ShowColorMap(ShownTable()); }

void TFrameOptionForm::PaintBoxPalettePaint(TPersistent*) {
  if (!listener_.OpenProject() || !HasColorMap) return;
  TGIFColorMap* table = ShownTable();
  if (!table || table->UsedEntries() == 0) return;
  // The grid is laid out for what is painted: the box at its size now (the
  // window's first layout may size it after the show handler ran) and the
  // table as it is now (another command may have replaced it), so that no
  // cell stands for a colour the table no longer has.
  Grid = TPaletteGrid::Layout(table->UsedEntries(), PaintBoxPalette->ClientWidth(), PaintBoxPalette->ClientHeight());
  PaintPaletteGrid(*PaintBoxPalette->Canvas(), Grid, *table, PaintBoxPalette->ClipRect(), PaintBoxPalette->Color(),
                   PaintBoxPalette->Color());
}

void TFrameOptionForm::PaintBoxPaletteMouseMove(TPersistent*, TShiftState, Integer X, Integer Y) {
  TGIFColorMap* table = ShownTable();
  Integer index = HasColorMap ? Grid.IndexAt(X, Y) : -1;
  if (!table || index >= table->UsedEntries()) index = -1;
  const TPaletteReadout readout = PaletteReadout(index, index < 0 ? 0 : table->GetEntry(index));
  for (Integer i = 0; i < 6; ++i) StatusBar1->Panels(i)->SetText(readout.Texts[i]);
}

void TFrameOptionForm::PaintBoxPaletteMouseUp(TPersistent*, TMouseButton, TShiftState, Integer X, Integer Y) {
  TGIFColorMap* table = ShownTable();
  const Integer index = HasColorMap ? Grid.IndexAt(X, Y) : -1;
  if (!table || index < 0 || index >= table->UsedEntries()) return;
  ColorDialog1.Color = table->GetEntry(index);
  if (!ColorDialog1.Execute()) return;
  // The dialog may have run events that replaced the copy: look it up again.
  table = ShownTable();
  if (!table || index >= table->UsedEntries()) return;
  // The project takes the new colour and tells every window, this one too.
  listener_.OpenProject()->SetGlobalColor(index, ColorDialog1.Color);
}

void TFrameOptionForm::ExitButtonClick(TPersistent*) { Close(); }

void TFrameOptionForm::FormClose(TPersistent*, TCloseAction& Action) {
  Action = caFree;
  FrameOptionForm = nullptr;
}

// The frame editor's window: its bands, the frame image and the status
// read-out, the mouse handlers that hand the pointer to the tool that is
// down, the pen and brush settings, and the showing of its model (the
// marker, the floating picture, Undo and Redo). What it needs of the main
// window comes through the editor's services, the project through the
// project core.
#include "editor/Client.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "editor/EditorServices.h"
#include "editor/core/PaletteGrid.h"
#include "editor/core/Project.h"
#include "platform/graphics/Clipbrd.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"

TGifClientForm* GifClientForm = nullptr;

namespace {

// The pen and brush style lists: one entry per style, "0" up.
constexpr Integer kPenStyles = 7;
constexpr Integer kBrushStyles = 8;
// Pen widths the width box takes.
constexpr Integer kMaxPenWidth = 1000;

struct NamedColor {
  const char* name;
  TColor color;
};
constexpr NamedColor kBasicColors[] = {
    {"clBlack", 0x000000},  {"clMaroon", 0x000080}, {"clGreen", 0x008000}, {"clOlive", 0x008080},
    {"clNavy", 0x800000},   {"clPurple", 0x800080}, {"clTeal", 0x808000},  {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF},    {"clLime", 0x00FF00},  {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},   {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00}, {"clWhite", 0xFFFFFF},
};

// A real number to the nearest integer, halves to even.
Integer RoundHalfEven(double value) { return static_cast<Integer>(std::nearbyint(value)); }

// The pen width in the box: a whole number from 1 to 1000, else none.
bool PenWidthOf(const std::string& text, Integer& width) {
  if (text.empty() || text.size() > 4) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  width = std::stoi(text);
  return width >= 1 && width <= kMaxPenWidth;
}

}  // namespace

std::string ColorText(TColor color) {
  for (const NamedColor& named : kBasicColors)
    if (named.color == color) return named.name;
  char text[16];
  std::snprintf(text, sizeof text, "$%08X", static_cast<unsigned>(color));
  return text;
}

std::string HexText(TColor color) {
  const unsigned value = static_cast<unsigned>(color);
  char text[16];
  std::snprintf(text, sizeof text, "%02X%02X%02X", value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
  return text;
}

TLabel* TGifClientForm::BandLabel(TWinControl* parent, const std::string& text, Integer left, bool heading) {
  TLabel* label = Add<TLabel>(parent);
  label->SetCaption(text);
  label->SetBounds(left, 6, label->Width(), label->Height());
  if (heading) label->SetFont({"", 0, 0, true, false, clPurple});
  return label;
}

TGifClientForm::TGifClientForm() {
  SetFormStyle(fsMDIChild);
  SetCaption("Editing frame");
  SetBounds(197, 202, 507, 270);

  ControlBar1 = Add<TControlBar>(this);
  ControlBar1->SetAlign(alTop);
  // Each band's controls from left to right, every label as wide as its
  // text at the window's font.
  Integer x = 0;
  const auto place = [&x](TControl* control, Integer width, Integer gap) {
    control->SetBounds(x, 2, width, 21);
    x += width + gap;
  };
  const auto label = [&](TWinControl* band, const std::string& text, bool heading = false) {
    TLabel* made = BandLabel(band, text, x, heading);
    x += made->Width() + 4;
  };
  Panel1 = Add<TPanel>(ControlBar1);
  Panel1->SetBevelOuter(bvNone);
  x = 2;
  label(Panel1, "Pen:", true);
  label(Panel1, "Width");
  PenWidthEdit = Add<TEditN>(Panel1);
  PenWidthEdit->SetText("1");
  place(PenWidthEdit, 33, 6);
  label(Panel1, "Color");
  ColorShape = Add<TShape>(Panel1);
  place(ColorShape, 43, 1);
  ChangePenColor = Add<TSpeedButton>(Panel1);
  ChangePenColor->SetCaption("...");
  ChangePenColor->SetFlat(true);
  place(ChangePenColor, 21, 6);
  label(Panel1, "Style");
  PenStyleCB = Add<TComboBox>(Panel1);
  place(PenStyleCB, 145, 3);
  Panel1->SetBounds(11, 2, x, 24);

  Panel2 = Add<TPanel>(ControlBar1);
  Panel2->SetBevelOuter(bvNone);
  x = 2;
  label(Panel2, "Brush:", true);
  label(Panel2, "Color");
  BrushShape = Add<TShape>(Panel2);
  place(BrushShape, 43, 1);
  ChangeBrushColor = Add<TSpeedButton>(Panel2);
  ChangeBrushColor->SetCaption("...");
  ChangeBrushColor->SetFlat(true);
  place(ChangeBrushColor, 21, 6);
  label(Panel2, "Style");
  BrushStyleCB = Add<TComboBox>(Panel2);
  place(BrushStyleCB, 137, 3);
  Panel2->SetBounds(11, 30, x, 24);
  ControlBar1->AdjustSize();

  StatusBar1 = Add<TStatusBar>(this);
  StatusBar1->SetAlign(alBottom);
  const char* texts[] = {"X", "Y", "Color", "Red", "Green", "Blue", "Hex", ""};
  const Integer widths[] = {50, 50, 80, 80, 80, 80, 80, 100};
  for (int i = 0; i < 8; ++i) StatusBar1->AddPanel(widths[i], texts[i]);

  ScrollBox1 = Add<TScrollBox>(this);
  ScrollBox1->SetAlign(alClient);
  ImagePanel = Add<TPanel>(ScrollBox1);
  ImagePanel->SetBevelOuter(bvRaised);
  ImagePanel->SetBevelInner(bvLowered);
  ImagePanel->SetBounds(10, 10, 8, 8);
  FramePaint = Add<TImage>(ImagePanel);
  FramePaint->SetStretch(true);
  SelPanel = Add<TShape>(ImagePanel);
  SelPanel->SetPenStyle(psDot);
  SelPanel->SetBrushStyle(bsClear);
  SelPanel->Hide();
  SelectImage = Add<TImage>(ImagePanel);
  SelectImage->SetCursor(crHandPoint);
  SelectImage->Hide();
  // The model edits the bitmap the frame image shows, and the window shows
  // each change of it.
  Model.UseBitmap(*FramePaint->Picture()->Bitmap());
  Model.OnChange = [this](TFrameEditEvent event) { ModelChanged(event); };
  Model.OnRubberBandEnded = [this] { ApplyToolSettings(); };
  Model.MaySelect = [this] { return SelectionAllowed(); };

  FramePaint->OnMouseDown = [this](TPersistent*, TMouseButton b, TShiftState s, Integer x, Integer y) {
    FramePaintMouseDown(b, s, x, y);
  };
  FramePaint->OnMouseMove = [this](TPersistent*, TShiftState s, Integer x, Integer y) { FramePaintMouseMove(s, x, y); };
  FramePaint->OnMouseUp = [this](TPersistent*, TMouseButton b, TShiftState s, Integer x, Integer y) {
    FramePaintMouseUp(b, s, x, y);
  };
  SelectImage->OnMouseDown = [this](TPersistent*, TMouseButton b, TShiftState s, Integer x, Integer y) {
    SelectImageMouseDown(b, s, x, y);
  };
  SelectImage->OnMouseMove = [this](TPersistent*, TShiftState s, Integer x, Integer y) {
    SelectImageMouseMove(s, x, y);
  };
  SelectImage->OnMouseUp = [this](TPersistent*, TMouseButton b, TShiftState s, Integer x, Integer y) {
    SelectImageMouseUp(b, s, x, y);
  };
  PenWidthEdit->OnChange = [this](TPersistent* s) { PenWidthEditChange(s); };
  ChangePenColor->OnClick = [this](TPersistent* s) { ChangePenColorClick(s); };
  ChangeBrushColor->OnClick = [this](TPersistent* s) { ChangeBrushColorClick(s); };
  PenStyleCB->OnChange = [this](TPersistent* s) { PenStyleCBChange(s); };
  PenStyleCB->SetOwnerDraw(16);
  PenStyleCB->OnDrawItem = [this](TPersistent*, TCanvas& c, Integer i, const TRect& r) { PenStyleCBDrawItem(c, i, r); };
  BrushStyleCB->SetOwnerDraw(16);
  BrushStyleCB->OnDrawItem = [this](TPersistent*, TCanvas& c, Integer i, const TRect& r) {
    BrushStyleCBDrawItem(c, i, r);
  };
  BrushStyleCB->OnChange = [this](TPersistent* s) { BrushStyleCBChange(s); };
  OnShow = [this](TPersistent* s) { FormShow(s); };
  OnCloseQuery = [this](TPersistent* s, bool& c) { FormCloseQuery(s, c); };
  OnClose = [this](TPersistent* s, TCloseAction& a) { FormClose(s, a); };

  // FormCreate: the style lists.
  for (Integer i = 0; i < kPenStyles; ++i) PenStyleCB->Items().Add(IntToStr(i));
  for (Integer i = 0; i < kBrushStyles; ++i) BrushStyleCB->Items().Add(IntToStr(i));
  PenStyleCB->SetItemIndex(0);
  BrushStyleCB->SetItemIndex(0);
  // Before the project is replaced or its frames move or go, the editor
  // closes with its question, so that it never stores into another frame
  // or project; Cancel there stops the command.
  if (TProject* project = EditorProject()) guard_ = project->AddGuard([this] { return CloseBeforeChange(); });
  FormShow(this);
}

TGifClientForm::~TGifClientForm() {
  StopGuarding();
  if (GifClientForm == this) GifClientForm = nullptr;
}

void TGifClientForm::StopGuarding() { guard_.Reset(); }

bool TGifClientForm::CloseBeforeChange() {
  Close();
  return closed_;
}

TBitmap& TGifClientForm::FrameBitmap() { return Model.Frame(); }

void TGifClientForm::ModelChanged(TFrameEditEvent event) {
  switch (event) {
    case TFrameEditEvent::Modified:
      StatusBar1->Panels(7)->SetText(Model.MarkerText());
      break;
    case TFrameEditEvent::History:
      EditorEnableUndo(Model.CanUndo());
      EditorEnableRedo(Model.CanRedo());
      break;
    case TFrameEditEvent::SelectionMade: {
      TBitmap& picture = Model.FloatingPicture();
      SelectImage->Picture()->Bitmap()->Assign(&picture);
      const TPoint origin = Model.SelectionOrigin();
      PlaceSelection(origin.X, origin.Y, picture.Width(), picture.Height());
      SelectImage->Show();
      SelPanel->Show();
      break;
    }
    case TFrameEditEvent::SelectionMoved: {
      // The dotted frame follows the drag; the picture moves on the release.
      const TPoint origin = Model.SelectionOrigin();
      SelPanel->SetBounds(FramePaint->Left() + origin.X - 1, FramePaint->Top() + origin.Y - 1, SelPanel->Width(),
                          SelPanel->Height());
      break;
    }
    case TFrameEditEvent::SelectionGone:
      SelectImage->Hide();
      SelPanel->Hide();
      break;
    case TFrameEditEvent::Pixels:
      FramePaint->Invalidate();
      break;
  }
}

void TGifClientForm::FitReadOut() {
  // The widest texts each panel shows (digits and letters differ in width
  // from font to font), in the font the bar paints with.
  const std::vector<std::vector<std::string>> widest = {
      {"X:-99999"},
      {"Y:-99999"},
      WidestColorTexts(),
      {"Red:255"},
      {"Green:255"},
      {"Blue:255"},
      WidestHexTexts(),
      {"Modified"}};
  const Integer panels = StatusBar1->FitPanels(widest);
  // The window is wide enough for every panel, the marker's included.
  SetBounds(Left(), Top(), std::max(Width(), panels + Width() - ClientWidth()), Height());
}

void TGifClientForm::OpenOn(TBitmap& picture, Integer index, const TPixelMask& transparent) {
  FitReadOut();
  SetPanelSize(picture.Width() + 8, picture.Height() + 8);
  Model.Open(picture, index, transparent);
  BaseWidth = ImagePanel->Width();
  BaseHeight = ImagePanel->Height();
  // The swatches and the width box show the canvas's pen and brush.
  TCanvas& canvas = Model.Canvas();
  BrushShape->SetBrushColor(canvas.Brush()->Color());
  ColorShape->SetBrushColor(canvas.Pen()->Color());
  ColorShape->SetPenColor(canvas.Pen()->Color());
  PenWidthEdit->SetText(IntToStr(canvas.Pen()->Width()));
}

// ---------------------------------------------------------------------------
// The pointer and the tools

TPoint TGifClientForm::MapPointer(Integer X, Integer Y) {
  TBitmap& bitmap = FrameBitmap();
  const Integer D = std::max(FramePaint->Width(), 1);
  const Integer E = std::max(FramePaint->Height(), 1);
  return {RoundHalfEven(static_cast<double>(X) * bitmap.Width() / D),
          RoundHalfEven(static_cast<double>(Y) * bitmap.Height() / E)};
}

TToolKind TGifClientForm::CurrentTool() const { return EditorDrawingTool(); }

void TGifClientForm::FramePaintMouseDown(TMouseButton Button, TShiftState, Integer X, Integer Y) {
  // A second button while a press is followed is ignored: the first one's
  // release ends the shape and restores the pen mode.
  if (Drawing) return;
  const TToolKind kind = CurrentTool();
  if (kind == TToolKind::Cursor) return;
  TPoint p = MapPointer(X, Y);
  p.X -= 1;
  p.Y -= 1;
  TCanvas& canvas = Model.Canvas();
  if (kind == TToolKind::Picker) {
    // Outside the frame there is no colour to pick.
    if (p.X < 0 || p.Y < 0 || p.X >= FrameBitmap().Width() || p.Y >= FrameBitmap().Height()) return;
    const TColor color = canvas.Pixels(p.X, p.Y);
    if (Button == mbLeft) {
      ColorShape->SetBrushColor(color);
      ColorShape->SetPenColor(color);
      canvas.Pen()->SetColor(color);
    } else if (Button == mbRight) {
      BrushShape->SetBrushColor(color);
      canvas.Brush()->SetColor(color);
    }
    return;
  }
  if (HasFloatingSelection()) StampSelection();
  Model.Snapshot();
  Drawing = true;
  pressed_ = Button;
  Model.StartX = Model.LastX = p.X;
  Model.StartY = Model.LastY = p.Y;
  tool_ = Model.Follow(kind);
  tool_->Press(Model, p.X, p.Y);
  FramePaint->Invalidate();
}

void TGifClientForm::ShowReadOut(Integer x, Integer y) {
  TBitmap& bitmap = FrameBitmap();
  const bool inside = x >= 0 && y >= 0 && x < bitmap.Width() && y < bitmap.Height();
  const TColor c = inside ? Model.Canvas().Pixels(x, y) : static_cast<TColor>(-1);
  const unsigned value = static_cast<unsigned>(c);
  StatusBar1->Panels(0)->SetText("X:" + IntToStr(x));
  StatusBar1->Panels(1)->SetText("Y:" + IntToStr(y));
  StatusBar1->Panels(2)->SetText("Color:" + ColorText(c));
  StatusBar1->Panels(3)->SetText("Red:" + IntToStr(value & 0xFF));
  StatusBar1->Panels(4)->SetText("Green:" + IntToStr((value >> 8) & 0xFF));
  StatusBar1->Panels(5)->SetText("Blue:" + IntToStr((value >> 16) & 0xFF));
  StatusBar1->Panels(6)->SetText("Hex:" + HexText(c));
}

void TGifClientForm::FramePaintMouseMove(TShiftState, Integer X, Integer Y) {
  const TPoint p = MapPointer(X, Y);
  ShowReadOut(p.X, p.Y);
  if (!Drawing || !tool_) return;
  tool_->Move(Model, p.X, p.Y);
  Model.LastX = p.X;
  Model.LastY = p.Y;
  FramePaint->Invalidate();
}

void TGifClientForm::FramePaintMouseUp(TMouseButton Button, TShiftState, Integer X, Integer Y) {
  if (!Drawing || Button != pressed_) return;
  Drawing = false;
  std::unique_ptr<TDrawTool> tool = std::move(tool_);
  if (!tool) return;
  const TPoint p = MapPointer(X, Y);
  const bool completed = tool->Release(Model, p.X, p.Y, X, Y);
  FramePaint->Invalidate();
  if (!completed) return;
  if (tool->EndsRubberBand()) Model.EndRubberBand();
  Model.SetModified(true);
}

// ---------------------------------------------------------------------------
// Pen and brush

void TGifClientForm::ApplyToolSettings() {
  TCanvas& canvas = Model.Canvas();
  canvas.Pen()->SetColor(ColorShape->PenColor());
  Integer width = 1;
  if (PenWidthOf(PenWidthEdit->Text(), width)) canvas.Pen()->SetWidth(width);
  canvas.Brush()->SetColor(BrushShape->BrushColor());
  canvas.Pen()->SetStyle(static_cast<TPenStyle>(std::max(PenStyleCB->ItemIndex(), 0)));
  canvas.Brush()->SetStyle(static_cast<TBrushStyle>(std::max(BrushStyleCB->ItemIndex(), 0)));
}

void TGifClientForm::PenWidthEditChange(TPersistent*) {
  const std::string text = PenWidthEdit->Text();
  if (text.empty()) return;
  Integer width = 0;
  if (!PenWidthOf(text, width)) {
    // Refused at the box: it goes back to the width the canvas has.
    PenWidthEdit->SetText(IntToStr(Model.Canvas().Pen()->Width()));
    return;
  }
  ApplyToolSettings();
}

void TGifClientForm::ChangePenColorClick(TPersistent*) {
  ColorDialog1.Color = ColorShape->BrushColor();
  if (!ColorDialog1.Execute()) return;
  ColorShape->SetBrushColor(ColorDialog1.Color);
  ColorShape->SetPenColor(ColorDialog1.Color);
  ApplyToolSettings();
}

void TGifClientForm::ChangeBrushColorClick(TPersistent*) {
  ColorDialog1.Color = BrushShape->BrushColor();
  if (!ColorDialog1.Execute()) return;
  BrushShape->SetBrushColor(ColorDialog1.Color);
  ApplyToolSettings();
}

void TGifClientForm::PenStyleCBChange(TPersistent*) {
  Model.Canvas().Pen()->SetStyle(static_cast<TPenStyle>(std::max(PenStyleCB->ItemIndex(), 0)));
  ApplyToolSettings();
}

void TGifClientForm::BrushStyleCBChange(TPersistent*) {
  Model.Canvas().Brush()->SetStyle(static_cast<TBrushStyle>(std::max(BrushStyleCB->ItemIndex(), 0)));
  ApplyToolSettings();
}

void TGifClientForm::PenStyleCBDrawItem(TCanvas& Canvas, Integer Index, const TRect& Rect) {
  Canvas.Brush()->SetColor(clWhite);
  Canvas.Brush()->SetStyle(bsSolid);
  Canvas.FillRect(Rect);
  Canvas.Pen()->SetStyle(static_cast<TPenStyle>(std::clamp<Integer>(Index, 0, kPenStyles - 1)));
  const Integer middle = Rect.Top + (Rect.Bottom - Rect.Top) / 2;
  Canvas.MoveTo(Rect.Left, middle);
  Canvas.LineTo(Rect.Right, middle);
  ApplyToolSettings();
}

void TGifClientForm::BrushStyleCBDrawItem(TCanvas& Canvas, Integer Index, const TRect& Rect) {
  Canvas.Brush()->SetColor(clBlack);
  Canvas.Brush()->SetStyle(static_cast<TBrushStyle>(std::clamp<Integer>(Index, 0, kBrushStyles - 1)));
  // A hollow brush fills nothing, as the system's fill does.
  if (Canvas.Brush()->Style() != bsClear) Canvas.FillRect(Rect);
  Canvas.Pen()->SetStyle(psClear);
  Canvas.Rectangle(Rect);
  ApplyToolSettings();
}

// ---------------------------------------------------------------------------
// Selection and the floating picture

bool TGifClientForm::HasFloatingSelection() const { return Model.HasFloatingSelection(); }

bool TGifClientForm::SelectionAllowed() {
  if (ImagePanel->Width() == BaseWidth) return true;
  Application->MessageBox("This operation work in the image real size.", "Error!", MB_OK | MB_ICONINFORMATION);
  return false;
}

void TGifClientForm::SelectImageMouseDown(TMouseButton, TShiftState, Integer X, Integer Y) {
  if (Drawing) return;
  Drawing = true;
  const TPoint p = MapPointer(X, Y);
  Model.StartX = p.X;
  Model.StartY = p.Y;
}

void TGifClientForm::SelectImageMouseMove(TShiftState, Integer X, Integer Y) {
  if (!Drawing || tool_) return;
  const TPoint p = MapPointer(X, Y);
  Model.MoveSelection(p.X - Model.StartX, p.Y - Model.StartY);
  Model.StartX = p.X;
  Model.StartY = p.Y;
}

void TGifClientForm::SelectImageMouseUp(TMouseButton, TShiftState, Integer, Integer) {
  if (!Drawing || tool_) return;
  Drawing = false;
  const TPoint origin = SelectionOrigin();
  PlaceSelection(origin.X, origin.Y, SelectImage->Width(), SelectImage->Height());
}

// The picture shows over the frame pixels where it lands (the frame image
// starts at (2, 2) of the panel), and its dotted frame one pixel around it.
void TGifClientForm::PlaceSelection(Integer x, Integer y, Integer w, Integer h) {
  const Integer left = FramePaint->Left() + x, top = FramePaint->Top() + y;
  SelPanel->SetBounds(left - 1, top - 1, w + 2, h + 2);
  SelectImage->SetBounds(left, top, w, h);
}

TPoint TGifClientForm::SelectionOrigin() const { return Model.SelectionOrigin(); }

void TGifClientForm::StampSelection() { Model.Stamp(); }

// ---------------------------------------------------------------------------
// Clipboard

void TGifClientForm::CopySelection() {
  if (HasFloatingSelection())
    Clipboard()->Assign(&Model.FloatingPicture());
  else
    Clipboard()->Assign(&FrameBitmap());
}

void TGifClientForm::CutSelection() {
  Model.Snapshot();
  CopySelection();
  Model.Whiten();
}

void TGifClientForm::ClearSelection() {
  Model.Snapshot();
  Model.Whiten();
}

void TGifClientForm::PasteFromClipboard() {
  Model.Snapshot();
  TBitmap picture;
  picture.Assign(Clipboard());
  Model.Paste(picture);
}

// ---------------------------------------------------------------------------
// Undo and redo

bool TGifClientForm::CanUndo() const { return Model.CanUndo(); }
bool TGifClientForm::CanRedo() const { return Model.CanRedo(); }
void TGifClientForm::UndoEdit() { Model.Undo(); }
void TGifClientForm::RedoEdit() { Model.Redo(); }

// ---------------------------------------------------------------------------
// Zoom

void TGifClientForm::SetPanelSize(Integer width, Integer height) {
  // The frame image keeps at least one pixel.
  width = std::max<Integer>(width, 9);
  height = std::max<Integer>(height, 9);
  ImagePanel->SetBounds(ImagePanel->Left(), ImagePanel->Top(), width, height);
  FramePaint->SetBounds(2, 2, width - 8, height - 8);
  ScrollBox1->AdjustClient();
}

void TGifClientForm::ShowRealSize() { SetPanelSize(BaseWidth, BaseHeight); }

void TGifClientForm::ScalePanel(double factor) {
  SetPanelSize(RoundHalfEven(ImagePanel->Width() * factor), RoundHalfEven(ImagePanel->Height() * factor));
}

void TGifClientForm::HalvePanel() { SetPanelSize(ImagePanel->Width() / 2, ImagePanel->Height() / 2); }

// ---------------------------------------------------------------------------
// Storing and the life of the window

bool TGifClientForm::Modified() const { return Model.Modified(); }

void TGifClientForm::StoreFrame() { Model.Store(EditorProject()); }

void TGifClientForm::ConfirmSaveFrame() {
  if (!Modified()) return;
  switch (MessageDlg("Frame was modified Save changes?", mtConfirmation, {mbYes, mbNo, mbCancel})) {
    case mrYes: StoreFrame(); break;
    case mrNo: break;
    default: throw EAbort("");
  }
}

void TGifClientForm::FormShow(TPersistent*) {
  if (shown_) return;
  shown_ = true;
  EditorPressCursorTool();
  Drawing = false;
  SelPanel->Hide();
  Model.ResetHistory();
  EditorEnableDrawingTools(true);
}

void TGifClientForm::FormCloseQuery(TPersistent*, bool& CanClose) {
  try {
    ConfirmSaveFrame();
  } catch (...) {
    CanClose = false;
  }
}

void TGifClientForm::FormClose(TPersistent*, TCloseAction& Action) {
  Model.FreeHistory();
  Action = caFree;
  closed_ = true;
  StopGuarding();
  if (GifClientForm == this) GifClientForm = nullptr;
  EditorEnableDrawingTools(false);
}

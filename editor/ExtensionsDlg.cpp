/*
 * Shows the project's frames as tree roots, with their extensions and local colour table as
 * children, and edits the selected extension. The selection drives the window: ExtenTreeChange
 * takes the item from the node and fills the rows, the memo or the palette grid from it. Edits
 * stay in those controls, marked by an enabled Save button, until SaveButtonClick writes them
 * through the project. Project changes arrive at ProjectChanged, which patches the tree and
 * reloads the details where needed. Nodes hold plain pointers to project items, so the tree must
 * follow the project before they are used.
 */
#include "editor/ExtensionsDlg.h"

#include <algorithm>
#include <vector>

#include "editor/EditPropDlg.h"
#include "editor/ExtensTypeDlg.h"
#include "editor/core/ExtensionRows.h"
#include "editor/EditorServices.h"
#include "platform/ui/Dialogs.h"
#include "platform/rtl/SysUtils.h"

TExtensionsForm* ExtensionsForm = nullptr;

namespace {

// The buttons are 68 wide, so the lefts 2, 72, 142 and 212 leave a gap of 2 between them.
TSpeedButton* BarButton(TExtensionsForm& form, TPanel* bar, Integer left, const std::string& caption,
                        const std::string& hint, const std::string& picture) {
  TSpeedButton* button = form.Add<TSpeedButton>(bar);
  button->SetBounds(left, 1, 68, 23);
  button->SetCaption(caption);
  button->SetHint(hint);
  button->SetFlat(true);
  button->SetCursor(crHandPoint);
  button->SetGlyph(picture);
  return button;
}

// The tree's caption and picture of an extension, by its class, and of a
// local colour table.
struct TNodeLook {
  const char* Caption;
  Integer Image;
};
// LookOf picks these by position, so the order here and the indices there change together.
constexpr TNodeLook kLooks[] = {{"Graphic Control Extension", 24}, {"Text extension", 25},
                                {"Comment Extension", 26},         {"Netscape Loop Extension", 27},
                                {"Application Extension", 28},     {"Unknown extension", 12}};
constexpr const char* kLocalPalette = "Local Palette";
// The first class that fits wins, so the loop extension is asked for before the general
// application extension. A null item ends as the unknown one.
TNodeLook LookOf(TPersistent* item) {
  if (dynamic_cast<TGIFColorMap*>(item)) return {kLocalPalette, 12};
  if (dynamic_cast<TGIFGraphicControlExtension*>(item)) return kLooks[0];
  if (dynamic_cast<TGIFTextExtension*>(item)) return kLooks[1];
  if (dynamic_cast<TGIFCommentExtension*>(item)) return kLooks[2];
  if (dynamic_cast<TGIFAppExtNSLoop*>(item)) return kLooks[3];
  if (dynamic_cast<TGIFApplicationExtension*>(item)) return kLooks[4];
  return kLooks[5];
}
// The tree has two levels, so one step up is enough. A root gives itself, and null gives null.
TTreeNode* RootOf(TTreeNode* node) { return node && node->Parent() ? node->Parent() : node; }
// The caption of the root of frame n, counted from 0.
std::string FrameCaption(Integer n) { return "Frame " + IntToStr(n); }
// The captions of the property rows (ExtenTreeChange).
constexpr const char* kPropertyNames[] = {"Count",    "Optimized", "BitsPerPixel", "Delay",
                                          "Transparent", "TransparentColor", "Prompt", "Disposal",
                                          "Loops",    "Identifier", "Authentication", "Data Blocks"};

}  // namespace

TExtensionsForm::TExtensionsForm() {
  SetFormStyle(fsMDIChild);
  SetCaption("Extensions");
  SetBounds(Left(), Top(), 509, 258);
  SetPosition(poDefault);

  Panel2 = Add<TPanel>(this);
  Panel2->SetHeight(25);
  Panel2->SetAlign(alTop);
  AddButton = BarButton(*this, Panel2, 2, "Add", "Add|Add new extension", "new");
  EditButton = BarButton(*this, Panel2, 72, "Edit", "Edit|Edit current extension", "options");
  DelButton = BarButton(*this, Panel2, 142, "Delete", "Delete|Delete current extension", "delete");
  SaveButton = BarButton(*this, Panel2, 212, "Save", "Save |Save current extension changes", "save");
  SaveButton->SetEnabled(false);

  ExtenTree = Add<TTreeView>(this);
  ExtenTree->SetWidth(193);
  ExtenTree->SetAlign(alLeft);
  ExtenTree->SetImages(EditorImages());
  Splitter1 = Add<TSplitter>(this, alLeft);

  Panel3 = Add<TPanel>(this);
  Panel3->SetHeight(78);
  Panel3->SetAlign(alBottom);
  Panel3->SetBevelOuter(bvNone);
  Splitter2 = Add<TSplitter>(this, alBottom);
  PaintBoxPalette = Add<TPaintBox>(Panel3);
  PaintBoxPalette->SetAlign(alClient);
  MemoPreview = Add<TMemo>(Panel3);
  MemoPreview->SetAlign(alClient);
  MemoPreview->SetFont({"Courier New", 0, 10, false, false, 0});
  MemoPreview->SetWordWrap(false);
  MemoPreview->SetScrollBars(ssBoth);
  MemoPreview->SetWantReturns(false);

  ListViewInfo = Add<TListView>(this);
  ListViewInfo->SetAlign(alClient);
  ListViewInfo->AddColumn("Property", 100);
  ListViewInfo->AddColumn("Value", 200);
  // Needs the tree and both columns, because it measures their texts with the controls themselves.
  FitTexts();
  PopupMenu1 = Add<TPopupMenu>();
  Editproperty1 = PopupMenu1->Add("Edit property");
  SetPopupMenu(*ListViewInfo, PopupMenu1);

  OnShow = [this](TPersistent* s) { FormShow(s); };
  OnClose = [this](TPersistent* s, TCloseAction& a) { FormClose(s, a); };
  ExtenTree->OnChange = [this](TPersistent* s) { ExtenTreeChange(s); };
  EditButton->OnClick = [this](TPersistent* s) { EditpropertyClick(s); };
  Editproperty1->OnClick = [this](TPersistent* s) { EditpropertyClick(s); };
  MemoPreview->OnChange = [this](TPersistent* s) { MemoPreviewChange(s); };
  SaveButton->OnClick = [this](TPersistent* s) { SaveButtonClick(s); };
  DelButton->OnClick = [this](TPersistent* s) { DelButtonClick(s); };
  AddButton->OnClick = [this](TPersistent* s) { AddButtonClick(s); };
  PaintBoxPalette->OnPaint = [this](TPersistent* s) { PaintBoxPalettePaint(s); };
  Panel3->OnResize = [this](TPersistent* s) { Panel3Resize(s); };

  if (TProject* project = EditorProject())
    listener_ = project->AddListener([this](const TProjectChange& change) { ProjectChanged(change); });
  AlignControls();
  // The window showed itself when it became an MDI child.
  FormShow(this);
}

TExtensionsForm::~TExtensionsForm() {
  // FormClose may have cleared the pointer already, and a newer window may have set it since.
  if (ExtensionsForm == this) ExtensionsForm = nullptr;
}

// Answers null without a project or for an index out of range, so callers may pass a SelectedFrame
// of -1 or one whose frame has gone.
TGIFSubImage* TExtensionsForm::Frame(Integer index) const {
  TProject* project = listener_.OpenProject();
  if (!project) return nullptr;
  TGIFImageList& frames = *project->Image()->Images;
  if (index < 0 || index >= frames.GetCount()) return nullptr;
  return frames.FrameAt(index);
}

// A child's place among its siblings is the extension's index in the list, because MatchFrameNode
// puts the extensions first. The local table comes after them: with two extensions its node has
// index 2, which equals the count, and the answer is null.
TGIFExtension* TExtensionsForm::SelectedExtension() const {
  TTreeNode* node = ExtenTree->Selected();
  TGIFSubImage* frame = Frame(SelectedFrame);
  if (!node || !node->Parent() || !frame) return nullptr;
  const Integer index = node->Index();
  if (index >= frame->ExtensionList->GetCount()) return nullptr;
  TGIFExtension* extension = frame->ExtensionList->GetExtension(index);
  // The node's pointer is compared but not followed, so a node out of step with the list gives
  // null instead of a wrong extension.
  return extension == node->Data() ? extension : nullptr;
}

// Runs from the constructor and again from OnShow, so it starts from scratch. Save is switched off
// before the tree is filled, or ExtenTreeChange would report unsaved edits.
void TExtensionsForm::FormShow(TPersistent*) {
  PaintBoxPalette->Hide();
  MemoPreview->Hide();
  SaveButton->SetEnabled(false);
  FillExtenTree();
}

void TExtensionsForm::FormClose(TPersistent*, TCloseAction& Action) {
  Action = caFree;
  // Cleared at once, so that the closing window is not found through the pointer while it waits to
  // be freed.
  if (ExtensionsForm == this) ExtensionsForm = nullptr;
}

// Inserts before the child now at place, or appends when there is none. With three children, place
// 1 pushes the old 1 and 2 back, and place 3 adds a fourth.
void TExtensionsForm::AddItemNode(TTreeNode* root, Integer place, TPersistent* item) {
  const TNodeLook look = LookOf(item);
  TTreeNode* node = place < root->Count() ? ExtenTree->Insert(root->Item(place), look.Caption)
                                          : ExtenTree->AddChild(root, look.Caption);
  node->SetData(item);
  node->SetImageIndex(look.Image);
}

void TExtensionsForm::AddExtensionNode(TTreeNode* parent, TGIFSubImage* frame, Integer index) {
  AddItemNode(parent, index, frame->ExtensionList->GetExtension(index));
}

// Turns the children of root into the wanted list with as few changes as it can, so that a
// selected node survives when its item does. Old nodes may point to freed items; their data is
// compared, not followed.
void TExtensionsForm::MatchFrameNode(TTreeNode* root, TGIFSubImage* frame) {
  // What the children stand for: the extensions in list order, then the
  // local table when it has colours.
  std::vector<TPersistent*> items;
  for (Integer i = 0; i < frame->ExtensionList->GetCount(); ++i) items.push_back(frame->ExtensionList->GetExtension(i));
  if (frame->LocalTable->UsedEntries() > 0) items.push_back(frame->LocalTable.get());
  const Integer count = static_cast<Integer>(items.size());
  // After step i the children 0 to i stand for the items 0 to i. With nodes A, B, C and items A,
  // C, step 1 finds C at 2 and deletes the one node before it, B.
  for (Integer i = 0; i < count; ++i) {
    // The node that still stands for the item stays, and those before it
    // go; an item without one gets a new node. A node is known by its data
    // and caption: a new item of the same kind made where a freed one was
    // keeps that one's node, which shows it as it should.
    TPersistent* item = items[static_cast<size_t>(i)];
    Integer kept = i;
    while (kept < root->Count() &&
           !(root->Item(kept)->Data() == item && root->Item(kept)->Text() == LookOf(item).Caption))
      ++kept;
    // No node matched. The new one goes in at i and the old ones move back, where a later item may
    // still claim them; what is left over goes after the loop. The deletion below is skipped,
    // since it would take those nodes too.
    if (kept == root->Count()) {
      if (i < frame->ExtensionList->GetCount())
        AddExtensionNode(root, frame, i);
      else
        AddItemNode(root, i, item);
      continue;
    }
    while (kept-- > i) root->Item(i)->Delete();
  }
  while (root->Count() > count) root->Item(count)->Delete();
}

// The root is appended, so n must be the present number of roots for its place to equal its frame
// number. Frame n must exist, because MatchFrameNode uses it without a test.
void TExtensionsForm::AddFrameNode(Integer n) {
  TTreeNode* root = ExtenTree->AddChild(nullptr, FrameCaption(n));
  root->SetImageIndex(0);
  MatchFrameNode(root, Frame(n));
}

// Makes the tree anew and gives up the selection; ProjectChanged uses it when patching is not
// possible.
void TExtensionsForm::FillExtenTree() {
  ExtenTree->BeginUpdate();
  ExtenTree->Clear();
  // Both may point into a project that has been replaced, so they are dropped before the details
  // are shown again.
  SelectedData = nullptr;
  gridTable_ = nullptr;
  const Integer count = listener_.OpenProject() ? listener_.OpenProject()->FrameCount() : 0;
  for (Integer n = 0; n < count; ++n) AddFrameNode(n);
  ExtenTree->EndUpdate();
  // Called directly, so the details are brought up to date whether or not clearing the tree
  // reported a change.
  ExtenTreeChange(ExtenTree);
}

// Patches the tree instead of filling it anew, to keep the selection. The order matters: the roots
// are moved, added or deleted first, then the children are matched by frame number, then the roots
// are renamed and the selection is settled.
void TExtensionsForm::ProjectChanged(const TProjectChange& change) {
  TProject* project = listener_.OpenProject();
  if (change.Event == TProjectEvent::Replaced || !project) return FillExtenTree();
  if (change.Event == TProjectEvent::SettingsChanged || change.Event == TProjectEvent::ColorTableChanged) return;
  // The selected node, and its frame's node unless that frame goes; place
  // is where that frame, or the one after it, stands afterwards.
  TTreeNode* selected = ExtenTree->Selected();
  TTreeNode* selectedRoot = RootOf(selected);
  Integer place = selectedRoot ? selectedRoot->Index() : -1;
  // Gives null for a place outside the tree, so the code below can pass -1 or a stale index.
  const auto root = [this](Integer n) { return n >= 0 && n < ExtenTree->RootCount() ? ExtenTree->Root(n) : nullptr; };
  // Moves node among the roots to place to.
  const auto moveRoot = [this, &root](TTreeNode* node, Integer to) {
    if (!node || node->Index() == to) return;
    // The node is inserted before next, and taking it out shifts the roots behind it. Moving 1 to
    // 3 among five roots therefore inserts before root 4, while moving 3 to 1 inserts before root
    // 1. Moving to the last place finds no next and appends.
    TTreeNode* next = root(node->Index() > to ? to : to + 1);
    node->MoveTo(next, next ? naInsert : naAdd);
  };
  // The frames, by their places afterwards, whose extensions and local
  // tables may have changed: those named, and those after a frame that
  // changed place or picture, which are rewritten to show what they showed.
  Integer first = change.Frame == kAllFrames ? 0 : change.Frame;
  // The range runs to the last frame unless a case below narrows it.
  Integer last = project->FrameCount() - 1;
  ExtenTree->BeginUpdate();
  switch (change.Event) {
    case TProjectEvent::FramesDeleted: {
      const Integer selectedPlace = place;
      // Goes from the back, so that the smaller indices still fit the tree; Frames must be in
      // ascending order. With frame 3 selected and 1 and 3 deleted, place falls from 3 to 2, where
      // the old frame 4 now stands.
      for (auto frame = change.Frames.rbegin(); frame != change.Frames.rend(); ++frame) {
        // The node is about to be deleted and must not be used afterwards; place takes over.
        if (*frame == selectedPlace) selectedRoot = nullptr;
        if (*frame < selectedPlace) --place;
        if (TTreeNode* node = root(*frame)) node->Delete();
      }
      first = change.Frames.empty() ? 0 : change.Frames.front();
      break;
    }
    case TProjectEvent::FrameMoved:
      moveRoot(root(change.Frame), change.To);
      first = std::min(change.Frame, change.To);
      break;
    case TProjectEvent::FramesExchanged: {
      // Both nodes are fetched before either moves, because the first move shifts indices.
      // Exchanging 1 and 3 in a b c d e gives a d b c e, then a d c b e.
      TTreeNode* one = root(change.Frame);
      TTreeNode* other = root(change.To);
      moveRoot(other, change.Frame);
      moveRoot(one, change.To);
      first = std::min(change.Frame, change.To);
      break;
    }
    case TProjectEvent::FrameAppended:
      // Adds the root only when the frame is the next one. A tree that is further out of step is
      // caught by the comparison of counts below.
      if (change.Frame == ExtenTree->RootCount()) AddFrameNode(change.Frame);
      last = first;
      break;
    case TProjectEvent::ExtensionsChanged:
      if (change.Frame != kAllFrames) last = first;
      break;
    default: break;
  }
  // Also bounded by the roots, because the tree may be shorter than the project after an
  // incomplete operation.
  for (Integer n = std::max<Integer>(first, 0); n <= last && n < ExtenTree->RootCount(); ++n)
    MatchFrameNode(ExtenTree->Root(n), Frame(n));
  // The roots are named by their places.
  for (Integer n = 0; n < ExtenTree->RootCount(); ++n)
    if (ExtenTree->Root(n)->Text() != FrameCaption(n)) ExtenTree->Root(n)->SetText(FrameCaption(n));
  ExtenTree->EndUpdate();
  // A tree that no longer matches the frames (an operation that failed half
  // way) is made again.
  if (ExtenTree->RootCount() != project->FrameCount()) return FillExtenTree();
  // The old node may be deleted by now, so selected serves only to tell that there was a
  // selection.
  if (selected && !ExtenTree->Selected()) {
    // The selected item went: its frame is selected, or the frame now in
    // the place of the one that went.
    TTreeNode* reselect = selectedRoot ? selectedRoot : root(place);
    if (reselect) ExtenTree->SetSelected(reselect);
    // When the tree took the new selection, its own change event fills the details. Otherwise they
    // are refreshed here, for instance emptied when the last frame went and no root stands at
    // place.
    if (!reselect || ExtenTree->Selected() != reselect) ExtenTreeChange(ExtenTree);
  } else if (selectedRoot && selectedRoot->Index() >= first && selectedRoot->Index() <= last) {
    // Its properties as they are now.
    ExtenTreeChange(ExtenTree);
  } else if (selectedRoot) {
    // The item shown did not change, so only the frame number is stored. Reloading would discard
    // edits that are not saved yet.
    SelectedFrame = selectedRoot->Index();
  }
}

void TExtensionsForm::FitTexts() {
  // The tree is wide enough for every caption under a frame and for the
  // frame numbers a file can have; the property column for every row's
  // caption; the window grows by what they took.
  Integer tree = ExtenTree->Width();
  for (const TNodeLook& look : kLooks) tree = std::max(tree, ExtenTree->WidthFor(look.Caption, 1));
  tree = std::max({tree, ExtenTree->WidthFor(kLocalPalette, 1), ExtenTree->WidthFor(FrameCaption(65535), 0)});
  Integer column = ListViewInfo->ColumnWidth(0);
  for (const char* name : kPropertyNames) column = std::max(column, ListViewInfo->ColumnWidthFor(name));
  // The window is widened before the controls, while their old widths can still be subtracted. A
  // tree going from 193 to 220 and a column from 100 to 110 add 27 + 10 = 37.
  SetBounds(Left(), Top(), Width() + tree - ExtenTree->Width() + column - ListViewInfo->ColumnWidth(0), Height());
  ExtenTree->SetWidth(tree);
  ListViewInfo->SetColumnWidth(0, column);
}

void TExtensionsForm::EnableChildCommands(bool on) {
  EditButton->SetEnabled(on);
  DelButton->SetEnabled(on);
  Editproperty1->SetEnabled(on);
}

// The memo and the paint box both fill the panel, so it is aligned again once one of them is
// visible.
void TExtensionsForm::ShowBottom(TControl* control) {
  control->Show();
  Panel3->AlignControls();
}

void TExtensionsForm::AddTextRow(const std::string& caption, const std::string& text) {
  ListViewInfo->AddItem({caption, text});
}
void TExtensionsForm::AddNumberRow(const std::string& caption, Integer value) {
  AddTextRow(caption, IntToStr(value));
}
// ExtensionEdits and EditpropertyClick compare the row's text with "Yes", so the words must agree.
void TExtensionsForm::AddYesNoRow(const std::string& caption, bool flag) {
  AddTextRow(caption, flag ? "Yes" : "No");
}

// Reloads the details from the selected node. It is also called directly and must work without a
// selection: the rows and the memo are then left empty.
void TExtensionsForm::ExtenTreeChange(TPersistent*) {
  MemoPreview->Hide();
  PaintBoxPalette->Hide();
  TTreeNode* node = ExtenTree->Selected();
  if (node) {
    // The roots stand for the frames in their order.
    SelectedFrame = RootOf(node)->Index();
  }
  EnableChildCommands(node && node->Parent());
  // The selection has moved on already, so unsaved edits are reported and then dropped by the
  // reload below.
  if (SaveButton->Enabled()) {
    Application->MessageBox("Extension has not be saved", "Warning", MB_OK | MB_ICONINFORMATION);
    SaveButton->SetEnabled(false);
  }
  ListViewInfo->BeginUpdate();
  ListViewInfo->Clear();
  // Setting the memo can raise MemoPreviewChange, which enables Save; that is why Save is switched
  // off after the details are filled.
  MemoPreview->SetText("");
  SelectedData = node ? node->Data() : nullptr;
  gridTable_ = nullptr;
  if (auto* table = dynamic_cast<TGIFColorMap*>(SelectedData)) {
    AddNumberRow("Count", table->UsedEntries());
    AddYesNoRow("Optimized", table->SortedByUse());
    AddTextRow("BitsPerPixel", Format("%d bits", table->GetBitDepth()));
    // Shown first, because the grid is laid out for the size the box gets from the panel.
    ShowBottom(PaintBoxPalette);
    LayoutPaletteGrid(table);
    PaintBoxPalette->Repaint();
    // The table's node is a child, but it is no extension and can be neither edited nor deleted
    // here.
    EnableChildCommands(false);
  } else if (auto* comment = dynamic_cast<TGIFCommentExtension*>(SelectedData)) {
    ShowBottom(MemoPreview);
    MemoPreview->SetLines(comment->CommentLines);
  } else if (auto* control = dynamic_cast<TGIFGraphicControlExtension*>(SelectedData)) {
    // ExtensionEdits reads these rows back by position, from 0 for the delay to 4 for the
    // disposal, so their order is fixed. The delay is shown in milliseconds: a stored 12 appears
    // as 120.
    AddNumberRow("Delay", control->QueryDelay() * 10);
    AddYesNoRow("Transparent", control->QueryTransparentFlag());
    AddNumberRow("TransparentColor", control->QueryTransparentIndex());
    AddYesNoRow("Prompt", control->QueryUserInput());
    AddTextRow("Disposal", DisposalName(control->QueryDisposal()));
  } else if (auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(SelectedData)) {
    AddNumberRow("Loops", loop->LoopCount);
  } else if (auto* unknown = dynamic_cast<TGIFUnknownAppExtension*>(SelectedData)) {
    AddTextRow("Identifier", unknown->IdentifierText());
    AddTextRow("Authentication", unknown->AuthCodeText());
    AddNumberRow("Data Blocks", unknown->RawBlocks.Count());
    MemoPreview->SetLines(AppExtensionDump(*unknown));
    ShowBottom(MemoPreview);
  }
  // The rows and the memo now hold what the image holds: nothing to save.
  SaveButton->SetEnabled(false);
  ListViewInfo->EndUpdate();
}

// Changes the text of a row and enables Save; the image itself stays as it is until
// SaveButtonClick. The row's caption decides which of the dialog's value controls is used.
void TExtensionsForm::EditpropertyClick(TPersistent*) {
  const Integer row = ListViewInfo->ItemIndex();
  if (row < 0 || !EditPropertyForm) return;
  TEditPropertyForm& editor = *EditPropertyForm;
  const std::string caption = ListViewInfo->ItemText(row, 0);
  const std::string value = ListViewInfo->ItemText(row, 1);
  editor.PropertyName->SetCaption(caption);
  TControl* shown = nullptr;
  if (caption == "Disposal") {
    // A name the list does not know gives a negative index, and the box then shows no choice.
    editor.DispComboBox->SetItemIndex(DisposalFromName(value));
    shown = editor.DispComboBox;
  } else if (caption == "Transparent" || caption == "Prompt") {
    editor.ValueComboBox->SetItemIndex(value == "Yes" ? 0 : 1);
    shown = editor.ValueComboBox;
  } else if (caption == "TransparentColor" || caption == "Loops" || caption == "Delay") {
    editor.EditValue->SetText(value);
    shown = editor.EditValue;
  } else {
    // The other rows, such as Count or Identifier, are for reading only.
    return;
  }
  shown->Show();
  const int result = editor.ShowModal();
  // The dialog is used again for the next property, so the control is hidden whatever the answer
  // was.
  shown->Hide();
  if (result != mrOk) return;
  SaveButton->SetEnabled(true);
  std::string text;
  if (shown == editor.DispComboBox)
    text = editor.DispComboBox->Text();
  else if (shown == editor.ValueComboBox)
    text = editor.ValueComboBox->Text();
  else
    text = editor.EditValue->Text();
  // A reserved disposal that the list could not show stays as it was.
  if (shown == editor.DispComboBox && editor.DispComboBox->ItemIndex() < 0) text = value;
  ListViewInfo->SetItemText(row, 1, text);
}

void TExtensionsForm::MemoPreviewChange(TPersistent*) { SaveButton->SetEnabled(true); }

// Reads and checks the controls first, then switches Save off, then writes. An empty function from
// ExtensionEdits means that the selection no longer fits its node; nothing is written and Save
// stays on.
void TExtensionsForm::SaveButtonClick(TPersistent*) {
  TTreeNode* node = ExtenTree->Selected();
  std::function<void()> write = [] {};
  if (node && node->Data() && SelectedFrame != -1) {
    write = ExtensionEdits(node->Data(), node->Index());
    if (!write) return;
  }
  // Off before the write, because a change notice from the project can lead to ExtenTreeChange,
  // which would otherwise warn about unsaved edits.
  SaveButton->SetEnabled(false);
  if (node && node->Data()) EditExtensions([&] { write(); });
}

// Reads the controls into copies and returns the function that stores them, so that reloading the
// controls during the write cannot alter the values. The function holds a plain pointer to the
// extension and must run while that exists. An empty function means no match; one that does
// nothing means a kind without editable values.
std::function<void()> TExtensionsForm::ExtensionEdits(TPersistent* data, Integer index) {
  TGIFExtension* extension = SelectedExtension();
  if (!extension || extension != data || ExtenTree->Selected()->Index() != index) return {};
  const auto row = [this](Integer i) { return ListViewInfo->ItemText(i, 1); };
  if (auto* comment = dynamic_cast<TGIFCommentExtension*>(extension)) {
    return [comment, lines = MemoPreview->Lines()] { comment->CommentLines = lines; };
  } else if (auto* control = dynamic_cast<TGIFGraphicControlExtension*>(extension)) {
    const Integer delay = CheckedRowValue("Delay", row(0), 0, kMaxDelayMilliseconds);
    const bool transparency = row(1) == "Yes", userInput = row(3) == "Yes";
    const std::optional<Integer> index =
        EditedTransparentIndex(row(2), control->QueryTransparentIndex(), transparency,
                               extension->OwnerFrame()->ActiveColorTable().UsedEntries());
    const Integer disposal = DisposalFromName(row(4));
    return [=] {
      control->StoreDelay(DelayFromMilliseconds(delay));
      control->StoreTransparentFlag(transparency);
      // Without a value the stored index stays as it was.
      if (index) control->StoreTransparentIndex(*index);
      control->StoreUserInput(userInput);
      // The name of a reserved disposal gives a negative number, and the stored disposal is then
      // kept.
      if (disposal >= 0) control->StoreDisposal(disposal);
    };
  } else if (auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(extension)) {
    // The upper limit of 65535 is the largest Word, so the cast loses nothing.
    const Word count = static_cast<Word>(CheckedRowValue("Loops", row(0), 0, 65535));
    return [loop, count] { loop->LoopCount = count; };
  }
  return [] {};
}

// Writes go through the project, for the selected frame, instead of straight to the image. The
// edit is captured by reference and must therefore run before the call returns. Without an open
// project nothing happens.
void TExtensionsForm::EditExtensions(const std::function<void()>& edit) {
  if (TProject* project = listener_.OpenProject())
    project->EditExtensions(SelectedFrame, [&](TGIFImage&) { edit(); });
}

void TExtensionsForm::DelButtonClick(TPersistent*) {
  TTreeNode* node = ExtenTree->Selected();
  if (!node || !node->Parent() || !SelectedExtension()) return;
  if (Application->MessageBox("Are you sure that you want delete this extension?", "Warning",
                              MB_OKCANCEL | MB_ICONINFORMATION) != IDOK)
    return;
  // The node may have gone while the question was open.
  if (!SelectedExtension()) return;
  // Read after the question, because the extension may have changed place while it was open.
  const Integer index = ExtenTree->Selected()->Index();
  EditExtensions([&] { Frame(SelectedFrame)->ExtensionList->Delete(index); });
}

// Offers the kinds of extension and appends the chosen one to the selected frame. A graphic
// control or loop extension is refused when the frame has one; comments may repeat.
void TExtensionsForm::AddButtonClick(TPersistent*) {
  TGIFSubImage* frame = Frame(SelectedFrame);
  if (!frame || !ExtensType) return;
  TExtensType& chooser = *ExtensType;
  chooser.NetscapeLoop->SetVisible(SelectedFrame == 0);
  // The chooser keeps its state between uses. Resetting it also prevents a hidden loop button from
  // staying checked from an earlier frame.
  chooser.CommentRB->SetChecked(true);
  if (chooser.ShowModal() != mrOk) return;
  // Fetched again, because the frame may have gone while the chooser was open.
  frame = Frame(SelectedFrame);
  if (!frame) return;
  TGIFExtensionList& list = *frame->ExtensionList;
  // The argument is a null pointer that only carries the class to look for; it is not followed.
  const auto has = [&list](auto* sample) {
    for (Integer i = 0; i < list.GetCount(); ++i)
      if (dynamic_cast<decltype(sample)>(list.GetExtension(i))) return true;
    return false;
  };
  if (chooser.GraphContrExt->Checked()) {
    if (has(static_cast<TGIFGraphicControlExtension*>(nullptr))) {
      Application->MessageBox("The frame has a graphic control extension already.", "Warning",
                              MB_OK | MB_ICONINFORMATION);
      return;
    }
    EditExtensions([&] { list.Add(std::make_unique<TGIFGraphicControlExtension>(frame)); });
  } else if (chooser.NetscapeLoop->Checked() && SelectedFrame == 0) {
    if (has(static_cast<TGIFAppExtNSLoop*>(nullptr))) {
      Application->MessageBox("The frame has a loop extension already.", "Warning", MB_OK | MB_ICONINFORMATION);
      return;
    }
    EditExtensions([&] { list.Add(std::make_unique<TGIFAppExtNSLoop>(frame)); });
  } else {
    EditExtensions([&] { list.Add(std::make_unique<TGIFCommentExtension>(frame)); });
  }
}

// Keeps the table and its grid together for painting. It must run again when the box changes size,
// since the cells are computed from its client area.
void TExtensionsForm::LayoutPaletteGrid(TGIFColorMap* table) {
  gridTable_ = table;
  Grid = TPaletteGrid::Layout(table->UsedEntries(), PaintBoxPalette->ClientWidth(), PaintBoxPalette->ClientHeight());
}

void TExtensionsForm::PaintBoxPalettePaint(TPersistent*) {
  if (!PaintBoxPalette->Visible()) return;
  // The box is visible only while a table is selected, so a missing table here means that the two
  // have come apart.
  if (!gridTable_) throw Exception("Internal error");
  PaintPaletteGrid(*PaintBoxPalette->Canvas(), Grid, *gridTable_, PaintBoxPalette->ClipRect(), clBlack,
                   PaintBoxPalette->Color());
}

// The memo follows the panel by its alignment, but the palette's cells must be computed anew for
// the new size.
void TExtensionsForm::Panel3Resize(TPersistent*) {
  if (auto* table = dynamic_cast<TGIFColorMap*>(SelectedData)) {
    LayoutPaletteGrid(table);
    PaintBoxPalette->Repaint();
  }
}

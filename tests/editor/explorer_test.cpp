// The extension explorer on a real animation: its tree, the rows of every
// kind of extension, editing and storing, adding and deleting, the colour
// grid, and how the tree follows changes of the project made elsewhere.
#include <gif_lib.h>

#include <filesystem>

#include "editor/EditPropDlg.h"
#include "editor/ExtensTypeDlg.h"
#include "editor/ExtensionsDlg.h"
#include "editor_support.h"
#include "gif_support.h"
#include "gif/GIFColorMap.h"
#include "gif/GIFSubImage.h"
#include "SharedData.h"

namespace editortest {
namespace {

// The data of the unknown application extension: letters, digits and bytes
// that the dump shows as dots.
const Byte kAppData[20] = {'G', 'I', 'F', ' ', 'd', 'a', 't', 'a', 0x00, 0x7F, 0x5B, 0x60,
                           '0', '1', '9', 'z', 0xFF, 'A', 'Z', 0x1F};

std::string Text(const std::vector<std::string>& lines) {
  TStrings strings;
  for (const std::string& line : lines) strings.Add(line);
  return strings.Text();
}

class ExplorerTest : public EditorTest {
protected:
  void SetUp() override {
    EditorTest::SetUp();
    File = Work() + "/extensions.gif";
    MakeProject(File);
    if (IsSkipped()) return;
    StartAndShow({File});
    Rozora->Extensions1->Click();
    ASSERT_NE(ExtensionsForm, nullptr);
  }
  // Writes the project file that the window is opened on.
  virtual void MakeProject(const std::string& path) {
    if (LoopingAnimation().empty()) GTEST_SKIP() << kNoStandIn;
    MakeFile(path);
  }
  // The conformance animation (frame 0 with a graphic control and a loop
  // extension, frames 1 to 3 with a graphic control extension and a local
  // table of 2 colours), frame 0 with delay 7 and disposal 3, a comment on
  // frame 1 and an application extension that no registry knows on frame 2.
  static void MakeFile(const std::string& path) {
    TGIFImage image;
    image.LoadFromFile(LoopingAnimation());
    auto* control = image.Images->FrameAt(0)->ControlExtension;
    control->StoreDelay(7);
    control->StoreDisposal(3);
    TGIFSubImage* second = image.Images->FrameAt(1);
    auto comment = std::make_unique<TGIFCommentExtension>(second);
    comment->CommentLines.Add("made by");
    comment->CommentLines.Add("the tests");
    second->ExtensionList->Add(std::move(comment));
    TGIFSubImage* third = image.Images->FrameAt(2);
    auto app = std::make_unique<TGIFUnknownAppExtension>(third);
    std::copy_n("PELISKO1", 8, app->AppIdentifier.begin());
    std::copy_n("XYZ", 3, app->AppAuthCode.begin());
    auto block = std::make_unique<TGIFBlock>(20);
    std::copy_n(kAppData, 20, block->Bytes());
    app->RawBlocks.Add(std::move(block));
    third->ExtensionList->Add(std::move(app));
    image.SaveToFile(path);
  }

  static TTreeView& Tree() { return *ExtensionsForm->ExtenTree; }
  static TTreeNode* Node(Integer frame, Integer child = -1) {
    TTreeNode* root = Tree().Root(frame);
    return child < 0 ? root : root->Item(child);
  }
  static void Select(Integer frame, Integer child = -1) { Tree().SetSelected(Node(frame, child)); }
  // The rows of the property list as "caption=value".
  static std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    TListView& list = *ExtensionsForm->ListViewInfo;
    for (Integer i = 0; i < list.ItemCount(); ++i) rows.push_back(list.ItemText(i, 0) + "=" + list.ItemText(i, 1));
    return rows;
  }
  static std::vector<std::string> Children(Integer frame) {
    std::vector<std::string> captions;
    for (Integer i = 0; i < Node(frame)->Count(); ++i) captions.push_back(Node(frame, i)->Text());
    return captions;
  }
  // Edits row through the property editor as the user does: the script
  // acts on the editor's shown control, then presses Ok.
  void EditRow(Integer row, const std::function<void(TEditPropertyForm&)>& act) {
    ExtensionsForm->ListViewInfo->SetItemIndex(row);
    Dialogs().ExpectModal("Edit property", [&](TForm&) {
      act(*EditPropertyForm);
      EditPropertyForm->OkButton->Click();
    });
    ExtensionsForm->EditButton->Click();
  }
  void EditNumber(Integer row, const std::string& text) {
    EditRow(row, [&](TEditPropertyForm& editor) {
      EXPECT_TRUE(editor.EditValue->Visible());
      editor.EditValue->SetText(text);
    });
  }
  static TGIFGraphicControlExtension& Control(Integer frame) {
    return *Rozora->Project.Image()->Images->FrameAt(frame)->ControlExtension;
  }

  std::string File;
};

TEST_F(ExplorerTest, TheTreeListsEveryFrameFromZeroWithItsExtensionsAndLocalPalette) {
  ASSERT_EQ(Tree().RootCount(), 4);
  for (Integer n = 0; n < 4; ++n) {
    EXPECT_EQ(Node(n)->Text(), "Frame " + std::to_string(n));
    EXPECT_EQ(Node(n)->ImageIndex(), 0);
  }
  EXPECT_EQ(Children(0), (std::vector<std::string>{"Graphic Control Extension", "Netscape Loop Extension"}));
  EXPECT_EQ(Children(1), (std::vector<std::string>{"Graphic Control Extension", "Comment Extension", "Local Palette"}));
  EXPECT_EQ(Children(2),
            (std::vector<std::string>{"Graphic Control Extension", "Application Extension", "Local Palette"}));
  EXPECT_EQ(Node(0, 0)->ImageIndex(), 24);
  EXPECT_EQ(Node(0, 1)->ImageIndex(), 27);
  EXPECT_EQ(Node(1, 1)->ImageIndex(), 26);
  EXPECT_EQ(Node(1, 2)->ImageIndex(), 12);
  EXPECT_EQ(Node(2, 1)->ImageIndex(), 28);
  // The pictures are the main window's by those indices.
  EXPECT_EQ(Tree().Images(), Rozora->ImageList1);
  EXPECT_EQ(Rozora->ImageList1->Name(24), "graphic-control");
  // Nothing is selected: the commands on an item are off, Add is on.
  EXPECT_EQ(Tree().Selected(), nullptr);
  EXPECT_TRUE(ExtensionsForm->AddButton->Enabled());
  EXPECT_FALSE(ExtensionsForm->EditButton->Enabled());
  EXPECT_FALSE(ExtensionsForm->SaveButton->Enabled());
}

TEST_F(ExplorerTest, EachKindOfItemShowsItsRowsAndBottomPanel) {
  TExtensionsForm& form = *ExtensionsForm;
  Select(0, 0);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Delay=70", "Transparent=No", "TransparentColor=0", "Prompt=No",
                                              "Disposal=Previuos"}));
  EXPECT_FALSE(form.MemoPreview->Visible());
  EXPECT_FALSE(form.PaintBoxPalette->Visible());
  EXPECT_TRUE(form.EditButton->Enabled());
  EXPECT_TRUE(form.DelButton->Enabled());
  EXPECT_TRUE(form.Editproperty1->Enabled());

  Select(0, 1);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Loops=0"}));

  Select(1, 1);
  EXPECT_TRUE(Rows().empty());
  EXPECT_TRUE(form.MemoPreview->Visible());
  EXPECT_EQ(form.MemoPreview->Lines().Text(), Text({"made by", "the tests"}));
  EXPECT_FALSE(form.SaveButton->Enabled()) << "loading the memo is no edit";
  EXPECT_EQ(form.SelectedFrame, 1);

  Select(1, 2);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Count=2", "Optimized=No", "BitsPerPixel=1 bits"}));
  EXPECT_TRUE(form.PaintBoxPalette->Visible());
  EXPECT_FALSE(form.MemoPreview->Visible());
  EXPECT_FALSE(form.EditButton->Enabled());
  EXPECT_FALSE(form.DelButton->Enabled());

  Select(2, 1);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Identifier=PELISKO1", "Authentication=XYZ", "Data Blocks=1"}));
  ASSERT_TRUE(form.MemoPreview->Visible());
  const std::string blanks(36, ' ');
  EXPECT_EQ(form.MemoPreview->Lines().Text(),
            Text({"Block: 00   Size: 020 bytes", std::string(65, '-'),
                  "47 49 46 20 64 61 74 61 00 7F 5B 60 30 31 39 7A  GIF data....019z",
                  "FF 41 5A 1F " + blanks + " .AZ.", ""}));
  EXPECT_FALSE(form.SaveButton->Enabled());

  // A frame: no rows, Edit and Delete off, Add on.
  Select(3);
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(form.SelectedFrame, 3);
  EXPECT_FALSE(form.EditButton->Enabled());
  EXPECT_FALSE(form.DelButton->Enabled());
  EXPECT_TRUE(form.AddButton->Enabled());
}

TEST_F(ExplorerTest, EditedDelaysAreStoredInHundredthsRoundedHalvesToEven) {
  const struct {
    const char* typed;
    Word stored;
  } cases[] = {{"125", 12}, {"135", 14}, {"5", 0}, {"655350", 65535}, {"0", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    Select(0, 0);
    EditNumber(0, c.typed);
    EXPECT_EQ(Rows()[0], std::string("Delay=") + c.typed) << "the row changes at once";
    EXPECT_EQ(Control(0).QueryDelay(), 7) << "the extension only on Save";
    ASSERT_TRUE(ExtensionsForm->SaveButton->Enabled());
    ExtensionsForm->SaveButton->Click();
    EXPECT_EQ(Control(0).QueryDelay(), c.stored);
    EXPECT_FALSE(ExtensionsForm->SaveButton->Enabled());
    EXPECT_EQ(Control(0).QueryDisposal(), 3) << "an unchanged disposal row keeps the disposal";
    EXPECT_EQ(GifPreview->PreviewCopy()->Images->FrameAt(0)->ControlExtension->QueryDelay(), c.stored)
        << "the preview has a fresh copy";
    // The tree shows the same extension with the stored value.
    EXPECT_EQ(Tree().Selected(), Node(0, 0));
    EXPECT_EQ(Rows()[0], "Delay=" + std::to_string(c.stored * 10));
    Control(0).StoreDelay(7);
  }
}

TEST_F(ExplorerTest, TheEditorOffersTheRowsValueAndEveryFieldIsWrittenBackToTheFile) {
  Select(0, 0);
  // Transparent "Yes" preselects "Yes"; the disposal list holds the four names.
  ExtensionsForm->ListViewInfo->SetItemText(1, 1, "Yes");
  EditRow(1, [](TEditPropertyForm& editor) {
    EXPECT_TRUE(editor.ValueComboBox->Visible());
    EXPECT_FALSE(editor.EditValue->Visible());
    EXPECT_EQ(editor.ValueComboBox->Text(), "Yes");
  });
  EditRow(4, [](TEditPropertyForm& editor) {
    ASSERT_TRUE(editor.DispComboBox->Visible());
    EXPECT_EQ(editor.DispComboBox->Text(), "Previuos");
    ASSERT_EQ(editor.DispComboBox->Items().Count(), 4);
    editor.DispComboBox->Choose(2);
  });
  EditRow(3, [](TEditPropertyForm& editor) { editor.ValueComboBox->Choose(0); });
  EditNumber(0, "250");
  EditNumber(2, "1");
  ExtensionsForm->SaveButton->Click();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Delay=250", "Transparent=Yes", "TransparentColor=1", "Prompt=Yes",
                                              "Disposal=Background"}));
  // The loop count and a comment typed into the memo.
  Select(0, 1);
  EditNumber(0, "3");
  ExtensionsForm->SaveButton->Click();
  Select(1, 1);
  ExtensionsForm->MemoPreview->SetText("edited\nin the explorer");
  EXPECT_TRUE(ExtensionsForm->SaveButton->Enabled());
  ExtensionsForm->SaveButton->Click();

  const std::string saved = Work() + "/saved.gif";
  Rozora->Project.SetFileName(saved);
  Rozora->SaveButton->Click();
  int error = 0;
  GifFileType* gif = DGifOpenFileName(saved.c_str(), &error);
  ASSERT_NE(gif, nullptr) << GifErrorString(error);
  ASSERT_EQ(DGifSlurp(gif), GIF_OK);
  GraphicsControlBlock control;
  ASSERT_EQ(DGifSavedExtensionToGCB(gif, 0, &control), GIF_OK);
  EXPECT_EQ(control.DelayTime, 25);
  EXPECT_EQ(control.DisposalMode, DISPOSE_BACKGROUND);
  EXPECT_EQ(control.TransparentColor, 1);
  EXPECT_TRUE(control.UserInputFlag);
  // The loop count is the data sub-block after "NETSCAPE2.0".
  bool loop = false;
  const SavedImage& first = gif->SavedImages[0];
  for (int i = 0; i + 1 < first.ExtensionBlockCount; ++i) {
    const ExtensionBlock& block = first.ExtensionBlocks[i];
    if (block.Function != APPLICATION_EXT_FUNC_CODE || block.ByteCount != 11 ||
        std::string(reinterpret_cast<char*>(block.Bytes), 11) != "NETSCAPE2.0")
      continue;
    const ExtensionBlock& data = first.ExtensionBlocks[i + 1];
    ASSERT_GE(data.ByteCount, 3);
    EXPECT_EQ(data.Bytes[1] | data.Bytes[2] << 8, 3);
    loop = true;
  }
  EXPECT_TRUE(loop);
  std::vector<std::string> comments;
  const SavedImage& second = gif->SavedImages[1];
  // giflib gives each further sub-block of an extension as a continuation.
  for (int i = 0, function = 0; i < second.ExtensionBlockCount; ++i)
    if (const int own = second.ExtensionBlocks[i].Function;
        (function = own == CONTINUE_EXT_FUNC_CODE ? function : own) == COMMENT_EXT_FUNC_CODE)
      comments.emplace_back(reinterpret_cast<char*>(second.ExtensionBlocks[i].Bytes),
                            second.ExtensionBlocks[i].ByteCount);
  EXPECT_EQ(comments, (std::vector<std::string>{"edited", "in the explorer"}));
  DGifCloseFile(gif, &error);
}

TEST_F(ExplorerTest, ValuesThatDoNotFitTheirFieldAreRefusedAndNothingIsWritten) {
  const struct {
    Integer frame, child, row;
    const char* text;
    const char* message;
    bool transparent = false;  // the frame made transparent in the same edit
  } cases[] = {
      {0, 0, 0, "655351", "Delay must be from 0 to 655350."},
      {0, 0, 0, "-10", "Delay must be from 0 to 655350."},
      {1, 0, 2, "2", "TransparentColor must be from 0 to 1.", true},  // a table of 2 colours
      {0, 1, 0, "65536", "Loops must be from 0 to 65535."},
      {0, 0, 0, "x", "'x' is not a valid integer value"},
      {0, 1, 0, "", "'' is not a valid integer value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Select(c.frame, c.child);
    EditNumber(0, "90");  // a valid first row that must not be written either
    if (c.transparent) ExtensionsForm->ListViewInfo->SetItemText(1, 1, "Yes");
    ExtensionsForm->ListViewInfo->SetItemText(c.row, 1, c.text);
    Dialogs().ExpectMessage(c.message, IDOK);
    ExtensionsForm->SaveButton->Click();
    EXPECT_TRUE(ExtensionsForm->SaveButton->Enabled()) << "the edits wait to be mended";
    EXPECT_EQ(Control(0).QueryDelay(), 7);
    EXPECT_EQ(Control(1).QueryTransparentIndex(), 0);
    auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(Rozora->Project.Image()->Images->FrameAt(0)->ExtensionList->GetExtension(1));
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->LoopCount, 0);
    // Leaving the item drops the edits with the warning.
    Dialogs().ExpectMessage("Extension has not be saved", IDOK, "Warning", MB_OK | MB_ICONINFORMATION);
    Select(3);
    EXPECT_FALSE(ExtensionsForm->SaveButton->Enabled());
  }
}

TEST_F(ExplorerTest, ReservedDisposalsShowTheirNumber) {
  for (Integer disposal = 4; disposal < 8; ++disposal) {
    Rozora->Project.EditExtensions(0, [&](TGIFImage&) { Control(0).StoreDisposal(disposal); });
    Select(0, 0);
    EXPECT_EQ(Rows()[4], "Disposal=Reserved (" + std::to_string(disposal) + ")");
    // Saving other rows keeps the reserved value.
    EditNumber(0, "20");
    ExtensionsForm->SaveButton->Click();
    EXPECT_EQ(Control(0).QueryDisposal(), disposal);
    EXPECT_EQ(Control(0).QueryDelay(), 2);
  }
}

TEST_F(ExplorerTest, AddAppendsTheChosenKindAndOffersTheLoopOnlyOnFrameZero) {
  TExtensionsForm& form = *ExtensionsForm;
  // Frame 3 (its graphic control extension selected): no loop on offer.
  Select(3, 0);
  Dialogs().ExpectModal("Extension type ", [](TForm&) {
    EXPECT_FALSE(ExtensType->NetscapeLoop->Visible());
    EXPECT_TRUE(ExtensType->CommentRB->Checked());
    ExtensType->OkButton->Click();
  });
  form.AddButton->Click();
  EXPECT_EQ(Children(3), (std::vector<std::string>{"Graphic Control Extension", "Comment Extension", "Local Palette"}));
  EXPECT_EQ(GifPreview->PreviewCopy()->Images->FrameAt(3)->ExtensionList->GetCount(), 2);
  // A second graphic control extension is refused.
  Dialogs().ExpectModal("Extension type ", [](TForm&) {
    ExtensType->GraphContrExt->SetChecked(true);
    ExtensType->OkButton->Click();
  });
  Dialogs().ExpectMessage("The frame has a graphic control extension already.", IDOK);
  form.AddButton->Click();
  EXPECT_EQ(Rozora->Project.Image()->Images->FrameAt(3)->ExtensionList->GetCount(), 2);
  // Frame 0 offers the loop, and has one already.
  Select(0);
  Dialogs().ExpectModal("Extension type ", [](TForm&) {
    EXPECT_TRUE(ExtensType->NetscapeLoop->Visible());
    ExtensType->NetscapeLoop->SetChecked(true);
    ExtensType->OkButton->Click();
  });
  Dialogs().ExpectMessage("The frame has a loop extension already.", IDOK);
  form.AddButton->Click();
  // Delete the loop, then add one: it comes last, with count 0.
  Select(0, 1);
  Dialogs().ExpectMessage("Are you sure that you want delete this extension?", IDCANCEL, "Warning",
                          MB_OKCANCEL | MB_ICONINFORMATION);
  form.DelButton->Click();
  EXPECT_EQ(Children(0).size(), 2u) << "Cancel keeps it";
  Dialogs().ExpectMessage("Are you sure that you want delete this extension?", IDOK);
  form.DelButton->Click();
  EXPECT_EQ(Children(0), (std::vector<std::string>{"Graphic Control Extension"}));
  EXPECT_EQ(GifPreview->PreviewCopy()->Images->FrameAt(0)->ExtensionList->GetCount(), 1);
  Select(0, 0);
  Dialogs().ExpectModal("Extension type ", [](TForm&) { ExtensType->Close(); });
  form.AddButton->Click();
  EXPECT_EQ(Children(0).size(), 1u) << "a cancelled choice adds nothing";
}

TEST_F(ExplorerTest, TheLocalPaletteIsDrawnAsAGridWithBlackCellsAfterTheLastColour) {
  // Frame 1's table, made 10 colours: 3 rows of 4.
  TGIFColorMap& table = *Rozora->Project.Image()->Images->FrameAt(1)->LocalTable;
  Rozora->Project.EditPixels([&](TGIFImage&) {
    table.Reset();
    for (Integer i = 0; i < 10; ++i) table.AppendColor(static_cast<TColor>(0x0000FF + i * 0x001500));
  });
  ExtensionsForm->SetBounds(0, 0, 509, 258);
  Select(1, 2);
  TExtensionsForm& form = *ExtensionsForm;
  EXPECT_EQ(Rows()[0], "Count=10");
  const TPaletteGrid& grid = form.Grid;
  EXPECT_EQ(grid.GridRows, 3);
  EXPECT_EQ(grid.GridCols, 4);
  const Integer width = form.PaintBoxPalette->Width(), height = form.PaintBoxPalette->Height();
  EXPECT_EQ(grid.CellWidth, width / 4);
  EXPECT_EQ(grid.CellHeight, height / 3);
  EXPECT_EQ(grid.GridLeft, (width - 4 * grid.CellWidth) / 2);
  EXPECT_EQ(grid.GridTop, (height - 3 * grid.CellHeight) / 2);
  TCanvas& shown = *form.PaintBoxPalette->Surface().Canvas();
  const auto centre = [&](Integer cell) {
    const TRect r = grid.Cell(cell);
    return shown.Pixels((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  };
  // Colour cells are sunken; the black cells past the last colour are not.
  EXPECT_NE(shown.Pixels(grid.Cell(0).Left, grid.Cell(0).Top), table.GetEntry(0));
  EXPECT_EQ(shown.Pixels(grid.Cell(11).Left, grid.Cell(11).Top), clBlack);
  for (Integer i = 0; i < 10; ++i) EXPECT_EQ(centre(i), table.GetEntry(i)) << i;
  EXPECT_EQ(centre(10), clBlack);
  EXPECT_EQ(centre(11), clBlack);
}

TEST_F(ExplorerTest, TheTreeFollowsChangesElsewhereKeepingWhatWasOpen) {
  Select(2, 1);  // the application extension of frame 2
  Node(1)->SetExpanded(true);
  // Frame 2 goes, as a frame command deletes it.
  Rozora->Project.DeleteFrames({2});
  ASSERT_EQ(Tree().RootCount(), 3);
  EXPECT_EQ(Node(2)->Text(), "Frame 2");
  EXPECT_TRUE(Node(1)->Expanded());
  // The extension is gone: its frame's place stays selected, with no rows.
  EXPECT_EQ(Tree().Selected(), Node(2));
  EXPECT_EQ(ExtensionsForm->SelectedData, nullptr);
  EXPECT_FALSE(ExtensionsForm->DelButton->Enabled());
  // The comment stays selected through a change that keeps it.
  Select(1, 1);
  Rozora->Project.EditPixels([](TGIFImage&) {});
  EXPECT_EQ(Tree().Selected(), Node(1, 1));
  EXPECT_TRUE(ExtensionsForm->MemoPreview->Visible());
  // Closing the project empties the tree and the rows.
  Rozora->CloseProject();
  EXPECT_EQ(Tree().RootCount(), 0);
  EXPECT_TRUE(Rows().empty());
  ExtensionsForm->SaveButton->Click();
  ExtensionsForm->DelButton->Click();
  ExtensionsForm->AddButton->Click();  // no project: nothing to add to
}

// An edit not yet saved stays through changes that leave its frame as it
// was: frames before it moving, another frame's extensions. A change that
// may have rewritten its frame shows the frame's rows again, and says so.
TEST_F(ExplorerTest, AnUnsavedEditStaysThroughChangesThatLeaveItsFrame) {
  Select(1, 0);  // frame 1's graphic control extension
  TTreeNode* edited = Tree().Selected();
  EditNumber(0, "250");
  const std::function<void()> others[] = {
      [] {
        Rozora->Project.EditExtensions(3, [](TGIFImage& image) {
          TGIFSubImage* frame = image.Images->FrameAt(3);
          frame->ExtensionList->Add(std::make_unique<TGIFCommentExtension>(frame));
        });
      },
      [] { Rozora->Project.ExchangeFrames(2, 3); },
      [] { Rozora->Project.EditExtensions(0, [](TGIFImage&) {}); },
  };
  for (const auto& change : others) {
    change();
    EXPECT_EQ(Tree().Selected(), edited);
    EXPECT_TRUE(ExtensionsForm->SaveButton->Enabled());
    EXPECT_EQ(Rows()[0], "Delay=250");
  }
  // Frame 3, with its new comment, and frame 2 changed places.
  EXPECT_EQ(Children(2), (std::vector<std::string>{"Graphic Control Extension", "Comment Extension", "Local Palette"}));
  EXPECT_EQ(Children(3),
            (std::vector<std::string>{"Graphic Control Extension", "Application Extension", "Local Palette"}));
  ExtensionsForm->SaveButton->Click();
  EXPECT_EQ(Control(1).QueryDelay(), 25);

  // A change from frame 1 on: the rows are the image's again.
  EditNumber(0, "300");
  Dialogs().ExpectMessage("Extension has not be saved", IDOK, "Warning", MB_OK | MB_ICONINFORMATION);
  Rozora->Project.MoveFrame(3, 1);
  EXPECT_EQ(Dialogs().Pending(), 0u);
  EXPECT_EQ(Tree().Selected(), edited);
  EXPECT_EQ(ExtensionsForm->SelectedFrame, 2);
  EXPECT_FALSE(ExtensionsForm->SaveButton->Enabled());
  EXPECT_EQ(Rows()[0], "Delay=250");
}

TEST_F(ExplorerTest, TheWindowIsOneAndFreesItselfWhenClosed) {
  TExtensionsForm* first = ExtensionsForm;
  EXPECT_EQ(first->Caption(), "Extensions");
  EXPECT_EQ(first->FormStyle(), fsMDIChild);
  first->SetWindowState(wsMinimized);
  Rozora->ExtensButton->Click();
  EXPECT_EQ(ExtensionsForm, first);
  EXPECT_EQ(first->WindowState(), wsNormal);
  first->Close();
  Application->ProcessMessages();
  EXPECT_EQ(ExtensionsForm, nullptr);
  Rozora->Project.EditPixels([](TGIFImage&) {});  // heard by no freed window
  Rozora->Extensions1->Click();
  ASSERT_NE(ExtensionsForm, nullptr);
  EXPECT_EQ(Tree().RootCount(), 4);
}

TEST_F(ExplorerTest, TheSplittersSizeTheTreeAndTheBottomPanel) {
  TExtensionsForm& form = *ExtensionsForm;
  form.SetBounds(8, 8, 560, 300);
  Application->ProcessMessages();
  const Integer client = form.ClientHeight();
  EXPECT_EQ(form.Panel2->Height(), 25);
  // The tree is at least as wide as at design, wider where its captions need it.
  const Integer tree = form.ExtenTree->Width();
  EXPECT_GE(tree, 193);
  EXPECT_EQ(form.ExtenTree->Height(), client - 25 - 78 - 3);
  EXPECT_EQ(form.Panel3->Height(), 78);
  EXPECT_EQ(form.Panel3->Top(), client - 78);
  EXPECT_EQ(form.ListViewInfo->Left(), tree + 3);
  form.Splitter1->DragBy(40);
  EXPECT_EQ(form.ExtenTree->Width(), tree + 40);
  EXPECT_EQ(form.ListViewInfo->Left(), tree + 43);
  form.Splitter2->DragBy(-20);  // up: the bottom panel grows
  EXPECT_EQ(form.Panel3->Height(), 98);
  EXPECT_EQ(form.ListViewInfo->Top() + form.ListViewInfo->Height(), client - 98 - 3);
}

// The explorer on a file written by giflib: frame 0 with a local table of
// 128 colours and a graphic control extension that is not transparent but
// names colour 255, as encoders leave it; frame 1 with a transparent one.
class GiflibExplorerTest : public ExplorerTest {
protected:
  void MakeProject(const std::string& path) override {
    giftest::GifSpec spec;
    spec.width = 16;
    spec.height = 8;
    std::vector<GifColorType> colors;
    for (int i = 0; i < 128; ++i)
      colors.push_back({static_cast<GifByteType>(2 * i), static_cast<GifByteType>(255 - 2 * i), 40});
    spec.frames.push_back({16, 8, colors, {giftest::Control(0, false, false, 10, 255)}});
    spec.frames.push_back({16, 8, colors, {giftest::Control(1, false, true, 20, 3)}});
    const giftest::Bytes bytes = giftest::WriteGif(spec);
    WriteFile(path, std::string(bytes.begin(), bytes.end()));
  }
  // The graphic control block of frame i of the saved project, as giflib reads it.
  giftest::Block SavedControl(size_t i) {
    const std::string bytes = ReadFile(File);
    const auto frames = giftest::ReadGif(giftest::Bytes(bytes.begin(), bytes.end()));
    EXPECT_GT(frames.size(), i);
    if (frames.size() <= i) return {};
    for (const giftest::Block& block : frames[i].extensions)
      if (block.function == GRAPHICS_EXT_FUNC_CODE) return block;
    ADD_FAILURE() << "frame " << i << " has no graphic control block";
    return {};
  }
};

TEST_F(GiflibExplorerTest, ATransparentColourIsCheckedOnlyForATransparentFrameAndKeptWhenUnchanged) {
  TExtensionsForm& form = *ExtensionsForm;
  Select(0, 0);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Delay=100", "Transparent=No", "TransparentColor=255", "Prompt=No",
                                              "Disposal=None specified"}));
  // A new delay beside the colour the file brought: saved, the colour kept.
  EditNumber(0, "250");
  form.SaveButton->Click();
  EXPECT_EQ(Dialogs().Pending(), 0u);
  EXPECT_FALSE(form.SaveButton->Enabled());
  EXPECT_EQ(Control(0).QueryDelay(), 25);
  EXPECT_EQ(Control(0).QueryTransparentIndex(), 255);
  EXPECT_FALSE(Control(0).QueryTransparentFlag());
  Rozora->SaveButton->Click();
  const giftest::Block saved = SavedControl(0);
  ASSERT_EQ(saved.data.size(), 4u);
  EXPECT_EQ(saved.data[1] | saved.data[2] << 8, 25);
  EXPECT_EQ(saved.data[3], 255);
  EXPECT_EQ(saved.data[0] & 1, 0);

  // Made transparent, a colour outside the table is refused and nothing is
  // written; one inside it is taken.
  Select(0, 0);
  EditRow(1, [](TEditPropertyForm& editor) { editor.ValueComboBox->SetItemIndex(0); });
  EditNumber(0, "500");
  EditNumber(2, "200");
  Dialogs().ExpectMessage("TransparentColor must be from 0 to 127.", IDOK);
  form.SaveButton->Click();
  EXPECT_EQ(Dialogs().Pending(), 0u);
  EXPECT_EQ(Control(0).QueryDelay(), 25);
  EXPECT_FALSE(Control(0).QueryTransparentFlag());
  EditNumber(2, "127");
  form.SaveButton->Click();
  EXPECT_EQ(Control(0).QueryDelay(), 50);
  EXPECT_TRUE(Control(0).QueryTransparentFlag());
  EXPECT_EQ(Control(0).QueryTransparentIndex(), 127);
  // A transparent frame's own colour stays when only its delay changes.
  Select(1, 0);
  EditNumber(0, "70");
  form.SaveButton->Click();
  EXPECT_EQ(Dialogs().Pending(), 0u);
  EXPECT_EQ(Control(1).QueryDelay(), 7);
  EXPECT_EQ(Control(1).QueryTransparentIndex(), 3);
}

TEST_F(GiflibExplorerTest, TheColourGridIsLaidOutAgainWhenTheBottomSplitterMoves) {
  TExtensionsForm& form = *ExtensionsForm;
  form.SetBounds(8, 8, 560, 300);
  Application->ProcessMessages();
  Select(0, 1);  // frame 0's local palette: 128 colours in 11 rows of 12
  ASSERT_TRUE(form.PaintBoxPalette->Visible());
  const TPaletteGrid& grid = form.Grid;
  ASSERT_EQ(grid.GridRows, 11);
  const Integer before = form.PaintBoxPalette->Height();
  EXPECT_EQ(grid.CellHeight, before / 11);
  form.Splitter2->DragBy(-60);
  Application->ProcessMessages();
  const Integer after = form.PaintBoxPalette->Height();
  EXPECT_EQ(after, before + 60);
  EXPECT_EQ(grid.CellHeight, after / 11);
  EXPECT_EQ(grid.GridTop, (after - 11 * grid.CellHeight) / 2);
  // The cells are painted where the new layout puts them.
  TCanvas& shown = *form.PaintBoxPalette->Surface().Canvas();
  const TRect last = grid.Cell(127);
  TGIFColorMap& table = *Rozora->Project.Image()->Images->FrameAt(0)->LocalTable;
  EXPECT_EQ(shown.Pixels((last.Left + last.Right) / 2, (last.Top + last.Bottom) / 2), table.GetEntry(127));
}

}  // namespace
}  // namespace editortest

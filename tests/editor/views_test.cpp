// The windows that show the project follow each change by what it names:
// the preview's current frame, still picture and frame counter, the global
// palette's grid, the explorer's nodes and the import wizard's entries and
// thumbnails, after each kind of change, with only what changed made again.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "editor/ExtensionsDlg.h"
#include "editor/FrameOptionDlg.h"
#include "editor/MapDlg.h"
#include "editor/Optimize.h"
#include "editor_support.h"
#include "gif/GIFSubImage.h"

namespace editortest {
namespace {

// Frames A to D, each filled with its own colour and as wide as 10, 12, 14
// and 16 pixels, over a global table of the four colours, each with a
// comment.
constexpr TColor kColours[4] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF};
constexpr TColor kStored = 0xFF00FF;
// Put on each thumbnail before a change, to tell the ones kept after it.
constexpr TColor kMark = 0x563412;

void MakeFrames(const std::string& path) {
  TGIFImage image;
  for (TColor colour : kColours) image.GlobalColorTable().AppendColor(colour);
  for (Integer i = 0; i < 4; ++i) {
    TBitmap frame;
    frame.SetPixelFormat(pf24bit);
    frame.SetSize(10 + 2 * i, 8);
    frame.Canvas()->Brush()->SetColor(kColours[i]);
    frame.Canvas()->FillRect({0, 0, frame.Width(), frame.Height()});
    TGIFSubImage* added = image.Images->FrameAt(image.AppendFrame(&frame));
    auto comment = std::make_unique<TGIFCommentExtension>(added);
    comment->CommentLines.Add(std::string("frame ") + char('A' + i));
    added->ExtensionList->Add(std::move(comment));
  }
  image.SaveToFile(path);
}

// The explorer's tree as it was: its roots, their children and whether
// each root was open, and the selected node with its root.
struct TreeBefore {
  std::vector<TTreeNode*> roots;
  // Each root's children with what each stood for.
  std::vector<std::vector<std::pair<TTreeNode*, TPersistent*>>> children;
  std::vector<bool> expanded;
  TTreeNode* selected;
  TTreeNode* selectedRoot;
};

TreeBefore Tree() {
  TTreeView& tree = *ExtensionsForm->ExtenTree;
  TTreeNode* selected = tree.Selected();
  TreeBefore before{{}, {}, {}, selected, selected && selected->Parent() ? selected->Parent() : selected};
  for (Integer i = 0; i < tree.RootCount(); ++i) {
    before.roots.push_back(tree.Root(i));
    before.expanded.push_back(tree.Root(i)->Expanded());
    before.children.emplace_back();
    for (Integer c = 0; c < tree.Root(i)->Count(); ++c)
      before.children.back().emplace_back(tree.Root(i)->Item(c), tree.Root(i)->Item(c)->Data());
  }
  return before;
}

// The explorer kept the nodes of the frames that stayed: roots names, by
// place, the frame that each root was before ('A' for the first, '+' for a
// new one). A kept root is the same node, as open as it was, and keeps the
// nodes of its children that still stand for what they stood for.
void ExpectTreeKept(const TreeBefore& before, const std::string& roots) {
  TTreeView& tree = *ExtensionsForm->ExtenTree;
  ASSERT_EQ(tree.RootCount(), Integer(roots.size()));
  for (Integer i = 0; i < tree.RootCount(); ++i) {
    SCOPED_TRACE("root " + IntToStr(i));
    TTreeNode* root = tree.Root(i);
    if (roots[size_t(i)] == '+') {
      EXPECT_EQ(std::find(before.roots.begin(), before.roots.end(), root), before.roots.end());
      EXPECT_FALSE(root->Expanded());
      continue;
    }
    const size_t was = size_t(roots[size_t(i)] - 'A');
    EXPECT_EQ(root, before.roots[was]);
    EXPECT_EQ(root->Expanded(), before.expanded[was]);
    for (Integer c = 0; c < root->Count(); ++c)
      for (const auto& [old, data] : before.children[was]) {
        if (data == root->Item(c)->Data()) {
          EXPECT_EQ(root->Item(c), old) << root->Item(c)->Text();
        }
      }
  }
}

// The selection stays on its node while that node's frame stays, and the
// explorer's frame is where that frame is now; with the frame gone and no
// frame in its place, nothing is selected.
void ExpectSelectionKept(const TreeBefore& before, const std::string& roots) {
  TTreeView& tree = *ExtensionsForm->ExtenTree;
  const auto at = std::find(before.roots.begin(), before.roots.end(), before.selectedRoot) - before.roots.begin();
  const size_t place = roots.find(char('A' + at));
  if (place == std::string::npos) {
    EXPECT_EQ(tree.Selected(), nullptr);
    return;
  }
  ASSERT_EQ(tree.Selected(), before.selected);
  EXPECT_EQ(ExtensionsForm->SelectedFrame, Integer(place));
  EXPECT_EQ(ExtensionsForm->SelectedData, before.selected->Data());
}

// What a window shows of a frame: the frame's letter by its width (A to D),
// 'S' for the stored picture, '?' for anything else.
char Letter(TBitmap* picture) {
  if (!picture || picture->Empty()) return '?';
  const TColor colour = picture->Canvas()->Pixels(0, 0);
  if (colour == kStored) return 'S';
  const Integer width = picture->Width();
  return width >= 10 && width <= 16 && width % 2 == 0 ? char('A' + (width - 10) / 2) : '?';
}

struct Shown {
  char preview;            // the preview's still picture
  Integer current;         // its current frame
  std::string counter;     // status panel 1
  std::string thumbnails;  // the import wizard's, by colour
};

class ViewsTest : public EditorTest {
protected:
  void Open() {
    const std::string path = Work() + "/frames.gif";
    MakeFrames(path);
    StartAndShow({path});
    Rozora->GlobalOption->Click();
    Rozora->Extensions1->Click();
    Rozora->MapofGIF1->Click();
    ASSERT_TRUE(FrameOptionForm && ExtensionsForm && MapForm);
    // Frame B is current and shown, and selected in the wizard; in the
    // explorer frames A and C are open, and frame D's comment is selected.
    GifPreview->NextFrameButton->Click();
    MapForm->ImagePicker->SetItemIndex(1);
    MapForm->ImagePickerClick(MapForm->ImagePicker);
    TTreeView& tree = *ExtensionsForm->ExtenTree;
    tree.Root(0)->SetExpanded(true);
    tree.Root(2)->SetExpanded(true);
    for (Integer c = 0; c < tree.Root(3)->Count(); ++c)
      if (dynamic_cast<TGIFCommentExtension*>(tree.Root(3)->Item(c)->Data())) tree.SetSelected(tree.Root(3)->Item(c));
    ASSERT_NE(tree.Selected(), nullptr);
    ASSERT_TRUE(ExtensionsForm->MemoPreview->Visible());
  }

  static Shown Now() {
    Shown now{Letter(GifPreview->FrameImage->Picture()->Bitmap()), GifPreview->CurrentFrame,
              Rozora->StatusBar->Panels(1)->Text(), ""};
    for (Integer i = 0; MapForm->Thumbnail(i); ++i) {
      const TColor colour = MapForm->Thumbnail(i)->Canvas()->Pixels(10, 4);
      char letter = '?';
      for (Integer c = 0; c < 4; ++c)
        if (colour == kColours[c]) letter = char('A' + c);
      now.thumbnails += colour == kStored ? 'S' : letter;
    }
    return now;
  }

  // Every window's list has one entry per frame, numbered by place, and the
  // palette is laid out for the global table.
  static void ExpectListsMatchTheProject() {
    const Integer count = Rozora->Project.FrameCount();
    EXPECT_EQ(GifPreview->FrameList->Items().Count(), count);
    EXPECT_EQ(GifPreview->PreviewCopy()->Images->Count(), count);
    ASSERT_EQ(ExtensionsForm->ExtenTree->RootCount(), count);
    ASSERT_EQ(MapForm->ImagePicker->Count(), count);
    for (Integer i = 0; i < count; ++i) {
      EXPECT_EQ(ExtensionsForm->ExtenTree->Root(i)->Text(), "Frame " + IntToStr(i));
      EXPECT_EQ(MapForm->ImagePicker->Items(i), "Frame " + IntToStr(i + 1));
      EXPECT_EQ(GifPreview->FrameList->Items()[i], IntToStr(i + 1));
    }
    // The explorer's nodes under each frame stand for its extensions in
    // order and its local table when it has colours.
    TTreeView& tree = *ExtensionsForm->ExtenTree;
    for (Integer i = 0; i < count; ++i) {
      SCOPED_TRACE("frame " + IntToStr(i));
      EXPECT_EQ(tree.ShownText(tree.Root(i)), "Frame " + IntToStr(i));
      TGIFSubImage& frame = *Rozora->Project.Image()->Images->FrameAt(i);
      std::vector<std::pair<TPersistent*, std::string>> items;
      for (Integer e = 0; e < frame.ExtensionList->GetCount(); ++e) {
        TGIFExtension* extension = frame.ExtensionList->GetExtension(e);
        items.emplace_back(extension, dynamic_cast<TGIFCommentExtension*>(extension)          ? "Comment Extension"
                                      : dynamic_cast<TGIFGraphicControlExtension*>(extension) ? "Graphic Control Extension"
                                                                                               : "?");
      }
      if (frame.LocalTable->UsedEntries() > 0) items.emplace_back(frame.LocalTable.get(), "Local Palette");
      ASSERT_EQ(tree.Root(i)->Count(), Integer(items.size()));
      for (Integer c = 0; c < tree.Root(i)->Count(); ++c) {
        EXPECT_EQ(tree.Root(i)->Item(c)->Data(), items[size_t(c)].first);
        EXPECT_EQ(tree.ShownText(tree.Root(i)->Item(c)), items[size_t(c)].second);
      }
    }
    const Integer colours = GifPreview->PreviewCopy()->GlobalColorTable().UsedEntries();
    EXPECT_EQ(FrameOptionForm->HasColorMap, colours > 0);
    if (colours > 0) {
      EXPECT_EQ(FrameOptionForm->Grid.Count, colours);
    }
  }
};

struct ChangeCase {
  const char* name;
  std::function<void()> change;
  Shown shown;
  // The wizard's thumbnails that were made again, by place afterwards ('x')
  // or kept ('.'); empty: not looked at.
  std::string remade;
  // The explorer's roots by the frames they stood for (ExpectTreeKept).
  std::string roots;
};

TEST_F(ViewsTest, EachWindowFollowsEachKindOfChange) {
  const auto store = [] {
    TBitmap picture;
    picture.SetPixelFormat(pf24bit);
    picture.SetSize(12, 8);
    picture.Canvas()->Brush()->SetColor(kStored);
    picture.Canvas()->FillRect({0, 0, 12, 8});
    Rozora->Project.StoreFrame(1, picture);
  };
  const ChangeCase cases[] = {
      // The preview's Delete: the current frame goes and the preview steps
      // as Next does on the shortened list A C D: to D.
      {"DeleteTheCurrentFrame",
       [this] {
         Dialogs().ExpectMessage("Are you sure that you want delete this frame?", IDOK);
         GifPreview->DelButton->Click();
       },
       {'D', 2, " Frame 3 of 3", "ACD"},
       "...",
       "ACD"},
      // A frame before the current one goes: B stays current.
      {"DeleteAnEarlierFrame",
       [] { Rozora->Project.DeleteFrames({0}); },
       {'B', 0, " Frame 1 of 3", "BCD"},
       "...",
       "BCD"},
      {"DeleteALaterFrame", [] { Rozora->Project.DeleteFrames({3, 2}); }, {'B', 1, " Frame 2 of 2", "AB"}, "..", "AB"},
      // The current place shows the frame that is there now.
      {"Move", [] { Rozora->Project.MoveFrame(0, 3); }, {'C', 1, " Frame 2 of 4", "BCDA"}, "..xx", "BCDA"},
      {"MoveBack", [] { Rozora->Project.MoveFrame(3, 1); }, {'D', 1, " Frame 2 of 4", "ADBC"}, ".xx.", "ADBC"},
      {"Exchange", [] { Rozora->Project.ExchangeFrames(1, 3); }, {'D', 1, " Frame 2 of 4", "ADCB"}, ".xxx", "ADCB"},
      {"ExchangeNeighbours",
       [] { Rozora->Project.ExchangeFrames(2, 3); },
       {'B', 1, " Frame 2 of 4", "ABDC"},
       "..xx",
       "ABDC"},
      // The preview's Add: the new frame is current, shown when asked for.
      {"Add", [] { GifPreview->AddButton->Click(); }, {'B', 4, " Frame 2 of 4", "ABCDD"}, "....x", "ABCD+"},
      {"StoreTheCurrentFrame", store, {'S', 1, " Frame 2 of 4", "ASCD"}, ".x..", "ABCD"},
      {"StoreAnotherFrame",
       [] {
         GifPreview->NextFrameButton->Click();
         TBitmap picture;
         picture.Assign(Rozora->Project.Image()->Images->FrameAt(0)->RenderedBitmap());
         Rozora->Project.StoreFrame(0, picture);
       },
       {'C', 2, " Frame 3 of 4", "ABCD"}, "x...", "ABCD"},
      // Frame C gains a comment: its node gets one more child.
      {"AddAnExtension",
       [] {
         Rozora->Project.EditExtensions(2, [](TGIFImage& image) {
           TGIFSubImage* frame = image.Images->FrameAt(2);
           frame->ExtensionList->Add(std::make_unique<TGIFCommentExtension>(frame));
         });
       },
       {'B', 1, " Frame 2 of 4", "ABCD"}, "..x.", "ABCD"},
      // Frame D loses its comment, the selected node.
      {"DeleteTheSelectedExtension",
       [] {
         Rozora->Project.EditExtensions(3, [](TGIFImage& image) {
           TGIFExtensionList& list = *image.Images->FrameAt(3)->ExtensionList;
           for (Integer i = list.GetCount() - 1; i >= 0; --i)
             if (dynamic_cast<TGIFCommentExtension*>(list.GetExtension(i))) list.Delete(i);
         });
       },
       {'B', 1, " Frame 2 of 4", "ABCD"}, "...x", "ABCD"},
  };
  for (const ChangeCase& test : cases) {
    SCOPED_TRACE(test.name);
    Open();
    ASSERT_EQ(Now().preview, 'B');
    // Each thumbnail gets a mark that only the same picture still carries
    // afterwards: a thumbnail made again may take the memory of one that
    // went before it.
    std::vector<TBitmap*> before;
    for (Integer i = 0; MapForm->Thumbnail(i); ++i) {
      TBitmap* thumbnail = MapForm->Thumbnail(i);
      thumbnail->Canvas()->SetPixels(0, 0, kMark);
      ASSERT_EQ(thumbnail->Canvas()->Pixels(0, 0), kMark);
      before.push_back(thumbnail);
    }
    const TreeBefore tree = Tree();
    test.change();
    const Shown now = Now();
    EXPECT_EQ(now.preview, test.shown.preview);
    EXPECT_EQ(now.current, test.shown.current);
    EXPECT_EQ(now.counter, test.shown.counter);
    EXPECT_EQ(now.thumbnails, test.shown.thumbnails);
    ExpectListsMatchTheProject();
    // A thumbnail is made again only for a frame whose picture changed or
    // that was rewritten to keep what it shows: a wider frame that now comes
    // before a narrower one clears what the narrower one did not show.
    std::string remade;
    for (Integer i = 0; MapForm->Thumbnail(i); ++i) {
      TBitmap* thumbnail = MapForm->Thumbnail(i);
      const bool kept = std::find(before.begin(), before.end(), thumbnail) != before.end() &&
                        thumbnail->Canvas()->Pixels(0, 0) == kMark;
      remade += kept ? '.' : 'x';
    }
    EXPECT_EQ(remade, test.remade);
    EXPECT_EQ(MapForm->ImagePicker->ItemIndex(), 1) << "the wizard keeps its selected place";
    EXPECT_EQ(Letter(dynamic_cast<TBitmap*>(MapForm->ImageView->Picture()->Graphic())),
              Letter(Rozora->Project.Image()->Images->FrameAt(1)->RenderedBitmap()))
        << "and shows the frame now there";
    if (test.name == std::string("DeleteTheSelectedExtension")) {
      // The frame of the extension that went is selected instead.
      EXPECT_EQ(ExtensionsForm->ExtenTree->Selected(), tree.roots[3]);
      EXPECT_EQ(ExtensionsForm->SelectedData, nullptr);
      EXPECT_FALSE(ExtensionsForm->MemoPreview->Visible());
      EXPECT_EQ(ExtensionsForm->SelectedFrame, 3);
    } else {
      ExpectSelectionKept(tree, test.roots);
    }
    ExpectTreeKept(tree, test.roots);
    EXPECT_EQ(Dialogs().Pending(), 0u);
    Finish();
  }
}

// The optimisation window reducing the current frame alone: that frame is
// shown reduced, the others and their thumbnails stay, and the settings it
// wrote are the project's.
TEST_F(ViewsTest, AOneFrameReductionShowsThatFrameAlone) {
  Open();
  Rozora->OptimizeButton->Click();
  ASSERT_NE(OptimizerForm, nullptr);
  OptimizerForm->MonochromeColor->SetChecked(true);
  OptimizerForm->AllFrameCb->SetChecked(false);
  std::vector<TBitmap*> before;
  for (Integer i = 0; MapForm->Thumbnail(i); ++i) before.push_back(MapForm->Thumbnail(i));
  const TreeBefore tree = Tree();
  Dialogs().ExpectMessage("GIF was be optimized.", IDOK);
  OptimizerForm->ToolButton1->Click();
  EXPECT_EQ(Dialogs().Pending(), 0u);

  EXPECT_EQ(Rozora->Project.Image()->ReductionMethod, rdBlackWhite);
  const TColor shown = GifPreview->FrameImage->Picture()->Bitmap()->Canvas()->Pixels(0, 0);
  EXPECT_TRUE(shown == clBlack || shown == clWhite) << std::hex << shown;
  EXPECT_EQ(GifPreview->CurrentFrame, 1);
  EXPECT_EQ(Rozora->StatusBar->Panels(1)->Text(), " Frame 2 of 4");
  EXPECT_EQ(GifPreview->PreviewCopy()->ReductionMethod, rdBlackWhite) << "the copy took the setting";
  const std::string thumbnails = Now().thumbnails;
  EXPECT_EQ(thumbnails[0], 'A');
  EXPECT_EQ(thumbnails.substr(2), "CD");
  for (Integer i : {0, 2, 3}) EXPECT_EQ(MapForm->Thumbnail(i), before[size_t(i)]) << i;
  EXPECT_NE(MapForm->Thumbnail(1), before[1]);
  ExpectListsMatchTheProject();
  ExpectTreeKept(tree, "ABCD");
  ExpectSelectionKept(tree, "ABCD");
}

}  // namespace
}  // namespace editortest

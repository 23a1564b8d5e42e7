// Dialog rules and the cursor.
#include <QApplication>

#include "platform/ui/Clipbrd.h"

#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <cstring>
#include "ui_support.h"

namespace uitest {
namespace {

// Each case scripts the file name that the dialog service answers with, and Execute then completes
// it. Only the last part of the path counts: /tmp/a.b/frame has a dot in its folder but no
// extension, so it becomes /tmp/a.b/frame.gif, while /tmp/frame.gif keeps its own in spite of the
// default bmp.
TEST_F(UiTest, FileDialogsGiveANameWithoutExtensionTheDefaultOne) {
  struct Case {
    const char* chosen;
    const char* ext;
    const char* result;
  };
  for (const Case& c : {Case{"/tmp/frame", "bmp", "/tmp/frame.bmp"}, Case{"/tmp/frame.gif", "bmp", "/tmp/frame.gif"},
                        Case{"/tmp/a.b/frame", "gif", "/tmp/a.b/frame.gif"}, Case{"/tmp/frame", "", "/tmp/frame"}}) {
    TSaveDialog dialog;
    dialog.DefaultExt = c.ext;
    dialog.Filter = "All files|*.*";
    Dialogs().ExpectFileDialog(c.chosen, TFileDialogKind::Save);
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FileName, c.result);
  }
  TOpenDialog open;
  Dialogs().ExpectFileDialog("");
  EXPECT_FALSE(open.Execute());
  EXPECT_EQ(Dialogs().History().back().Request.Kind, TFileDialogKind::Open);
}

// As the system's dialog does: the chosen filter's extension, and the
// default one where that filter names none.
TEST_F(UiTest, ANameWithoutExtensionTakesTheChosenFiltersExtension) {
  struct Case {
    const char* chosen;
    int filter;
    const char* result;
  };
  // Filters are numbered from 1. The first names gif; the second lists *.jpg;*.jpeg, of which the
  // first pattern wins; the third, *.*, names no extension, so DefaultExt applies. A name that has
  // an extension keeps it even if the filter says otherwise.
  for (const Case& c : {Case{"/tmp/pic", 1, "/tmp/pic.gif"}, Case{"/tmp/pic", 2, "/tmp/pic.jpg"},
                        Case{"/tmp/pic", 3, "/tmp/pic.gif"}, Case{"/tmp/pic.png", 2, "/tmp/pic.png"}}) {
    SCOPED_TRACE(c.result);
    TSaveDialog dialog;
    dialog.DefaultExt = "gif";
    dialog.Filter = "Gif files|*.gif|Jpg files|*.jpg;*.jpeg|All files|*.*";
    Dialogs().ExpectFileDialog(c.chosen, TFileDialogKind::Save, c.filter);
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FileName, c.result);
    EXPECT_EQ(dialog.FilterIndex, c.filter);
  }
}

// Without a folder of its own a file dialog opens where the last file was
// chosen, and at first in the home folder.
TEST_F(UiTest, AFileDialogOpensWhereTheLastFileWasChosen) {
  TOpenDialog open;
  Dialogs().ExpectFileDialog("");
  EXPECT_FALSE(open.Execute());
  EXPECT_EQ(Dialogs().History().back().Request.InitialDir, Home());
  // The folder is taken from the chosen name, here /tmp/pictures, and is shared between dialogs:
  // the open dialog sets it and the save dialog starts there.
  Dialogs().ExpectFileDialog("/tmp/pictures/a.gif");
  EXPECT_TRUE(open.Execute());
  TSaveDialog save;
  Dialogs().ExpectFileDialog("");
  save.Execute();
  EXPECT_EQ(Dialogs().History().back().Request.InitialDir, "/tmp/pictures");
  // A folder set on the dialog itself wins over the remembered one.
  save.InitialDir = "/srv";
  Dialogs().ExpectFileDialog("");
  save.Execute();
  EXPECT_EQ(Dialogs().History().back().Request.InitialDir, "/srv");
}

TEST_F(UiTest, MessageDialogsTakeTheirTypesCaption) {
  Dialogs().ExpectMessageDlg("Save changes?", mrNo, mtConfirmation, TMsgDlgButtons{mbYes, mbNo, mbCancel});
  EXPECT_EQ(MessageDlg("Save changes?", mtConfirmation, {mbYes, mbNo, mbCancel}), mrNo);
  EXPECT_EQ(Dialogs().History().back().Caption, "Confirm");
  Dialogs().ExpectMessageDlg("", mrAll);
  EXPECT_EQ(MessageDlg("GIF Message:", mtWarning, {mbAbort, mbIgnore, mbAll}), mrAll);
  EXPECT_EQ(Dialogs().History().back().Caption, "Warning");
}

TEST_F(UiTest, ACursorOverrideEndsWithItsScopeAlsoOnAnError) {
  EXPECT_EQ(Screen->Cursor(), crDefault);
  try {
    // Overrides nest like a stack: leaving a scope brings back the cursor from before it, so the
    // end of the inner block gives crHourGlass again rather than the default.
    TCursorOverride wait(crHourGlass);
    EXPECT_EQ(Screen->Cursor(), crHourGlass);
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    {
      TCursorOverride busy(crAppStart);
      EXPECT_EQ(Screen->Cursor(), crAppStart);
    }
    EXPECT_EQ(Screen->Cursor(), crHourGlass);
    throw Exception("failed");
  } catch (const Exception&) {
  }
  EXPECT_EQ(Screen->Cursor(), crDefault);
  // Qt keeps its own stack of override cursors, and an entry left there would hold the cursor for
  // the whole program. A null pointer means that the stack is empty.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

// A Windows bitmap file of 2 x 1 pixels, 24 bits: blue, then red.
std::vector<Byte> TinyBitmap() {
  std::vector<Byte> file = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,
                            40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 8, 0, 0, 0,
                            0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // Pixels are stored blue, green, red, and rows are padded to a multiple of four bytes: 2 x 3 = 6
  // bytes and two zeros make 8, and 62 with the 54 before them.
  for (Byte b : {255, 0, 0, 0, 0, 255, 0, 0}) file.push_back(b);
  return file;
}

TEST_F(UiTest, TheClipboardCarriesABitmapAsAnImageAndGifDataAsItsOwnType) {
  int changes = 0;
  TClipboardViewer viewer;
  viewer.OnChange = [&](TPersistent*) { ++changes; };
  const std::vector<Byte> gif = {'G', 'I', 'F', '8', '9', 'a', 0, 1, 2};
  ClipboardSetItems({{"image/bmp", TinyBitmap()}, {kGIFMimeType, gif}});
  // The change notice may come through the event queue, so events run before it is counted. At
  // least one is asked for, since the test does not depend on how often a change is announced.
  QApplication::processEvents();
  EXPECT_GE(changes, 1);
  EXPECT_TRUE(ClipboardHasBitmap());
  EXPECT_TRUE(ClipboardHasFormat(kGIFMimeType));
  EXPECT_EQ(ClipboardData(kGIFMimeType), gif);
  // Another program sees a plain image.
  const QImage image = qvariant_cast<QImage>(QApplication::clipboard()->mimeData()->imageData());
  ASSERT_EQ(image.size(), QSize(2, 1));
  EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(image.pixel(1, 0) & 0xFFFFFF, 0xFF0000u);
  // And what is pasted back is a bitmap file again.
  const std::vector<Byte> bitmap = ClipboardData("image/bmp");
  // Only the signature is compared, so the bitmap file may be written out anew and need not match
  // byte for byte the one put in.
  ASSERT_GE(bitmap.size(), 2u);
  EXPECT_EQ(bitmap[0], 'B');
  EXPECT_EQ(bitmap[1], 'M');

  QApplication::clipboard()->setText("text");
  QApplication::processEvents();
  EXPECT_FALSE(ClipboardHasBitmap());
  EXPECT_FALSE(ClipboardHasFormat(kGIFMimeType));
  EXPECT_TRUE(ClipboardData("image/bmp").empty());
  // The signature alone is not enough: three bytes hold no header to read.
  EXPECT_THROW(ClipboardSetItems({{"image/bmp", {'B', 'M', 1}}}), EInvalidGraphic);
}

}  // namespace
}  // namespace uitest

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Clipbrd.h"

namespace uitest {
namespace {

TEST_F(UiTest, TheClassLibrarysClipboardIsTheDesktops) {
  const UINT gifFormat = RegisterClipboardFormat("GIF Image");
  // Ours to the desktop: a bitmap and GIF data.
  TBitmap red;
  red.SetSize(3, 2);
  red.Canvas()->Brush()->SetColor(clRed);
  red.Canvas()->FillRect(Rect(0, 0, 3, 2));
  // Open and Close bracket one set of contents, so that the GIF data joins the bitmap instead of
  // replacing it.
  Clipboard()->Open();
  Clipboard()->Assign(&red);
  const std::vector<Byte> gif = {'G', 'I', 'F', '8', '7', 'a', 9};
  // A movable block is reached through the pointer that GlobalLock gives. Once handed over it
  // belongs to the clipboard, so it is not freed here.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, gif.size());
  std::memcpy(GlobalLock(block), gif.data(), gif.size());
  GlobalUnlock(block);
  Clipboard()->SetAsHandle(static_cast<Word>(gifFormat), block);
  Clipboard()->Close();
  const QImage shown = qvariant_cast<QImage>(QApplication::clipboard()->mimeData()->imageData());
  ASSERT_EQ(shown.size(), QSize(3, 2));
  EXPECT_EQ(shown.pixel(2, 1) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(ClipboardData(kGIFMimeType), gif);
  // Reading it back is not a change from the desktop.
  EXPECT_TRUE(Clipboard()->HasFormat(CF_BITMAP));
  EXPECT_TRUE(Clipboard()->HasFormat(static_cast<Word>(gifFormat)));

  // The desktop's to ours: another program copies a picture, then text.
  QImage blue(4, 4, QImage::Format_RGB32);
  blue.fill(Qt::blue);
  QApplication::clipboard()->setImage(blue);
  QApplication::processEvents();
  EXPECT_TRUE(Clipboard()->HasFormat(CF_BITMAP));
  // The picture replaced all earlier contents, so the GIF data of the first half must be gone and
  // not served from an old copy.
  EXPECT_FALSE(Clipboard()->HasFormat(static_cast<Word>(gifFormat)));
  TBitmap pasted;
  pasted.Assign(Clipboard());
  EXPECT_EQ(pasted.Width(), 4);
  EXPECT_EQ(ColorToRGB(pasted.Canvas()->Pixels(1, 1)), ColorToRGB(clBlue));
  QApplication::clipboard()->setText("text");
  QApplication::processEvents();
  EXPECT_FALSE(Clipboard()->HasFormat(CF_BITMAP));
}

}  // namespace
}  // namespace uitest

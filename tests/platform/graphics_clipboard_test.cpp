// The clipboard: global memory blocks, formats, ownership, one opener at a
// time, the backend, and TClipboard with pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "gdi_support.h"
#include "platform/graphics/Clipbrd.h"
#include "platform/graphics/Graphics.h"

namespace {
// Empties the clipboard before and after each test.
class Clip : public ::testing::Test {
protected:
  void SetUp() override { Clipboard()->Clear(); }
  void TearDown() override {
    // The backend is a local object of its test and is gone by now, so it is detached before Clear
    // could call it.
    SetClipboardBackend(nullptr);
    Clipboard()->Clear();
  }
};

// The block has exactly the text's length with no closing zero, so readers must use GlobalSize.
// The caller owns it until SetClipboardData accepts it.
HGLOBAL Block(const std::string& text) {
  HGLOBAL block = GlobalAlloc(GHND, text.size());
  std::memcpy(GlobalLock(block), text.data(), text.size());
  GlobalUnlock(block);
  return block;
}
}  // namespace

TEST(GlobalMemory, BlocksAndTheirHandles) {
  HGLOBAL block = GlobalAlloc(GHND, 10);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalSize(block), 10u);
  auto* bytes = static_cast<Byte*>(GlobalLock(block));
  EXPECT_EQ(bytes[9], 0) << "zeroed";
  // False here is no failure: it says that the lock count has reached 0.
  EXPECT_FALSE(GlobalUnlock(block)) << "unlocked for good";
  EXPECT_EQ(GlobalFree(block), nullptr);
  EXPECT_EQ(GlobalSize(block), 0u) << "a freed block is no block";
  EXPECT_EQ(GlobalLock(block), nullptr);
  // GlobalFree returns null on success and the handle itself on failure.
  EXPECT_EQ(GlobalFree(block), block) << "freed twice";
}

TEST_F(Clip, FormatsDataAndOwnership) {
  const UINT gif = RegisterClipboardFormatA("GIF Image");
  EXPECT_GE(gif, 0xC000u);
  // Names are compared without regard to case, so both spellings share one number.
  EXPECT_EQ(RegisterClipboardFormatA("gif image"), gif);
  EXPECT_NE(RegisterClipboardFormatA("Another"), gif);
  EXPECT_EQ(RegisterClipboardFormatA(""), 0u);
  char name[32];
  // The length does not count the closing zero.
  EXPECT_EQ(GetClipboardFormatNameA(gif, name, sizeof(name)), 9);
  EXPECT_STREQ(name, "GIF Image");

  HGLOBAL text = Block("hello");
  // A refused block stays with the caller, so the same one can be offered again below.
  EXPECT_EQ(SetClipboardData(CF_TEXT, text), nullptr) << "not open";
  EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
  ASSERT_TRUE(OpenClipboard(nullptr));
  HBITMAP bitmap = MakeDib(2, 2, 24);
  EXPECT_EQ(SetClipboardData(CF_BITMAP, text), nullptr) << "a block is no bitmap";
  EXPECT_EQ(SetClipboardData(CF_TEXT, bitmap), nullptr) << "a bitmap is no block";
  // From here on the clipboard owns the block, and the test must not free it.
  EXPECT_EQ(SetClipboardData(gif, text), text);
  EXPECT_EQ(SetClipboardData(CF_BITMAP, bitmap), bitmap);
  // 0 asks for the first format, a format asks for the one after it, and a result of 0 ends the
  // list.
  EXPECT_EQ(EnumClipboardFormats(0), gif) << "in the order they were set";
  EXPECT_EQ(EnumClipboardFormats(gif), UINT(CF_BITMAP));
  EXPECT_EQ(EnumClipboardFormats(CF_BITMAP), 0u);
  EXPECT_EQ(GetClipboardData(gif), text);
  ASSERT_TRUE(CloseClipboard());
  EXPECT_TRUE(IsClipboardFormatAvailable(gif));
  EXPECT_EQ(CountClipboardFormats(), 2);
  EXPECT_EQ(GetClipboardData(gif), nullptr) << "reading needs the clipboard open";

  // Replacing and emptying free the clipboard's own data.
  OpenClipboard(nullptr);
  HGLOBAL other = Block("x");
  SetClipboardData(gif, other);
  // A size of 0 is how a freed block shows itself, as in the GlobalMemory test.
  EXPECT_EQ(GlobalSize(text), 0u) << "the replaced block is freed";
  EmptyClipboard();
  EXPECT_EQ(GlobalSize(other), 0u);
  EXPECT_EQ(CountClipboardFormats(), 0);
  CloseClipboard();
}

TEST_F(Clip, OneThreadAtATimeAndTheBackend) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  // Starts as true, so that false can come just from the refused call.
  bool otherOpened = true;
  std::thread([&] { otherOpened = OpenClipboard(nullptr); }).join();
  EXPECT_FALSE(otherOpened);
  CloseClipboard();
  EXPECT_FALSE(CloseClipboard()) << "not open";

  // Refresh runs as the clipboard is opened and may bring data in; Published runs on closing after
  // the program's own changes.
  struct Mirror : ClipboardBackend {
    int refreshed = 0, published = 0;
    std::string seen;
    UINT format = RegisterClipboardFormatA("Mirror");
    // Runs inside OpenClipboard, so data can be set without opening again. It supplies data the
    // first time alone, which keeps later opens from replacing the test's own.
    void Refresh() override {
      ++refreshed;
      if (refreshed == 1) SetClipboardData(format, Block("from outside"));
    }
    void Published() override {
      ++published;
      HGLOBAL b = static_cast<HGLOBAL>(GetClipboardData(format));
      // The length comes from GlobalSize because the text has no closing zero.
      if (b) seen.assign(static_cast<const char*>(GlobalLock(b)), GlobalSize(b)), GlobalUnlock(b);
    }
  } mirror;
  SetClipboardBackend(&mirror);
  const DWORD sequence = GetClipboardSequenceNumber();
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(mirror.refreshed, 1);
  EXPECT_TRUE(IsClipboardFormatAvailable(mirror.format)) << "brought in by the backend";
  CloseClipboard();
  EXPECT_EQ(mirror.published, 0) << "what came from outside is not published back";
  // Data brought in by Refresh does not count as a change, so the number stays the same.
  EXPECT_EQ(GetClipboardSequenceNumber(), sequence);
  OpenClipboard(nullptr);
  EmptyClipboard();
  SetClipboardData(mirror.format, Block("ours"));
  CloseClipboard();
  EXPECT_EQ(mirror.published, 1);
  EXPECT_EQ(mirror.seen, "ours");
  // Emptying and setting within one open and close count together as one change.
  EXPECT_EQ(GetClipboardSequenceNumber(), sequence + 1);
}

TEST_F(Clip, PicturesThroughTheClipboard) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf8bit);
  bitmap.SetSize(3, 2);
  bitmap.Canvas()->SetPixels(2, 1, clRed);
  Clipboard()->Assign(&bitmap);
  EXPECT_TRUE(Clipboard()->HasFormat(CF_BITMAP));
  EXPECT_TRUE(Clipboard()->HasFormat(CF_PALETTE)) << "an 8-bit bitmap brings its palette";
  EXPECT_EQ(Clipboard()->FormatCount(), 2);
  EXPECT_EQ(Clipboard()->Formats(0), CF_BITMAP);
  // Two formats make 0 and 1 the valid indices.
  EXPECT_THROW(Clipboard()->Formats(2), EListError);

  TBitmap pasted;
  pasted.Assign(Clipboard());
  EXPECT_EQ(pasted.Width(), 3);
  EXPECT_EQ(pasted.Canvas()->Pixels(2, 1), clRed);
  TPicture picture;
  picture.Assign(Clipboard());
  ASSERT_NE(dynamic_cast<TBitmap*>(picture.Graphic()), nullptr);
  EXPECT_EQ(picture.Bitmap()->Canvas()->Pixels(2, 1), clRed);
  EXPECT_TRUE(Clipboard()->HasFormat(CF_BITMAP)) << "pasting leaves the clipboard as it was";

  // A picture takes the first format that a class is registered for.
  Clipboard()->Open();
  Clipboard()->Clear();
  // Set first, so the picture must pass over a format it has no class for to reach the bitmap.
  SetClipboardData(RegisterClipboardFormatA("Unknown"), Block("?"));
  Clipboard()->SetAsHandle(CF_BITMAP, static_cast<HGDIOBJ>(MakeDib(4, 4, 24)));
  Clipboard()->Close();
  picture.Assign(Clipboard());
  EXPECT_EQ(picture.Width(), 4);
  Clipboard()->Clear();
  // The clipboard is empty, so no format fits and the error must come before the old graphic is
  // dropped.
  EXPECT_THROW(picture.Assign(Clipboard()), EInvalidGraphic);
  EXPECT_EQ(picture.Width(), 4) << "a failed paste keeps the picture";
}

// What is left on the clipboard stays its own to the end of the program and
// goes with it: the leak check of the sanitizer build sees the bitmap, its
// palette and the block freed at exit.
TEST(ClipboardAtExit, WhatIsLeftOnItIsFreedWithIt) {
  // This test does without the Clip fixture, whose TearDown would empty the clipboard and leave
  // nothing to be freed at exit.
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf8bit);
  bitmap.SetSize(2, 2);
  // The local bitmap ends with this test, so the clipboard must hold a copy of its own.
  Clipboard()->Assign(&bitmap);
  const UINT gif = RegisterClipboardFormatA("GIF Image");
  Clipboard()->Open();
  EXPECT_NE(SetClipboardData(gif, Block("GIF89a")), nullptr);
  Clipboard()->Close();
  for (UINT format : {CF_BITMAP, CF_PALETTE, gif}) EXPECT_TRUE(Clipboard()->HasFormat(Word(format))) << format;
}

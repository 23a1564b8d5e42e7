// The image among the pictures: its file and clipboard registrations, the
// display measurement, and copying to and pasting from the clipboard.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "draw_support.h"
#include "gif/GIFImage.h"
#include "image_support.h"
#include "items_support.h"
#include "platform/graphics/Clipbrd.h"

using drawcheck::Rgb;
using items_test::MessageOf;

namespace {

const Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255};

// The saved stream serves as the measure of equality below: two images count as the same when they
// save to the same bytes.
std::vector<Byte> SavedBytes(TGIFImage& image) {
  TMemoryStream stream;
  image.SaveToStream(stream);
  return stream.Bytes();
}

// Three frames on a 5 x 3 screen; the first covers only part of it.
drawcheck::Bytes ThreeFrames() {
  // The first frame is 2 x 2 at (1, 1) and holds red, green in its upper row and green, red in its
  // lower one. The other two fill the screen with green and with blue, so a single pixel tells
  // which frame was drawn.
  return drawcheck::EncodeGif(5, 3, {kRed, kGreen, kBlue},
                              {{1, 1, 2, 2, {0, 1, 1, 0}, -1},
                               {0, 0, 5, 3, std::vector<int>(15, 1), 2},
                               {0, 0, 5, 3, std::vector<int>(15, 2), -1}});
}

// Keeps the clipboard open for a scope.
struct OpenClipboardScope {
  OpenClipboardScope() { Clipboard()->Open(); }
  ~OpenClipboardScope() { Clipboard()->Close(); }
  // A copy would close the clipboard a second time, so copying is ruled out.
  OpenClipboardScope(const OpenClipboardScope&) = delete;
  OpenClipboardScope& operator=(const OpenClipboardScope&) = delete;
};

// Returns a copy of the block, since the handle remains the clipboard's and is not freed here. The
// result is empty when the format is absent. The length is that of the memory block, which the
// system may make larger than the data put in.
std::vector<Byte> ClipboardBlock(Word format) {
  OpenClipboardScope open;
  HGLOBAL block = static_cast<HGLOBAL>(Clipboard()->GetAsHandle(format));
  std::vector<Byte> bytes;
  if (block != nullptr) {
    const Byte* data = static_cast<const Byte*>(GlobalLock(block));
    bytes.assign(data, data + GlobalSize(block));
    GlobalUnlock(block);
  }
  return bytes;
}

// The clipboard is shared by all tests, so it is cleared before and after each one. Several tests
// rely on starting without any format.
class DrawClipboard : public ::testing::Test {
protected:
  void SetUp() override { Clipboard()->Clear(); }
  void TearDown() override { Clipboard()->Clear(); }
};

TEST(DrawRegistration, GifFilesAndTheGifClipboardFormatMakeImages) {
  // Registered formats are numbered from 0xC000 upwards, and registering the same name again
  // returns the same number.
  EXPECT_GE(GIFClipboardFormat, 0xC000);
  EXPECT_EQ(RegisterClipboardFormatA("GIF Image"), GIFClipboardFormat);
  EXPECT_EQ(TPicture::ClipboardFormatClass(GIFClipboardFormat), GraphicClassOf<TGIFImage>());
  for (const char* extension : {"gif", "GIF", ".Gif"})
    EXPECT_EQ(TPicture::FileFormatClass(extension), GraphicClassOf<TGIFImage>()) << extension;

  gifcheck::TempDir temp;
  const auto path = temp / "picture.GIF";
  gifcheck::WriteFile(path, ThreeFrames());
  TPicture picture;
  picture.LoadFromFile(path.string());
  // The cast shows that the picture chose the GIF class from the upper-case extension.
  auto* image = dynamic_cast<TGIFImage*>(picture.Graphic());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Images->GetCount(), 3);
  EXPECT_EQ(picture.Width(), 5);
}

TEST(DrawRegistration, PaletteDisplayIsAtMostEightBitsPerPixel) {
  // These settings are global, so they are saved here and put back at the end for the tests that
  // follow.
  const Integer saved = ScreenBitsPerPixel();
  const bool savedPalette = PaletteDisplay, savedDither = DitherOnPaletteDisplay;
  for (Integer bits : {1, 4, 8, 16, 24, 32}) {
    SetScreenBitsPerPixel(bits);
    // The flags are not updated by setting the depth; they have to be measured again. The switch
    // lies between 8 bits, still a palette display, and 16.
    MeasurePaletteDisplay();
    EXPECT_EQ(PaletteDisplay, bits <= 8) << bits;
    EXPECT_EQ(DitherOnPaletteDisplay, bits <= 8) << bits;
  }
  SetScreenBitsPerPixel(saved);
  PaletteDisplay = savedPalette;
  DitherOnPaletteDisplay = savedDither;
}

TEST_F(DrawClipboard, CopyingStoresTheCompositeAndTheExactStream) {
  TGIFImage image;
  drawcheck::LoadImage(image, ThreeFrames());
  Clipboard()->Assign(&image);
  ASSERT_TRUE(Clipboard()->HasFormat(CF_BITMAP));
  ASSERT_TRUE(Clipboard()->HasFormat(GIFClipboardFormat));
  // The GIF block must match the saved stream byte for byte, with all three frames, while the
  // bitmap holds only one composed picture.
  EXPECT_EQ(ClipboardBlock(GIFClipboardFormat), SavedBytes(image));

  TBitmap bitmap;
  bitmap.Assign(Clipboard());
  ASSERT_EQ(bitmap.Width(), 5);
  ASSERT_EQ(bitmap.Height(), 3);
  // All three values belong to the first frame: index 0 at (1, 1), index 1 at (2, 1), and white at
  // (0, 0), which that frame does not cover. A later frame would make all of them green or blue.
  EXPECT_EQ(drawcheck::PixelOf(bitmap, 1, 1), kRed);
  EXPECT_EQ(drawcheck::PixelOf(bitmap, 2, 1), kGreen);
  EXPECT_EQ(drawcheck::PixelOf(bitmap, 0, 0), (Rgb{255, 255, 255}));

  // A picture pasted from it is the same image.
  TPicture picture;
  picture.Assign(Clipboard());
  // With both formats on offer, the cast succeeds only if the picture took the GIF data and not
  // the plain bitmap.
  auto* pasted = dynamic_cast<TGIFImage*>(picture.Graphic());
  ASSERT_NE(pasted, nullptr);
  EXPECT_EQ(SavedBytes(*pasted), SavedBytes(image));
}

// A frame that uses the index one past its table (as optimisers write it)
// is copied as it was read.
TEST_F(DrawClipboard, IndicesBeyondTheTableAreCopiedAsRead) {
  const drawcheck::Bytes file = gifcheck::BeyondTableFixture();
  TGIFImage image;
  drawcheck::LoadImage(image, file);
  Clipboard()->Assign(&image);
  const std::vector<Byte> block = ClipboardBlock(GIFClipboardFormat);
  gifcheck::Image original, copied;
  std::string error;
  // Both streams are decoded by giflib, so the comparison does not rest on the reader under test.
  ASSERT_TRUE(gifcheck::DecodeWithGiflib(file, original, error)) << error;
  ASSERT_TRUE(gifcheck::DecodeWithGiflib(block, copied, error)) << error;
  EXPECT_EQ(gifcheck::Difference(copied, original), "");

  TPicture picture;
  picture.Assign(Clipboard());
  auto* pasted = dynamic_cast<TGIFImage*>(picture.Graphic());
  ASSERT_NE(pasted, nullptr);
  // Loading the block and saving it again must give the same bytes, so the index past the table
  // also survives a second round.
  EXPECT_EQ(SavedBytes(*pasted), block);
}

TEST_F(DrawClipboard, AnEmptyImageStoresNothing) {
  TGIFImage image;
  Clipboard()->Assign(&image);
  EXPECT_EQ(Clipboard()->FormatCount(), 0);
  // Starts at a nonzero value, so that the 0 expected below proves the call reset it.
  Word format = 1;
  HANDLE data = nullptr;
  HPALETTE palette = nullptr;
  image.SaveToClipboardFormat(format, data, palette);
  EXPECT_EQ(format, 0);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(palette, nullptr);
}

TEST_F(DrawClipboard, PastingIgnoresWhatFollowsTheTrailer) {
  TGIFImage image;
  drawcheck::LoadImage(image, ThreeFrames());
  std::vector<Byte> bytes = SavedBytes(image);
  std::vector<Byte> padded = bytes;
  // Memory blocks can be larger than what was asked for, so a reader has to stop at the trailer
  // and not at the end of the block. The 29 filler bytes make that certain to be tested.
  padded.resize(bytes.size() + 29, 0xAB);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, padded.size());
  std::memcpy(GlobalLock(block), padded.data(), padded.size());
  GlobalUnlock(block);
  // From here on the block belongs to the clipboard and must not be freed by the test.
  Clipboard()->SetAsHandle(GIFClipboardFormat, block);

  TGIFImage pasted;
  {
    OpenClipboardScope open;
    // No data handle is passed, so the image fetches the block from the clipboard itself, which
    // has to be open for that.
    pasted.LoadFromClipboardFormat(GIFClipboardFormat, nullptr, nullptr);
  }
  EXPECT_EQ(SavedBytes(pasted), bytes);
}

TEST_F(DrawClipboard, ABitmapPastesAsAOneFrameImage) {
  TBitmap bitmap;
  drawcheck::FillBitmap(bitmap, 6, 4, kBlue);
  // A TColor keeps red in its lowest byte, so 0x0000FF is red. The rectangle leaves out its right
  // and bottom edges and covers columns 0 to 2 and rows 0 to 1.
  bitmap.Canvas()->Brush()->SetColor(TColor(0x0000FF));
  bitmap.Canvas()->FillRect(TRect{0, 0, 3, 2});
  Clipboard()->Assign(&bitmap);

  TGIFImage image;
  {
    OpenClipboardScope open;
    image.LoadFromClipboardFormat(CF_BITMAP, nullptr, nullptr);
  }
  ASSERT_EQ(image.Images->GetCount(), 1);
  EXPECT_EQ(image.GetWidth(), 6);
  EXPECT_EQ(image.GetHeight(), 4);
  TBitmap* composite = image.CompositeBitmap();
  ASSERT_NE(composite, nullptr);
  // The corners (0, 0) and (5, 3) lie in the red and the blue part, so size, position and colours
  // are all checked at once.
  EXPECT_EQ(drawcheck::PixelOf(*composite, 0, 0), kRed);
  EXPECT_EQ(drawcheck::PixelOf(*composite, 5, 3), kBlue);
}

TEST_F(DrawClipboard, UnsupportedMissingAndDamagedDataRaise) {
  TGIFImage image;
  {
    OpenClipboardScope open;
    EXPECT_THROW(image.LoadFromClipboardFormat(CF_TEXT, nullptr, nullptr), GIFException);
    EXPECT_EQ(MessageOf([&] { image.LoadFromClipboardFormat(CF_TEXT, nullptr, nullptr); }),
              "Unsupported clipboard format");
    // This format is supported, but nothing of it is on the cleared clipboard. Missing data gives
    // the same message as an unknown format.
    EXPECT_EQ(MessageOf([&] { image.LoadFromClipboardFormat(GIFClipboardFormat, nullptr, nullptr); }),
              "Unsupported clipboard format");
  }

  // A stream cut inside the signature, and inside the logical screen
  // descriptor.
  TGIFImage source;
  drawcheck::LoadImage(source, ThreeFrames());
  std::vector<Byte> bytes = SavedBytes(source);
  // The signature and version take 6 bytes and the logical screen descriptor 7 more, so 3 ends
  // inside the first and 12 is one byte short of the second. 0 stands for a block without any
  // data.
  for (size_t keep : {size_t(0), size_t(3), size_t(12)}) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, keep);
    if (keep > 0) std::memcpy(GlobalLock(block), bytes.data(), keep);
    GlobalUnlock(block);
    Clipboard()->SetAsHandle(GIFClipboardFormat, block);
    // Opened anew in each round and closed at its end, so the next block is stored with the scope
    // no longer holding the clipboard.
    OpenClipboardScope open;
    EXPECT_NE(MessageOf([&] { image.LoadFromClipboardFormat(GIFClipboardFormat, nullptr, nullptr); }),
              "")
        << keep;
  }
}

TEST_F(DrawClipboard, ARefusedStoreRaisesAndHandsOutNothing) {
  TGIFImage image;
  drawcheck::LoadImage(image, ThreeFrames());
  // The clipboard is not open, so the system refuses the GIF data.
  Word format = 0;
  HANDLE data = nullptr;
  HPALETTE palette = nullptr;
  EXPECT_THROW(image.SaveToClipboardFormat(format, data, palette), GIFException);
  // A second refused call must behave like the first. Data and palette stay null after both, so
  // the caller is left with no handle to release.
  EXPECT_EQ(MessageOf([&] { image.SaveToClipboardFormat(format, data, palette); }),
            "Failed to store GIF on clipboard");
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(palette, nullptr);
}

}  // namespace

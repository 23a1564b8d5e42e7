// A copy of an image shares its frames' pixels with the original until one
// of the two writes: every way of writing pixels, on either side, gives the
// writer pixels of its own and leaves the other side as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gif/GIFColorMap.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFImage.h"

namespace {

using Bytes = std::vector<Byte>;

TGIFSubImage* AddFrame(TGIFImage& image, Integer width, Integer height) {
  auto frame = std::make_unique<TGIFSubImage>(&image);
  TGIFSubImage* raw = frame.get();
  image.Images->Add(std::move(frame));
  raw->SetPlacement(0, 0, Word(width), Word(height));
  return raw;
}

// Three frames over a 16-colour global table: frame 1 repeats most of frame
// 0 and is transparent (index 15), frame 2 has a transparent border and a
// local table.
void MakeImage(TGIFImage& image) {
  for (int i = 0; i < 16; ++i) image.GlobalColorTable().AppendColor(TColor(0x111111 * (i % 15) + i));
  TGIFSubImage* first = AddFrame(image, 12, 8);
  for (Integer i = 0; i < first->PixelBufferSize; ++i) first->Pixels()[i] = Byte((i * 7) % 13);
  TGIFSubImage* second = AddFrame(image, 12, 8);
  for (Integer i = 0; i < second->PixelBufferSize; ++i) second->Pixels()[i] = i % 5 == 0 ? 3 : first->Pixels()[i];
  auto control = std::make_unique<TGIFGraphicControlExtension>(second);
  TGIFGraphicControlExtension* c = control.get();
  second->ExtensionList->Add(std::move(control));
  c->StoreTransparentFlag(true);
  c->StoreTransparentIndex(15);
  c->StoreDisposal(1);
  TGIFSubImage* third = AddFrame(image, 10, 6);
  for (int i = 0; i < 6; ++i) third->LocalTable->AppendColor(TColor(0x203040 * i));
  auto clear = std::make_unique<TGIFGraphicControlExtension>(third);
  TGIFGraphicControlExtension* t = clear.get();
  third->ExtensionList->Add(std::move(clear));
  t->StoreTransparentFlag(true);
  t->StoreTransparentIndex(5);
  for (Integer y = 0; y < 6; ++y)
    for (Integer x = 0; x < 10; ++x)
      third->RowAt(y)[x] = (x < 2 || y < 1 || y > 4) ? 5 : Byte((x + y) % 5);
}

// Every frame's place and pixels.
std::vector<Bytes> PixelsOf(TGIFImage& image) {
  std::vector<Bytes> result;
  for (Integer i = 0; i < image.Images->GetCount(); ++i) {
    TGIFSubImage* frame = image.Images->FrameAt(i);
    Bytes bytes = {Byte(frame->Left()), Byte(frame->Top()), Byte(frame->Width()), Byte(frame->Height())};
    if (frame->ReadPixels() != nullptr)
      bytes.insert(bytes.end(), frame->ReadPixels(), frame->ReadPixels() + frame->PixelBufferSize);
    result.push_back(bytes);
  }
  return result;
}

struct Write {
  const char* name;
  std::function<void(TGIFImage&)> act;
};

const std::vector<Write>& Writes() {
  static const std::vector<Write> writes = {
      {"writes through Pixels", [](TGIFImage& image) { image.Images->FrameAt(0)->Pixels()[5] ^= 1; }},
      {"writes a row through RowAt", [](TGIFImage& image) { image.Images->FrameAt(1)->RowAt(2)[3] = 9; }},
      {"blanks what did not change",
       [](TGIFImage& image) { image.Images->FrameAt(1)->BlankUnchanged(image.Images->FrameAt(0)); }},
      {"crops a transparent border", [](TGIFImage& image) { image.Images->FrameAt(2)->TrimTransparentBorder(); }},
      {"merges the colour tables", [](TGIFImage& image) { image.MergeColorTables(); }},
      {"is streamlined", [](TGIFImage& image) { image.Streamline(0x1F, rdTrueColor, dtNearest, 8); }},
      {"takes transparency from a mask",
       [](TGIFImage& image) {
         // White (transparent) in the top left corner, black elsewhere.
         TBitmap mask;
         mask.SetSize(12, 8);
         mask.SetPixelFormat(pf24bit);
         for (Integer y = 3; y < 8; ++y) std::memset(mask.ScanLine(y), 0, 36);
         for (Integer y = 0; y < 3; ++y) std::memset(static_cast<Byte*>(mask.ScanLine(y)) + 12, 0, 24);
         image.Images->FrameAt(2)->TransparencyFromMask(mask);
       }},
      {"imports a bitmap",
       [](TGIFImage& image) {
         TBitmap bitmap;
         bitmap.SetWidth(5);
         bitmap.SetHeight(4);
         image.Images->FrameAt(0)->ReplaceBitmap(&bitmap);
       }},
      {"takes a new size", [](TGIFImage& image) { image.Images->FrameAt(1)->SetPlacement(0, 0, 11, 8); }},
      {"is reset", [](TGIFImage& image) { image.Images->FrameAt(2)->Reset(); }},
  };
  return writes;
}

}  // namespace

TEST(ImageShare, ACopySharesEveryFramesPixels) {
  TGIFImage original, copy;
  MakeImage(original);
  copy.Assign(&original);
  ASSERT_EQ(copy.Images->GetCount(), 3);
  for (Integer i = 0; i < 3; ++i) {
    EXPECT_EQ(copy.Images->FrameAt(i)->ReadPixels(), original.Images->FrameAt(i)->ReadPixels()) << i;
    // Reading does not part them.
    EXPECT_EQ(copy.Images->FrameAt(i)->PixelAt(1, 1), original.Images->FrameAt(i)->PixelAt(1, 1));
    copy.Images->FrameAt(i)->ReadRow(2);
    EXPECT_EQ(copy.Images->FrameAt(i)->ReadPixels(), original.Images->FrameAt(i)->ReadPixels()) << i;
  }
  // Saving and rendering the copy read only.
  TMemoryStream stream;
  copy.SaveToStream(stream);
  copy.Images->FrameAt(0)->RenderedBitmap();
  EXPECT_EQ(copy.Images->FrameAt(0)->ReadPixels(), original.Images->FrameAt(0)->ReadPixels());
  // The first write parts that frame only.
  copy.Images->FrameAt(1)->Pixels()[0] = 7;
  EXPECT_NE(copy.Images->FrameAt(1)->ReadPixels(), original.Images->FrameAt(1)->ReadPixels());
  EXPECT_EQ(copy.Images->FrameAt(0)->ReadPixels(), original.Images->FrameAt(0)->ReadPixels());
  EXPECT_EQ(copy.Images->FrameAt(2)->ReadPixels(), original.Images->FrameAt(2)->ReadPixels());
  EXPECT_EQ(original.Images->FrameAt(1)->PixelAt(0, 0), 3);
  EXPECT_EQ(copy.Images->FrameAt(1)->PixelAt(0, 0), 7);
}

// Each write, on the copy and on the original: the writer ends as an image
// of its own would after the same write, and the other is untouched.
TEST(ImageShare, EveryWriteOnEitherSideLeavesTheOtherAsItWas) {
  for (const Write& write : Writes()) {
    for (bool onCopy : {true, false}) {
      SCOPED_TRACE(std::string(onCopy ? "the copy " : "the original ") + write.name);
      TGIFImage original, copy, alone;
      MakeImage(original);
      MakeImage(alone);
      copy.Assign(&original);
      TGIFImage& writer = onCopy ? copy : original;
      TGIFImage& other = onCopy ? original : copy;
      const std::vector<Bytes> before = PixelsOf(other);
      write.act(writer);
      write.act(alone);
      EXPECT_EQ(PixelsOf(other), before);
      EXPECT_EQ(PixelsOf(writer), PixelsOf(alone));
      EXPECT_NE(PixelsOf(alone), before) << "the write changes no pixel";
    }
  }
}

// Loading into a copy, or freeing one side, leaves the other side whole.
TEST(ImageShare, LoadingOrFreeingOneSide) {
  TGIFImage original;
  MakeImage(original);
  const std::vector<Bytes> before = PixelsOf(original);
  TMemoryStream saved;
  original.SaveToStream(saved);
  {
    TGIFImage copy;
    copy.Assign(&original);
    saved.SetPosition(0);
    copy.LoadFromStream(saved);
    copy.Images->FrameAt(0)->Pixels()[0] = 12;
    TGIFImage second;
    second.Assign(&copy);
  }
  EXPECT_EQ(PixelsOf(original), before);
  auto copy = std::make_unique<TGIFImage>();
  copy->Assign(&original);
  original.Reset();
  EXPECT_EQ(PixelsOf(*copy), before);
}

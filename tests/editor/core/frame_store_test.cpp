// Storing a painted picture into a project frame: giflib writes the frames
// (with and without graphic control, transparent, with comments, looping on
// frame 0), we paint one pixel on the rendered bitmap and store it, and
// giflib reads the saved file back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editor/core/FrameStore.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFImage.h"
#include "gif/GIFSubImage.h"
#include "editor/gif_support.h"

namespace {

using giftest::Block;
using giftest::Bytes;
using giftest::Comment;
using giftest::Control;
using giftest::FrameSpec;
using giftest::GiflibFrame;
using giftest::ReadGif;
using giftest::SameColor;

const std::vector<GifColorType> kGlobal = {{0, 0, 0}, {255, 0, 0}, {0, 0, 255}, {10, 20, 30}};
const std::vector<GifColorType> kLocal = {{9, 9, 9}, {200, 100, 50}, {0, 255, 0}, {77, 66, 55},
                                          {1, 2, 3}, {4, 5, 6},      {7, 8, 9},   {250, 250, 250}};

// A GIF written by giflib: 20 x 12 screen, the global table, the frames, and
// the looping block before frame 0 when `loop` is at least 0.
Bytes WriteGif(const std::vector<FrameSpec>& frames, int loop) {
  giftest::GifSpec spec;
  spec.global = kGlobal;
  spec.frames = frames;
  spec.loop = loop;
  return giftest::WriteGif(spec);
}

void Load(TGIFImage& image, const Bytes& data) {
  TMemoryStream stream{Bytes(data)};
  image.LoadFromStream(stream);
}

Bytes Save(TGIFImage& image) {
  TMemoryStream stream;
  image.SaveToStream(stream);
  return stream.TakeBytes();
}

TColor ColorOf(const GifColorType& c) { return static_cast<TColor>(c.Red | c.Green << 8 | c.Blue << 16); }


struct StoreCase {
  const char* name;
  std::vector<FrameSpec> frames;
  int loop;  // -1: no looping block
};

class FrameStoreTable : public ::testing::TestWithParam<StoreCase> {};

}  // namespace

// Every frame in turn gets one painted pixel in another colour of its table;
// afterwards each frame shows its old pixels but that one, and carries its
// extensions byte for byte; a transparent index still names the same colour.
TEST_P(FrameStoreTable, OnePaintedPixelChangesNothingElse) {
  const StoreCase& test = GetParam();
  const Bytes original = WriteGif(test.frames, test.loop);
  const std::vector<GiflibFrame> before = ReadGif(original);
  ASSERT_EQ(before.size(), test.frames.size());

  for (size_t f = 0; f < test.frames.size(); ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    TGIFImage image;
    Load(image, original);
    TGIFSubImage* frame = image.Images->FrameAt(static_cast<Integer>(f));
    TBitmap picture;
    picture.Assign(frame->RenderedBitmap());
    const int width = test.frames[f].width;
    const GiflibFrame& old = before[f];
    const int x = 3, y = 2;
    const Byte oldIndex = old.pixels[static_cast<size_t>(y) * width + x];
    const Byte newIndex = static_cast<Byte>((oldIndex + 1) % old.colors.size());
    picture.Canvas()->SetPixels(x, y, ColorOf(old.colors[newIndex]));

    StoreFramePicture(image, static_cast<Integer>(f), picture);
    const std::vector<GiflibFrame> after = ReadGif(Save(image));
    ASSERT_EQ(after.size(), before.size());

    for (size_t g = 0; g < before.size(); ++g) {
      SCOPED_TRACE("checking frame " + std::to_string(g));
      const GiflibFrame& was = before[g];
      const GiflibFrame& now = after[g];
      ASSERT_EQ(now.pixels.size(), was.pixels.size());
      EXPECT_EQ(now.local, was.local);
      for (size_t p = 0; p < was.pixels.size(); ++p) {
        const bool painted = g == f && p == static_cast<size_t>(y) * width + x;
        const GifColorType expected = was.colors[painted ? newIndex : was.pixels[p]];
        ASSERT_LT(now.pixels[p], now.colors.size());
        ASSERT_TRUE(SameColor(now.colors[now.pixels[p]], expected)) << "pixel " << p;
      }
      ASSERT_EQ(now.extensions.size(), was.extensions.size());
      for (size_t e = 0; e < was.extensions.size(); ++e) {
        const Block& a = was.extensions[e];
        const Block& b = now.extensions[e];
        EXPECT_EQ(b.function, a.function);
        if (a.function == GRAPHICS_EXT_FUNC_CODE) {
          ASSERT_EQ(b.data.size(), 4u);
          EXPECT_EQ(b.data[0], a.data[0]) << "packed fields";
          EXPECT_EQ(b.data[1], a.data[1]) << "delay";
          EXPECT_EQ(b.data[2], a.data[2]) << "delay";
          if (a.data[0] & 1) {
            EXPECT_TRUE(SameColor(now.colors[b.data[3]], was.colors[a.data[3]]));
          }
        } else {
          EXPECT_EQ(b.data, a.data);
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, FrameStoreTable,
    ::testing::Values(
        StoreCase{"GlobalColoursLoopingTransparent",
                  {{20, 12, {}, {Control(2, true, true, 7, 3), Comment("first frame")}},
                   {10, 6, kLocal, {}},
                   {8, 5, kLocal, {Comment("one"), Control(1, false, true, 300, 6), Comment("two")}}},
                  0},
        StoreCase{"NoControlNoLoop",
                  {{12, 8, {}, {}}, {12, 8, kLocal, {Comment("only a comment")}}},
                  -1},
        StoreCase{"LoopCountAndOpaqueControl",
                  {{9, 9, kLocal, {Control(3, false, false, 65535, 0)}}, {9, 9, {}, {Control(0, true, false, 1, 0)}}},
                  5}),
    [](const ::testing::TestParamInfo<StoreCase>& info) { return std::string(info.param.name); });

// A dithered image renders in the web-safe colours; the stored frame then
// holds those colours, and its transparent index names the nearest one to
// the colour that was transparent.
TEST(FrameStore, DitheredFrameKeepsTransparencyInTheNearestColour) {
  const Bytes original = WriteGif({{8, 6, kLocal, {Control(0, false, true, 4, 3)}}}, -1);
  TGIFImage image;
  Load(image, original);
  image.DrawFlags = (image.DrawFlags | afDither) & ~afDitherOnPaletteDisplay;
  ASSERT_TRUE(image.WantsDither()) << "the image does not dither with these settings";
  TGIFSubImage* frame = image.Images->FrameAt(0);
  TBitmap picture;
  picture.Assign(frame->RenderedBitmap());
  StoreFramePicture(image, 0, picture);

  const GiflibFrame stored = ReadGif(Save(image)).front();
  ASSERT_EQ(stored.extensions.size(), 1u);
  const Bytes& control = stored.extensions[0].data;
  EXPECT_EQ(control[0] & 1, 1) << "no longer transparent";
  EXPECT_EQ(control[1], 4) << "delay";
  // 77, 66, 55 is nearest to 102, 51, 51 of the web-safe cube.
  const GifColorType& c = stored.colors[control[3]];
  EXPECT_EQ(c.Red, 102);
  EXPECT_EQ(c.Green, 51);
  EXPECT_EQ(c.Blue, 51);
}

// Errors: a frame that does not exist; a picture that leaves the frame empty
// keeps its extensions.
TEST(FrameStore, RefusesAMissingFrameAndKeepsBlocksOfAnEmptyPicture) {
  TGIFImage image;
  Load(image, WriteGif({{6, 4, {}, {Control(2, false, false, 9, 0), Comment("c")}}}, 0));
  TBitmap picture;
  picture.Assign(image.Images->FrameAt(0)->RenderedBitmap());
  EXPECT_THROW(StoreFramePicture(image, 1, picture), EListError);
  EXPECT_THROW(StoreFramePicture(image, -1, picture), EListError);

  TBitmap empty;
  StoreFramePicture(image, 0, empty);
  TGIFSubImage* frame = image.Images->FrameAt(0);
  EXPECT_TRUE(frame->IsEmptyFrame());
  ASSERT_EQ(frame->ExtensionList->GetCount(), 3);
  ASSERT_NE(frame->ControlExtension, nullptr);
  EXPECT_EQ(frame->ControlExtension->QueryDelay(), 9);
  EXPECT_EQ(frame->ControlExtension->QueryDisposal(), 2);
}

// The frame's own cached bitmap may be handed in, as the editor's store and
// the effects do; a transparent flag on the picture does not add a colour.
TEST(FrameStore, TakesTheCachedBitmapAndIgnoresThePicturesTransparency) {
  TGIFImage image;
  Load(image, WriteGif({{6, 4, kLocal, {Control(0, false, true, 2, 5)}}}, -1));
  TGIFSubImage* frame = image.Images->FrameAt(0);
  TBitmap* cached = frame->RenderedBitmap();
  ASSERT_NE(cached, nullptr);
  cached->Canvas()->SetPixels(0, 0, ColorOf(kLocal[2]));
  StoreFramePicture(image, 0, *cached);
  EXPECT_EQ(frame->PixelAt(0, 0), 2);
  EXPECT_EQ(frame->LocalTable->UsedEntries(), static_cast<Integer>(kLocal.size()));
  EXPECT_EQ(frame->ControlExtension->QueryTransparentIndex(), 5);

  TBitmap picture;
  picture.Assign(frame->RenderedBitmap());
  picture.SetTransparent(true);
  StoreFramePicture(image, 0, picture);
  EXPECT_TRUE(picture.Transparent()) << "the caller's picture changed";
  EXPECT_EQ(frame->LocalTable->UsedEntries(), static_cast<Integer>(kLocal.size()));
  EXPECT_EQ(frame->ExtensionList->GetCount(), 1);
  EXPECT_EQ(frame->ControlExtension->QueryTransparentIndex(), 5);
}

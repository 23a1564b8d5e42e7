// Frame rendering: the cached bitmap (direct and dithered), the
// transparency mask, the frame's palette, progress and aborts, and the
// rules that drop and rebuild the caches.
#include <gtest/gtest.h>

#include "gif/GIFColorMap.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFImage.h"
#include "gif/Octree.h"
#include "tests/gif/colour_support.h"
#include "tests/gif/render_support.h"

using colourtest::ColourTableOf;
using colourtest::IndicesOf;
using colourtest::PixelsOf;
using rendertest::AddControl;
using rendertest::AddFrame;
using rendertest::MaskBit;
using rendertest::ProgressLog;
using rendertest::Rgb;

namespace {

// A colour's position is its pixel index: 0 shows red, 1 green and 2 blue.
const std::vector<Rgb> kThree = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};

// A new image that renders directly (no dithering).
struct Plain {
  TGIFImage image;
  // Assigning the flags instead of adding to them clears dithering if the image began with it;
  // tests of the dithered path put afDither back with |=.
  Plain() { image.DrawFlags = afTransparent; }
};

}  // namespace

TEST(RenderCache, DirectRenderingKeepsIndicesAndLocalColours) {
  Plain p;
  TGIFSubImage* frame = AddFrame(p.image, 3, 2, {0, 1, 2, 2, 1, 0}, kThree);
  TBitmap* bitmap = frame->RenderedBitmap();
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->PixelFormat(), pf8bit);
  EXPECT_EQ(bitmap->Width(), 3);
  EXPECT_EQ(bitmap->Height(), 2);
  EXPECT_EQ(IndicesOf(*bitmap), (std::vector<std::vector<Byte>>{{0, 1, 2}, {2, 1, 0}}));
  const auto table = ColourTableOf(*bitmap);
  // The table holds the frame's three colours, not the 256 that 8-bit pixels could address. ASSERT
  // stops here, before the indexing below could run past a shorter table.
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[1].rgbGreen, 255);
  EXPECT_EQ(table[2].rgbBlue, 255);
  EXPECT_EQ(frame->RenderedBitmap(), bitmap) << "a second call answers the cache";
  EXPECT_TRUE(frame->BitmapCached());
  // The frame's palette is now the cached bitmap's.
  EXPECT_EQ(frame->CurrentPalette(), bitmap->Palette());
}

// A frame with an empty local table takes the image's global colours, so pixels 1 and 0 come out
// white and black. With neither table the rendering raises a GIF error, and no bitmap may stay
// cached after it.
TEST(RenderCache, GlobalColoursAndTheMissingTable) {
  Plain p;
  p.image.GlobalColorTable().AppendColor(clBlack);
  p.image.GlobalColorTable().AppendColor(clWhite);
  TGIFSubImage* frame = AddFrame(p.image, 2, 1, {1, 0}, {});
  ASSERT_NE(frame->RenderedBitmap(), nullptr);
  EXPECT_EQ(PixelsOf(*frame->RenderedBitmap())[0], (std::vector<Rgb>{{255, 255, 255}, {0, 0, 0}}));

  Plain bare;
  TGIFSubImage* colourless = AddFrame(bare.image, 2, 1, {0, 0}, {});
  colourtest::ExpectGIFError([&] { colourless->RenderedBitmap(); }, gifmsg::NoColorTable);
  EXPECT_FALSE(colourless->BitmapCached());
}

TEST(RenderCache, IndicesBeyondTheTableShowBlack) {
  // Damaged files hold pixels that no colour stands for.
  for (bool dither : {false, true}) {
    Plain p;
    if (dither) p.image.DrawFlags |= afDither;
    // Two colours make 7 and 255 out of range. Entry 0 is white, so black in the result cannot be
    // a fallback to the first entry.
    TGIFSubImage* frame = AddFrame(p.image, 3, 1, {0, 7, 255}, {{255, 255, 255}, {255, 0, 0}});
    ASSERT_NE(frame->RenderedBitmap(), nullptr) << dither;
    EXPECT_EQ(PixelsOf(*frame->RenderedBitmap())[0], (std::vector<Rgb>{{255, 255, 255}, {0, 0, 0}, {0, 0, 0}}))
        << dither;
  }
}

// A frame of no size answers null, so callers have to check the result. Asking for the cache with
// SetBitmapCached(true) does not create one either, and no progress is reported.
TEST(RenderCache, EmptyFrameRendersNothing) {
  Plain p;
  ProgressLog log;
  log.Attach(p.image);
  TGIFSubImage* frame = AddFrame(p.image, 0, 0, {}, kThree);
  EXPECT_EQ(frame->RenderedBitmap(), nullptr);
  frame->SetBitmapCached(true);
  EXPECT_FALSE(frame->BitmapCached());
  EXPECT_TRUE(log.entries.empty());
}

// Each log entry reads stage, percent, flag and message, with stage 0 for the start, 1 for running
// and 2 for the end. Running progress goes out once in 32 rows, not for each row.
TEST(RenderCache, ProgressOfARendering) {
  Plain p;
  std::vector<Byte> pixels(4 * 70, 1);
  TGIFSubImage* frame = AddFrame(p.image, 4, 70, pixels, kThree);
  ProgressLog log;
  log.Attach(p.image);
  frame->RenderedBitmap();
  // Rows 0, 32 and 64 of 70: 0 %, 46 % (45.7) and 91 % (91.4).
  EXPECT_EQ(log.entries, (std::vector<std::string>{"0 0 Rendering...", "1 0 Rendering...", "1 46 Rendering...",
                                                   "1 91 Rendering...", "2 100 Rendering..."}));
}

TEST(RenderCache, AnAbortEndsTheRenderingSilently) {
  // At the first notification, and half-way through.
  for (int abortAt : {0, 2}) {
    Plain p;
    TGIFSubImage* frame = AddFrame(p.image, 2, 40, std::vector<Byte>(80, 1), kThree);
    AddControl(*frame, 1);
    int seen = 0;
    std::vector<int> ends;
    p.image.OnProgress = [&](TPersistent*, TProgressStage stage, Byte percent, bool, const TRect&,
                             const std::string&) {
      if (stage == psEnding) ends.push_back(percent);
      // Notifications are counted from 0: the start, then row 0, then row 32 of 40, where the
      // second case aborts. The count moves on with every call, so the ending that follows is
      // number 3 and does not throw again.
      if (seen++ == abortAt) throw EAbort("");
    };
    EXPECT_EQ(frame->RenderedBitmap(), nullptr) << abortAt;
    EXPECT_FALSE(frame->BitmapCached());
    // The frame has a transparent index, so a mask belongs to this rendering too; an abort has to
    // leave neither a bitmap nor a mask behind.
    EXPECT_EQ(frame->MaskBitmap, nullptr);
    // Once the rendering had begun, its end is reported with 0 %.
    EXPECT_EQ(ends, abortAt == 0 ? std::vector<int>{} : std::vector<int>{0}) << abortAt;
  }
}

TEST(RenderCache, MaskMarksTheTransparentIndex) {
  // 17 pixels wide: mask rows of 4 bytes; the pattern would slip between
  // rows if they were padded otherwise.
  const Integer width = 17, height = 3;
  std::vector<Byte> pixels(width * height, 0);
  // The pattern moves two columns left with each row, so a row read at the wrong offset shows: row
  // 0 is transparent at 0, 5, 10 and 15, row 1 at 3, 8 and 13. Column 16 is added because it is
  // the only pixel in the third byte of a mask row.
  auto transparentAt = [](Integer x, Integer y) { return (x + 2 * y) % 5 == 0 || x == 16; };
  for (Integer y = 0; y < height; ++y)
    for (Integer x = 0; x < width; ++x)
      if (transparentAt(x, y)) pixels[size_t(y * width + x)] = 2;
  for (bool dither : {false, true}) {
    Plain p;
    if (dither) p.image.DrawFlags |= afDither;
    TGIFSubImage* frame = AddFrame(p.image, width, height, pixels, kThree);
    AddControl(*frame, 2);
    // Nothing has been rendered yet: MaskReady does the rendering itself, and afterwards the mask
    // exists and is no longer stale.
    ASSERT_TRUE(frame->MaskReady()) << dither;
    ASSERT_NE(frame->MaskBitmap, nullptr);
    EXPECT_FALSE(frame->MaskStale);
    for (Integer y = 0; y < height; ++y)
      for (Integer x = 0; x < width; ++x)
        EXPECT_EQ(MaskBit(frame->MaskBitmap, x, y), transparentAt(x, y)) << dither << " " << x << "," << y;
  }
}

// The pixels use 0 and 1 while the transparent index is 2, so there is nothing to mask. That
// finding has to be remembered, or every call to MaskReady would render the frame again.
TEST(RenderCache, TransparentIndexThatNoPixelHolds) {
  Plain p;
  TGIFSubImage* frame = AddFrame(p.image, 2, 2, {0, 1, 1, 0}, kThree);
  AddControl(*frame, 2);
  ProgressLog log;
  log.Attach(p.image);
  EXPECT_FALSE(frame->MaskReady());
  EXPECT_FALSE(frame->MaskReady());
  EXPECT_FALSE(frame->MaskReady());
  EXPECT_EQ(log.Count(psStarting, gifmsg::Rendering), 1) << "only the first call renders";
}

TEST(RenderCache, OpaqueRenderingGetsNoLaterMask) {
  // A frame rendered while opaque keeps MaskStale cleared: made transparent
  // afterwards, it gets no mask until someone drops it.
  Plain p;
  TGIFSubImage* frame = AddFrame(p.image, 2, 1, {0, 2}, kThree);
  TGIFGraphicControlExtension* control = AddControl(*frame, -1);
  frame->RenderedBitmap();
  control->StoreTransparentIndex(2);
  control->StoreTransparentFlag(true);
  EXPECT_FALSE(frame->MaskReady());
  // There is no mask to drop here, but the call is still needed: it makes the next MaskReady look
  // at the transparency again instead of keeping the earlier answer.
  frame->DropMask();
  EXPECT_TRUE(frame->MaskReady());
  EXPECT_TRUE(MaskBit(frame->MaskBitmap, 1, 0));
  EXPECT_FALSE(MaskBit(frame->MaskBitmap, 0, 0));
}

TEST(RenderCache, DitheredRenderingUsesTheCube) {
  Plain p;
  p.image.DrawFlags |= afDither;
  ASSERT_TRUE(p.image.WantsDither());
  // Cube colours map to their own index, whatever the error rows carry.
  TGIFSubImage* frame = AddFrame(p.image, 4, 2, {0, 1, 2, 3, 3, 2, 1, 0},
                                 {{0, 0, 0}, {51, 0, 0}, {0, 51, 0}, {255, 255, 255}});
  TBitmap* bitmap = frame->RenderedBitmap();
  ASSERT_NE(bitmap, nullptr);
  // The cube has six steps of 51 per channel, and an index is 36 x red + 6 x green + blue in
  // steps. So (51, 0, 0) is 36, (0, 51, 0) is 6, and white is 5 x 36 + 5 x 6 + 5 = 215.
  EXPECT_EQ(IndicesOf(*bitmap), (std::vector<std::vector<Byte>>{{0, 36, 6, 215}, {215, 6, 36, 0}}));
  EXPECT_EQ(ColourTableOf(*bitmap).size(), 216u);
}

TEST(RenderCache, DitheredTransparentPixelsTakeTheFillIndex) {
  struct Case {
    Rgb transparentColour;
    Byte fill;
  };
  // The expected fill is the cube index of the transparent colour plus one. Black is 0 and gives
  // 1, white is 215 and gives 216, and (102, 51, 153) is 2 x 36 + 1 x 6 + 3 = 81 and gives 82.
  for (const Case& c : {Case{{0, 0, 0}, 1}, Case{{255, 255, 255}, 216}, Case{{102, 51, 153}, 82}}) {
    Plain p;
    p.image.DrawFlags |= afDither;
    TGIFSubImage* frame = AddFrame(p.image, 3, 1, {1, 0, 1}, {{51, 51, 51}, c.transparentColour});
    AddControl(*frame, 1);
    TBitmap* bitmap = frame->RenderedBitmap();
    ASSERT_NE(bitmap, nullptr);
    // The opaque pixel between the two transparent ones keeps its own cube index: (51, 51, 51) is
    // 36 + 6 + 1 = 43.
    EXPECT_EQ(IndicesOf(*bitmap)[0], (std::vector<Byte>{c.fill, 43, c.fill}));
    EXPECT_TRUE(MaskBit(frame->MaskBitmap, 0, 0));
    EXPECT_FALSE(MaskBit(frame->MaskBitmap, 1, 0));
  }
}

// With dithering on, the palette is the 216-colour cube even though the frame has three colours,
// and it is available before anything has been rendered.
TEST(RenderCache, DitheredFrameHasTheWebSafePalette) {
  Plain p;
  p.image.DrawFlags |= afDither;
  TGIFSubImage* frame = AddFrame(p.image, 1, 1, {0}, kThree);
  const auto entries = colourtest::EntriesOf(frame->CurrentPalette());
  ASSERT_EQ(entries.size(), 216u);
  EXPECT_EQ(entries[36].peRed, 51);
  // Changing the drawing options drops it; the next palette is the local one.
  p.image.ChangeDrawFlags(afTransparent);
  EXPECT_EQ(colourtest::EntriesOf(frame->CurrentPalette()).size(), 3u);
}

TEST(RenderCache, ReplacePaletteDropsAStaleBitmap) {
  Plain p;
  TGIFSubImage* frame = AddFrame(p.image, 2, 1, {0, 1}, kThree);
  // Asked for before the rendering, because with a bitmap cached CurrentPalette can answer that
  // bitmap's palette. The own palette made here is what ties the bitmap to the local table.
  frame->CurrentPalette();  // the frame's own palette
  frame->RenderedBitmap();
  int changes = 0;
  p.image.OnChange = [&](TPersistent*) { ++changes; };
  frame->ReplacePalette(MakeGray4Palette());
  EXPECT_FALSE(frame->BitmapCached());
  EXPECT_GE(changes, 1);
  // Rendered anew in the new palette.
  ASSERT_NE(frame->RenderedBitmap(), nullptr);
  // Four entries show that the replacement palette was used, since the local table has only three
  // colours. This call also caches a bitmap again, which gives the table change below something to
  // drop.
  EXPECT_EQ(ColourTableOf(*frame->RenderedBitmap()).size(), 4u);

  // A changed local table drops the own palette and with it the bitmap.
  frame->LocalTable->SetEntry(0, clWhite);
  EXPECT_FALSE(frame->BitmapCached());
  EXPECT_EQ(frame->OwnPalette, nullptr);
  // A frame in the image's colours has no own palette: its bitmap stays
  // through a change of its local table.
  Plain g;
  g.image.GlobalColorTable().AppendColor(clBlack);
  TGIFSubImage* global = AddFrame(g.image, 1, 1, {0}, {});
  ASSERT_NE(global->RenderedBitmap(), nullptr);
  ASSERT_EQ(global->OwnPalette, nullptr);
  global->LocalTable->AppendColor(clWhite);
  EXPECT_TRUE(global->BitmapCached());
}

TEST(RenderCache, DroppingTheCaches) {
  Plain p;
  TGIFSubImage* frame = AddFrame(p.image, 2, 1, {0, 1}, kThree);
  AddControl(*frame, 1);
  frame->RenderedBitmap();
  ASSERT_NE(frame->MaskBitmap, nullptr);
  // Only the bitmap goes. Code that wants both caches rebuilt has to drop the mask as well.
  frame->SetBitmapCached(false);
  EXPECT_FALSE(frame->BitmapCached());
  EXPECT_NE(frame->MaskBitmap, nullptr) << "the mask is dropped on its own";
  frame->SetBitmapCached(true);
  EXPECT_TRUE(frame->BitmapCached());
  // BitmapCached tells whether a bitmap exists, not whether it holds a picture: the fresh one
  // counts as cached although it is empty.
  frame->FreshBitmap();
  ASSERT_TRUE(frame->BitmapCached());
  EXPECT_TRUE(frame->CachedBitmap->Empty());
  // A new size drops bitmap and mask.
  frame->SetPlacement(0, 0, 3, 1);
  EXPECT_FALSE(frame->BitmapCached());
  EXPECT_EQ(frame->MaskBitmap, nullptr);
  EXPECT_TRUE(frame->MaskStale);
  // Moving the frame keeps them.
  frame->RenderedBitmap();
  frame->SetPlacement(1, 0, 3, 1);
  EXPECT_TRUE(frame->BitmapCached());
}

// With two control extensions the first one is in charge. Deleting it must move the frame's
// pointer to the second, or the frame would keep pointing at a freed object and the mask would
// follow the wrong index.
TEST(RenderCache, FreeingTheFirstControlExtensionRelinksTheFrame) {
  Plain p;
  TGIFSubImage* frame = AddFrame(p.image, 3, 1, {0, 1, 2}, kThree);
  AddControl(*frame, 1);
  TGIFGraphicControlExtension* second = AddControl(*frame, 2);
  ASSERT_EQ(frame->ExtensionList->GetCount(), 2);
  frame->ExtensionList->Delete(0);
  EXPECT_EQ(frame->ControlExtension, second);
  EXPECT_TRUE(frame->TransparencyOn);
  ASSERT_TRUE(frame->MaskReady());
  EXPECT_TRUE(MaskBit(frame->MaskBitmap, 2, 0)) << "the second extension's index";
  EXPECT_FALSE(MaskBit(frame->MaskBitmap, 1, 0));
  // Deleting an extension directly takes it out of the list and clears the frame's link and
  // transparency, so the list does not free it a second time.
  delete second;  // freed while listed: it leaves the list
  EXPECT_EQ(frame->ExtensionList->GetCount(), 0);
  EXPECT_EQ(frame->ControlExtension, nullptr);
  EXPECT_FALSE(frame->TransparencyOn);
  // The mask and bitmap made above still show the old transparency; both are dropped so that
  // MaskReady has to answer from the frame's present state.
  frame->DropMask();
  frame->DropBitmap();
  EXPECT_FALSE(frame->MaskReady());
}

TEST(RenderCache, FreeingALaterControlExtensionKeepsTheFirstOnesTransparency) {
  Plain p;
  TGIFSubImage* frame = AddFrame(p.image, 2, 1, {0, 1}, kThree);
  TGIFGraphicControlExtension* first = AddControl(*frame, 1);
  AddControl(*frame, 0);
  // The freed extension is not the one the frame points to, so its removal must leave both the
  // link and TransparencyOn alone.
  frame->ExtensionList->Delete(1);
  EXPECT_EQ(frame->ControlExtension, first);
  EXPECT_TRUE(frame->TransparencyOn);
  // An opaque first extension and a transparent second one: freeing the
  // first leaves the second in charge.
  Plain q;
  TGIFSubImage* other = AddFrame(q.image, 2, 1, {0, 1}, kThree);
  AddControl(*other, -1);
  TGIFGraphicControlExtension* transparent = AddControl(*other, 1);
  other->ExtensionList->Delete(0);
  EXPECT_EQ(other->ControlExtension, transparent);
  EXPECT_TRUE(other->TransparencyOn);
}

TEST(RenderCache, TransparencyWithoutAControlExtensionRendersOpaque) {
  Plain p;
  TGIFSubImage* frame = AddFrame(p.image, 2, 1, {0, 1}, kThree);
  // The flag is set by hand without an extension that could supply an index. Rendering must check
  // the pointer as well as the flag and treat the frame as opaque.
  frame->TransparencyOn = true;
  ASSERT_EQ(frame->ControlExtension, nullptr);
  EXPECT_FALSE(frame->MaskReady());
  EXPECT_NE(frame->RenderedBitmap(), nullptr);
  // The flag is written straight to the field after a rendering, so both caches are dropped by
  // hand to make the next call take the dithered path.
  p.image.DrawFlags |= afDither;
  frame->DropBitmap();
  frame->DropMask();
  EXPECT_NE(frame->RenderedBitmap(), nullptr);
  EXPECT_EQ(frame->MaskBitmap, nullptr);
  // Sorting its colours remaps the pixels and follows no missing extension.
  TGIFSubImage* sorted = AddFrame(p.image, 3, 1, {2, 2, 1}, kThree);
  sorted->TransparencyOn = true;
  ASSERT_EQ(sorted->ControlExtension, nullptr);
  // Index 2 is used twice and index 1 once, so the sort moves them to 0 and 1, and the pixels 2,
  // 2, 1 become 0, 0, 1.
  EXPECT_TRUE(sorted->LocalTable->SortByUse());
  EXPECT_EQ(std::vector<Byte>(sorted->Pixels(), sorted->Pixels() + 3), (std::vector<Byte>{0, 0, 1}));
}

TEST(RenderCache, FramesRenderWhileLoadingWhenAsked) {
  Plain source;
  AddFrame(source.image, 2, 1, {0, 1}, kThree);
  TMemoryStream stream;
  source.image.SaveToStream(stream);
  // RenderWhileLoading is global. The destructor resets it even when the ASSERT in the loop
  // returns early, so later tests load without rendering.
  struct Restore {
    ~Restore() { RenderWhileLoading = false; }
  } restore;
  for (bool render : {false, true}) {
    RenderWhileLoading = render;
    // Saving and each load move the stream's position, so every pass goes back to the start.
    stream.SetPosition(0);
    Plain loaded;
    loaded.image.LoadFromStream(stream);
    ASSERT_EQ(loaded.image.Images->GetCount(), 1);
    // The check asks BitmapCached and not RenderedBitmap, which would render the frame on demand
    // and hide the difference.
    EXPECT_EQ(loaded.image.Images->FrameAt(0)->BitmapCached(), render);
  }
}

TEST(RenderCache, FrameAssignedToABitmap) {
  Plain p;
  TGIFSubImage* frame = AddFrame(p.image, 2, 1, {2, 0}, kThree);
  TBitmap bitmap;
  // Assigning a frame to a bitmap goes through its rendering: pixels 2 and 0 arrive as blue and
  // red.
  bitmap.Assign(frame);
  ASSERT_FALSE(bitmap.Empty());
  EXPECT_EQ(PixelsOf(bitmap)[0], (std::vector<Rgb>{{0, 0, 255}, {255, 0, 0}}));
  EXPECT_NE(&bitmap, frame->RenderedBitmap()) << "a copy";
  TGIFColorMap& other = p.image.GlobalColorTable();
  // A colour map cannot be made from a frame, and the refusal is an EConvertError instead of a
  // silent no-op.
  EXPECT_THROW(other.Assign(frame), EConvertError);
}

// Extension blocks: byte forms, the reading loop and class resolution, the
// graphic control extension's link to its frame, the trailer, and giflib
// reading what we write.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <string>

#include "gif/GIFColorMap.h"
#include "gif/GIFErrors.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFImage.h"
#include "gif/GIFSubImage.h"
#include "PieceStream.h"
#include "gif/items_support.h"

using namespace items_test;

namespace {

// Checks extension blocks in both directions: the bytes written for an object, and the objects,
// stream position and warnings that follow from bytes read. Many blocks belong to one 2 by 2 frame
// with a local table of 16 colours, because a graphic control block keeps a link and a
// transparency flag on its frame. Reading tests run over a memory stream and again over a stream
// read in pieces, with the same results expected. The last test has giflib read five written
// blocks, so a mistake shared by writer and reader would still show.
struct ExtensionFixture : ::testing::Test {
  TGIFImage image;
  WarningLog log{image};
  TGIFSubImage& frame = AddFrame(image, 2, 2, Hex("00 01 02 03"), 16);

  bool inPieces = false;  // read from a stream that does not show its bytes

  // Reads the frame's extension blocks from the bytes; answers the stream
  // position afterwards.
  Int64 ReadList(const Bytes& bytes) {
    if (inPieces) return ReadFrom<TPieceStream>(bytes);
    return ReadFrom<TMemoryStream>(bytes);
  }
  template <class Stream>
  Int64 ReadFrom(const Bytes& bytes) {
    Stream stream(bytes);
    frame.ExtensionList->LoadFromStream(stream, &frame);
    return stream.Position();
  }
  // The list takes ownership. The reference stays good until the extension leaves the list, since
  // moving the pointer does not move the object.
  template <class T>
  T& Add() {
    auto owned = std::make_unique<T>(&frame);
    T& extension = *owned;
    frame.ExtensionList->Add(std::move(owned));
    return extension;
  }
  template <class T>
  T* At(Integer index) {
    return dynamic_cast<T*>(frame.ExtensionList->GetExtension(index));
  }
};

// The tests of reading, once from memory, where blocks are looked at in
// place, and once from a stream read piece by piece.
struct ExtensionReading : ExtensionFixture, ::testing::WithParamInterface<bool> {
  ExtensionReading() { inPieces = GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(Streams, ExtensionReading, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "InPieces" : "FromMemory";
                         });

// ---------------------------------------------------------------------------
// Graphic control extension
// ---------------------------------------------------------------------------

TEST_F(ExtensionFixture, GraphicControlBytes) {
  auto& gce = Add<TGIFGraphicControlExtension>();
  // In order: introducer, label, size 4, packed bits, delay with its low byte first, transparent
  // index, terminator.
  EXPECT_EQ(ToHex(Written(gce)), "21 F9 04 00 00 00 00 00");
  gce.StoreDelay(100);
  gce.StoreUserInput(true);
  EXPECT_EQ(ToHex(Written(gce)), "21 F9 04 02 64 00 00 00");
  gce.StoreDelay(0x1234);
  gce.StoreTransparentFlag(true);
  gce.StoreTransparentIndex(7);
  gce.StoreDisposal(dmBackground);
  // 0x0B joins the transparent flag 1, the user input bit 2 set earlier and disposal 2 shifted
  // left twice, 8. The delay 0x1234 goes out as 34 12.
  EXPECT_EQ(ToHex(Written(gce)), "21 F9 04 0B 34 12 07 00");
  EXPECT_EQ(gce.RequiredVersion(), fv89a);
}

TEST_F(ExtensionFixture, DisposalKeepsTheOtherBits) {
  struct Case {
    Byte packed;
    Integer method;
    Byte expected;
  };
  // Disposal fills bits 2 to 4, and a method is cut to three bits: 9 becomes 1, so 0x01 turns into
  // 0x05. Clearing it in 0xFF gives 0xE3, with the bits around it unchanged.
  const Case cases[] = {{0x01, 2, 0x09}, {0x01, 9, 0x05}, {0xFF, 0, 0xE3}, {0x00, 7, 0x1C}};
  auto& gce = Add<TGIFGraphicControlExtension>();
  for (const Case& c : cases) {
    gce.PackedFields = c.packed;
    gce.StoreDisposal(c.method);
    EXPECT_EQ(gce.PackedFields, c.expected) << int(c.packed) << " " << c.method;
    EXPECT_EQ(gce.QueryDisposal(), c.method & 7);
  }
}

TEST_F(ExtensionFixture, FirstGraphicControlIsTheFramesLink) {
  auto& first = Add<TGIFGraphicControlExtension>();
  auto& second = Add<TGIFGraphicControlExtension>();
  EXPECT_EQ(frame.ControlExtension, &first);
  // The frame's flag follows a later graphic control block too, so it turns on here while the link
  // still points to first.
  second.StoreTransparentFlag(true);
  EXPECT_TRUE(frame.TransparencyOn);
  frame.ExtensionList->Delete(0);
  EXPECT_EQ(frame.ControlExtension, &second);  // the second takes over
  EXPECT_TRUE(frame.TransparencyOn);
  frame.ExtensionList->Delete(0);  // the last one takes link and mirror with it
  EXPECT_FALSE(frame.TransparencyOn);
  EXPECT_EQ(frame.ControlExtension, nullptr);
  EXPECT_EQ(frame.ExtensionList->Count(), 0);
}

TEST_P(ExtensionReading, TransparencyOfTheSecondGraphicControlIsMirrored) {
  ReadList(Hex("21 F9 04 00 05 00 03 00 21 F9 04 01 00 00 09 00 2C"));
  ASSERT_EQ(frame.ExtensionList->Count(), 2);
  EXPECT_TRUE(frame.TransparencyOn);
  EXPECT_EQ(frame.ControlExtension, At<TGIFGraphicControlExtension>(0));
  EXPECT_EQ(At<TGIFGraphicControlExtension>(0)->QueryDelay(), 5);
  EXPECT_EQ(At<TGIFGraphicControlExtension>(1)->QueryTransparentIndex(), 9);
}

TEST_F(ExtensionFixture, TransparentIndexIsCheckedAgainstTheActiveTable) {
  auto& gce = Add<TGIFGraphicControlExtension>();
  gce.StoreTransparentIndex(15);
  EXPECT_EQ(gce.QueryTransparentIndex(), 15);
  EXPECT_TRUE(log.messages.empty());
  // The table has 16 colours, so 15 is the last valid index. For 16 the query answers 0, and one
  // warning comes from the extension itself.
  gce.StoreTransparentIndex(16);
  EXPECT_EQ(gce.QueryTransparentIndex(), 0);
  EXPECT_EQ(log.messages, std::vector<std::string>{gifmsg::InvalidColor});
  EXPECT_EQ(log.senders[0], &gce);
  // Without colours anywhere any index is taken.
  frame.LocalTable->Reset();
  gce.StoreTransparentIndex(200);
  EXPECT_EQ(gce.QueryTransparentIndex(), 200);
  EXPECT_EQ(log.messages.size(), 1u);
}

TEST_P(ExtensionReading, ShortGraphicControlWarnsAndKeepsWhatItRead) {
  // The stream ends inside the delay. Unlike a comment or text block, which raises when cut short,
  // this one warns and stays in the list.
  ReadList(Hex("21 F9 04 01 0A"));
  ASSERT_EQ(frame.ExtensionList->Count(), 1);
  auto* gce = At<TGIFGraphicControlExtension>(0);
  EXPECT_EQ(log.messages, std::vector<std::string>{gifmsg::PrematureEOF});
  EXPECT_EQ(gce->BlockSize, 4);
  EXPECT_EQ(gce->PackedFields, 1);
  EXPECT_EQ(gce->QueryDelay(), 10);  // the low byte was read, the high one stays 0
  EXPECT_FALSE(frame.TransparencyOn);  // the flag counts only for a whole block
}

TEST_P(ExtensionReading, OddBlockSizeIsReadAsSixBytes) {
  // The size byte 7 is kept but not obeyed. Size, packed bits, delay 02 00, index 00 and 05 as
  // terminator are taken, so the 2C behind them is still seen as the next block.
  ReadList(Hex("21 F9 07 00 02 00 00 05 2C"));
  auto* gce = At<TGIFGraphicControlExtension>(0);
  EXPECT_EQ(gce->BlockSize, 7);
  EXPECT_EQ(gce->BlockTerminator, 5);
  // Written back in the valid form, so other readers find the next block.
  EXPECT_EQ(ToHex(Written(*gce)), "21 F9 04 00 02 00 00 00");
}

// ---------------------------------------------------------------------------
// Reading loop and class resolution
// ---------------------------------------------------------------------------

TEST_P(ExtensionReading, ReadingStopsAtTheImageSeparator) {
  const Bytes bytes = Hex("21 F9 04 00 00 00 00 00 21 FE 02 'hi' 00 2C 00");
  // The separator stays unread: the position is that of 2C, two bytes before the end, so whoever
  // reads the image next finds it.
  EXPECT_EQ(ReadList(bytes), Int64(bytes.size()) - 2);
  ASSERT_EQ(frame.ExtensionList->Count(), 2);
  EXPECT_NE(At<TGIFGraphicControlExtension>(0), nullptr);
  ASSERT_NE(At<TGIFCommentExtension>(1), nullptr);
  EXPECT_EQ(At<TGIFCommentExtension>(1)->CommentLines[0], "hi");
  EXPECT_TRUE(log.messages.empty());
}

TEST_P(ExtensionReading, ReadingStopsAtTheTrailerAndAtTheEnd) {
  EXPECT_EQ(ReadList(Hex("21 FE 01 'a' 00 3B")), 5);
  EXPECT_EQ(frame.ExtensionList->Count(), 1);
  frame.ExtensionList->Clear();
  EXPECT_EQ(ReadList(Hex("21 FE 01 'a' 00")), 5);  // nothing stepped back at the end
  EXPECT_EQ(ReadList(Hex("")), 0);
  EXPECT_TRUE(log.messages.empty());
}

TEST_P(ExtensionReading, ByteThatStartsNoBlockIsLeftWithAWarning) {
  // The 00 behind the comment is no introducer, separator or trailer, so it stays unread at
  // position 5. The warning comes from the list rather than from an extension.
  EXPECT_EQ(ReadList(Hex("21 FE 01 'a' 00 00 2C")), 5);
  EXPECT_EQ(frame.ExtensionList->Count(), 1);
  EXPECT_EQ(log.messages, std::vector<std::string>{gifmsg::BadExtensionIntroducer});
  EXPECT_EQ(log.senders[0], frame.ExtensionList.get());
}

TEST_P(ExtensionReading, UnknownLabelsAndShortBlocksRaise) {
  struct Case {
    const char* bytes;
    const char* message;
  };
  // A looping sub-block has to be long enough for its kind: 3 bytes for the loop count (01) and 5
  // for the buffer size (02), otherwise the data is invalid. A label that cannot be resolved
  // because the bytes run out counts as unknown.
  const Case cases[] = {
      {"21 99 00", gifmsg::UnknownExtension},
      {"21", gifmsg::UnknownExtension},
      {"21 FF", gifmsg::UnknownExtension},
      {"21 FF 0A 'ABC'", gifmsg::UnknownExtension},
      {"21 FF 09 'ABCDEFGHI' 00", gifmsg::BadAppExtensionSize},
      {"21 01 0C 00 00", gifmsg::PrematureEOF},
      {"21 FE 05 'ab'", gifmsg::PrematureEOF},
      {"21 FF 0B 'NETSCAPE2.0' 02 01 05 00", gifmsg::InvalidData},
      {"21 FF 0B 'NETSCAPE2.0' 04 02 01 00 00 00", gifmsg::InvalidData},
      {"21 FF 0B 'NETSCAPE2.0' 03 01 05", gifmsg::PrematureEOF},
      {"21 FF 0B 'OTHERAPP1.0' 04 'ab'", gifmsg::PrematureEOF},
  };
  for (const Case& c : cases) {
    frame.ExtensionList->Clear();
    EXPECT_EQ(MessageOf([&] { ReadList(Hex(c.bytes)); }), c.message) << c.bytes;
    EXPECT_EQ(frame.ExtensionList->Count(), 0) << c.bytes;
  }
  // Blocks read before the failure stay.
  EXPECT_THROW(ReadList(Hex("21 F9 04 00 00 00 00 00 21 99")), GIFException);
  EXPECT_EQ(frame.ExtensionList->Count(), 1);
}

TEST_P(ExtensionReading, ExtensionThatFailsToReadIsFreed) {
  // A warning handler may throw, which turns the short block's warning into an exception in the
  // middle of reading. The new extension must then be gone from the list, the link and the flag.
  image.OnWarningMessage = [](TPersistent*, Byte, const std::string& message) {
    throw GIFException(message);
  };
  EXPECT_THROW(ReadList(Hex("21 F9 04 01")), GIFException);
  EXPECT_EQ(frame.ExtensionList->Count(), 0);
  EXPECT_EQ(frame.ControlExtension, nullptr);
  EXPECT_FALSE(frame.TransparencyOn);
}

TEST_F(ExtensionFixture, OwnerMustBeAFrame) {
  TMemoryStream stream(Hex("21 FE 00"));
  EXPECT_THROW(frame.ExtensionList->LoadFromStream(stream, &image), EInvalidCast);
}

TEST(ExtensionResolution, ApplicationBlocksResolveByIdentifier) {
  struct Case {
    const char* bytes;  // after the "!"
    const TGIFExtensionClass* expected;
  };
  // NETSCAPE2.0 with nothing behind it resolves to no class, yet with only 8 of its 11 bytes
  // present it is taken as unknown application data. For plain text the label and size are enough.
  const Case cases[] = {
      {"FF 0B 'NETSCAPE2.0' 03 01 00 00 00", &TGIFAppExtNSLoop::StaticClass()},
      {"FF 0B 'ANIMEXTS1.0' 03 01 00 00 00", &TGIFAppExtNSLoop::StaticClass()},
      {"FF 0B 'XMP DataXMP' 3C 00", &TGIFUnknownAppExtension::StaticClass()},
      {"FF 0A 'ABCDEFGHIJ' 03 01 00 00 00", &TGIFUnknownAppExtension::StaticClass()},
      // Blocks longer than 11 bytes keep their data as raw sub-blocks.
      {"FF 0C 'ABCDEFGHIJKL' 00", &TGIFUnknownAppExtension::StaticClass()},
      {"FF 0B 'NETSCAPE2.0'", nullptr},
      {"FF 0B 'NETSCAPE'", &TGIFUnknownAppExtension::StaticClass()},
      {"F9 04 00 00 00 00 00", &TGIFGraphicControlExtension::StaticClass()},
      {"FE 00", &TGIFCommentExtension::StaticClass()},
      {"01 0C", &TGIFTextExtension::StaticClass()},
      {"99 00", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    const Bytes bytes = Hex(std::string("00 ") + c.bytes);
    TMemoryStream stream(bytes);
    // Start at 1 rather than 0, so that the check after the call tells a restored position from a
    // plain rewind. Resolving a class only looks ahead; the reader still needs these bytes.
    stream.SetPosition(1);
    EXPECT_EQ(FindExtensionClass(stream), c.expected) << c.bytes;
    EXPECT_EQ(stream.Position(), 1) << c.bytes;
  }
}

TEST(ExtensionResolution, RegistriesAnswerTheLastEntry) {
  EXPECT_EQ(ExtensionRegistry().ClassForLabel(elApplication),
            &TGIFApplicationExtension::StaticClass());
  EXPECT_EQ(ExtensionRegistry().ClassForLabel(0x02), nullptr);
  EXPECT_EQ(AppExtensionRegistry().ClassForIdentifier(NetscapeLoopIdentifier),
            &TGIFAppExtNSLoop::StaticClass());
  // A list of its own, so the shared registry keeps its entries. The later entry for the same
  // identifier wins, and an identifier that was not added answers nullptr.
  TAppExtensionList list;
  list.AddEntry(NetscapeLoopIdentifier, TGIFAppExtNSLoop::StaticClass());
  list.AddEntry(NetscapeLoopIdentifier, TGIFUnknownAppExtension::StaticClass());
  EXPECT_EQ(list.ClassForIdentifier(NetscapeLoopIdentifier),
            &TGIFUnknownAppExtension::StaticClass());
  EXPECT_EQ(list.ClassForIdentifier(AnimExtsLoopIdentifier), nullptr);
}

// ---------------------------------------------------------------------------
// Text, comment and application blocks
// ---------------------------------------------------------------------------

TEST_F(ExtensionFixture, LoopingBytes) {
  auto& loop = Add<TGIFAppExtNSLoop>();
  EXPECT_EQ(ToHex(Written(loop)), ToHex(Hex("21 FF 0B 'NETSCAPE2.0' 03 01 00 00 00")));
  loop.LoopCount = 5;
  loop.BufferBytes = 4096;
  // A second sub-block carries the buffer size, 4096 = 0x1000, as 00 10 00 00. It is left out
  // above, where BufferBytes is still 0.
  EXPECT_EQ(ToHex(Written(loop)),
            ToHex(Hex("21 FF 0B 'NETSCAPE2.0' 03 01 05 00 05 02 00 10 00 00 00")));
  EXPECT_EQ(loop.IdentifierText(), "NETSCAPE");
  EXPECT_EQ(loop.AuthCodeText(), "2.0");
  auto& plain = Add<TGIFUnknownAppExtension>();
  EXPECT_EQ(plain.IdentifierText(), "");
  EXPECT_EQ(plain.AuthCodeText(), "");
}

TEST_P(ExtensionReading, LoopingPayloads) {
  struct Case {
    const char* payload;
    Word loops;
    Cardinal buffer;
  };
  // In the third case the buffer size 00 01 00 00 is 256 and stands before the loop count, so the
  // order of the sub-blocks is free. Without a loop sub-block the count stays 0.
  const Case cases[] = {
      {"04 01 02 00 07 00", 2, 0},                // an extra byte is skipped
      {"03 09 03 00 00", 3, 0},                   // identifier bits above 3 ignored
      {"05 02 00 01 00 00 03 01 04 00 00", 4, 256},
      {"02 05 AA 00", 0, 0},                      // an unknown sub-block is skipped
      {"00", 0, 0},
  };
  for (const Case& c : cases) {
    frame.ExtensionList->Clear();
    ReadList(Hex(std::string("21 FF 0B 'NETSCAPE2.0' ") + c.payload));
    auto* loop = At<TGIFAppExtNSLoop>(0);
    ASSERT_NE(loop, nullptr) << c.payload;
    EXPECT_EQ(loop->LoopCount, c.loops) << c.payload;
    EXPECT_EQ(loop->BufferBytes, c.buffer) << c.payload;
  }
}

// Both looping identifiers resolve to the same class, so the object must remember which one it was
// read with.
TEST_P(ExtensionReading, AnimExtsLoopKeepsItsIdentifier) {
  ReadList(Hex("21 FF 0B 'ANIMEXTS1.0' 03 01 07 00 00 2C"));
  auto* loop = At<TGIFAppExtNSLoop>(0);
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(loop->LoopCount, 7);
  EXPECT_EQ(ToHex(Written(*loop)), ToHex(Hex("21 FF 0B 'ANIMEXTS1.0' 03 01 07 00 00")));
}

TEST_P(ExtensionReading, UnknownApplicationDataComesBackByteForByte) {
  // The second sub-block, FF 00, holds a zero of its own: reading goes by the size bytes, and only
  // a size of 0 ends the data.
  const Bytes block = Hex("21 FF 0B 'OTHERAPP1.0' 03 01 02 03 02 FF 00 00");
  ReadList(block);
  auto* app = At<TGIFUnknownAppExtension>(0);
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app->RawBlocks.Count(), 2);
  EXPECT_EQ(ToHex(Written(*app)), ToHex(block));
}

TEST_P(ExtensionReading, ShortAndLongApplicationBlocks) {
  // Ten identifier bytes: the first payload byte doubles as the eleventh.
  ReadList(Hex("21 FF 0A 'ABCDEFGHIJ' 02 'xy' 00 2C"));
  auto* ten = At<TGIFUnknownAppExtension>(0);
  ASSERT_NE(ten, nullptr);
  EXPECT_EQ(ten->IdentifierText(), "ABCDEFGH");
  // The size byte 02 is used twice, as the eleventh identifier byte and as the size of 'xy'.
  // Written out, the block has 11 identifier bytes and then 02 again.
  EXPECT_EQ(ten->AuthCodeText(), std::string("IJ\x02"));
  EXPECT_EQ(ToHex(Written(*ten)), ToHex(Hex("21 FF 0B 'ABCDEFGHIJ' 02 02 'xy' 00")));
  // The borrowed byte never completes a known identifier: what is written
  // must read back as the same raw data, not as a looping block.
  frame.ExtensionList->Clear();
  // 48 zero bytes, since this sub-block has size 0x30, which is also the character '0'. Borrowed,
  // it would spell NETSCAPE2.0, so a zero byte is written in its place.
  const std::string zeros(48 * 2, '0');
  ReadList(Hex("21 FF 0A 'NETSCAPE2.' 30 " + zeros + " 01 01 00 2C"));
  auto* borrowed = At<TGIFUnknownAppExtension>(0);
  ASSERT_NE(borrowed, nullptr);
  EXPECT_EQ(borrowed->AuthCodeText(), "2.");
  const Bytes written = Written(*borrowed);
  EXPECT_EQ(ToHex(written), ToHex(Hex("21 FF 0B 'NETSCAPE2.' 00 30 " + zeros + " 01 01 00")));
  frame.ExtensionList->Clear();
  ReadList(written);
  auto* again = At<TGIFUnknownAppExtension>(0);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->RawBlocks.Count(), 2);
  // Twelve: the twelfth byte is skipped, the data kept.
  frame.ExtensionList->Clear();
  ReadList(Hex("21 FF 0C 'ABCDEFGHIJKL' 02 'xy' 00 2C"));
  auto* twelve = At<TGIFUnknownAppExtension>(0);
  ASSERT_NE(twelve, nullptr);
  EXPECT_EQ(ToHex(Written(*twelve)), ToHex(Hex("21 FF 0B 'ABCDEFGHIJK' 02 'xy' 00")));
}

TEST_P(ExtensionReading, CommentLinesAsSubBlocks) {
  auto& comment = Add<TGIFCommentExtension>();
  comment.CommentLines.Add(std::string(300, 'c'));
  comment.CommentLines.Add("");
  comment.CommentLines.Add("end");
  const Bytes bytes = Written(comment);
  // Two header bytes, 300 characters as 1 + 255 and 1 + 45, "end" as 1 + 3, and the terminator.
  // The empty line adds nothing; written as a size of 0 it would end the block early.
  ASSERT_EQ(bytes.size(), 2 + 256 + 46 + 4 + 1u);
  EXPECT_EQ(bytes[2], 0xFF);
  EXPECT_EQ(bytes[2 + 256], 45);
  frame.ExtensionList->Clear();
  ReadList(bytes);
  auto* back = At<TGIFCommentExtension>(0);
  ASSERT_NE(back, nullptr);
  // Three lines again, but not the same three: each sub-block comes back as a line, so the long
  // one returns as two and the empty one is lost.
  ASSERT_EQ(back->CommentLines.Count(), 3);
  EXPECT_EQ(back->CommentLines[0], std::string(255, 'c'));
  EXPECT_EQ(back->CommentLines[1], std::string(45, 'c'));
  EXPECT_EQ(back->CommentLines[2], "end");
  frame.ExtensionList->Clear();
  // One sub-block of 41 00 42: the line ends at the zero inside it.
  ReadList(Hex("21 FE 03 41 00 42 00"));
  EXPECT_EQ(At<TGIFCommentExtension>(0)->CommentLines[0], "A");
}

TEST_P(ExtensionReading, PlainTextRoundTrip) {
  // After size 0C come four words, low byte first (30 00 is 48), then cell width and height,
  // foreground and background. 'Hello' follows as a sub-block of 5.
  const Bytes block = Hex("21 01 0C 01 00 02 00 30 00 10 00 08 10 03 04 05 'Hello' 00");
  ReadList(block);
  auto* text = At<TGIFTextExtension>(0);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->TextGridLeft, 1);
  EXPECT_EQ(text->TextGridTop, 2);
  EXPECT_EQ(text->TextGridWidth, 48);
  EXPECT_EQ(text->TextGridHeight, 16);
  EXPECT_EQ(text->TextCellWidth, 8);
  EXPECT_EQ(text->TextCellHeight, 16);
  EXPECT_EQ(text->TextForeground, 3);
  EXPECT_EQ(text->TextBackground, 4);
  EXPECT_EQ(text->TextLines[0], "Hello");
  EXPECT_EQ(ToHex(Written(*text)), ToHex(block));
  auto& fresh = Add<TGIFTextExtension>();
  EXPECT_EQ(ToHex(Written(fresh)), "21 01 0C 00 00 00 00 00 00 00 00 00 00 00 00 00");
}

TEST_F(ExtensionFixture, BlockHeaderIsChecked) {
  // The graphic control extension takes its header and body in one read;
  // a refused header leaves the stream behind the header all the same.
  TGIFExtension& comment = Add<TGIFCommentExtension>();
  TGIFExtension& control = Add<TGIFGraphicControlExtension>();
  struct Case {
    TGIFExtension& extension;
    const char* bytes;
    const char* message;
    Int64 position;
  };
  // A refused header leaves the position at 2 even where body bytes follow. The two bytes 21 FE
  // alone are a label mismatch for the control block, not an early end; a single 21 is an early
  // end.
  const Case cases[] = {{comment, "22 FE 00", gifmsg::BadExtensionIntroducer, 2},
                        {comment, "21 F9 00", gifmsg::ExtensionLabelMismatch, 2},
                        {comment, "21", gifmsg::PrematureEOF, 1},
                        {control, "22 F9 04 00 00 00 00 00", gifmsg::BadExtensionIntroducer, 2},
                        {control, "21 FE 04 00 00 00 00 00", gifmsg::ExtensionLabelMismatch, 2},
                        {control, "21 FE", gifmsg::ExtensionLabelMismatch, 2},
                        {control, "21", gifmsg::PrematureEOF, 1}};
  for (const Case& c : cases) {
    TMemoryStream stream(Hex(c.bytes));
    EXPECT_EQ(MessageOf([&] { c.extension.LoadFromStream(stream); }), c.message) << c.bytes;
    EXPECT_EQ(stream.Position(), c.position) << c.bytes;
  }
}

TEST_F(ExtensionFixture, FreedExtensionLeavesItsFrame) {
  Add<TGIFCommentExtension>();
  auto& gce = Add<TGIFGraphicControlExtension>();
  // A second owner beside the list. Destroying the object here works because it takes itself out
  // of the list and the frame; otherwise the list would delete it again.
  std::unique_ptr<TGIFItem> owned(&gce);  // as the editor's delete does
  owned.reset();
  EXPECT_EQ(frame.ExtensionList->Count(), 1);
  EXPECT_EQ(frame.ControlExtension, nullptr);
}

// ---------------------------------------------------------------------------
// Trailer
// ---------------------------------------------------------------------------

TEST(Trailer, WritesAndChecksItsByte) {
  TGIFImage image;
  WarningLog log(image);
  TGIFTrailer trailer(&image);
  EXPECT_EQ(ToHex(Written(trailer)), "3B");
  // The three loads give one warning in all, and neither the empty stream nor the wrong byte
  // raises.
  for (const char* bytes : {"3B", "", "00"}) {
    TMemoryStream stream(Hex(bytes));
    trailer.LoadFromStream(stream);
  }
  EXPECT_EQ(log.messages, std::vector<std::string>{gifmsg::BadTrailer});
  EXPECT_EQ(log.senders[0], &trailer);
  EXPECT_EQ(trailer.RequiredVersion(), fv87a);
}

// ---------------------------------------------------------------------------
// giflib reads every block as we write it
// ---------------------------------------------------------------------------

int ReadFromMemory(GifFileType* gif, GifByteType* buffer, int count) {
  // UserData is the pointer handed to DGifOpen, so the cast must name the type of the stream
  // there. A short count tells giflib that the data has ended.
  auto* stream = static_cast<TMemoryStream*>(gif->UserData);
  return stream->Read(buffer, count);
}

// The block as giflib hands it out: label, then every sub-block.
struct GiflibBlock {
  int label;
  std::vector<Bytes> subBlocks;
};

// Collects the extensions that giflib attaches to the first image, which are those standing before
// it in the file. An EXPECT does not stop the function, so a failed open returns an empty list and
// a failed read goes on with whatever images there are.
std::vector<GiflibBlock> GiflibExtensions(const Bytes& file) {
  TMemoryStream stream(file);
  int error = 0;
  GifFileType* gif = DGifOpen(&stream, ReadFromMemory, &error);
  EXPECT_NE(gif, nullptr) << GifErrorString(error);
  std::vector<GiflibBlock> blocks;
  if (!gif) return blocks;
  EXPECT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
  if (gif->ImageCount >= 1) {
    const SavedImage& image = gif->SavedImages[0];
    for (int i = 0; i < image.ExtensionBlockCount; ++i) {
      const ExtensionBlock& b = image.ExtensionBlocks[i];
      Bytes data(b.Bytes, b.Bytes + b.ByteCount);
      // giflib marks a further sub-block with CONTINUE_EXT_FUNC_CODE instead of its label; it
      // joins the block begun before it.
      if (b.Function == CONTINUE_EXT_FUNC_CODE && !blocks.empty())
        blocks.back().subBlocks.push_back(data);
      else
        blocks.push_back({b.Function, {data}});
    }
  }
  // Frees the saved images and their extension bytes, which is why the data was copied above.
  DGifCloseFile(gif, &error);
  return blocks;
}

TEST_F(ExtensionFixture, GiflibReadsOurBlocks) {
  auto& gce = Add<TGIFGraphicControlExtension>();
  gce.StoreDelay(321);
  gce.StoreDisposal(dmPrevious);
  gce.StoreTransparentFlag(true);
  gce.StoreTransparentIndex(1);
  auto& loop = Add<TGIFAppExtNSLoop>();
  loop.LoopCount = 3;
  auto& comment = Add<TGIFCommentExtension>();
  // One character over the 255 that a sub-block can hold, so giflib must see two.
  comment.CommentLines.Add(std::string(256, 'x'));
  auto& text = Add<TGIFTextExtension>();
  text.TextGridWidth = 8;
  text.TextLines.Add("T");
  auto& other = Add<TGIFUnknownAppExtension>();
  // Only the eight identifier bytes are set; the three behind them stay zero and show up as 00 00
  // 00 in giflib's first sub-block.
  other.AppIdentifier = {'O', 'T', 'H', 'E', 'R', 'A', 'P', 'P'};
  other.RawBlocks.Add(std::make_unique<TGIFBlock>(Byte(3)));

  TMemoryStream ours;
  frame.ExtensionList->SaveToStream(ours);
  const auto blocks = GiflibExtensions(MinimalGIF(ours.Bytes()));
  ASSERT_EQ(blocks.size(), 5u);

  EXPECT_EQ(blocks[0].label, GRAPHICS_EXT_FUNC_CODE);
  GraphicsControlBlock gcb;
  ASSERT_EQ(DGifExtensionToGCB(4, blocks[0].subBlocks[0].data(), &gcb), GIF_OK);
  EXPECT_EQ(gcb.DelayTime, 321);
  EXPECT_EQ(gcb.DisposalMode, DISPOSE_PREVIOUS);
  EXPECT_EQ(gcb.TransparentColor, 1);

  EXPECT_EQ(blocks[1].label, APPLICATION_EXT_FUNC_CODE);
  EXPECT_EQ(std::string(blocks[1].subBlocks[0].begin(), blocks[1].subBlocks[0].end()),
            "NETSCAPE2.0");
  ASSERT_EQ(blocks[1].subBlocks.size(), 2u);
  EXPECT_EQ(ToHex(blocks[1].subBlocks[1]), "01 03 00");

  EXPECT_EQ(blocks[2].label, COMMENT_EXT_FUNC_CODE);
  ASSERT_EQ(blocks[2].subBlocks.size(), 2u);
  EXPECT_EQ(blocks[2].subBlocks[0].size() + blocks[2].subBlocks[1].size(), 256u);

  EXPECT_EQ(blocks[3].label, PLAINTEXT_EXT_FUNC_CODE);
  ASSERT_EQ(blocks[3].subBlocks.size(), 2u);
  EXPECT_EQ(blocks[3].subBlocks[0].size(), 12u);
  EXPECT_EQ(ToHex(blocks[3].subBlocks[1]), "54");

  EXPECT_EQ(blocks[4].label, APPLICATION_EXT_FUNC_CODE);
  EXPECT_EQ(ToHex(blocks[4].subBlocks[0]), ToHex(Hex("'OTHERAPP' 00 00 00")));
  ASSERT_EQ(blocks[4].subBlocks.size(), 2u);
  EXPECT_EQ(ToHex(blocks[4].subBlocks[1]), "00 00 00");
}

}  // namespace

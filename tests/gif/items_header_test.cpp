// The header: signature search, logical screen descriptor, global table,
// the packed byte written, and the version it needs.
#include <gtest/gtest.h>

#include <string>

#include "gif/GIFColorMap.h"
#include "gif/GIFErrors.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFHeader.h"
#include "gif/GIFImage.h"
#include "gif/GIFSubImage.h"
#include "gif/items_support.h"

using namespace items_test;

namespace {

// Entry i differs from its neighbours just in the first component, so a test can tell which entry
// it got back: entry 4 is JoinColor(4, 1, 2).
void AddGreys(TGIFColorMap& table, Integer n) {
  for (Integer i = 0; i < n; ++i) table.AppendColor(TGIFColorMap::JoinColor(Byte(i), 1, 2));
}

struct HeaderFixture : ::testing::Test {
  TGIFImage image;
  // Bound once to the image's own header, so image has to be declared first. Tests go on using
  // this reference after image.Reset().
  TGIFHeader& header = *image.Header;
  // Answers the position after loading, which shows that the header reads up to the end of its
  // global table and no further.
  Int64 Load(const Bytes& bytes) {
    TMemoryStream stream(bytes);
    header.LoadFromStream(stream);
    return stream.Position();
  }
};

TEST_F(HeaderFixture, SignatureInAnyCaseAndAnyVersion) {
  // Each text is followed by seven descriptor bytes, with words stored low byte first: 0A 00 is
  // width 10. Six signature bytes and these seven make the 13 expected from Load; the packed byte
  // 00 announces no table.
  for (const char* signature : {"'GIF89a'", "'gif87a'", "'Gif12x'", "'GI' 00 '12x'"}) {
    const Bytes bytes = Hex(std::string(signature) + " 0A 00 14 00 00 03 00");
    if (std::string(signature).find("00 '12x'") != std::string::npos) {
      // A byte 0 ends the text: "GI" is not the signature.
      EXPECT_EQ(MessageOf([&] { Load(bytes); }), gifmsg::BadSignature);
      continue;
    }
    EXPECT_EQ(Load(bytes), 13) << signature;
    EXPECT_EQ(header.ScreenWidth(), 10);
    EXPECT_EQ(header.ScreenHeight(), 20);
    EXPECT_EQ(header.BackgroundIndex(), 3);
  }
}

TEST_F(HeaderFixture, SignatureFourBytesIn) {
  // Four stray bytes, six of signature and seven of descriptor make 17.
  EXPECT_EQ(Load(Hex("01 02 03 04 'GIF89a' 05 00 06 00 00 00 00")), 17);
  EXPECT_EQ(header.ScreenWidth(), 5);
  // None of the 26 letters starts a signature, and the search must give up at position 10 instead
  // of running to the end of the stream.
  TMemoryStream bad(Hex("'ABCDEFGHIJKLMNOPQRSTUVWXYZ'"));
  EXPECT_EQ(MessageOf([&] { header.LoadFromStream(bad); }), gifmsg::BadSignature);
  EXPECT_EQ(bad.Position(), 10);
}

TEST_F(HeaderFixture, GlobalTableSizeFromThePackedByte) {
  struct Case {
    Byte packed;
    Integer colors;
  };
  // Bit 0x80 announces a table, and the low three bits n give it 2^(n+1) colours: 0xF2 has n = 2,
  // so 8 colours in 24 bytes. In 0x07 the flag is clear, so its size bits count for nothing and
  // the table ends up empty.
  const Case cases[] = {{0x80, 2}, {0x81, 4}, {0x87, 256}, {0xF2, 8}, {0x07, 0}, {0x00, 0}};
  for (const Case& c : cases) {
    header.GlobalTable->Reset();
    AddGreys(*header.GlobalTable, 3);  // whatever was there goes
    Bytes bytes = Hex("'GIF89a' 01 00 01 00");
    bytes.push_back(c.packed);
    bytes.push_back(0);
    bytes.push_back(0);
    for (Integer i = 0; i < c.colors * 3; ++i) bytes.push_back(Byte(i));
    EXPECT_EQ(Load(bytes), Int64(bytes.size())) << int(c.packed);
    EXPECT_EQ(header.GlobalTable->UsedEntries(), c.colors) << int(c.packed);
    EXPECT_FALSE(header.GlobalTable->SortedByUse());  // the file's sort flag is not taken
    EXPECT_EQ(header.PackedFields(), c.packed);       // kept as read until written
  }
  Load(Hex("'GIF89a' 01 00 01 00 80 00 00 01 02 03 04 05 06"));
  EXPECT_EQ(header.GlobalTable->GetEntry(1), TGIFColorMap::JoinColor(4, 5, 6));
}

TEST_F(HeaderFixture, ShortHeadersRaise) {
  // The inputs stop inside the signature, the descriptor and the table. The last announces 4
  // colours, 12 bytes, but brings 3 bytes, and even that one whole colour must not stay in the
  // table.
  for (const char* bytes : {"'GIF'", "'GIF89a' 01 00", "'GIF89a' 01 00 01 00 81 00 00 01 02 03"}) {
    EXPECT_EQ(MessageOf([&] { Load(Hex(bytes)); }), gifmsg::PrematureEOF) << bytes;
  }
  EXPECT_EQ(header.GlobalTable->UsedEntries(), 0);
}

TEST_F(HeaderFixture, PackedByteWritten) {
  struct Case {
    const char* what;
    Integer global;
    std::vector<Integer> locals;
    Byte packed;
    Integer tableBytes;
  };
  // The top bit flags a global table, the next three hold the colour bits of the largest table,
  // global or local, less one, and the low three hold the global size. For 2 global and 5 local
  // colours, 5 need 3 bits, giving 0x20, and 2 give size 0: 0x80 + 0x20 = 0xA0. Three global
  // colours round up to 4 entries, 12 bytes. Without a global table the size bits repeat the
  // resolution, as in 0x33; with no table at all both are 7.
  const Case cases[] = {
      {"16 global, 256 local", 16, {256}, 0xF3, 48},
      {"no global, 16 local", 0, {16, 2}, 0x33, 0},
      {"no table anywhere", 0, {0}, 0x77, 0},
      {"3 global", 3, {0}, 0x91, 12},
      {"2 global, 5 local", 2, {5}, 0xA0, 6},
  };
  for (const Case& c : cases) {
    image.Reset();
    AddGreys(*header.GlobalTable, c.global);
    // A local count of 0 still adds a frame, which is needed because a header without frames
    // refuses to be written.
    for (Integer n : c.locals) AddFrame(image, 1, 1, Hex("00"), n);
    const Bytes bytes = Written(header);
    ASSERT_EQ(bytes.size(), 13u + c.tableBytes) << c.what;
    EXPECT_EQ(bytes[10], c.packed) << c.what;
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF87a") << c.what;
    header.GlobalTable->Reset();
  }
}

TEST_F(HeaderFixture, ShortTableIsPaddedWithBlack) {
  AddFrame(image, 1, 1, Hex("00"));
  header.GlobalTable->AppendColor(TGIFColorMap::JoinColor(1, 2, 3));
  header.GlobalTable->AppendColor(TGIFColorMap::JoinColor(4, 5, 6));
  header.GlobalTable->AppendColor(TGIFColorMap::JoinColor(7, 8, 9));
  header.SetScreenWidth(0x0102);
  header.SetScreenHeight(3);
  header.SetBackgroundIndex(2);
  // Three colours go out as four entries, hence size bits 1 in 0x91 and a last entry of 00 00 00.
  // Width 0x0102 is written as 02 01.
  EXPECT_EQ(ToHex(Written(header)),
            ToHex(Hex("'GIF87a' 02 01 03 00 91 02 00 01 02 03 04 05 06 07 08 09 00 00 00")));
}

TEST_F(HeaderFixture, VersionFollowsTheFrames) {
  EXPECT_EQ(MessageOf([&] { Written(header); }), gifmsg::UnsupportedVersion);
  // The stream must stay empty, so the version has to be settled before the first byte goes out.
  TMemoryStream none;
  EXPECT_THROW(header.SaveToStream(none), GIFException);
  EXPECT_EQ(none.Size(), 0);

  TGIFSubImage& frame = AddFrame(image, 1, 1, Hex("00"));
  AddGreys(*header.GlobalTable, 2);
  header.GlobalTable->SetSortedByUse(true);
  header.SetAspectRatio(49);
  // The header's own needs do not make the file 89a.
  EXPECT_EQ(header.RequiredVersion(), fv89a);
  Bytes bytes = Written(header);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF87a");
  EXPECT_EQ(bytes[10] & lsSorted, lsSorted);
  // One extension on one frame is enough to change the signature; nothing else differs between the
  // two writes.
  frame.ExtensionList->Add(std::make_unique<TGIFCommentExtension>(&frame));
  bytes = Written(header);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
}

TEST_F(HeaderFixture, RequiredVersionOfTheHeader) {
  EXPECT_EQ(header.RequiredVersion(), fv87a);
  header.SetAspectRatio(1);
  EXPECT_EQ(header.RequiredVersion(), fv89a);
  // Back to 0, so that the sorted table alone must call for 89a.
  header.SetAspectRatio(0);
  AddGreys(*header.GlobalTable, 2);
  header.GlobalTable->SetSortedByUse(true);
  EXPECT_EQ(header.RequiredVersion(), fv89a);
}

TEST_F(HeaderFixture, AssignFromHeaderAndFromTable) {
  // The background index and aspect ratio are not zero here, so the zeros checked after the second
  // Assign prove a reset.
  Load(Hex("'GIF89a' 0A 00 14 00 80 01 31 01 02 03 04 05 06"));
  TGIFHeader copy(&image);
  copy.Assign(&header);
  EXPECT_EQ(copy.ScreenInfo, header.ScreenInfo);
  EXPECT_EQ(copy.GlobalTable->UsedEntries(), 2);
  EXPECT_EQ(copy.GlobalTable->GetEntry(1), TGIFColorMap::JoinColor(4, 5, 6));

  TGIFGlobalColorMap table(nullptr);
  AddGreys(table, 5);
  copy.Assign(&table);
  EXPECT_EQ(copy.ScreenWidth(), 0);
  EXPECT_EQ(copy.ScreenHeight(), 0);
  EXPECT_EQ(copy.BackgroundIndex(), 0);
  EXPECT_EQ(copy.AspectRatio(), 0);
  EXPECT_EQ(copy.GlobalTable->UsedEntries(), 5);

  TGIFTrailer trailer(&image);
  EXPECT_THROW(copy.Assign(&trailer), EConvertError);
}

TEST_F(HeaderFixture, BackgroundColorAndDepths) {
  // An empty table has no colour to give, and its resolution is -1. With 5 colours the depth is 3
  // bits and the resolution one less.
  EXPECT_EQ(header.GetResolutionBits(), -1);
  EXPECT_THROW(header.GetBackgroundColor(), GIFException);
  AddGreys(*header.GlobalTable, 5);
  header.SetBackgroundIndex(4);
  EXPECT_EQ(header.GetBackgroundColor(), TGIFColorMap::JoinColor(4, 1, 2));
  EXPECT_EQ(header.GetBitDepth(), 3);
  EXPECT_EQ(header.GetResolutionBits(), 2);
  WarningLog log(image);
  // Index 9 lies past the 5 entries: the answer falls back to entry 0 with one warning, where an
  // empty table raises.
  header.SetBackgroundIndex(9);
  EXPECT_EQ(header.GetBackgroundColor(), TGIFColorMap::JoinColor(0, 1, 2));
  EXPECT_EQ(log.messages, std::vector<std::string>{gifmsg::InvalidColor});
}

}  // namespace

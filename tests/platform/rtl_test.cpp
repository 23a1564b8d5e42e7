/*
 * Checks the runtime helpers against fixed expected values: integer scaling and rounding, number
 * and format conversions, file name parts, assignment between persistent objects, lists, line
 * lists and streams. The tests share no objects, so each can run alone. Within the list and stream
 * tests the steps build on one another, so an expected value holds only after the edits and
 * position changes before it. The file stream test writes below the test framework's temporary
 * folder and reads the result back through a memory stream.
 */
#include <gtest/gtest.h>

#include "platform/classes/Classes.h"
#include "platform/rtl/SysUtils.h"

TEST(MulDiv, RoundsHalvesAwayFromZeroAndFlagsBadResults) {
  struct Case { Integer a, b, c, want; };
  // 5*1/2 is 2.5 and gives 3, while -2.5 gives -3. A zero divisor and a quotient beyond 32 bits
  // both give -1, so a caller can't tell these from a true result of -1. 0x7FFFFFFF*2/2 must still
  // come out whole, which needs a product wider than 32 bits.
  const Case cases[] = {
      {10, 10, 3, 33},   {5, 1, 2, 3},     {-5, 1, 2, -3},      {5, -1, 2, -3},
      {7, 1, -2, -4},    {1, 1, 0, -1},    {100, 50, 100, 50},  {0x7FFFFFFF, 2, 1, -1},
      {0x7FFFFFFF, 2, 2, 0x7FFFFFFF}, {1, 1, 3, 0}, {2, 1, 3, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.want) << c.a << "*" << c.b << "/" << c.c;
}

TEST(Round, HalvesToEven) {
  // 2.5 and 3.5 are exact in binary and so true ties: both go to the even neighbour, 2 and 4. The
  // last two values lie just beside a tie and go to the nearer side.
  EXPECT_EQ(Round(2.5), 2);
  EXPECT_EQ(Round(3.5), 4);
  EXPECT_EQ(Round(-2.5), -2);
  EXPECT_EQ(Round(2.4999), 2);
  EXPECT_EQ(Round(2.5001), 3);
}

TEST(Strings, IntegerConversions) {
  EXPECT_EQ(IntToStr(-42), "-42");
  EXPECT_EQ(StrToInt(" 17 "), 17);
  EXPECT_EQ(StrToInt("$1F"), 31);
  EXPECT_EQ(StrToInt("0x10"), 16);
  EXPECT_EQ(StrToIntDef("abc", 7), 7);
  EXPECT_EQ(StrToIntDef("", -1), -1);
  // Well-formed digits that don't fit the integer count as unreadable, just as letters do.
  EXPECT_EQ(StrToIntDef("99999999999", 5), 5);
  EXPECT_THROW(StrToInt("12a"), EConvertError);
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  // The digit count is a minimum: five digits asked for as two are not cut.
  EXPECT_EQ(IntToHex(0x12345, 2), "12345");
}

TEST(Strings, FormatCases) {
  EXPECT_EQ(Format("List index out of bounds (%d)", 5), "List index out of bounds (5)");
  EXPECT_EQ(Format("%s to %s", "a", std::string("b")), "a to b");
  EXPECT_EQ(Format("%3d|%-3d|%.3d", 7, 7, 7), "  7|7  |007");
  // Both letter cases of the hex specifier print capitals, unlike printf.
  EXPECT_EQ(Format("%x %X %.4x", 255, 255, 255), "FF FF 00FF");
  EXPECT_EQ(Format("%.2f%%", 12.345), "12.35%");  // printf rounding of the binary value
  // The number before the colon picks the argument, counted from 0.
  EXPECT_EQ(Format("%1:s %0:s", "a", "b"), "b a");
  // An argument of the wrong type and one too few raise an error instead of printing something
  // else.
  EXPECT_THROW(Format("%d", "text"), EConvertError);
  EXPECT_THROW(Format("%d %d", 1), EConvertError);
}

TEST(Strings, FileNames) {
  EXPECT_EQ(ExtractFileName("/a/b/c.gif"), "c.gif");
  EXPECT_EQ(ExtractFilePath("/a/b/c.gif"), "/a/b/");
  // A dot in a folder's name starts no extension; the next line shows that the last dot of the
  // name counts and that letter case is kept.
  EXPECT_EQ(ExtractFileExt("/a.b/c"), "");
  EXPECT_EQ(ExtractFileExt("c.tar.GIF"), ".GIF");
  EXPECT_EQ(ChangeFileExt("/x/movie.avi", ".gif"), "/x/movie.gif");
}

namespace {
class TApple : public TPersistent {};
class TPear : public TPersistent {};
}  // namespace

TEST(Persistent, AssignWithoutSupportNamesBothClasses) {
  TApple apple;
  TPear pear;
  try {
    apple.Assign(&pear);
    // Reached only when Assign returns; without it the test would pass with no exception raised.
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    // The source is named first and the target second, by class name without the namespace.
    EXPECT_STREQ(e.what(), "Cannot assign a TPear to a TApple");
  }
  EXPECT_THROW(apple.Assign(nullptr), EConvertError);
}

TEST(List, IndexChecksAndOrderOperations) {
  TList<int> list;
  for (int v : {10, 20, 30}) list.Add(v);
  // Move takes the item out and puts it back at its final index: 10, 20, 30 becomes 20, 30, 10.
  // Exchange then swaps just the two ends, giving 10, 30, 20.
  list.Move(0, 2);
  EXPECT_EQ((std::vector<int>{list[0], list[1], list[2]}), (std::vector<int>{20, 30, 10}));
  list.Exchange(0, 2);
  EXPECT_EQ((std::vector<int>{list[0], list[1], list[2]}), (std::vector<int>{10, 30, 20}));
  try {
    list.Delete(3);
    FAIL();
  } catch (const EListError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (3)");
  }
  EXPECT_THROW(list[-1], EListError);
  EXPECT_THROW(list.Move(0, 3), EListError);
  // The refused Delete and Move took nothing out of the list.
  EXPECT_EQ(list.Count(), 3);
}

// Items taken from the front leave the rest in order at indices from 0, and
// every operation afterwards sees only the rest.
TEST(List, TakingItemsFromTheFront) {
  TList<std::unique_ptr<int>> list;
  // The items can be moved but not copied, so this also proves that the list never needs a copy of
  // an item.
  for (int v = 0; v < 9; ++v) list.Add(std::make_unique<int>(v));
  const auto values = [&] {
    std::vector<int> out;
    for (const auto& item : list) out.push_back(*item);
    return out;
  };
  // Extract hands the removed item back, so its value can still be read. The Delete after it drops
  // item 1, which leaves 2 to 8.
  EXPECT_EQ(*list.Extract(0), 0);
  list.Delete(0);
  EXPECT_EQ(values(), (std::vector<int>{2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(*list[0], 2);
  EXPECT_EQ(list.IndexOf(list[3].get()), 3);
  // Room made after taking from the front keeps the rest where they are.
  list.Reserve(20);
  EXPECT_EQ(values(), (std::vector<int>{2, 3, 4, 5, 6, 7, 8}));
  // From 2 to 8, Add and Insert give 2, 10, 3, 4, 5, 6, 7, 8, 9. Move brings 2 to index 2, so 10
  // leads, and Exchange swaps 10 with the 9 at the end.
  list.Add(std::make_unique<int>(9));
  list.Insert(1, std::make_unique<int>(10));
  list.Move(0, 2);
  list.Exchange(0, list.Count() - 1);
  EXPECT_EQ(values(), (std::vector<int>{9, 3, 2, 4, 5, 6, 7, 8, 10}));
  EXPECT_THROW(list[9], EListError);
  // Emptied from the front, then used again.
  while (!list.Empty()) list.Delete(0);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_THROW(list.Delete(0), EListError);
  list.Add(std::make_unique<int>(11));
  EXPECT_EQ(values(), (std::vector<int>{11}));
  EXPECT_EQ(list.IndexOf(list[0].get()), 0);
}

TEST(Strings, LineListTextRoundTrip) {
  TStrings lines;
  // The text holds the three kinds of line end; CR LF counts as one, so there are four lines and
  // no empty one.
  lines.SetText("one\r\ntwo\nthree\rfour");
  ASSERT_EQ(lines.Count(), 4);
  EXPECT_EQ(lines[3], "four");
  // Text ends every line with CR LF, also the last, which had no line end when it was set.
  EXPECT_EQ(lines.Text(), "one\r\ntwo\r\nthree\r\nfour\r\n");
  EXPECT_EQ(lines.IndexOf("TWO"), 1);
}

TEST(Streams, MemoryStreamReadsShortAtEndAndSeeksPastIt) {
  TMemoryStream s;
  const char data[] = "abcdef";
  EXPECT_EQ(s.Write(data, 6), 6);
  s.SetPosition(4);
  char buf[8] = {};
  // Two bytes are left after position 4, so Read returns 2, and then 0 at the end without raising.
  EXPECT_EQ(s.Read(buf, 8), 2);
  EXPECT_EQ(s.Read(buf, 8), 0);
  EXPECT_EQ(s.Seek(10, soBeginning), 10);
  EXPECT_EQ(s.Read(buf, 1), 0);
  s.SetPosition(5);
  // ReadBuffer must fill the whole count: one byte is left at position 5 and two are asked for.
  EXPECT_THROW(s.ReadBuffer(buf, 2), EReadError);
}

TEST(Streams, FileStreamErrorsAndSafeWriter) {
  const std::string dir = ::testing::TempDir();
  // The same missing folder raises a different exception for opening than for creating.
  EXPECT_THROW(TFileStream(dir + "/no/such/dir/file", fmOpenRead), EFOpenError);
  EXPECT_THROW(TFileStream(dir + "/no/such/dir/file", fmCreate), EFCreateError);

  const std::string target = dir + "/safe-writer.txt";
  {
    TFileStream f(target, fmCreate);
    f.WriteBuffer("old", 3);
  }
  {
    TSafeFileWriter w(target);
    w.Stream().WriteBuffer("new", 3);
    // destroyed without Commit: the target keeps its old bytes
  }
  TMemoryStream m;
  m.LoadFromFile(target);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.Memory()), 3), "old");
  {
    TSafeFileWriter w(target);
    w.Stream().WriteBuffer("newer", 5);
    w.Commit();
  }
  m.LoadFromFile(target);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.Memory()), 5), "newer");
}

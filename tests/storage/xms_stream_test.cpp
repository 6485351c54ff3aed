/*
 * Exercises the even-count, bounds-checked transfers of a stream over one extended-memory block,
 * then the driver calls beneath it that allocate, move, lock and free. The stream cases share a
 * fixture holding a marked block with Size 0. The driver cases build their own XmsDriver first,
 * because a living driver serves the Xms calls. XmsLastError tells how the latest call went, so it
 * is read before the next one.
 */
#include "storage/xms_stream.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "storage/arena.h"

namespace zemrak {
namespace {

class XmsStreamTest : public ::testing::Test {
 protected:
  // Init(1) gives 1024 bytes, and the full write marks them 0xEE. Going back to 0 and truncating
  // brings Size to 0 but leaves the marks, so a byte that still reads 0xEE was not written by the
  // test.
  void SetUp() override {
    stream.Init(1);
    ASSERT_TRUE(stream.Ok);
    std::vector<std::uint8_t> fill(1024, 0xEE);
    stream.Write(fill);
    stream.Seek(0);
    stream.Truncate();
  }

  // Puts Position back afterwards, so a test can look at the block between its own steps. Use an
  // even count: the last byte of an odd one would stay 0.
  std::vector<std::uint8_t> Peek(std::int32_t at, std::size_t count) {
    const std::int32_t position = stream.Position;
    std::vector<std::uint8_t> bytes(count);
    stream.Seek(at);
    stream.Read(bytes);
    stream.Seek(position);
    return bytes;
  }

  // Declared before the stream, so the driver exists before the stream does and outlives it.
  XmsDriver xms;  // fresh extended memory for every test
  XmsStream stream;
};

TEST_F(XmsStreamTest, TransfersMoveEvenCountsAndAdvanceByTheFullCount) {
  const std::vector<std::uint8_t> seven = {1, 2, 3, 4, 5, 6, 7};
  stream.Seek(10);
  stream.Write(seven);
  EXPECT_FALSE(stream.Failed());
  EXPECT_EQ(stream.Position, 17);
  EXPECT_EQ(stream.Size, 17);
  // Of the seven bytes from offset 10, six move, to 10 through 15. Offset 16 keeps its mark
  // although Position and Size count it.
  EXPECT_EQ(Peek(10, 8), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 0xEE, 0xEE}));

  std::vector<std::uint8_t> one = {0x55};
  stream.Seek(10);
  stream.Read(one);
  EXPECT_EQ(one[0], 0x55);  // nothing moved
  EXPECT_EQ(stream.Position, 11);
}

TEST_F(XmsStreamTest, SizeOnlyGrows) {
  const std::vector<std::uint8_t> four(4, 9);
  stream.Seek(100);
  stream.Write(four);
  EXPECT_EQ(stream.Size, 104);
  stream.Seek(50);
  stream.Write(four);  // ends before Size
  EXPECT_EQ(stream.Size, 104);
  stream.Seek(102);
  stream.Write(four);  // ends beyond it
  EXPECT_EQ(stream.Size, 106);
  stream.Seek(500);
  stream.Truncate();  // a seek beyond Size then Truncate makes it larger
  EXPECT_EQ(stream.GetSize(), 500);
  // Bytes 700 to 703 lie past Size, 500, but inside the 1024-byte block, and the block is the
  // limit for a read.
  std::vector<std::uint8_t> read_beyond(4);
  stream.Seek(700);
  stream.Read(read_beyond);  // reads may go beyond Size
  EXPECT_FALSE(stream.Failed());
}

TEST_F(XmsStreamTest, MoveOutsideTheBlockIsRefusedAndTransfersNothing) {
  struct Case {
    std::int32_t position;
    std::size_t count;
  };
  // The first case ends at 1026, two bytes past the block; the next two start at its end and
  // beyond it; the last starts before it. A refused transfer leaves Position and Size alone, so
  // every case starts with Size 0.
  for (const Case& c : {Case{1020, 6}, Case{1024, 2}, Case{2000, 2}, Case{-2, 4}}) {
    SCOPED_TRACE(c.position);
    stream.Seek(c.position);
    std::vector<std::uint8_t> data(c.count, 0x11);
    stream.Write(data);
    EXPECT_TRUE(stream.Failed());
    EXPECT_NE(XmsLastError(), 0);
    EXPECT_EQ(stream.Position, c.position);
    EXPECT_EQ(stream.Size, 0);
    stream.Read(data);
    EXPECT_TRUE(stream.Failed());
    EXPECT_EQ(stream.Position, c.position);
    EXPECT_EQ(data, std::vector<std::uint8_t>(c.count, 0x11));
  }
  // The first case had room for four of its six bytes here; the marks show that it did not move
  // even those.
  EXPECT_EQ(Peek(1020, 4), std::vector<std::uint8_t>(4, 0xEE));
}

TEST(XmsStreamInit, WithoutDriverOrMemoryTheStreamIsUnusable) {
  {
    XmsDriver absent({.present = false});
    XmsStream no_driver;
    no_driver.Init(kArenaKb);
    EXPECT_FALSE(no_driver.Ok);
    EXPECT_TRUE(no_driver.Failed());
  }
  {
    // One KB short: Init takes no smaller block instead, and the free count stays as it was.
    XmsDriver small({.free_kb = kArenaKb - 1});
    XmsStream too_small;
    too_small.Init(kArenaKb);
    EXPECT_TRUE(too_small.Failed());
    std::vector<std::uint8_t> data(4, 1);
    too_small.Write(data);
    EXPECT_EQ(too_small.Position, 0);
    EXPECT_EQ(too_small.Size, 0);
    EXPECT_EQ(XmsFreeKb(), kArenaKb - 1);
  }
  XmsDriver exact({.free_kb = kArenaKb});
  Arena().Init(kArenaKb);
  EXPECT_FALSE(Arena().Failed());
  EXPECT_EQ(XmsFreeKb(), 0u);
  // Gives the block back while the driver that allocated it is still alive.
  Arena().Done();
  EXPECT_EQ(XmsFreeKb(), kArenaKb);
}

TEST(XmsDriver, ADriverServesTheCallsWhileItLivesAndStartsWithNoBlocks) {
  XmsDriver outer({.free_kb = 100});
  const XmsHandle outer_block = XmsAllocate(40);
  ASSERT_NE(outer_block, 0);
  EXPECT_EQ(XmsFreeKb(), 60u);
  {
    XmsDriver inner({.free_kb = 10});
    EXPECT_EQ(XmsFreeKb(), 10u);
    EXPECT_EQ(XmsAllocate(11), 0);
    EXPECT_EQ(XmsLastError(), kXmsOutOfMemory);
    std::uint8_t memory[2] = {};
    // A move record lists the length, then handle, offset and pointer of the source, with the
    // destination's handle, offset and pointer last. Handle 0 means ordinary memory, reached
    // through the pointer.
    XmsMove({2, outer_block, 0, nullptr, 0, 0, memory});  // not this driver's block
    EXPECT_EQ(XmsLastError(), kXmsInvalidSourceHandle);
  }
  EXPECT_EQ(XmsFreeKb(), 60u);
  XmsFree(outer_block);
  EXPECT_EQ(XmsLastError(), 0);
  EXPECT_EQ(XmsFreeKb(), 100u);
}

TEST(XmsDriver, EveryNewBlockIsZero) {
  // Blocks of one size freed and allocated again, written by moves and through a lock, by
  // drivers one after another and beside one another.
  const std::vector<std::uint8_t> written(1024, 0xA5);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    XmsDriver driver;
    for (const bool locked : {false, true}) {
      SCOPED_TRACE(locked);
      const XmsHandle block = XmsAllocate(1);
      const XmsHandle beside = XmsAllocate(1);
      ASSERT_NE(block, 0);
      ASSERT_NE(beside, 0);
      for (const XmsHandle handle : {block, beside}) {
        // Starts as 0x11, so a move that transferred nothing could not pass for a zeroed block.
        std::vector<std::uint8_t> read(1024, 0x11);
        XmsMove({1024, handle, 0, nullptr, 0, 0, read.data()});
        EXPECT_EQ(read, std::vector<std::uint8_t>(1024, 0));
      }
      if (locked) {
        const std::span<std::uint8_t> memory = XmsLock(block);
        ASSERT_EQ(memory.size(), 1024u);
        std::fill(memory.begin(), memory.end(), 0x5A);
        XmsUnlock(block);
      } else {
        XmsMove({1022, 0, 0, written.data(), block, 2, nullptr});
      }
      XmsMove({1024, 0, 0, written.data(), beside, 0, nullptr});
      // Both blocks go back before the next pass asks for the same size, so memory just written
      // may be handed out again.
      XmsFree(block);
      XmsFree(beside);
    }
  }
}

TEST(XmsDriver, MoveRulesAndErrorCodes) {
  XmsDriver driver;
  const XmsHandle block = XmsAllocate(1);
  ASSERT_NE(block, 0);
  std::uint8_t memory[8] = {};
  struct Case {
    const char* what;
    XmsMoveRecord move;
    std::uint8_t error;
  };
  // The start is judged apart from the length: 4 bytes at 1022 start inside the block but end at
  // 1026, a length error, while a start at 1026 is an offset error. The last case ends exactly at
  // 1024 and also shows that success clears the previous code.
  const Case kCases[] = {
      {"odd length", {3, 0, 0, memory, block, 0, nullptr}, kXmsInvalidLength},
      {"past the end", {4, 0, 0, memory, block, 1022, nullptr}, kXmsInvalidLength},
      {"offset beyond", {2, block, 1026, nullptr, 0, 0, memory}, kXmsInvalidSourceOffset},
      {"unknown source", {2, 77, 0, nullptr, 0, 0, memory}, kXmsInvalidSourceHandle},
      {"unknown dest", {2, 0, 0, memory, 77, 0, nullptr}, kXmsInvalidDestHandle},
      {"fits", {4, 0, 0, memory, block, 1020, nullptr}, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    XmsMove(c.move);
    EXPECT_EQ(XmsLastError(), c.error);
  }
  XmsFree(block);
  EXPECT_EQ(XmsLastError(), 0);
  XmsFree(block);
  EXPECT_EQ(XmsLastError(), kXmsInvalidHandle);
}

TEST(XmsDriver, ALockedBlockIsReachedDirectlyAndCannotBeFreed) {
  XmsDriver driver;
  const XmsHandle block = XmsAllocate(1);
  ASSERT_NE(block, 0);
  const std::uint8_t moved[2] = {0x12, 0x34};
  XmsMove({2, 0, 0, moved, block, 100, nullptr});
  const std::span<std::uint8_t> memory = XmsLock(block);
  ASSERT_EQ(memory.size(), 1024u);
  EXPECT_EQ(XmsLastError(), 0);
  EXPECT_EQ(memory[100], 0x12);
  EXPECT_EQ(memory[101], 0x34);
  memory[1023] = 0x56;  // and what is written there is what a move takes out
  std::uint8_t taken[2] = {};
  XmsMove({2, block, 1022, nullptr, 0, 0, taken});
  EXPECT_EQ(taken[1], 0x56);

  // One lock is held here, so the free is refused and the block's 1 KB still counts as used.
  XmsFree(block);
  EXPECT_EQ(XmsLastError(), kXmsBlockLocked);
  EXPECT_EQ(XmsFreeKb(), kXmsMachineFreeKb - 1);
  // Locks count: the block stays locked until every lock is undone, and at most 255 are held.
  for (int lock = 2; lock <= 255; ++lock) EXPECT_FALSE(XmsLock(block).empty());
  // The first lock and the 254 from the loop make 255, so this one is refused with an empty span
  // and adds nothing to the count.
  EXPECT_TRUE(XmsLock(block).empty());
  EXPECT_EQ(XmsLastError(), kXmsLockCountOverflow);
  // Undoes 254 of the 255 locks; the one left still blocks the free.
  for (int lock = 1; lock < 255; ++lock) XmsUnlock(block);
  XmsFree(block);
  EXPECT_EQ(XmsLastError(), kXmsBlockLocked);
  XmsUnlock(block);
  EXPECT_EQ(XmsLastError(), 0);
  XmsUnlock(block);
  EXPECT_EQ(XmsLastError(), kXmsBlockNotLocked);
  XmsFree(block);
  EXPECT_EQ(XmsLastError(), 0);

  // Once freed, the handle is unknown, which is reported as such and not as a missing lock.
  EXPECT_TRUE(XmsLock(block).empty());
  EXPECT_EQ(XmsLastError(), kXmsInvalidHandle);
  XmsUnlock(block);
  EXPECT_EQ(XmsLastError(), kXmsInvalidHandle);
}

}  // namespace
}  // namespace zemrak

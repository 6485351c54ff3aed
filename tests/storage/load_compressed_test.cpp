#include <gtest/gtest.h>

#include <numeric>

#include "codec/implode.h"
#include "storage/xms_stream.h"
#include "support/temp_dir.h"

namespace zemrak {
namespace {

using test_support::TempDir;

std::vector<std::uint8_t> Sample(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<std::uint8_t>((i * 7 + i / 13) % 251);
  return bytes;
}

class LoadCompressedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    stream.Init(64);
    ASSERT_TRUE(stream.Ok);
    // Mark the block so that bytes the load must not touch can be told apart.
    const std::vector<std::uint8_t> mark(0x8000, 0xEE);
    stream.Write(mark);
    stream.Write(mark);
    stream.Seek(0);
    stream.Truncate();
  }

  // Writes a file of `lead` filler bytes followed by the compressed resource; returns its offset.
  std::int32_t WriteResource(std::span<const std::uint8_t> resource, std::size_t lead = 33) {
    std::vector<std::uint8_t> file(lead, 0x5A);
    const auto stream_bytes = Implode(resource, ImplodeLiterals::Binary, 4096);
    file.insert(file.end(), stream_bytes.begin(), stream_bytes.end());
    dir.Write("data.bin", file);
    return static_cast<std::int32_t>(lead);
  }

  std::vector<std::uint8_t> Peek(std::int32_t at, std::size_t count) {
    std::vector<std::uint8_t> bytes(count + 1);  // one more, so odd counts arrive whole
    stream.Seek(at);
    stream.Read(bytes);
    bytes.resize(count);
    return bytes;
  }

  TempDir dir;
  XmsDriver xms;  // fresh extended memory for every test
  XmsStream stream;
};

TEST_F(LoadCompressedTest, EveryLengthArrivesWholeAndNothingBeyondChanges) {
  for (std::size_t size : {0u, 1u, 2u, 3u, 4095u, 4096u, 4097u, 8193u, 12345u}) {
    for (std::int32_t position : {0, 1, 100, 101}) {
      SCOPED_TRACE(testing::Message() << size << " bytes at " << position);
      const std::vector<std::uint8_t> resource = Sample(size);
      const std::int32_t offset = WriteResource(resource);
      stream.Seek(position);
      stream.LoadCompressed("data.bin", offset);
      EXPECT_EQ(stream.Position, position + static_cast<std::int32_t>(size));
      EXPECT_EQ(stream.Size, stream.Position);
      EXPECT_EQ(Peek(position, size), resource);
      // The byte after the resource keeps what it held.
      EXPECT_EQ(Peek(position + static_cast<std::int32_t>(size), 1)[0], 0xEE);
      if (position > 0) {
        EXPECT_EQ(Peek(position - 1, 1)[0], 0xEE);
      }
      stream.Seek(0);
      stream.Write(std::vector<std::uint8_t>(0x4000, 0xEE));  // restore the marks
      stream.Seek(0);
      stream.Truncate();
    }
  }
}

TEST_F(LoadCompressedTest, SizeEndsAtTheNewData) {
  const std::int32_t offset = WriteResource(Sample(100));
  stream.Seek(5000);
  stream.Truncate();
  stream.Seek(10);
  stream.LoadCompressed("data.bin", offset);
  EXPECT_EQ(stream.GetSize(), 110);
}

TEST_F(LoadCompressedTest, UnopenableFileOrUnseekableOffsetChangesNothing) {
  WriteResource(Sample(10));
  stream.Seek(40);
  stream.Truncate();
  stream.Seek(20);
  stream.LoadCompressed("missing.bin", 0);
  EXPECT_EQ(stream.Position, 20);
  EXPECT_EQ(stream.Size, 40);
  stream.LoadCompressed("data.bin", -5);
  EXPECT_EQ(stream.Position, 20);
  EXPECT_EQ(stream.Size, 40);
  // An offset past the end of the file seeks fine and delivers nothing.
  stream.LoadCompressed("data.bin", 1 << 20);
  EXPECT_EQ(stream.Position, 20);
  EXPECT_EQ(stream.Size, 20);
  EXPECT_EQ(Peek(20, 2), (std::vector<std::uint8_t>{0xEE, 0xEE}));
}

TEST_F(LoadCompressedTest, DamagedStreamsStopSafely) {
  const std::vector<std::uint8_t> resource = Sample(20000);
  const auto compressed = Implode(resource, ImplodeLiterals::Binary, 2048);
  for (std::size_t cut = 0; cut < compressed.size(); cut += 97) {
    SCOPED_TRACE(cut);
    dir.Write("cut.bin", std::span(compressed).first(cut));
    stream.Seek(0);
    stream.LoadCompressed("cut.bin", 0);
    EXPECT_LE(stream.Size, 20000);
    EXPECT_EQ(Peek(0, stream.Size),
              std::vector<std::uint8_t>(resource.begin(), resource.begin() + stream.Size));
  }
  // Output that runs past the block is refused block by block while the position advances.
  const std::int32_t offset = WriteResource(resource);
  stream.Seek(64 * 1024 - 5000);
  stream.LoadCompressed("data.bin", offset);
  EXPECT_EQ(stream.Position, 64 * 1024 - 5000 + 20000);
}

}  // namespace
}  // namespace zemrak

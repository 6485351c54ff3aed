/*
 * Builds an issue from fixture sources, through CompileIssue in this process and through the
 * zemrak-make program in a child process, and checks the bytes, the messages and the exit status.
 * SetUp writes fresh sources into a temporary directory before each test, and a test then
 * overwrites single files there to get the case it wants. The built data goes back through
 * IssueFile, CheckIssueFile and DecodeFlicAnimation, so the writing side is judged by the reading
 * side. The two animation tests share one helper, which brings in ffmpeg as a second decoder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "format/list_resource.h"
#include "issue_build/flic_animation.h"
#include "issue_build/issue_check.h"
#include "issue_build/issue_compiler.h"
#include "issue_build/issue_file.h"
#include "issue_build/issue_fixture.h"
#include "issue_build/picture_files.h"
#include "issue_build/source_error.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

namespace zemrak {
namespace {

namespace fs = std::filesystem;
using test_support::ReadFileBytes;
using test_support::RunProcess;
using test_support::ToolPath;
using test_support::WriteTextFile;

const std::string kMake = ToolPath("zemrak-make");

class ZemrakMakeTest : public ::testing::Test {
 protected:
  // The sources go into "src" below the temporary directory because the tool is started there with
  // the relative argument "src". Its messages begin with that argument, as the expected
  // "src/articles/long.txt:3: ..." shows.
  void SetUp() override { test_support::WriteFixtureSources(dir_.Path() / "src"); }
  fs::path Sources() const { return dir_.Path() / "src"; }

  // GoogleTest makes a new fixture object for each test, so a source broken by one test does not
  // reach the next.
  test_support::TempDir dir_;
};

// Two runs over the same sources write to different folders, so the second cannot simply find the
// first one's output. Anything that varied between runs, such as a time or an unordered listing,
// would show as a difference in the bytes.
TEST_F(ZemrakMakeTest, BuildsTheSamplesDeterministically) {
  const auto first = RunProcess(kMake, {"src", "-o", "out1"}, dir_.Path());
  ASSERT_EQ(first.exit_code, 0) << first.err;
  EXPECT_EQ(first.err, "");
  const auto second = RunProcess(kMake, {"src", "-o", "out2"}, dir_.Path());
  ASSERT_EQ(second.exit_code, 0) << second.err;
  const auto data = ReadFileBytes(dir_.Path() / "out1/zemrak6.dat");
  EXPECT_EQ(data, ReadFileBytes(dir_.Path() / "out2/zemrak6.dat"));
  EXPECT_EQ(ReadFileBytes(dir_.Path() / "out1/zemrak6.s3m"), test_support::TinyS3m());
  // The library call has to give the same bytes as the program. The other tests rely on this when
  // they call CompileIssue in place of starting the tool.
  EXPECT_EQ(CompileIssue(Sources()).DataFile, data);

  const auto problems = CheckIssueFile(data);
  // Every problem becomes a failure of its own with its offset, which tells more than a check that
  // the list is empty.
  for (const auto& p : problems) ADD_FAILURE() << p.Offset << ": " << p.Message;
  const auto issue = IssueFile::Open(data);
  ASSERT_TRUE(issue);
  EXPECT_EQ(issue->Header().ArticleCount, 3);  // editorial, info, long
  EXPECT_EQ(issue->Header().SectionCount, 2);  // hardware, main
  EXPECT_EQ(issue->Header().ListCount, 2);     // self, sizes
  EXPECT_EQ(issue->Header().InfoArticleNumber(), 2);

  // The computed values of lists/self.tsv are the sizes of the file as built.
  const ListResource self = ListResource::Parse(issue->ResourceAt(issue->ListOffset(1)).Bytes);
  // A fatal check, because the lines below index the entries 0 to 3.
  ASSERT_EQ(self.Entries.size(), 4u);
  // The size in units of 1024 bytes, rounded to the nearest with halves up, in whole numbers: 1535
  // bytes give (3070 + 1024) / 2048 = 1, and 1536 give (3072 + 1024) / 2048 = 2.
  EXPECT_EQ(self.Entries[0].Value, (static_cast<long>(data.size()) * 2 + 1024) / 2048);
  const auto offsets = std::vector<std::int64_t>{issue->ListOffset(1), issue->ListOffset(2)};
  // List numbers start at 1. The size of the first list is taken as the distance to the second, so
  // this holds only while the two lie directly one after the other in the file.
  EXPECT_EQ(self.Entries[1].Value, offsets[1] - offsets[0]);
  EXPECT_EQ(self.Entries[2].Value, 3);
  // The same rounding as for the whole file, applied to the distance between two offsets of the
  // header.
  EXPECT_EQ(
      self.Entries[3].Value,
      (2 * (issue->Header().ListBackground - issue->Header().BackgroundPicture) + 1024) / 2048);
}

// The animated items read on until a chunk that is not a frame ends at or beyond their end
// offset; the file is laid out so that each animation is followed by such a chunk.
void CheckAnimationsEndWhereTheirItemsLookForTheEnd(const fs::path& sources);

TEST_F(ZemrakMakeTest, BothAnimationsEndWhereTheirItemsLookForTheEnd) {
  CheckAnimationsEndWhereTheirItemsLookForTheEnd(Sources());
}

// With pictures that compress to almost nothing both animations lie before their end offsets,
// and their end chunks reach out to them.
TEST_F(ZemrakMakeTest, InASmallIssueTheEndChunksReachTheEndOffsets) {
  // (The information picture and the backdrop at the fixture's sizes, which leave the reader
  // room for the articles over the panel.)
  const struct {
    const char* name;
    std::uint16_t width, height;
  } kPlain[] = {{"title", 640, 480},
                {"cover", 640, 480},
                {"list", 640, 480},
                {"info", 204, 480},
                {"backdrop", 640, 90}};
  for (const auto& [name, width, height] : kPlain) {
    IndexedPictureRecord plain = test_support::PatternPicture(width, height, 1);
    // PatternPicture supplies the size and the palette; its pixels are then flattened to one
    // index, which leaves a single long run for the compressor.
    std::fill(plain.Indices.begin(), plain.Indices.end(), 7);
    // The fixture's pictures are replaced under their own names, so issue.toml stays as it is.
    WritePalettePng(Sources() / "pictures" / (std::string(name) + ".png"), plain,
                    PictureRole::Opaque);
  }
  const auto data = CompileIssue(Sources()).DataFile;
  const auto issue = IssueFile::Open(data);
  ASSERT_TRUE(issue);
  // These two checks hold the premise of the test: if the pictures did not shrink enough, the
  // animations would start beyond their end offsets and the case would no longer be the one named.
  EXPECT_LT(issue->Header().InfoAnimation, kInfoAnimationEndOffset);
  EXPECT_LT(issue->Header().ExitAnimation, kExitAnimationEndOffset);
  // The end chunk of the exit animation has to reach its end offset, so even this small file
  // cannot be shorter than that.
  EXPECT_GE(data.size(), static_cast<std::size_t>(kExitAnimationEndOffset));
  // A fatal failure in the helper returns from the helper alone, so the check of the whole file
  // below still runs.
  CheckAnimationsEndWhereTheirItemsLookForTheEnd(Sources());
  EXPECT_TRUE(CheckIssueFile(data).empty());
}

// Decodes both animations from the built file as the reader does, and with ffmpeg.
void CheckAnimationsEndWhereTheirItemsLookForTheEnd(const fs::path& sources) {
  // Holds the files exchanged with ffmpeg, apart from the sources being compiled.
  test_support::TempDir scratch;
  const auto data = CompileIssue(sources).DataFile;
  const auto issue = IssueFile::Open(data);
  ASSERT_TRUE(issue);
  // ReadAnimationFrames fills this in. Both calls share it because the speed is not compared here.
  std::uint32_t speed_ms = 0;
  // The start of an animation comes from the built header, while its end offset is a constant that
  // does not move with the layout. The source frames are read from the source files, not from the
  // built data, so they are an independent expectation.
  struct Case {
    const char* name;
    std::int32_t offset;
    std::int32_t end_offset;
    std::vector<IndexedPictureRecord> source;
  };
  const Case cases[] = {
      {"exit", issue->Header().ExitAnimation, kExitAnimationEndOffset,
       ReadAnimationFrames(sources / "animations/exit.gif", "exit", speed_ms)},
      {"info", issue->Header().InfoAnimation, kInfoAnimationEndOffset,
       ReadAnimationFrames(sources / "animations/info", "info", speed_ms)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole file is handed over, not just the animation: the offsets count from the start of
    // the file, and the chunk that ends the playback is looked for after the last frame.
    const FlicDecodeResult decoded = DecodeFlicAnimation(data, c.offset, c.end_offset);
    EXPECT_TRUE(decoded.Problems.empty());
    // Both loops over the frames index the decoded and the source frames with the same number, so
    // a differing count has to stop here.
    ASSERT_EQ(decoded.Frames.size(), c.source.size());
    for (std::size_t f = 0; f < c.source.size(); ++f) {
      SCOPED_TRACE(f);
      EXPECT_EQ(decoded.Frames[f].Palette, c.source[f].Palette);
      // Only the upper left 200 x 160 pixels carry the source picture to be compared. The stored
      // frame is larger, 320 x 200, as the size of ffmpeg's output below shows.
      for (std::size_t y = 0; y < 160; ++y) {
        for (std::size_t x = 0; x < 200; ++x) {
          if (decoded.Frames[f].At(x, y) != c.source[f].At(x, y)) {
            ADD_FAILURE() << "pixel " << x << ", " << y;
            // Ends the outer loop too, since break leaves only the inner one. Each frame thus
            // reports its first wrong pixel and not up to 32000 of them.
            y = 160;
            break;
          }
        }
      }
    }
    // ffmpeg's decoder, written by others, sees the same frames in the animation as stored.
    const FlicHeader header =
        FlicHeader::Parse(std::span(data).subspan(c.offset).first<FlicHeader::kBytes>());
    // Checked before the subspan below, which is undefined if it reaches past the end of the data.
    ASSERT_LE(c.offset + header.Size, data.size());
    // The size in the header counts from the start of the header, so this cuts out the animation
    // alone, without the end chunk, as a file that ffmpeg can open.
    scratch.Write("anim.flc", std::span(data).subspan(c.offset, header.Size));
    // Passthrough keeps ffmpeg from repeating or dropping frames to even out the rate, so one
    // stored frame gives one frame of output. The error level keeps its usual report off standard
    // error, which must be empty below. With -y the second animation may overwrite the frames.rgb
    // of the first; without it ffmpeg would refuse.
    const auto ffmpeg = RunProcess("/usr/bin/ffmpeg",
                                   {"-v", "error", "-i", "anim.flc", "-fps_mode", "passthrough",
                                    "-f", "rawvideo", "-pix_fmt", "rgb24", "-y", "frames.rgb"},
                                   scratch.Path());
    ASSERT_EQ(ffmpeg.exit_code, 0) << ffmpeg.err;
    EXPECT_EQ(ffmpeg.err, "");
    const auto rgb = ReadFileBytes(scratch.Path() / "frames.rgb");
    constexpr std::size_t kFrameBytes = 320 * 200 * 3;
    // The raw output has no header, so its length alone gives the number of frames: 192000 bytes
    // each, or 3072000 for sixteen.
    ASSERT_EQ(rgb.size(), kFrameBytes * c.source.size());
    for (std::size_t f = 0; f < c.source.size(); ++f) {
      std::size_t mismatches = 0;
      for (std::size_t y = 0; y < 160; ++y) {
        for (std::size_t x = 0; x < 200; ++x) {
          // The palette holds three bytes for each index, so index 7 has its colour in bytes 21 to
          // 23.
          const std::uint8_t* colour = &c.source[f].Palette[3 * c.source[f].At(x, y)];
          // Rows are 320 pixels wide here although only 200 are compared: pixel (10, 2) of the
          // first frame lies at 3 * (2 * 320 + 10) = 1950.
          const std::uint8_t* decoded_rgb = &rgb[f * kFrameBytes + 3 * (y * 320 + x)];
          // Adds 1 when any of the three colour bytes differs; the count is reported once for the
          // frame.
          mismatches += !std::equal(colour, colour + 3, decoded_rgb);
        }
      }
      EXPECT_EQ(mismatches, 0u) << "ffmpeg frame " << f;
    }
    // A negative offset would turn into a huge one in the cast to std::size_t below.
    ASSERT_GE(decoded.EndChunkOffset, 0);
    const auto chunk = FlicChunkHeader::Parse(
        std::span(data).subspan(static_cast<std::size_t>(decoded.EndChunkOffset)).first<16>());
    EXPECT_NE(chunk.Type, kFlicFrameType);
    // The reach of the chunk is its start plus its size: one at 1000 with size 500 reaches 1500.
    // The next line then asks that these bytes really lie in the file, since a size that ran past
    // the end would satisfy this line as well.
    EXPECT_GE(decoded.EndChunkOffset + chunk.Size, c.end_offset);
    EXPECT_LE(decoded.EndChunkOffset + chunk.Size, static_cast<std::int64_t>(data.size()));
  }
}

// Each broken source gives one "file:line: message" and no data file.
TEST_F(ZemrakMakeTest, ReportsEveryMistakeWithItsFileAndLine) {
  struct Case {
    const char* file;      // written relative to the sources
    std::string content;   // empty: the file is removed
    std::string expected;  // the start of the message
  };
  // One character wider than the page's 80 columns. It serves the warnings at the end of the test,
  // not the table of errors.
  const std::string long_line(81, 'a');
  std::string many_links = "title: t\n---\n";
  for (int i = 0; i < 101; ++i) many_links += "[x](long)\n";
  std::string many_entries;
  for (int i = 0; i < 401; ++i) many_entries += "article long x\n";
  std::string many_rows = "t\n";
  for (int i = 0; i < 101; ++i) many_rows += "a\t1\tb\n";
  // The iterator needs a stream that is an lvalue; dereferencing the pointer gives one that lives
  // until the end of the statement. The text is read once, before the loop, so each manifest case
  // edits the unbroken one.
  const std::string manifest = std::string(
      std::istreambuf_iterator<char>(*std::make_unique<std::ifstream>(Sources() / "issue.toml")),
      {});
  const auto replace = [&](const std::string& from, const std::string& to) {
    std::string s = manifest;
    // Replaces the first occurrence only. The text must be present: otherwise find gives npos and
    // replace throws std::out_of_range.
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  const Case cases[] = {
      {"sections/main.txt", "heading x\narticle nothere Заголовок\n",
       "sections/main.txt:2: unknown article 'nothere'"},
      {"sections/main.txt", "section nowhere x\n",
       "sections/main.txt:1: unknown section 'nowhere'"},
      {"sections/main.txt", "chapter long x\n",
       "sections/main.txt:1: unknown entry kind 'chapter'"},
      {"sections/main.txt", "article long " + std::string(81, 'x') + "\n",
       "sections/main.txt:1: title has 81 characters; at most 80"},
      {"sections/main.txt", many_entries, "sections/main.txt:401: more than 400 entries"},
      {"sections/main.txt", "kind 256 1 x\n",
       "sections/main.txt:1: 'kind' needs a kind from 0 to 255 and a target from 0 to 65535"},
      {"articles/long.txt", "title: t\n---\n" + std::string(256, 'a') + "\n",
       "articles/long.txt:3: line holds 256 characters with its colour codes; at most 255"},
      {"articles/long.txt", "title: t\n---\nok \\@X1E\n",
       "articles/long.txt:3: column 4: \\@ before X and two colour digits is still a colour code"},
      {"articles/long.txt", "title: t\n---\nok\\x0D and on\n",
       "articles/long.txt:3: column 3: \\x0D ends a line; it stands only at the line's end"},
      {"articles/long.txt", "title: t\nitem: kind 2 0 0 8 16 0 x\n---\n",
       "articles/long.txt:2: 'item: kind' needs a kind from 3 to 255"},
      {"articles/long.txt", "title: t\nreserved: 0102\n---\n",
       "articles/long.txt:2: 'reserved:' needs four bytes in hexadecimal digits"},
      {"articles/long.txt", "title: t\nitem: link target=3 0 0 8 16 info x\n---\n",
       "articles/long.txt:2: 'target=' is not an option of a link item"},
      {"articles/long.txt", "title: t\nitem: kind 5 offset=x 0 0 8 16 0 x\n---\n",
       "articles/long.txt:2: 'offset=x': expected a number from -2147483648 to 2147483647"},
      {"articles/long.txt", "title: " + std::string(80, 'T') + "\n---\n",
       "articles/long.txt:1: article title has 80 characters; at most 79"},
      {"articles/long.txt", many_links, "articles/long.txt:103: more than 100 pictures and links"},
      {"articles/long.txt", "title: t\n---\nЁлка\n",
       "articles/long.txt:3: column 1: character U+0401 'Ё' is not in the font"},
      {"articles/long.txt", "title: t\n---\nтире — нет\n",
       "articles/long.txt:3: column 6: character U+2014"},
      {"articles/long.txt", "title: t\n---\n\t\n", "articles/long.txt:3: column 1: tab character"},
      {"articles/long.txt", "title: t\n---\nноты ♪ ♫\n",
       "articles/long.txt:3: column 6: character U+266A '♪' has the code of a line end"},
      {"articles/long.txt", "title: t\n---\nok\n◙\n",
       "articles/long.txt:4: column 1: character U+25D9 '◙' has the code of a line end"},
      {"articles/long.txt", "title: ♪\n---\n", "articles/long.txt:1: "},
      {"articles/long.txt", "title: t\n---\n@XZ1\n",
       "articles/long.txt:3: colour code at column 1 needs two hexadecimal digits"},
      {"articles/long.txt", "title: t\n---\n[a](nothere)\n",
       "articles/long.txt:3: unknown article 'nothere'"},
      {"articles/long.txt", "title: t\n---\n![pictures/big.png]\n",
       "articles/long.txt:3: picture pictures/big.png is 200 x 100 pixels; an article picture "
       "holds at most 19712"},
      {"articles/long.txt", "title: t\n---\n" + std::string(79, ' ') + "![pictures/chip.png]\n",
       "articles/long.txt:3: picture pictures/chip.png at column 80 reaches beyond"},
      {"articles/long.txt", "title: t\n", "articles/long.txt:1: no '---' line"},
      {"lists/sizes.tsv", many_rows, "lists/sizes.tsv:102: more than 100 entries"},
      {"lists/sizes.tsv", "t\na\t12a\tb\n",
       "lists/sizes.tsv:2: value '12a' must be a whole number"},
      {"lists/sizes.tsv", "t\na\t1\tкилобайт\n",
       "lists/sizes.tsv:2: unit has 8 characters; at most 5"},
      {"lists/sizes.tsv", "t\na\t=size file\n", "lists/sizes.tsv:2: '=size file' is "},
      {"lists/sizes.tsv", "t\na\t=size article nothere\n",
       "lists/sizes.tsv:2: unknown computed value '=size article nothere'"},
      {"issue.toml", replace("info_article = \"info\"", "info_article = \"nothere\""),
       "issue.toml:2: unknown article 'nothere'"},
      {"issue.toml", replace("cover_title", "cover_tilte"),
       "issue.toml:4: unknown key 'cover_tilte'"},
      {"issue.toml", replace("[pictures]", "[pictures"), "issue.toml:6: "},
      {"issue.toml", replace("cover_title", "cover_count = 4\ncover_title"),
       "issue.toml:4: 'cover_count' must be more than the 4 [[cover]] entries and at most 65535"},
      {"issue.toml", replace("cover_title", "cover_tail = \"01\"\ncover_title"),
       "issue.toml:4: 'cover_tail' needs 'cover_count'"},
      {"issue.toml", replace("cover_title", "cover_count = 9\ncover_tail = \"0\"\ncover_title"),
       "issue.toml:5: 'cover_tail' must be up to 83 bytes in hexadecimal digits"},
      {"issue.toml", replace("[animations]", "[animations]\nexit_speed = -1"),
       "issue.toml:14: 'exit_speed' must be a number from 0 to 4294967295"},
      {"issue.toml", replace("[animations]", "[animations]\nexit_canvas = \"400x161\""),
       "issue.toml:14: 'exit_canvas' must be WIDTHxHEIGHT of at least 200x160 and at most 64000 "
       "pixels"},
      {"issue.toml",
       replace("exit = \"animations/exit.gif\"",
               "exit_canvas = \"200x160\"\nexit = \"animations/wide.gif\""),
       "issue.toml:15: animations/wide.gif frame 1 is 201 x 160 pixels; frames must be at most "
       "200 x 160"},
      {"issue.toml", replace("pictures/title.png", "pictures/chip.png"),
       "issue.toml:7: the title picture is 64 x 40 pixels; it must be 640 x 480"},
      {"issue.toml", replace("pictures/info.png", "pictures/narrow.png"),
       "issue.toml:10: the information picture is 202 x 480 pixels; it must be 203 to 640 x 480"},
      {"issue.toml", replace("animations/exit.gif", "animations/small.gif"),
       "issue.toml:14: animations/small.gif frame 1 is 199 x 160 pixels; frames must be at least "
       "200 x 160"},
      {"issue.toml", replace("animations/exit.gif", "animations/short.gif"),
       "issue.toml:14: animations/short.gif has 15 frames; this animation needs 16 to 100"},
      {"issue.toml", replace("music/tune.s3m", "pictures/chip.png"),
       "issue.toml:3: pictures/chip.png is not a usable S3M module"},
      {"issue.toml",
       replace("section = \"hardware\"\npicture = \"pictures/entry-2.png\"",
               "section = \"hardware\""),
       "issue.toml:22: missing key 'picture'"},
  };
  // 200 x 100 is 20000 pixels, above the 19712 an article picture may hold.
  WritePalettePng(Sources() / "pictures/big.png", test_support::PatternPicture(200, 100, 1),
                  PictureRole::TransparentIndex0);
  // One pixel narrower than the 203 the information picture needs, at the right height.
  WritePalettePng(Sources() / "pictures/narrow.png", test_support::PatternPicture(202, 480, 1),
                  PictureRole::Opaque);
  // Sixteen frames satisfy the count, so the width of 199 is the only mistake.
  WriteAnimationGif(Sources() / "animations/small.gif",
                    test_support::MovingSquareFrames(16, 199, 160, 1), 50);
  WriteAnimationGif(Sources() / "animations/wide.gif",
                    test_support::MovingSquareFrames(16, 201, 160, 1), 50);
  // The right size but one frame short.
  WriteAnimationGif(Sources() / "animations/short.gif",
                    test_support::MovingSquareFrames(15, 200, 160, 1), 50);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    const fs::path path = Sources() / c.file;
    // Read in binary so that the file can be put back byte for byte after the case.
    const std::string original = std::string(
        std::istreambuf_iterator<char>(*std::make_unique<std::ifstream>(path, std::ios::binary)),
        {});
    WriteTextFile(path, c.content);
    try {
      CompileIssue(Sources());
      // Reached only when the broken source compiled, since CompileIssue is expected to throw.
      ADD_FAILURE() << "no error";
    } catch (const SourceError& e) {
      // Compares only as much of the message as the case gives. "issue.toml:6: " thus fixes the
      // place of a syntax error and leaves its wording open, and the full message is printed on a
      // mismatch.
      EXPECT_EQ(std::string(e.what()).substr(0, c.expected.size()), c.expected) << e.what();
    }
    // Without this the next case would start with two mistakes and might report the wrong one.
    WriteTextFile(path, original);
  }
  // The tool: the message on standard error, exit status 1, nothing written.
  WriteTextFile(Sources() / "articles/long.txt", "title: t\n---\n[a](nothere)\n");
  const auto result = RunProcess(kMake, {"src", "-o", "out"}, dir_.Path());
  EXPECT_EQ(result.exit_code, 1);
  // The whole of standard error is compared, so a second message or a stray line fails as well.
  EXPECT_EQ(result.err, "src/articles/long.txt:3: unknown article 'nothere'\n");
  // No earlier run in this test used the folder "out", so a file there could come only from the
  // failed run.
  EXPECT_FALSE(fs::exists(dir_.Path() / "out/zemrak6.dat"));

  // Lines wider than the page build, each with a warning; the reader leaves out what does not fit.
  WriteTextFile(Sources() / "articles/long.txt", "title: t\n---\nok\n" + long_line + "\n");
  // The second line has 34 characters, but its colour code takes no columns, so it is 30 wide and
  // just fits. Only the line of 31 is to be warned about.
  WriteTextFile(Sources() / "articles/info.txt",
                "title: t\n---\n" + std::string(31, 'b') + "\n@X1E" + std::string(30, 'c') + "\n");
  const auto warned = RunProcess(kMake, {"src", "-o", "out"}, dir_.Path());
  // Warnings leave the exit status at 0, unlike the error above.
  EXPECT_EQ(warned.exit_code, 0) << warned.err;
  EXPECT_EQ(warned.err,
            "src/articles/info.txt:3: warning: line is 31 columns wide; the information panel "
            "shows 30\n"
            "src/articles/long.txt:4: warning: line is 81 columns wide; the page shows 80\n");
  EXPECT_TRUE(fs::exists(dir_.Path() / "out/zemrak6.dat"));
}

}  // namespace
}  // namespace zemrak

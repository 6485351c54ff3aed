// The tools through their programs, over what they must never lose: a data file extracted and
// built again comes back byte for byte (every decompressed resource, every header field as
// stored), an extract never writes over a folder of sources unless told, a build never leaves half
// a file, every file error is said in the tool's own words, and --check sees picture streams that
// do not fit the bytes stored for them.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "codec/implode.h"
#include "format/byte_reader.h"
#include "format/data_file_header.h"
#include "issue_build/flic_animation.h"
#include "issue_build/issue_compiler.h"
#include "issue_build/issue_file.h"
#include "issue_build/issue_fixture.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

namespace zemrak {
namespace {

namespace fs = std::filesystem;
using test_support::ProcessResult;
using test_support::ReadFileBytes;
using test_support::RunProcess;
using Bytes = std::vector<std::uint8_t>;

const std::string kTools = std::string(ZEMRAK_TOOLS_DIR);

// Compiled once, in a folder that is gone again when the lambda returns. The tests share the bytes
// by const reference, so a case that alters them works on a copy.
const Bytes& Fixture() {
  static const Bytes data = [] {
    test_support::TempDir dir;
    test_support::WriteFixtureSources(dir.Path() / "src");
    return CompileIssue(dir.Path() / "src").DataFile;
  }();
  return data;
}

// The resource at the longint `entry` of the file replaced by `bytes`, compressed at the end.
void Repoint(Bytes& data, std::size_t entry, const Bytes& bytes) {
  // The size before the append is where the new stream will start: in a file of 1000 bytes the
  // entry becomes 1000. The old stream stays in the file, only this entry no longer points at it.
  PutI32(data, entry, static_cast<std::int32_t>(data.size()));
  const Bytes stored = Implode(bytes, ImplodeLiterals::Binary, 4096);
  data.insert(data.end(), stored.begin(), stored.end());
}

// Every part of a data file the way it is stored, but for where it lies: the header's fields
// other than offsets, the decompressed bytes of every resource, the section blocks, the
// animations' headers and frames.
std::vector<std::string> Parts(const Bytes& data) {
  std::vector<std::string> parts;
  const auto issue = IssueFile::Open(data);
  // An unreadable file becomes a single part, so it differs in count from a sound one instead of
  // stopping the test here.
  if (!issue) return {"not a data file"};
  const DataFileHeader& h = issue->Header();
  const auto text = [](std::span<const std::uint8_t> bytes) {
    return std::string(bytes.begin(), bytes.end());
  };
  // The range takes in all four bytes of InfoArticle, so the high word that WithUnreadBytes sets
  // is compared as well.
  parts.push_back("header " + text(std::span(data).first(DataFileHeader::Layout::InfoArticle.Offset +
                                                         4)));
  const auto resource = [&](const std::string& what, std::int64_t offset) {
    const DecodedResource r = issue->ResourceAt(offset);
    // The damage mark is part of the text: a resource that decodes with an error does not equal a
    // sound one, even if the bytes recovered are the same.
    parts.push_back(what + (r.Ok() ? " " : " (damaged) ") + text(r.Bytes));
  };
  const std::pair<const char*, std::int32_t> pictures[] = {
      {"title", h.TitlePicture},    {"cover", h.BackgroundPicture},  {"list", h.ListBackground},
      {"info", h.InfoPicture},      {"backdrop", h.ArticleBackdrop}, {"cover-1", h.CoverPicture1},
      {"cover-2", h.CoverPicture2}, {"cover-3", h.CoverPicture3},    {"cover-4", h.CoverPicture4}};
  for (const auto& [name, offset] : pictures) resource(name, offset);
  for (std::uint16_t n = 1; n <= h.ListCount; ++n) {
    resource("list " + std::to_string(n), issue->ListOffset(n));
  }
  for (std::uint16_t n = 1; n <= h.ArticleCount; ++n) {
    resource("article " + std::to_string(n), issue->ArticleOffset(n));
  }
  const auto block = [&](const std::string& what, std::int64_t offset) {
    const auto bytes = issue->From(offset);
    // The number of records is a little-endian word at byte 80, and 84-byte records follow the
    // first 82 bytes: with 3 records the block is 82 + 252 = 334 bytes. A block too short to hold
    // the count is taken with 0 records, and the length is cut to what the file has left, so a
    // damaged file cannot make the span run over.
    const std::size_t count = bytes.size() >= 82 ? (bytes[80] | bytes[81] << 8) : 0;
    parts.push_back(what + " " + text(bytes.first(std::min(bytes.size(), 82 + 84 * count))));
  };
  block("cover block", h.CoverBlockOffset);
  for (std::uint16_t n = 1; n <= h.SectionCount; ++n) {
    block("section " + std::to_string(n), issue->SectionOffset(n));
  }
  for (const auto& [name, offset, end] :
       {std::tuple{"exit", h.ExitAnimation, kExitAnimationEndOffset},
        std::tuple{"info", h.InfoAnimation, kInfoAnimationEndOffset}}) {
    // Frames are compared as decoded pictures, since the encoded animation may differ with its
    // place in the file: its end chunk is made for a fixed end offset.
    const FlicDecodeResult flic = DecodeFlicAnimation(data, offset, end, kAnimationMaxFrames);
    // The header but for its first field, the size, which depends on where the file puts it.
    std::string frames = std::string(name) + " " + text(issue->From(offset).subspan(4, 124));
    // All frames go into one part, so a lost or added frame shows as a difference there and not as
    // a shift of the parts after it.
    for (const auto& frame : flic.Frames) frames += " | " + text(frame.Serialize());
    parts.push_back(frames);
  }
  return parts;
}

// A folder for one case: the data file, and what the case puts beside it.
struct Folder {
  // The folder is also the current directory for as long as this object lives, so a case keeps its
  // Folder until its last check.
  test_support::TempDir dir;
  fs::path Path(const std::string& name) const { return dir.Path() / name; }
  std::string Read(const std::string& name) const {
    const Bytes b = ReadFileBytes(Path(name));
    return {b.begin(), b.end()};
  }
};

// The tool runs inside the case's folder with relative names, which is why the expected messages
// can say "sources" or "zemrak6.dat" without a path that changes from run to run.
ProcessResult Tool(const Folder& f, const std::string& tool, const std::vector<std::string>& args) {
  return RunProcess(kTools + "/" + tool, args, f.dir.Path());
}

// One row of the table in EveryCase. The loop there calls `before`, then `run`, compares the exit
// code and the start of standard error, and calls `after` if there is one.
struct Case {
  const char* name;
  std::function<void(Folder&)> before;  // the data file is there already
  std::function<ProcessResult(Folder&)> run;
  int exit_code;
  std::string err;  // the start of standard error; empty: not looked at
  std::function<void(Folder&, const ProcessResult&)> after = nullptr;
};

// A folder of sources someone edited, which an extract must not touch.
void EditedSources(Folder& f) {
  // Creating the inner folder creates sources too. The two files written here are the whole
  // contents, a number the refusal case counts on.
  fs::create_directories(f.Path("sources/articles"));
  test_support::WriteTextFile(f.Path("sources/issue.toml"), "# mine\n");
  test_support::WriteTextFile(f.Path("sources/articles/mine.txt"), "title: Моя\n---\n");
}

ProcessResult Extract(Folder& f, std::vector<std::string> more = {}) {
  std::vector<std::string> args = {"zemrak6.dat", "--extract", "sources"};
  // Further options go behind the folder name, so --force is given as the last argument.
  args.insert(args.end(), more.begin(), more.end());
  return Tool(f, "zemrak-dump", args);
}

// The fixture with what its sources could not say before: an article and a list of odd length
// with the writer's pad byte after them, a picture with two bytes after its palette, and the
// information article's field with a high word the reader never looks at.
Bytes WithUnreadBytes() {
  // Offsets and decoded bytes are read from the untouched fixture, so they stay valid while the
  // copy below grows and its entries move.
  const auto issue = IssueFile::Open(Fixture());
  const DataFileHeader h = issue->Header();
  const auto padded = [&](std::int64_t offset, Bytes tail) {
    Bytes bytes = issue->ResourceAt(offset).Bytes;
    // The zero goes in first and the tail after it: article 1 gains 0, list 1 gains 0 and 7, and
    // the title picture gains 0, 1 and 2.
    bytes.push_back(0);
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
  };
  Bytes copy = Fixture();
  // The start of a table is the entry of number 1, the same article that ArticleOffset(1) reads;
  // the list table below works alike.
  Repoint(copy, static_cast<std::size_t>(h.ArticleTableStart()), padded(issue->ArticleOffset(1), {}));
  Repoint(copy, static_cast<std::size_t>(h.ListTableStart()), padded(issue->ListOffset(1), {7}));
  Repoint(copy, DataFileHeader::Layout::TitlePicture.Offset, padded(h.TitlePicture, {1, 2}));
  // Only bit 16 is added and the low word keeps the article's number: number 5 would be stored as
  // 65541.
  PutI32(copy, DataFileHeader::Layout::InfoArticle.Offset,
         static_cast<std::int32_t>(0x00010000u | h.InfoArticleNumber()));
  return copy;
}

// Runs the table of cases, each paired with the data file it starts from. Altered files are made
// by lambdas called on the spot while the table is set up, so the cases share nothing but the
// fixture, and each gets a folder of its own.
TEST(ToolchainKeepsWorkTest, EveryCase) {
  const auto issue = IssueFile::Open(Fixture());
  ASSERT_TRUE(issue);
  const DataFileHeader h = issue->Header();
  const Bytes title = issue->ResourceAt(h.TitlePicture).Bytes;
  // Unlike Repoint, this appends the stream exactly as given, without compressing it, so a case
  // can store one that does not match its picture. The stream is the last thing in the file.
  const auto with_title_stream = [&](const Bytes& stream) {
    Bytes data = Fixture();
    PutI32(data, DataFileHeader::Layout::TitlePicture.Offset, static_cast<std::int32_t>(data.size()));
    data.insert(data.end(), stream.begin(), stream.end());
    return data;
  };
  const Bytes title_stream = Implode(title, ImplodeLiterals::Binary, 4096);

  const std::vector<std::pair<Case, Bytes>> cases = {
      {{"extract then make gives every resource and header field back byte for byte",
        [](Folder&) {}, [](Folder& f) { return Extract(f); }, 0, "",
        [](Folder& f, const ProcessResult& extract) {
          // Odd but readable contents must not be taken for damage: the extract may not report a
          // single repair.
          EXPECT_EQ(extract.err, "");
          const auto make = Tool(f, "zemrak-make", {"sources", "-o", "rebuilt"});
          ASSERT_EQ(make.exit_code, 0) << make.err;
          const auto before = Parts(ReadFileBytes(f.Path("zemrak6.dat")));
          const auto after = Parts(ReadFileBytes(f.Path("rebuilt/zemrak6.dat")));
          // This has to stop the case when the counts differ, since the loop indexes both lists
          // with the same i.
          ASSERT_EQ(before.size(), after.size());
          for (std::size_t i = 0; i < before.size(); ++i) {
            // EXPECT_EQ would print whole binary parts on failure. The message gives the first
            // word of the part's name, both sizes and the offset of the first difference; when one
            // part is just the beginning of the other, that offset is the shorter size.
            EXPECT_TRUE(before[i] == after[i])
                << before[i].substr(0, before[i].find(' ')) << ": " << before[i].size()
                << " bytes, then " << after[i].size() << ", first difference at "
                << std::mismatch(before[i].begin(), before[i].end(), after[i].begin(),
                                 after[i].end())
                           .first -
                       before[i].begin();
          }
        }},
       WithUnreadBytes()},
      {{"an extract into a folder of sources is refused and writes nothing", EditedSources,
        [](Folder& f) { return Extract(f); }, 1,
        "zemrak-dump: sources is not empty (--force replaces what it holds)\n",
        [](Folder& f, const ProcessResult&) {
          EXPECT_EQ(f.Read("sources/issue.toml"), "# mine\n");
          std::size_t entries = 0;
          for (const auto& e : fs::recursive_directory_iterator(f.Path("sources"))) {
            // Only files add 1. The articles folder is walked too but adds 0, which leaves the two
            // files of EditedSources.
            entries += e.is_regular_file();
          }
          EXPECT_EQ(entries, 2u);
        }},
       Fixture()},
      {{"--force replaces the folder's contents whole", EditedSources,
        [](Folder& f) { return Extract(f, {"--force"}); }, 0, "",
        [](Folder& f, const ProcessResult&) {
          EXPECT_NE(f.Read("sources/issue.toml"), "# mine\n");
          // No fixture article has this name, so the file can be gone only if the old contents
          // were removed and not merely written over.
          EXPECT_FALSE(fs::exists(f.Path("sources/articles/mine.txt")));
          EXPECT_FALSE(fs::exists(f.Path("sources/.zemrak-staging")));
          // Building from the result shows that the replaced folder is a complete set of sources.
          EXPECT_EQ(Tool(f, "zemrak-make", {"sources", "-o", "rebuilt"}).exit_code, 0);
        }},
       Fixture()},
      {{"an extract onto a file", [](Folder& f) { test_support::WriteTextFile(f.Path("sources"), "x"); },
        [](Folder& f) { return Extract(f); }, 1, "zemrak-dump: sources is a file, not a folder\n",
        [](Folder& f, const ProcessResult&) { EXPECT_EQ(f.Read("sources"), "x"); }},
       Fixture()},
      {{"an extract with no sound repair says so and writes nothing", [](Folder&) {},
        [](Folder& f) { return Extract(f); }, 1, "zemrak-dump: cannot extract zemrak6.dat: ",
        [](Folder& f, const ProcessResult&) { EXPECT_FALSE(fs::exists(f.Path("sources"))); }},
       Bytes(Fixture().begin(), Fixture().begin() + 70)},
      {{"an extract of a damaged file lists its repairs beside the sources", [](Folder&) {},
        [](Folder& f) { return Extract(f); }, 0, "",
        [](Folder& f, const ProcessResult& r) {
          EXPECT_NE(r.err.find("zemrak-dump: repair: cover-1 picture: "), std::string::npos)
              << r.err;
          // The leading line break requires the entry to start a line, with at least one line
          // before it.
          EXPECT_NE(f.Read("sources/repairs.txt").find("\ncover-1 picture: "), std::string::npos);
          // Sources made from a repaired file still have to build.
          EXPECT_EQ(Tool(f, "zemrak-make", {"sources", "-o", "rebuilt"}).exit_code, 0);
        }},
       [&] {
         Bytes data = Fixture();
         // The entry is set to the current size first, so it points at the four bytes appended
         // next.
         PutI32(data, DataFileHeader::Layout::CoverPicture1.Offset,
                static_cast<std::int32_t>(data.size()));
         data.insert(data.end(), {0, 6, 0xFF, 0xFF});  // a stream cut short
         return data;
       }()},
      {{"zemrak-dump on a folder", [](Folder& f) { fs::create_directory(f.Path("folder")); },
        [](Folder& f) { return Tool(f, "zemrak-dump", {"folder"}); }, 1,
        "zemrak-dump: folder is a folder, not a data file\n"},
       Fixture()},
      {{"zemrak-dump --check on a folder", [](Folder& f) { fs::create_directory(f.Path("folder")); },
        [](Folder& f) { return Tool(f, "zemrak-dump", {"--check", "folder"}); }, 1,
        "zemrak-dump: folder is a folder, not a data file\n"},
       Fixture()},
      {{"zemrak-dump on a missing file", [](Folder&) {},
        [](Folder& f) { return Tool(f, "zemrak-dump", {"missing.dat"}); }, 1,
        "zemrak-dump: cannot open missing.dat: No such file or directory\n"},
       Fixture()},
      {{"zemrak-play with a folder as its script",
        [](Folder& f) { fs::create_directory(f.Path("folder")); },
        [](Folder& f) { return Tool(f, "zemrak-play", {"--script", "folder", "/NoMusic"}); }, 2,
        "zemrak-play: cannot read folder: Is a directory\n"},
       Fixture()},
      {{"zemrak-make into a file", [](Folder& f) { ASSERT_EQ(Extract(f).exit_code, 0); },
        [](Folder& f) { return Tool(f, "zemrak-make", {"sources", "-o", "zemrak6.dat"}); }, 1,
        "zemrak-make: zemrak6.dat is a file, not a folder\n"},
       Fixture()},
      {{"zemrak-make whose sources fail leaves the output as it was",
        [](Folder& f) {
          ASSERT_EQ(Extract(f).exit_code, 0);
          fs::create_directory(f.Path("out"));
          // An earlier good output is put in place, so the checks can tell an untouched file from
          // a rewritten one.
          fs::copy_file(f.Path("zemrak6.dat"), f.Path("out/zemrak6.dat"));
          test_support::WriteTextFile(f.Path("sources/lists/list-001.tsv"), "T\nx\tnot a number\n");
        },
        [](Folder& f) { return Tool(f, "zemrak-make", {"sources", "-o", "out"}); }, 1,
        "sources/lists/list-001.tsv:2: ",
        [](Folder& f, const ProcessResult&) {
          EXPECT_EQ(ReadFileBytes(f.Path("out/zemrak6.dat")), ReadFileBytes(f.Path("zemrak6.dat")));
          // A single entry means the failed build left no temporary file beside the output.
          EXPECT_EQ(std::distance(fs::directory_iterator(f.Path("out")), fs::directory_iterator()),
                    1);
        }},
       Fixture()},
      {{"zemrak-make whose write fails leaves the output as it was",
        [](Folder& f) {
          ASSERT_EQ(Extract(f).exit_code, 0);
          fs::create_directories(f.Path("out/zemrak6.dat.part"));  // no file can be made there
          fs::copy_file(f.Path("zemrak6.dat"), f.Path("out/zemrak6.dat"));
        },
        [](Folder& f) { return Tool(f, "zemrak-make", {"sources", "-o", "out"}); }, 1,
        "zemrak-make: cannot write out/zemrak6.dat: Is a directory\n",
        [](Folder& f, const ProcessResult&) {
          // The folder is not counted here, because the case itself put the .part entry there. The
          // expected message names the output file, not the temporary one.
          EXPECT_EQ(ReadFileBytes(f.Path("out/zemrak6.dat")), ReadFileBytes(f.Path("zemrak6.dat")));
        }},
       Fixture()},
      {{"--check: a picture stream that decodes to more than its picture", [](Folder&) {},
        [](Folder& f) { return Tool(f, "zemrak-dump", {"zemrak6.dat", "--check"}); }, 1, "",
        [](Folder& f, const ProcessResult& r) {
          EXPECT_NE(r.out.find(": damage: title picture: compressed stream decodes to "),
                    std::string::npos)
              << r.out;
          (void)f;
        }},
       [&] {
         Bytes longer = title;
         // Forty extra bytes are compressed along with the picture, so the stream itself is sound
         // and only its decoded length is wrong.
         longer.resize(title.size() + 40, 9);
         return with_title_stream(Implode(longer, ImplodeLiterals::Binary, 4096));
       }()},
      {{"--check: a picture stream that ends before its stored bytes", [](Folder&) {},
        [](Folder& f) { return Tool(f, "zemrak-dump", {"zemrak6.dat", "--check"}); }, 1, "",
        [](Folder& f, const ProcessResult& r) {
          EXPECT_NE(r.out.find(": damage: title picture: compressed stream ends "), std::string::npos)
              << r.out;
          (void)f;
        }},
       [&] {
         Bytes stream = title_stream;
         // The stream is complete, and the 40 bytes behind it belong to no resource, so it ends
         // ahead of what is stored for it.
         stream.insert(stream.end(), 40, 0xFF);  // no stream starts with FFh
         return with_title_stream(stream);
       }()},
      {{"--check: a picture stream that runs past its stored bytes", [](Folder&) {},
        [](Folder& f) { return Tool(f, "zemrak-dump", {"zemrak6.dat", "--check"}); }, 1, "",
        [](Folder& f, const ProcessResult& r) {
          EXPECT_NE(r.out.find(": damage: title picture: compressed stream runs past the "),
                    std::string::npos)
              << r.out;
          (void)f;
        }},
       [&] {
         Bytes data = with_title_stream(title_stream);
         // The list background said to start inside the title's stream, a copy of it behind.
         const std::size_t at = data.size() - title_stream.size() / 2;
         // The second offset falls in the middle of the title's stream and so cuts short the bytes
         // that can belong to it. With a stream of 1001 bytes, 1001 / 2 is 500, and the list
         // background starts 501 bytes in.
         PutI32(data, DataFileHeader::Layout::ListBackground.Offset, static_cast<std::int32_t>(at));
         return data;
       }()},
  };
  for (const auto& [c, data] : cases) {
    SCOPED_TRACE(c.name);
    Folder f;
    // The data file is written before `before` runs, because several cases extract from it or copy
    // it there.
    f.dir.Write("zemrak6.dat", std::span(data));
    c.before(f);
    const ProcessResult r = c.run(f);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
    if (!c.err.empty()) {
      // Only the start is compared, so a case can leave out the part of a message that depends on
      // details, such as the reason after "cannot extract zemrak6.dat: ".
      EXPECT_TRUE(r.err.starts_with(c.err)) << r.err;
    }
    // These words come from the C++ library's own exception texts. They are looked for in every
    // case, also where the expected error is left empty.
    EXPECT_EQ(r.err.find("filesystem error"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("basic_filebuf"), std::string::npos) << r.err;
    if (c.after) c.after(f, r);
  }
}

// zemrak-make ended by SIGTERM at any moment of its work: the data file in the output folder is
// the old one or the whole new one, and no temporary file is left.
TEST(ToolchainKeepsWorkTest, AnInterruptedBuildLeavesNoHalfFile) {
  Folder f;
  f.dir.Write("zemrak6.dat", std::span(Fixture()));
  ASSERT_EQ(Extract(f).exit_code, 0);
  // Sources that build into other bytes than the old output.
  test_support::WriteTextFile(f.Path("sources/lists/list-001.tsv"), "Другой список\nx\t5\n");
  // An undisturbed build gives the bytes a finished one must have; comparing with them relies on
  // the same sources building into the same file each time.
  ASSERT_EQ(Tool(f, "zemrak-make", {"sources", "-o", "new"}).exit_code, 0);
  const Bytes old_bytes = Fixture(), new_bytes = ReadFileBytes(f.Path("new/zemrak6.dat"));
  // If both were equal, the check in the loop could not tell an old file from a new one.
  ASSERT_NE(old_bytes, new_bytes);
  // Sixteen passes, from 0 to 1500 ms: the signal can come while the program is starting, during
  // its work or after it has ended.
  for (int delay_ms = 0; delay_ms <= 1500; delay_ms += 100) {
    SCOPED_TRACE(delay_ms);
    fs::create_directories(f.Path("out"));
    // Each pass starts from the old file again, since the one before may have finished its build.
    f.dir.Write("out/zemrak6.dat", std::span(old_bytes));
    test_support::StartedProcess make(kTools + "/zemrak-make", {"sources", "-o", "out"},
                                      f.dir.Path());
    // If the program ends during this wait, it stays unreaped until Finish, so its process number
    // cannot pass to another process before the signal is sent.
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    ::kill(make.Pid(), SIGTERM);
    // The file may be read only after the process is gone. The exit code is not checked, as both a
    // normal end and one by the signal are allowed.
    make.Finish();
    const Bytes now = ReadFileBytes(f.Path("out/zemrak6.dat"));
    EXPECT_TRUE(now == old_bytes || now == new_bytes) << now.size() << " bytes";
    EXPECT_FALSE(fs::exists(f.Path("out/zemrak6.dat.part")));
  }
}

}  // namespace
}  // namespace zemrak

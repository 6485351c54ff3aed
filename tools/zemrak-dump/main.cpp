// zemrak-dump FILE [--tree | --article N | --list N | --check [--strict] | --extract DIR |
// --html DIR]: shows what a data file holds (a summary and the section tree by default), one
// article or list in the source format, checks every structure, writes the whole issue back out
// as zemrak-make sources, or writes it as a website.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "command_line/command_line.h"
#include "format/article_format.h"
#include "format/file_names.h"
#include "format/list_resource.h"
#include "issue_build/flic_animation.h"
#include "issue_build/issue_check.h"
#include "issue_build/issue_compiler.h"
#include "issue_build/issue_extract.h"
#include "issue_build/issue_file.h"
#include "issue_build/issue_text.h"
#include "issue_build/output_folder.h"
#include "issue_build/repair_list.h"
#include "issue_build/source_writer.h"
#include "runtime/program_exit.h"
#include "web/web_edition.h"

namespace fs = std::filesystem;
using namespace zemrak;

namespace {

// Reads an issue's data file whole and then prints it, checks it, or writes it out as sources or a
// website. RunTool gets the option rules and Run from main; Run settles the mode and its number
// before it touches the file. Checking, extracting and the website start from the raw bytes, while
// the summary, the tree and single parts go through an opened IssueFile. Results go to standard
// output, and complaints, notes and repairs to standard error. A wrong command line leaves Run as
// a UsageError; other failures return 1.
constexpr ToolInfo kTool{
    "zemrak-dump",
    "usage: zemrak-dump FILE [--tree | --article N | --list N | --check [--strict] | --extract "
    "DIR [--force] | --html DIR [--force]]\n",
    "Shows what an issue's data file holds: by default its header, tables and section tree.\n"
    "\n"
    "  --tree          only the section tree, from the cover\n"
    "  --article N     article N in the source format (UTF-8, links and pictures marked)\n"
    "  --list N        list N as tab-separated values\n"
    "  --check         checks every structure and compressed stream; each problem with its\n"
    "                  offset, as damage or as a warning. Exit status 0 without damage, 1 with.\n"
    "  --strict        with --check: warnings count as damage\n"
    "  --extract DIR   writes sources that zemrak-make builds back into the same data; a module\n"
    "                  zemrak6.s3m beside FILE goes with them. DIR must be empty or new; where\n"
    "                  the file is damaged, stand-ins are written and listed in DIR/repairs.txt\n"
    "  --html DIR      writes the issue as a website that any browser reads, also from the\n"
    "                  folder itself (DIR/index.html); the music as Ogg Vorbis when zemrak6.s3m\n"
    "                  lies beside FILE. DIR must be empty or new; where the file is damaged,\n"
    "                  what stands in is listed on standard error\n"
    "  --force         with --extract or --html: replaces whatever DIR holds\n"
    "  --help          this text\n"
    "  --version       the version\n"
    "\n"
    "Options may stand before or after FILE. Exit status 2 for a command line it cannot run.\n"};

// The last field is true for the four options whose value Run reads. An option added here also
// needs its branch in Run, since Run takes each name except --strict and --force for the mode.
constexpr OptionRule kOptions[] = {
    {"--tree", "", false},  {"--article", "", true}, {"--list", "", true},
    {"--check", "", false}, {"--strict", "", false}, {"--extract", "", true},
    {"--force", "", false}, {"--html", "", true},
};

// The whole file, or why it cannot be read, in the tool's words.
std::optional<std::vector<std::uint8_t>> ReadDataFile(const fs::path& path, std::string& error) {
  std::error_code code;
  // Asked first because on some systems a folder opens like a file and fails only when read. With
  // the error_code overload a failed query answers false instead of throwing, and the open below
  // then reports the trouble.
  if (fs::is_directory(path, code)) {
    error = path.string() + " is a folder, not a data file";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path.string() + ": " + std::strerror(errno);
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes;
  char block[65536];
  // The last block is usually short: read() then fails, but gcount() still tells how much came. A
  // file of 70000 bytes gives 65536, then 4464, and the next round gets 0 and ends the loop.
  while (in.read(block, sizeof block) || in.gcount() > 0) {
    bytes.insert(bytes.end(), block, block + in.gcount());
  }
  // The loop also ends this way at a normal end of file, so only the bad bit tells a real read
  // error apart.
  if (in.bad()) {
    error = "cannot read " + path.string() + ": " + std::strerror(errno);
    return std::nullopt;
  }
  return bytes;
}

std::string Utf8(const std::string& cp866) { return IssueTextToUtf8(cp866); }

PartNames NamesOf(const DataFileHeader& header) {
  // Each function made here holds its kind and count by value, so the names stay usable after the
  // header is gone. Numbers run from 1 to count; 0 or anything above count gives an empty name.
  const auto name_of = [](const char* kind, std::uint16_t count) {
    return [kind, count](std::uint16_t n) {
      return n >= 1 && n <= count ? PartName(kind, n, count) : std::string();
    };
  };
  return PartNames{name_of("article", header.ArticleCount), name_of("section", header.SectionCount),
                   name_of("list", header.ListCount)};
}

std::string Stored(const IssueFile& issue, std::int64_t offset) {
  const std::int64_t stored = issue.StoredBytes(offset);
  // Without a positive stored size the phrase is left out, comma included, so callers can put the
  // result straight behind the offset.
  return stored > 0 ? ", " + std::to_string(stored) + " bytes stored" : "";
}

void PrintPicture(const IssueFile& issue, const char* what, std::int32_t offset) {
  std::cout << "  " << what << " at " << offset << Stored(issue, offset) << ": ";
  const DecodedResource resource = issue.ResourceAt(offset);
  // Two things can go wrong, the decompression and the picture record inside it; both end as
  // "unreadable", and the summary goes on with its next line.
  const auto picture = resource.Ok() ? IndexedPictureRecord::Parse(resource.Bytes) : std::nullopt;
  if (!picture) {
    std::cout << "unreadable\n";
    return;
  }
  std::cout << picture->Width << " x " << picture->Height << ", " << resource.Bytes.size()
            << " bytes decompressed\n";
}

void PrintAnimation(const IssueFile& issue, const char* what, std::int32_t offset,
                    std::int32_t end) {
  // The decoder is given the range from offset to end and a frame limit. Problems do not suppress
  // the line: the size and the frames that were decoded are printed with "(damaged)" added.
  const FlicDecodeResult result =
      DecodeFlicAnimation(issue.Bytes(), offset, end, kAnimationMaxFrames);
  std::cout << "  " << what << " at " << offset << Stored(issue, offset) << ": "
            << result.Header.Width << " x " << result.Header.Height << ", " << result.Frames.size()
            << " frames" << (result.Problems.empty() ? "" : " (damaged)") << "\n";
}

void Summary(const IssueFile& issue) {
  const DataFileHeader& h = issue.Header();
  // A wrong signature is only reported; the rest of the summary is still printed, so a damaged
  // file can be looked into.
  std::cout << "size " << issue.Bytes().size() << " bytes, signature "
            << (h.SignatureValid() ? "valid" : "INVALID") << "\n";
  std::cout << "articles " << h.ArticleCount << ", sections " << h.SectionCount << ", lists "
            << h.ListCount << "\n";
  std::cout << "cover block at " << h.CoverBlockOffset << ", information article "
            << h.InfoArticleNumber() << "\n";
  std::cout << "pictures:\n";
  PrintPicture(issue, "title", h.TitlePicture);
  PrintPicture(issue, "cover", h.BackgroundPicture);
  PrintPicture(issue, "list background", h.ListBackground);
  PrintPicture(issue, "information panel", h.InfoPicture);
  PrintPicture(issue, "article backdrop", h.ArticleBackdrop);
  for (int k = 0; k < 4; ++k) {
    const std::string what = "cover entry " + std::to_string(k + 1);
    PrintPicture(issue, what.c_str(), h.CoverPicture(k));
  }
  std::cout << "animations:\n";
  PrintAnimation(issue, "exit", h.ExitAnimation, kExitAnimationEndOffset);
  PrintAnimation(issue, "information", h.InfoAnimation, kInfoAnimationEndOffset);
  // Entries that share a stream share its description: a damaged table may name one stream that
  // decodes to megabytes 65,535 times.
  std::map<std::int64_t, std::string> lists, articles;
  std::cout << "lists:\n";
  for (unsigned n = 1; n <= h.ListCount; ++n) {
    // try_emplace inserts an empty description only for an offset not seen before. If lists 2 and
    // 5 share an offset, 2 decodes the stream and 5 finds the text ready, though both get their
    // own line.
    const auto [described, fresh] = lists.try_emplace(issue.ListOffset(n));
    if (fresh) {
      const DecodedResource r = issue.ResourceAt(issue.ListOffset(n));
      // Parse signals data it cannot read by throwing ProgramExit. Catching it for each list keeps
      // one broken list from ending the whole summary, and its offset then stays marked as
      // unreadable.
      try {
        const ListResource list = ListResource::Parse(r.Bytes);
        described->second =
            '"' + Utf8(list.Title) + "\", " + std::to_string(list.Entries.size()) + " entries";
      } catch (const ProgramExit&) {
        described->second = "unreadable";
      }
    }
    std::cout << "  " << n << " at " << issue.ListOffset(n) << Stored(issue, issue.ListOffset(n))
              << ": " << described->second << "\n";
  }
  std::cout << "articles:\n";
  for (unsigned n = 1; n <= h.ArticleCount; ++n) {
    // Works as for the lists, with a map of its own because the descriptions differ in form.
    const auto [described, fresh] = articles.try_emplace(issue.ArticleOffset(n));
    if (fresh) {
      const DecodedResource r = issue.ResourceAt(issue.ArticleOffset(n));
      try {
        const StoredArticle article = StoredArticle::Parse(r.Bytes);
        described->second = '"' + Utf8(article.Header.Title) + "\", " +
                            std::to_string(article.Header.LineCount) + " lines, " +
                            std::to_string(article.Items.size()) + " items, " +
                            std::to_string(r.Bytes.size()) + " bytes decompressed";
      } catch (const ProgramExit&) {
        described->second = "unreadable";
      }
    }
    std::cout << "  " << n << " at " << issue.ArticleOffset(n)
              << Stored(issue, issue.ArticleOffset(n)) << ": " << described->second << "\n";
  }
}

// A damaged file may name one section from many places at every level (a tree of 2^n lines from
// n sections) or chain thousands of sections: each section is shown once, and the nesting stops at
// this depth.
constexpr int kMaxTreeDepth = 64;

// `open` holds the sections on the path from the cover, `shown` every section shown so far.
void TreeOf(const IssueFile& issue, std::int64_t offset, int depth, std::set<std::int64_t>& open,
            std::set<std::int64_t>& shown) {
  // The block is read before its offset goes into either set. An unreadable section is therefore
  // never marked as shown, and each item that names it prints the unreadable line again.
  SectionBlock block;
  try {
    block = issue.SectionAt(offset);
  } catch (const ProgramExit&) {
    std::cout << std::string(2 * depth, ' ') << "(unreadable section block)\n";
    return;
  }
  // Both sets hold offsets rather than section numbers, so two numbers that lead to the same block
  // count as one section, and a loop back to the cover block is noticed too.
  open.insert(offset);
  shown.insert(offset);
  const DataFileHeader& h = issue.Header();
  for (const SectionItem& item : block.Items) {
    std::cout << std::string(2 * depth, ' ');
    switch (item.Kind) {
      case 0:
        std::cout << "= " << Utf8(item.Title) << "\n";
        break;
      case 1:
        std::cout << "article " << item.Target << ": " << Utf8(item.Title) << "\n";
        break;
      case 3:
        std::cout << "list " << item.Target << ": " << Utf8(item.Title) << "\n";
        break;
      case 2: {
        std::cout << "section " << item.Target << ": " << Utf8(item.Title);
        // The range test has to come first, since the branches after it look up the offset by this
        // number.
        if (item.Target < 1 || item.Target > h.SectionCount) {
          std::cout << " (no such section)\n";
        } else if (open.contains(issue.SectionOffset(item.Target))) {
          // An open section is in `shown` as well, so this test must precede the next one to tell
          // a loop from a mere repeat. If section 1 holds 2 and 2 holds 1, the inner 1 ends here.
          std::cout << " (already open above)\n";
        } else if (shown.contains(issue.SectionOffset(item.Target))) {
          std::cout << " (shown above)\n";
        } else if (depth >= kMaxTreeDepth) {
          // Run starts the tree at depth 1, so items at depth 64 are still listed but their
          // sections are not entered. This bounds the recursion on a long chain.
          std::cout << " (nested too deep)\n";
        } else {
          std::cout << "\n";
          TreeOf(issue, issue.SectionOffset(item.Target), depth + 1, open, shown);
        }
        break;
      }
      default:
        std::cout << "kind " << int{item.Kind} << ": " << Utf8(item.Title) << "\n";
    }
  }
  // Leaves the path but stays in `shown`: a later sibling naming this section gets "(shown
  // above)", not "(already open above)".
  open.erase(offset);
}

// The number of --article or --list: a whole number, else a usage error.
long PartNumber(const std::string& option, const std::string& text) {
  long n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  // from_chars stops at the first character that does not fit, so "12x" leaves end short of the
  // text. An empty text and a number too large for long set error. "-1" passes here and is turned
  // down by the range test in Run.
  if (error != std::errc() || end != text.data() + text.size()) {
    throw UsageError(option + " needs a number, not '" + text + "'");
  }
  return n;
}

// Says why the tool stops, on standard error; answers the exit code.
int Fail(const std::string& message) {
  std::cerr << ToolMessage(kTool, message) << "\n";
  return 1;
}

// Lists the stand-ins of a damaged file on standard error.
void SayRepairs(const RepairList& repairs) {
  for (const Repair& r : repairs.Items()) {
    std::cerr << ToolMessage(kTool, "repair: " + r.Line()) << "\n";
  }
}

// The module beside the data file into `music`, when there is one; why it cannot be read, or
// nothing.
std::string ReadMusicBeside(const fs::path& path, std::optional<std::vector<std::uint8_t>>& music) {
  const fs::path module = path.parent_path() / kMusicFileName;
  std::error_code ignored;
  std::string error;
  // No module is no error: music stays unset and the returned text is empty. Only a module that is
  // there but cannot be read gives a message, which makes both callers stop.
  if (fs::is_regular_file(module, ignored)) music = ReadDataFile(module, error);
  return error;
}

// Writes the sources into `out` (which must be empty or new, unless `force`); where the file is
// damaged, the stand-ins go into the repair list beside them and onto standard error. Nothing is
// written when the file allows no sound repair or a file cannot be written.
int Extract(const fs::path& path, const std::vector<std::uint8_t>& file, const fs::path& out,
            bool force) {
  // The refusals and the reading of the module come before the OutputFolder is made, so these
  // failures end the run before any output is begun.
  if (const std::string refusal = OutputFolderRefusal(out, force); !refusal.empty()) {
    return Fail(refusal);
  }
  if (const auto unsound = ExtractRefusal(file)) {
    return Fail("cannot extract " + path.string() + ": " + *unsound);
  }
  std::optional<std::vector<std::uint8_t>> music;
  if (const std::string error = ReadMusicBeside(path, music); !error.empty()) return Fail(error);
  RepairList repairs;
  std::vector<std::string> notes;
  try {
    OutputFolder folder(out, force);
    // Everything is written to the staging folder and Commit comes last, so an exception on the
    // way skips it. The repair list can be written only after ExtractIssue has filled it.
    notes = ExtractIssue(file, music, folder.Staging(), &repairs);
    repairs.WriteInto(folder.Staging());
    folder.Commit();
  } catch (const OutputFolderError& e) {
    // This message is shown as it stands; other exceptions get the output path put in front, since
    // their own text may not name it.
    return Fail(e.what());
  } catch (const std::exception& e) {
    return Fail(std::string("cannot write the sources into ") + out.string() + ": " + e.what());
  }
  for (const auto& note : notes) std::cerr << ToolMessage(kTool, "note: " + note) << "\n";
  SayRepairs(repairs);
  return 0;
}

// Writes the website into `out` (which must be empty or new, unless `force`); where the file is
// damaged, what stands in is listed on standard error.
int Html(const fs::path& path, const std::vector<std::uint8_t>& file, const fs::path& out,
         bool force) {
  if (const std::string refusal = OutputFolderRefusal(out, force); !refusal.empty()) {
    return Fail(refusal);
  }
  // Opened only to turn away a file that is too short; the result is dropped, and WriteWebEdition
  // gets the raw bytes.
  if (!IssueFile::Open(file)) return Fail(path.string() + " is too short for a data file");
  std::optional<std::vector<std::uint8_t>> music;
  if (const std::string error = ReadMusicBeside(path, music); !error.empty()) return Fail(error);
  RepairList repairs;
  try {
    OutputFolder folder(out, force);
    WriteWebEdition(file, music, folder.Staging(), repairs);
    folder.Commit();
  } catch (const OutputFolderError& e) {
    return Fail(e.what());
  } catch (const std::exception& e) {
    return Fail(std::string("cannot write the website into ") + out.string() + ": " + e.what());
  }
  SayRepairs(repairs);
  return 0;
}

int Run(const CommandLine& line) {
  if (line.Operands.empty()) throw UsageError("no data file given");
  if (line.Operands.size() > 1)
    throw UsageError("more than one data file: '" + line.Operands[1] + "'");
  std::string mode;
  // Finds the single mode among the options; --strict and --force only modify one. "--tree --list
  // 3" fails as two modes together, "--tree --tree" as one given twice, and no mode at all leaves
  // the string empty for the default view.
  for (const auto& [name, value] : line.Options) {
    if (name == "--strict" || name == "--force") continue;
    if (!mode.empty() && mode != name) throw UsageError(mode + " and " + name + " together");
    if (mode == name) throw UsageError(name + " given twice");
    mode = name;
  }
  if (line.Has("--strict") && mode != "--check") throw UsageError("--strict goes with --check");
  if (line.Has("--force") && mode != "--extract" && mode != "--html")
    throw UsageError("--force goes with --extract or --html");
  // Parsed before the file is read, so a mistyped number is a usage error even when the file is
  // missing. Value() may be dereferenced because mode holds a name only if that option was given.
  const long part_number =
      mode == "--article" || mode == "--list" ? PartNumber(mode, *line.Value(mode)) : 0;
  const fs::path path = line.Operands[0];
  std::string read_error;
  const auto read = ReadDataFile(path, read_error);
  if (!read) {
    std::cerr << ToolMessage(kTool, read_error) << "\n";
    return 1;
  }
  const std::vector<std::uint8_t>& file = *read;
  // Stands before IssueFile::Open so that a file too short to open still reaches the checker.
  if (mode == "--check") {
    const auto problems = CheckIssueFile(file);
    const bool strict = line.Has("--strict");
    for (const IssueProblem& p : problems) {
      const bool damage = p.Level == ProblemLevel::Damage || strict;
      std::cout << "offset " << p.Offset << ": " << (damage ? "damage" : "warning") << ": "
                << p.Message << "\n";
    }
    // Counted by the problem's own level, whatever --strict says. Three warnings under --strict
    // are each printed as damage, but the last line reads "damage: 0, warnings: 3 (counted as
    // damage)" and the exit status is 1.
    const std::size_t damage = CountProblems(problems, ProblemLevel::Damage),
                      warnings = CountProblems(problems, ProblemLevel::Warning);
    if (problems.empty()) {
      std::cout << "no problems found\n";
    } else {
      std::cout << "damage: " << damage << ", warnings: " << warnings
                << (strict && warnings > 0 ? " (counted as damage)" : "") << "\n";
    }
    return damage > 0 || (strict && warnings > 0) ? 1 : 0;
  }
  if (mode == "--extract")
    return Extract(path, file, *line.Value("--extract"), line.Has("--force"));
  if (mode == "--html") return Html(path, file, *line.Value("--html"), line.Has("--force"));
  const auto issue = IssueFile::Open(file);
  if (!issue) {
    std::cerr << ToolMessage(kTool, path.string() + " is too short for a data file") << "\n";
    return 1;
  }
  const PartNames names = NamesOf(issue->Header());
  if (mode.empty() || mode == "--tree") {
    // The default view is the summary followed by the same tree that --tree prints alone.
    if (mode.empty()) Summary(*issue);
    std::cout << "cover:\n";
    std::set<std::int64_t> open, shown;
    TreeOf(*issue, issue->Header().CoverBlockOffset, 1, open, shown);
    return 0;
  }
  if (mode == "--article" || mode == "--list") {
    const std::string text = *line.Value(mode);
    const long n = part_number;
    const std::uint16_t count =
        mode == "--article" ? issue->Header().ArticleCount : issue->Header().ListCount;
    // Compared as long before the cast to 16 bits below: 65537 would otherwise wrap to 1 and show
    // the wrong part.
    if (n < 1 || n > count) {
      std::cerr << ToolMessage(kTool, "no " + mode.substr(2) + " " + text + " (the file holds " +
                                          std::to_string(count) + ")")
                << "\n";
      return 1;
    }
    const auto number = static_cast<std::uint16_t>(n);
    const DecodedResource r = issue->ResourceAt(mode == "--article" ? issue->ArticleOffset(number)
                                                                    : issue->ListOffset(number));
    std::vector<std::string> warnings;
    try {
      if (mode == "--article") {
        const std::string name = names.Article(number);
        std::cout << ArticleSource(
            StoredArticle::Parse(r.Bytes), names,
            [&](std::size_t i) {
              // Pictures are counted from 0 here but named from 1, so the first one is the
              // article's name with "-1.png" behind it. Only the reference is printed; no picture
              // is written in this mode.
              return "pictures/" + name + "-" + std::to_string(i + 1) + ".png";
            },
            warnings);
      } else {
        std::cout << ListSource(ListResource::Parse(r.Bytes), warnings);
      }
    } catch (const ProgramExit&) {
      std::cerr << ToolMessage(kTool, "the " + mode.substr(2) + " runs past the end of its data")
                << "\n";
      return 1;
    }
    for (const auto& w : warnings) std::cerr << ToolMessage(kTool, "note: " + w) << "\n";
    // A stream that did not decode cleanly may still parse. What came out has then been printed,
    // and the exit status 1 tells that it is not sound.
    return r.Ok() ? 0 : 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return RunTool(kTool, argc, argv, kOptions, Run); }

/*
 * Tests command-line handling at two levels: the parser called directly, and the finished tools
 * run as separate processes. The parser tests share one small option table and compare either the
 * parsed options and operands or the text of the UsageError thrown. The process test doesn't use
 * that table, since each tool brings its own options; it judges a run by its exit status and by
 * how its standard output and standard error begin.
 */
#include "command_line/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_process.h"
#include "support/temp_dir.h"

namespace zemrak {
namespace {

using test_support::RunProcess;
using test_support::ToolPath;

// Each rule gives the long name, the alias (empty for none) and whether a value follows. The cases
// below lean on this mix: '--check=yes' is an error only because --check takes no value, and '-x'
// only because no rule has that alias.
constexpr OptionRule kOptions[] = {
    {"--check", "", false}, {"--article", "", true}, {"--output", "-o", true}};

// Expected options are listed in the order given and under their long name, even where the alias
// was typed; a flag carries an empty value.
TEST(CommandLineTest, OptionsAndOperandsInAnyOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> options;
    std::vector<std::string> operands;
  };
  // An option that takes a value consumes the next argument whatever it looks like, so
  // {"--article", "--check"} gives one option with the value "--check" and no flag. After "--"
  // nothing is an option any more, and the "--" itself is dropped from the operands.
  const Case cases[] = {
      {"option first", {"--check", "f"}, {{"--check", ""}}, {"f"}},
      {"option last", {"f", "--check"}, {{"--check", ""}}, {"f"}},
      {"value apart", {"--article", "3", "f"}, {{"--article", "3"}}, {"f"}},
      {"value after =", {"f", "--article=3"}, {{"--article", "3"}}, {"f"}},
      {"value that looks like an option", {"--article", "--check"}, {{"--article", "--check"}}, {}},
      {"alias", {"src", "-o", "out"}, {{"--output", "out"}}, {"src"}},
      {"empty value after =", {"--output="}, {{"--output", ""}}, {}},
      {"lone dash is an operand", {"-", "--check"}, {{"--check", ""}}, {"-"}},
      {"after -- all are operands", {"a", "--", "--check", "-o"}, {}, {"a", "--check", "-o"}},
      {"order kept",
       {"--check", "--article", "1", "--check"},
       {{"--check", ""}, {"--article", "1"}, {"--check", ""}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandLine line = ParseCommandLine(c.args, kOptions);
    EXPECT_EQ(line.Options, c.options);
    EXPECT_EQ(line.Operands, c.operands);
  }
  // Repeats are all kept, so Count gives 2, while Value answers with the last one, "2".
  const CommandLine line = ParseCommandLine({"--article", "1", "--article", "2"}, kOptions);
  EXPECT_EQ(line.Count("--article"), 2u);
  EXPECT_EQ(line.Value("--article"), "2");
  EXPECT_FALSE(line.Value("--output"));
  EXPECT_FALSE(line.Has("--check"));
}

TEST(CommandLineTest, MalformedLinesAreUsageErrors) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // Messages quote the option as typed: '-o' stays '-o' rather than becoming '--output', and
  // '--bogus=1' is cut before the '='.
  const Case cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"f", "-x"}, "unknown option '-x'"},
      {{"--bogus=1"}, "unknown option '--bogus'"},
      {{"f", "--article"}, "option '--article' needs a value"},
      {{"-o"}, "option '-o' needs a value"},
      {{"--check=yes"}, "option '--check' takes no value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      ParseCommandLine(c.args, kOptions);
      // Reached only if the parser didn't throw. The failure is not fatal, so the remaining cases
      // still run.
      ADD_FAILURE() << "no usage error";
    } catch (const UsageError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// Every tool, run as a program: --help and --version on standard output with exit status 0
// wherever they stand, usage errors on standard error with exit status 2 and the tool's name in
// front, options before or after the operands.
TEST(ToolConventionsTest, EveryToolFollowsThem) {
  struct Case {
    const char* tool;
    std::vector<std::string> args;
    int exit_code;
    const char* out_starts;  // nullptr: standard output stays empty
    const char* err_starts;  // nullptr: standard error stays empty
  };
  // Status 2 means the line itself was wrong, status 1 that it was accepted but the work failed.
  // Thus {"--", "--check"} ends in 1: --check is then a file name that can't be opened.
  const Case cases[] = {
      {"zemrak-dump", {"--help"}, 0, "usage: zemrak-dump FILE", nullptr},
      {"zemrak-dump", {"x.dat", "--check", "--help"}, 0, "usage: zemrak-dump FILE", nullptr},
      {"zemrak-dump", {"--version"}, 0, "zemrak-dump ", nullptr},
      {"zemrak-dump", {}, 2, nullptr, "zemrak-dump: no data file given\nusage: zemrak-dump"},
      {"zemrak-dump", {"a", "b"}, 2, nullptr, "zemrak-dump: more than one data file: 'b'\n"},
      {"zemrak-dump", {"x.dat", "--bogus"}, 2, nullptr, "zemrak-dump: unknown option '--bogus'\n"},
      {"zemrak-dump",
       {"x.dat", "--tree", "--check"},
       2,
       nullptr,
       "zemrak-dump: --tree and --check together\n"},
      {"zemrak-dump",
       {"x.dat", "--strict"},
       2,
       nullptr,
       "zemrak-dump: --strict goes with --check\n"},
      {"zemrak-dump",
       {"x.dat", "--article", "one"},
       2,
       nullptr,
       "zemrak-dump: --article needs a number, not 'one'\n"},
      {"zemrak-dump",
       {"--check", "missing.dat"},
       1,
       nullptr,
       "zemrak-dump: cannot open missing.dat"},
      {"zemrak-dump",
       {"missing.dat", "--check"},
       1,
       nullptr,
       "zemrak-dump: cannot open missing.dat"},
      {"zemrak-dump", {"--", "--check"}, 1, nullptr, "zemrak-dump: cannot open --check"},
      {"zemrak-make", {"--help"}, 0, "usage: zemrak-make SOURCE_DIR -o OUT_DIR\n", nullptr},
      {"zemrak-make", {"--version"}, 0, "zemrak-make ", nullptr},
      {"zemrak-make", {"src"}, 2, nullptr, "zemrak-make: no output folder given (-o OUT_DIR)\n"},
      {"zemrak-make", {"-o", "out"}, 2, nullptr, "zemrak-make: no source folder given\n"},
      {"zemrak-make",
       {"-o", "out", "src", "--output", "out2"},
       2,
       nullptr,
       "zemrak-make: -o given twice\n"},
      {"zemrak-make", {"-o", "out", "nothing-here"}, 1, nullptr, "nothing-here/issue.toml: "},
      {"zemrak-make", {"nothing-here", "--output=out"}, 1, nullptr, "nothing-here/issue.toml: "},
      {"zemrak-dcl", {"--help"}, 0, "usage: zemrak-dcl implode", nullptr},
      {"zemrak-dcl", {"--version"}, 0, "zemrak-dcl ", nullptr},
      {"zemrak-dcl", {}, 2, nullptr, "zemrak-dcl: no command given (implode or explode)\n"},
      {"zemrak-dcl", {"compress"}, 2, nullptr, "zemrak-dcl: unknown command 'compress'\n"},
      {"zemrak-dcl", {"explode", "--ascii"}, 2, nullptr, "zemrak-dcl: explode takes no options\n"},
      {"zemrak-dcl",
       {"--dict", "3000", "implode"},
       2,
       nullptr,
       "zemrak-dcl: --dict takes 1024, 2048 or 4096, not '3000'\n"},
      {"zemrak-dcl", {"explode"}, 1, nullptr, "zemrak-dcl: explode: the stream ends"},
  };
  // One directory serves all the cases, so none may leave behind a missing.dat or nothing-here
  // that a later case expects to be absent.
  test_support::TempDir dir;
  for (const Case& c : cases) {
    std::string shown = c.tool;
    for (const auto& a : c.args) shown += " " + a;
    SCOPED_TRACE(shown);
    const auto r = RunProcess(ToolPath(c.tool), c.args, dir.Path());
    EXPECT_EQ(r.exit_code, c.exit_code);
    // The null check must come first, as starts_with can't take a null pointer.
    if (c.out_starts == nullptr) {
      EXPECT_EQ(r.out, "");
    } else {
      EXPECT_TRUE(r.out.starts_with(c.out_starts)) << r.out;
    }
    if (c.err_starts == nullptr) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_TRUE(r.err.starts_with(c.err_starts)) << r.err;
    }
    // The leading newline in the search makes the usage line follow the error message instead of
    // replacing it.
    if (c.exit_code == 2) {
      EXPECT_NE(r.err.find("\nusage: " + std::string(c.tool) + " "), std::string::npos) << r.err;
    }
  }
}

}  // namespace
}  // namespace zemrak

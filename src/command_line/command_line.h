// The command-line conventions every tool follows: options before or after the operands, "--help"
// and "--version" on standard output, usage errors on standard error with exit status 2, and
// every message starting with the tool's name.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zemrak {

struct ToolInfo {
  std::string_view Name;   // "zemrak-dump"
  std::string_view Usage;  // the synopsis lines, each "usage: NAME ..." and a line end
  std::string_view Help;   // what "--help" prints after the synopsis: the options explained
};

struct OptionRule {
  std::string_view Name;   // "--article"
  std::string_view Alias;  // a short form such as "-o", or empty
  bool TakesValue = false;
};

// The options in the order given, each by its Name (aliases resolved), and the operands.
struct CommandLine {
  std::vector<std::pair<std::string, std::string>> Options;  // value empty for a flag
  std::vector<std::string> Operands;

  bool Has(std::string_view name) const;
  std::size_t Count(std::string_view name) const;
  std::optional<std::string> Value(std::string_view name) const;  // the last one given
};

// A command line the tool cannot run: reported with the synopsis, exit status 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Options and operands in any order. A value follows its option as the next argument or after
// "=" ("--article 3", "--article=3", "-o DIR"); "--" makes every later argument an operand, and
// "-" alone is an operand. Throws UsageError for an unknown option, a missing value or a value
// given to a flag.
CommandLine ParseCommandLine(const std::vector<std::string>& args,
                             std::span<const OptionRule> options);

// The version every tool reports.
std::string_view ToolVersion();

// Runs a tool's body under the conventions. "--help" or "--version" anywhere among the options
// answers on standard output with exit status 0 and runs nothing else. A UsageError from the
// parse or the body is reported on standard error as "NAME: message" and the synopsis, exit
// status 2; a failed file operation as "NAME: PATH: reason", any other exception as
// "NAME: message", exit status 1. Otherwise the body's result.
int RunTool(const ToolInfo& tool, int argc, char** argv, std::span<const OptionRule> options,
            const std::function<int(const CommandLine&)>& body);

// "NAME: " and the message, for the tool's own reports on standard error.
std::string ToolMessage(const ToolInfo& tool, std::string_view message);

}  // namespace zemrak

/*
 * Turns a tool's arguments into options and operands, runs the tool's body on them and maps what
 * is thrown to a message and an exit status. RunTool scans the raw arguments for a help or version
 * request before ParseCommandLine checks them against the rules, so a line that would not parse
 * still gets its answer. Parsing and body share one try block, so a UsageError from either ends
 * the same way.
 */
#include "command_line/command_line.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <iostream>

#ifndef ZEMRAK_VERSION
#define ZEMRAK_VERSION "unknown"
#endif

namespace zemrak {

bool CommandLine::Has(std::string_view name) const { return Count(name) > 0; }

std::size_t CommandLine::Count(std::string_view name) const {
  return static_cast<std::size_t>(std::count_if(
      Options.begin(), Options.end(), [&](const auto& option) { return option.first == name; }));
}

std::optional<std::string> CommandLine::Value(std::string_view name) const {
  // Searched from the back, so that of "-o a -o b" the value is "b".
  for (auto it = Options.rbegin(); it != Options.rend(); ++it) {
    if (it->first == name) return it->second;
  }
  return std::nullopt;
}

CommandLine ParseCommandLine(const std::vector<std::string>& args,
                             std::span<const OptionRule> options) {
  CommandLine line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      line.Operands.insert(line.Operands.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                           args.end());
      break;
    }
    // An empty argument counts as an operand too.
    if (arg.size() < 2 || arg[0] != '-') {
      line.Operands.push_back(arg);
      continue;
    }
    // Only long options split at "=": "--article=3" gives "--article" and "3", while "-o=DIR" is
    // looked up whole. Without a split, npos makes substr take the whole argument.
    const std::size_t equals = arg.starts_with("--") ? arg.find('=') : std::string::npos;
    const std::string name = arg.substr(0, equals);
    const auto rule = std::find_if(options.begin(), options.end(), [&](const OptionRule& o) {
      return o.Name == name || (!o.Alias.empty() && o.Alias == name);
    });
    if (rule == options.end()) throw UsageError("unknown option '" + name + "'");
    std::string value;
    if (equals != std::string::npos) {
      if (!rule->TakesValue) throw UsageError("option '" + name + "' takes no value");
      value = arg.substr(equals + 1);
    } else if (rule->TakesValue) {
      if (i + 1 >= args.size()) throw UsageError("option '" + name + "' needs a value");
      // The next argument is taken whatever it looks like, even "--"; the increment keeps it from
      // being parsed again.
      value = args[++i];
    }
    line.Options.emplace_back(std::string(rule->Name), std::move(value));
  }
  return line;
}

std::string_view ToolVersion() { return ZEMRAK_VERSION; }

std::string ToolMessage(const ToolInfo& tool, std::string_view message) {
  return std::string(tool.Name) + ": " + std::string(message);
}

int RunTool(const ToolInfo& tool, int argc, char** argv, std::span<const OptionRule> options,
            const std::function<int(const CommandLine&)>& body) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Asked for help or the version, the tool answers whatever else the line holds.
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") {
      std::cout << tool.Usage << "\n" << tool.Help;
      // Flushed before the stream is tested, so that a failed write shows in the exit status.
      std::cout.flush();
      return std::cout ? 0 : 1;
    }
    if (arg == "--version") {
      std::cout << tool.Name << " " << ToolVersion() << "\n";
      std::cout.flush();
      return std::cout ? 0 : 1;
    }
  }
  // The handlers go from derived to base: std::exception first would catch the other two as well.
  try {
    return body(ParseCommandLine(args, options));
  } catch (const UsageError& e) {
    std::cerr << ToolMessage(tool, e.what()) << "\n" << tool.Usage;
    return 2;
  } catch (const std::filesystem::filesystem_error& e) {
    // The path and the system's reason, without the library's wording around them.
    std::cerr << ToolMessage(tool, (e.path1().empty() ? "" : e.path1().string() + ": ") +
                                       e.code().message())
              << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << ToolMessage(tool, e.what()) << "\n";
    return 1;
  }
}

}  // namespace zemrak

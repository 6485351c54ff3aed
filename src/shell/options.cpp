/*
 * Keeps one process-wide parameter list and searches it by option name. SetCommandLine replaces
 * the list, and until it is called FindOption finds nothing.
 */
#include "shell/options.h"

#include <algorithm>

namespace zemrak {
namespace {

constexpr std::size_t kSignificantChars = 127;

std::vector<std::string>& Parameters() {
  static std::vector<std::string> parameters;
  return parameters;
}

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// With the name "nomusic", both "/NoMusic" and "-NOMUSIC2" match, while "nomusic" does not, as its
// first letter is skipped.
bool Carries(std::string_view parameter, std::string_view name) {
  parameter = parameter.substr(0, kSignificantChars);
  name = name.substr(0, kSignificantChars);
  // substr(1) on an empty view would throw.
  if (parameter.empty()) return false;
  const std::string_view rest = parameter.substr(1);
  // std::equal takes its length from the name alone, so a shorter rest would be read past its end.
  if (rest.size() < name.size()) return false;
  return std::equal(name.begin(), name.end(), rest.begin(),
                    [](char a, char b) { return AsciiUpper(a) == AsciiUpper(b); });
}

}  // namespace

void SetCommandLine(std::vector<std::string> parameters) { Parameters() = std::move(parameters); }

int FindOption(std::string_view name) {
  const std::vector<std::string>& parameters = Parameters();
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    if (Carries(parameters[i], name)) return static_cast<int>(i + 1);
  }
  return 0;
}

}  // namespace zemrak

/*
 * Keeps the banner and the credits as UTF-8 literals, turns them into CP866 lines on first use and
 * sends those lines to a TextFile. BannerLines and CreditLines hold the finished vectors in
 * function statics, so the two writers only loop over them. A literal that CP866 cannot hold is
 * not caught at compile time: it surfaces as the std::logic_error of Cp866 when the lines are
 * first made.
 */
#include "runtime/banner.h"

#include <array>

#include "runtime/cp866.h"

namespace zemrak {
namespace {

// The magazine's title in block letters between bars, with scattered shades; 15 lines of 78
// characters each.
constexpr std::array<std::string_view, kBannerLines> kBannerUtf8 = {
    "    ░           ■       ░   ░■    ■         ░    ░  ░  ■ ▒■  ░ ░      ▒ ░     ",
    "           ░    ▓░▒            ▒               ░ ░░ ░    ░■       ░ ▒  ▒ ░░   ",
    "▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀",
    "▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄",
    " ▄████████▄                                                                   ",
    "▀▀▀      ███                                                                  ",
    "        ▄██▀   ▄██████▄▄   ███▄   ▄███    █████████▄    ▄███████▄   ███   ▄██▀",
    "   ██████▄    ███     ███  ███▀█▄█▀███    ███     ███    ▄▄▄▄▄▄███  ███ ▄██▀  ",
    "        ▀██▄  ███████████  ███  ▀  ███    ███     ███  ▄██▀▀▀▀▀███  ██████    ",
    "███      ███  ███     ▄▄▄  ███     ███    ███▄▄▄▄▄██▀  ███    ▄███  ███ ▀██▄  ",
    " ▀████████▀    ▀███████▀   ███     ███    ███▀▀▀▀▀▀     ▀██████▀██  ███   ▀██▄",
    "                                          ███                                 ",
    "                                          ▀▀▀                                 ",
    "▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀",
    "  ▒ ░       ▒       ░    ░     ░░   ░▓ ░     ░ ░   ░░ ░ ▒ ▒       ▒     ▓     ",
};

// Both lengths count CP866 bytes, one per character; total_length covers the whole line, leading
// spaces and padding included.
struct CreditLine {
  std::size_t leading_spaces;
  std::string_view role;  // the "p" of the editor's and the layout's roles is the Latin letter
  std::string_view name;
  std::size_t total_length;
};

constexpr std::array<CreditLine, 3> kCredits = {{
    {19, "Идея/Дизайн/Главный pедактоp", "Андрей Ветров", 78},
    {26, "Кодинг", "Кирилл Лазарев", 78},
    {7, "Компьютеpная веpстка/Устранение глюков/Редактор", "Ольга Миронова", 79},
}};

}  // namespace

const std::vector<std::string>& BannerLines() {
  // The lambda runs once, under the static's own initialisation guard, and the vector is const, so
  // the returned reference stays good for later calls.
  static const std::vector<std::string> lines = [] {
    std::vector<std::string> made;
    made.reserve(kBannerUtf8.size());
    for (std::string_view line : kBannerUtf8) made.push_back(Cp866(line));
    return made;
  }();
  return lines;
}

const std::vector<std::string>& CreditLines() {
  static const std::vector<std::string> lines = [] {
    std::vector<std::string> made;
    for (const CreditLine& credit : kCredits) {
      std::string line(credit.leading_spaces, ' ');
      line += Cp866(credit.role);
      line += " - ";
      line += Cp866(credit.name);
      // Padding has to follow the conversion, since in UTF-8 a Cyrillic letter takes two bytes and
      // the count would be off. For the second credit 26 + 6 + 3 + 14 = 49, so 29 spaces bring it
      // to 78. A text longer than total_length would be cut here.
      line.resize(credit.total_length, ' ');
      made.push_back(std::move(line));
    }
    return made;
  }();
  return lines;
}

void WriteBanner(TextFile& file) {
  for (const std::string& line : BannerLines()) file.WriteLine(line);
}

void WriteCredits(TextFile& file) {
  for (const std::string& line : CreditLines()) file.WriteLine(line);
  file.WriteLine("");
}

}  // namespace zemrak

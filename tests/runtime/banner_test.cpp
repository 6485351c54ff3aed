/*
 * Checks the title block from BannerLines and the credits from CreditLines, both held as code page
 * 866 bytes. One test fixes the block's size and which characters its rows may use; the other
 * fixes where each credit's role and name stand. Apart from three solid rows, the drawing is not
 * compared, and neither are the names, so both can change within these limits.
 */
#include "runtime/banner.h"

#include <gtest/gtest.h>

#include "runtime/cp866.h"

namespace zemrak {
namespace {

TEST(Banner, HasTheShapeOfTheTitleBlock) {
  const std::vector<std::string> lines = BannerLines();
  ASSERT_EQ(lines.size(), 15u);
  // One byte is one column, so size() below measures the width.
  const std::string kAllowed = " \xB0\xB1\xB2\xDB\xDC\xDD\xDE\xDF\xFE";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(lines[i].size(), 78u);
    EXPECT_EQ(lines[i].find_first_not_of(kAllowed), std::string::npos);
  }
  EXPECT_EQ(lines[2], std::string(78, '\xDF'));
  EXPECT_EQ(lines[3], std::string(78, '\xDC'));
  EXPECT_EQ(lines[13], std::string(78, '\xDF'));
  // The second check is needed because a blank row would pass the first.
  for (std::size_t i : {0u, 1u, 14u}) {
    EXPECT_EQ(lines[i].find_first_not_of(" \xB0\xB1\xB2\xFE"), std::string::npos);
    EXPECT_NE(lines[i].find_first_not_of(' '), std::string::npos);
  }
  for (std::size_t i = 4; i <= 12; ++i)
    EXPECT_NE(lines[i].find_first_not_of(' '), std::string::npos);
}

TEST(Banner, CreditLinesKeepTheirLayout) {
  const std::vector<std::string> lines = CreditLines();
  ASSERT_EQ(lines.size(), 3u);
  struct Case {
    std::size_t spaces;
    std::string role;
    std::size_t length;
  };
  // Lengths count converted bytes: the first role takes 31, so its name starts at column 19 + 31 =
  // 50 and has at most 28 columns before the line ends at 78.
  const Case kCases[] = {
      {19, "Идея/Дизайн/Главный pедактоp - ", 78},
      {26, "Кодинг - ", 78},
      {7, "Компьютеpная веpстка/Устранение глюков/Редактор - ", 79},
  };
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(lines[i].size(), kCases[i].length);
    EXPECT_EQ(lines[i].find_first_not_of(' '), kCases[i].spaces);
    // The whole line: spaces, the role, a name of letters, spaces and dots, spaces to the end.
    const std::string& line = lines[i];
    const std::string role = Cp866(kCases[i].role);
    EXPECT_EQ(line.substr(0, kCases[i].spaces), std::string(kCases[i].spaces, ' '));
    ASSERT_EQ(line.substr(kCases[i].spaces, role.size()), role);
    const std::size_t name_start = kCases[i].spaces + role.size();
    const std::size_t name_end = line.find_last_not_of(' ') + 1;
    // Without a name the last non-space is the role's dash, which puts name_end below name_start,
    // and the unsigned length for substr would wrap.
    ASSERT_GT(name_end, name_start + 1) << "no name";
    const std::string name = line.substr(name_start, name_end - name_start);
    for (const char c : name) {
      // Where char is signed, codes from 80h up are negative and would miss both ranges.
      const auto code = static_cast<unsigned char>(c);
      EXPECT_TRUE(c == ' ' || c == '.' || c == '-' || (code >= 0x80 && code <= 0xAF) ||
                  (code >= 0xE0 && code <= 0xF1) || (c >= 'A' && c <= 'Z') ||
                  (c >= 'a' && c <= 'z'))
          << "code " << int(code) << " in the name";
    }
    EXPECT_NE(name.front(), ' ');
  }
  // The "p" of "pедактоp" is the Latin letter.
  EXPECT_EQ(lines[0][19 + Cp866("Идея/Дизайн/Главный ").size()], 'p');
}

}  // namespace
}  // namespace zemrak

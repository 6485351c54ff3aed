/*
 * Generates a complete small set of issue sources from code alone, with nothing random, so each
 * run yields the same pictures, animations, tune and texts. WriteFixtureSources lays out the
 * folders and fills them, taking indexed pictures and animation frames from the pattern
 * generators, the module from TinyS3m and the truecolour pictures from its own loops. The texts
 * refer to those files and to one another by name, so a renamed file or article has to be changed
 * in each text that names it.
 */
#include "issue_build/issue_fixture.h"

#include <png.h>

#include <fstream>
#include <stdexcept>

#include "issue_build/picture_files.h"

namespace zemrak::test_support {

namespace fs = std::filesystem;

// The seed shifts both the indices and the palette, so pictures made with different seeds differ
// in both. With seed 1 the pixel at x 64, y 3 gets (16 + 1 + 7) ^ 3 = 27; larger sums wrap to a
// byte.
IndexedPictureRecord PatternPicture(std::uint16_t width, std::uint16_t height, unsigned seed) {
  IndexedPictureRecord p;
  p.Width = width;
  p.Height = height;
  // Widened first, because two 16-bit sides multiply as int and a very large picture would
  // overflow it.
  p.Indices.resize(std::size_t{width} * height);
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      p.Indices[y * width + x] =
          static_cast<std::uint8_t>((x / 4 + y / 3 + seed * 7) ^ (x * y / 64));
    }
  }
  for (unsigned i = 0; i < 256; ++i) {
    p.Palette[3 * i] = static_cast<std::uint8_t>(i + seed * 13);
    p.Palette[3 * i + 1] = static_cast<std::uint8_t>(255 - i);
    p.Palette[3 * i + 2] = static_cast<std::uint8_t>((i * 5 + seed) & 0xFF);
  }
  return p;
}

// The width must be above 40 and the height at least 60: the square covers rows 20 to 59, and its
// left edge is taken modulo width - 40 to keep it inside the picture. At width 200, frame 15 has
// it at columns 150 to 189, and frame 16 would start again at column 0.
std::vector<IndexedPictureRecord> MovingSquareFrames(std::size_t count, std::uint16_t width,
                                                     std::uint16_t height, unsigned seed) {
  std::vector<IndexedPictureRecord> frames;
  IndexedPictureRecord base = PatternPicture(width, height, seed);
  for (std::size_t f = 0; f < count; ++f) {
    IndexedPictureRecord frame = base;
    for (std::size_t y = 20; y < 60; ++y) {
      for (std::size_t x = 10 * f % (width - 40); x < 10 * f % (width - 40) + 40; ++x) {
        frame.Indices[y * width + x] = static_cast<std::uint8_t>(200 + f);
      }
    }
    frame.Indices[0] = 0;  // a transparent corner
    if (f % 5 == 4) frame.Palette[3 * 200] = static_cast<std::uint8_t>(f * 9);  // palette change
    // Carries a palette change on to the later frames: the red of entry 200 becomes 36 in frame 4
    // and stays so until frame 9 makes it 81. The pixels are not carried over, so each frame shows
    // one square.
    base.Palette = frame.Palette;
    frames.push_back(std::move(frame));
  }
  return frames;
}

// The pixels are four bytes each in tightly packed rows, which is what the stride of 0 tells
// libpng; the buffer must hold width * height * 4 bytes, as its size is not checked here.
void WriteRgbaPng(const fs::path& path, std::uint32_t width, std::uint32_t height,
                  const std::vector<std::uint8_t>& rgba) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr)) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

// The 96-byte header is followed by two orders and one two-byte pattern pointer, ending at byte
// 100; the pattern starts at the next multiple of 16, since pointers count paragraphs. Multi-byte
// fields are little-endian, and their high bytes stay zero from the fill.
std::vector<std::uint8_t> TinyS3m() {
  std::vector<std::uint8_t> m(112 + 66, 0);
  const std::string name = "fixture tune";
  std::copy(name.begin(), name.end(), m.begin());
  m[28] = 0x1A;
  m[29] = 16;
  m[32] = 2;     // orders
  m[34] = 0;     // instruments
  m[36] = 1;     // patterns
  m[40] = 0x20;  // made by version 3.20
  m[41] = 0x13;
  m[42] = 2;  // unsigned samples
  m[44] = 'S';
  m[45] = 'C';
  m[46] = 'R';
  m[47] = 'M';
  m[48] = 64;
  m[49] = 6;
  m[50] = 125;
  m[51] = 0xB0;
  // The first four channels get 0, 1, 8 and 9; the other 28 get 255, which marks them unused.
  for (int c = 0; c < 32; ++c)
    m[64 + c] = c < 4 ? static_cast<std::uint8_t>(c < 2 ? c : c + 6) : 255;
  m[96] = 0;    // order 0: pattern 0
  m[97] = 255;  // end of song
  m[98] = 7;    // pattern 0 at paragraph 7 (byte 112)
  m[112] = 66;  // packed pattern: its length, then 64 empty rows
  return m;
}

// Binary mode keeps line ends and UTF-8 bytes as given, and an existing file is replaced.
void WriteTextFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

void WriteFixtureSources(const fs::path& dir) {
  // Made before anything else, because neither the PNG writer above nor the plain stream that
  // saves the tune creates folders.
  for (const char* folder :
       {"pictures", "animations/info", "articles", "sections", "lists", "music"}) {
    fs::create_directories(dir / folder);
  }
  WritePalettePng(dir / "pictures/title.png", PatternPicture(640, 480, 1), PictureRole::Opaque);
  WritePalettePng(dir / "pictures/list.png", PatternPicture(640, 480, 3), PictureRole::Opaque);
  // The information picture as wide as the panel that slides in, the backdrop down to the text:
  // with full-screen ones the reader's memory would not hold two articles over the panel.
  WritePalettePng(dir / "pictures/info.png", PatternPicture(204, 480, 4), PictureRole::Opaque);
  WritePalettePng(dir / "pictures/backdrop.png", PatternPicture(640, 90, 5), PictureRole::Opaque);
  // The cover as a truecolour picture, which the compiler quantises.
  std::vector<std::uint8_t> rgba(640 * 480 * 4);
  // The channels peak at 213, 239 and 223, so none wraps, and the picture has far more than 256
  // colours.
  for (std::size_t i = 0; i < 640 * 480; ++i) {
    rgba[4 * i] = static_cast<std::uint8_t>(i % 640 / 3);
    rgba[4 * i + 1] = static_cast<std::uint8_t>(i / 640 / 2);
    rgba[4 * i + 2] = static_cast<std::uint8_t>((i % 640 + i / 640) / 5);
    rgba[4 * i + 3] = 255;
  }
  WriteRgbaPng(dir / "pictures/cover.png", 640, 480, rgba);
  // Cover entries: truecolour with a transparent border and an opaque black inside it.
  for (int k = 1; k <= 4; ++k) {
    std::vector<std::uint8_t> entry(120 * 60 * 4, 0);
    for (std::size_t y = 0; y < 60; ++y) {
      for (std::size_t x = 0; x < 120; ++x) {
        std::uint8_t* p = &entry[4 * (y * 120 + x)];
        // The box spans columns 10 to 109 and rows 10 to 49, with its black strip in columns 10 to
        // 19. Border pixels keep the gradient's colours, so alpha alone makes them transparent.
        const bool inside = x >= 10 && x < 110 && y >= 10 && y < 50;
        const bool black = inside && x < 20;
        p[0] = black ? 0 : static_cast<std::uint8_t>(60 * k);
        p[1] = black ? 0 : static_cast<std::uint8_t>(2 * x);
        p[2] = black ? 0 : static_cast<std::uint8_t>(4 * y);
        p[3] = inside ? 255 : 0;
      }
    }
    WriteRgbaPng(dir / ("pictures/entry-" + std::to_string(k) + ".png"), 120, 60, entry);
  }
  WritePalettePng(dir / "pictures/chip.png", PatternPicture(64, 40, 6),
                  PictureRole::TransparentIndex0);
  WritePalettePng(dir / "pictures/logo.png", PatternPicture(96, 32, 7),
                  PictureRole::TransparentIndex0);

  // The exit animation's palette flashes on two frames and comes back after each.
  auto exit_frames = MovingSquareFrames(16, 200, 160, 8);
  // Drops the generator's own lasting palette changes, leaving the two flashes below as the only
  // ones.
  for (auto& frame : exit_frames) frame.Palette = exit_frames.front().Palette;
  // The XOR turns the green of entry 201 from 54 into 99. Each frame owns its palette, so the next
  // one shows 54 again.
  for (std::size_t f : {5, 11}) exit_frames[f].Palette[3 * 201 + 1] ^= 0x55;
  WriteAnimationGif(dir / "animations/exit.gif", exit_frames, 50);
  const auto info_frames = MovingSquareFrames(12, 200, 160, 9);
  for (std::size_t f = 0; f < info_frames.size(); ++f) {
    // Numbers run from 1 to 12 without padding, so plain name order would put frame10 before
    // frame2.
    WritePalettePng(dir / ("animations/info/frame" + std::to_string(f + 1) + ".png"),
                    info_frames[f], PictureRole::Opaque);
  }
  const auto module = TinyS3m();
  std::ofstream(dir / "music/tune.s3m", std::ios::binary)
      .write(reinterpret_cast<const char*>(module.data()),
             static_cast<std::streamsize>(module.size()));

  WriteTextFile(dir / "issue.toml", R"(# The fixture issue
info_article = "info"
music = "music/tune.s3m"
cover_title = "Обложка"

[pictures]
title = "pictures/title.png"
cover = "pictures/cover.png"
list_background = "pictures/list.png"
info_panel = "pictures/info.png"
article_backdrop = "pictures/backdrop.png"

[animations]
exit = "animations/exit.gif"
info = "animations/info"

[[cover]]
section = "main"
picture = "pictures/entry-1.png"
title = "Главное"

[[cover]]
section = "hardware"
picture = "pictures/entry-2.png"

[[cover]]
section = "main"
picture = "pictures/entry-3.png"

[[cover]]
section = "hardware"
picture = "pictures/entry-4.png"
)");
  // The sections link to each other in a circle, and the article "long" is listed in both under
  // different titles.
  WriteTextFile(dir / "sections/main.txt", R"(title: Главный раздел
# the editorial first
heading Слово редактора
article editorial   От редакции
section hardware    Железо и "программы"
list    sizes       Размеры
article long        "  Длинная статья  "
list    self        Этот номер
)");
  WriteTextFile(dir / "sections/hardware.txt",
                "article long Статья о режимах VESA\nsection main Назад к главному\n");
  WriteTextFile(dir / "lists/sizes.tsv",
                "Размеры ресурсов\nСтатьи\t1200\tбайт\nКартинки\t32000\tбайт\nПусто\t0\n");
  // Values here are written as expressions after an equals sign, where the other list has plain
  // numbers.
  WriteTextFile(dir / "lists/self.tsv",
                "Этот номер\nВесь файл\t=size file /1024\tКБ\nЭтот список\t=size list self\tбайт\n"
                "Статьи\t=count articles\nОбложка\t=size picture cover /1024\tКБ\n");
  // A raw string, so the backslashes reach the file as typed; a closing bracket directly followed
  // by a double quote would end it early.
  WriteTextFile(dir / "articles/editorial.txt", R"(title: От редакции
---
@X1EДорогие читатели!@X07 Перед вами номер, собранный из исходников.
Ссылка на [длинную статью](long) и еще одна: [сведения](info).
![pictures/chip.png]         Картинка слева, текст справа от нее.
                        Вторая строка рядом с картинкой.
                        Третья.
Картинка-ссылка: ![pictures/logo.png](long)
Экранированные \[скобки\] и обратная косая черта C:\DOS\ и \\[.
Знаки: ± ≥ ≤ ° √ © ■ ☺ ♥ - и все.
)");
  // The lambda is called on the spot. Numbering makes each of the 120 lines unique, and the link
  // back comes after the last of them.
  WriteTextFile(dir / "articles/long.txt", [] {
    std::string text = "title: Длинная статья\n---\n";
    for (int i = 1; i <= 120; ++i)
      text += "Строка номер " + std::to_string(i) + " длинной статьи.\n";
    text += "Назад: [От редакции](editorial)\n";
    return text;
  }());
  // The article that info_article names in issue.toml; its lines keep within 30 characters.
  WriteTextFile(dir / "articles/info.txt", R"(title: Сведения
---
Журнал "Земрак"
Номер собран zemrak-make.
@X1FУзкая колонка в 30 знаков.
[От редакции](editorial)
)");
}

}  // namespace zemrak::test_support

#include "artwork.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "issue_build/picture_files.h"

namespace zemrak::sample {

namespace {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr int kBackdropHeight = 86;

// A small deterministic generator for stars and noise, the same on every build.
class Lcg {
 public:
  explicit Lcg(std::uint32_t seed) : state_(seed) {}
  std::uint32_t Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_ >> 8;
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }

 private:
  std::uint32_t state_;
};

// Text centred on column cx.
int CenteredX(const std::string& utf8, int cx, int scale_x) {
  return cx - Canvas::TextWidth(utf8, scale_x) / 2;
}

// Text with a drop shadow.
void ShadowText(Canvas& c, int x, int y, const std::string& utf8, int sx, int sy, const Ink& ink,
                std::uint8_t shadow = kNearBlack, int offset = 1) {
  c.Text(x + offset, y + offset, utf8, sx, sy, Solid(shadow));
  c.Text(x, y, utf8, sx, sy, ink);
}

// The magazine's logo lettering: big glyphs of the reader's font with an extruded violet shadow,
// a steel outline and a fire gradient inside.
void Logo(Canvas& c, int x, int y, int sx, int sy, const std::string& text = "ЗЕМРАК") {
  const int depth = std::max(3, sx);
  for (int d = depth; d >= 1; --d) {
    c.Text(x + d, y + d, text, sx, sy, Solid(Shade(Ramp::Violet, 4 + (depth - d) * 8 / depth)));
  }
  for (const auto& [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
    c.Text(x + dx, y + dy, text, sx, sy, VerticalRamp(Ramp::Steel, y, 30, y + 16 * sy, 12));
  }
  // Capitals stand on rows 2 to 11 of a glyph; the gradient spans those rows.
  c.Text(x, y, text, sx, sy, VerticalRamp(Ramp::Fire, y + 2 * sy, 30, y + 12 * sy, 9));
}

void StarrySky(Canvas& c, int y0, int y1, std::uint32_t seed) {
  c.FillRect(0, y0, c.Width(), y1, VerticalRamp(Ramp::Night, y0, 1, y1, 13));
  Lcg random(seed);
  for (int i = 0; i < 260; ++i) {
    const int x = random.Below(c.Width()), y = y0 + random.Below(std::max(1, y1 - y0));
    const int level = 14 + random.Below(18);
    c.Set(x, y, Shade(Ramp::Steel, level));
    if (level > 28) {
      c.Set(x + 1, y, Shade(Ramp::Steel, level - 10));
      c.Set(x - 1, y, Shade(Ramp::Steel, level - 10));
      c.Set(x, y + 1, Shade(Ramp::Steel, level - 10));
      c.Set(x, y - 1, Shade(Ramp::Steel, level - 10));
    }
  }
}

// A floor of violet tiles in perspective, vanishing at (cx, y0).
void PerspectiveFloor(Canvas& c, int y0, int cx) {
  c.FillRect(0, y0, c.Width(), c.Height(), VerticalRamp(Ramp::Violet, y0, 2, c.Height(), 9));
  const std::uint8_t line = Shade(Ramp::Violet, 22);
  for (int k = -16; k <= 16; ++k) {
    const double bottom_x = cx + k * 90.0;
    for (int y = y0; y < c.Height(); ++y) {
      const double t = (y - y0) / double(c.Height() - y0);
      c.Set(static_cast<int>(std::lround(cx + (bottom_x - cx) * t)), y, line);
    }
  }
  for (int n = 1; n < 12; ++n) {
    const int y = y0 + static_cast<int>(std::lround((c.Height() - y0) * (n * n) / 121.0));
    c.FillRect(0, y, c.Width(), y + 1, Solid(Shade(Ramp::Violet, 14 + n)));
  }
  c.FillRect(0, y0, c.Width(), y0 + 1, Solid(Shade(Ramp::Fire, 24)));
}

// A plate of the cover's menu, filling the slanted hit strip of entry k, 2 rows and 6 columns in.
void SlantedPlate(Canvas& c, int k, bool lit) {
  const auto [x1, y1] = kCoverEntryCorners[k];
  const int left = x1 + 6, right = x1 + kCoverEntryWidth - 6;
  const int top = y1 + kCoverStripTop + 2, bottom = y1 + kCoverEntryHeight - 2;
  for (int x = left; x < right; ++x) {
    const int d = CoverSlant(x);
    for (int y = top + d; y < bottom + d; ++y) {
      const int v = y - (top + d), height = bottom - top;
      std::uint8_t index;
      if (v == 0 || x == left) {
        index = lit ? kWhite : Shade(Ramp::Gold, 20);
      } else if (v == height - 1 || x == right - 1) {
        index = lit ? Shade(Ramp::Fire, 6) : Shade(Ramp::Violet, 3);
      } else if (lit) {
        index = DitheredShade(Ramp::Fire, 26 - 14.0 * v / height, x, y);
      } else {
        index = DitheredShade(Ramp::Violet, 12 - 6.0 * v / height, x, y);
      }
      c.Set(x, y, index);
    }
  }
}

const char* const kCoverLabels[4] = {"РЕДАКЦИЯ", "ЖЕЛЕЗО", "ПРОГРАММЫ", "СПРАВКА"};

void SlantedLabel(Canvas& c, int k, bool lit) {
  const auto [x1, y1] = kCoverEntryCorners[k];
  const std::string label = kCoverLabels[k];
  const int x = x1 + 40;
  const int y = y1 + kCoverStripTop;  // glyph rows 2 to 11 at scale 2: ink 4 to 23 below y
  const auto slant = [](int px) { return CoverSlant(px); };
  c.Text(x + 2, y + 3, label, 2, 2, Solid(lit ? Shade(Ramp::Fire, 2) : kNearBlack), slant);
  c.Text(x, y + 1, label, 2, 2,
         lit ? Solid(kWhite) : Ink([](int, int) { return Shade(Ramp::Steel, 19); }), slant);
  // The entry's number at its left end, and an arrow on the lit one.
  const std::string number = std::to_string(k + 1);
  c.Text(x1 + 14, y + 1, lit ? "\u25BA" : number, 2, 2,
         Solid(lit ? kPureYellow : Shade(Ramp::Gold, 24)), slant);
}

// A sunken socket on the cover for an animated item.
void Socket(Canvas& c, int x0, int y0, int x1, int y1) {
  c.FillRect(x0, y0, x1, y1, VerticalRamp(Ramp::Night, y0, 2, y1, 6));
  c.Bevel(x0, y0, x1, y1, 3, Shade(Ramp::Steel, 26), Shade(Ramp::Steel, 6), true);
}

Canvas Cover() {
  Canvas c(kScreenWidth, kScreenHeight);
  {
    StarrySky(c, 0, 300, 7);
    PerspectiveFloor(c, 300, 320);
    Logo(c, CenteredX("ЗЕМРАК", 320, 6), -8, 6, 6);
    const std::string subtitle = "компьютерный журнал \u2219 выпуск 6";
    ShadowText(c, CenteredX(subtitle, 320, 1), 84, subtitle, 1, 1, Solid(Shade(Ramp::Gold, 28)));
    Socket(c, 0, 311, 202, 473);
    Socket(c, 447, 344, 640, 480);
    const std::string keys = "F1 - о журнале   Esc - выход";
    ShadowText(c, CenteredX(keys, 322, 1), 455, keys, 1, 1, Solid(Shade(Ramp::Steel, 26)));
  }
  for (int k = 0; k < 4; ++k) {
    SlantedPlate(c, k, false);
    SlantedLabel(c, k, false);
  }
  return c;
}

// The highlight of entry k: its lit plate alone, cut out at the entry's corner, transparent
// around the plate.
Canvas CoverHighlight(int k) {
  Canvas c(kScreenWidth, kScreenHeight);
  SlantedPlate(c, k, true);
  SlantedLabel(c, k, true);
  const auto [x1, y1] = kCoverEntryCorners[k];
  return c.Crop(x1, y1, kCoverEntryWidth, kCoverEntryHeight);
}

Canvas TitlePicture() {
  Canvas c(kScreenWidth, kScreenHeight);
  StarrySky(c, 0, 330, 11);
  PerspectiveFloor(c, 330, 320);
  // Chrome bars above and below the logo.
  for (const int y : {96, 262}) {
    c.FillRect(40, y, 600, y + 10, VerticalRamp(Ramp::Steel, y, 30, y + 10, 8));
  }
  Logo(c, CenteredX("ЗЕМРАК", 320, 10), 80, 10, 11);
  const std::string line1 = "ЭЛЕКТРОННЫЙ КОМПЬЮТЕРНЫЙ ЖУРНАЛ";
  ShadowText(c, CenteredX(line1, 320, 2), 46, line1, 2, 2, VerticalRamp(Ramp::Cyan, 46, 31, 78, 14),
             kNearBlack, 2);
  const std::string line2 = "ВЫПУСК 6 \u2219 ОБРАЗЦОВЫЙ НОМЕР";
  ShadowText(c, CenteredX(line2, 320, 2), 282, line2, 2, 2,
             VerticalRamp(Ramp::Gold, 282, 31, 314, 16), kNearBlack, 2);
  const std::string line3 = "нажмите любую клавишу";
  ShadowText(c, CenteredX(line3, 320, 1), 440, line3, 1, 1, Solid(Shade(Ramp::Steel, 28)));
  return c;
}

// The chart view's two strips come from columns 2 to 81 and rows 0 to 360; the left strip's
// blinking line falls on column 80, the mirrored right one's on column 79.
Canvas ListBackground() {
  Canvas c(kScreenWidth, kScreenHeight);
  constexpr int kLeft = 2, kRight = 82, kBottom = 361;
  // A steel column with cut corners.
  c.FillRect(kLeft, 0, kRight, kBottom, HorizontalRamp(Ramp::Steel, kLeft, 10, kRight, 22));
  c.Bevel(kLeft, 0, kRight, kBottom, 2, Shade(Ramp::Steel, 30), Shade(Ramp::Steel, 4));
  for (int i = 0; i < 6; ++i) {
    for (int j = 0; j < 6 - i; ++j) {
      c.Set(kLeft + j, i, kBlack);
      c.Set(kLeft + j, kBottom - 1 - i, kBlack);
    }
  }
  // The groove of the blinking line.
  c.FillRect(78, 12, 82, 350, Solid(Shade(Ramp::Steel, 3)));
  // A level meter: bars of varying length, green turning to fire at the top.
  Lcg random(5);
  for (int row = 0; row < 24; ++row) {
    const int y = 20 + row * 14;
    const int length = 14 + random.Below(48);
    c.FillRect(10, y, 72, y + 10, Solid(Shade(Ramp::Night, 3)));
    const Ramp ramp = row < 6 ? Ramp::Fire : Ramp::Green;
    c.FillRect(10, y, 10 + length, y + 10, HorizontalRamp(ramp, 10, 12, 72, 30));
    c.Bevel(9, y - 1, 73, y + 11, 1, Shade(Ramp::Steel, 6), Shade(Ramp::Steel, 28));
  }
  // Rivets.
  for (const int y : {8, 352}) {
    for (const int x : {12, 66}) {
      c.FillEllipse(x, y, 3, 3, Solid(Shade(Ramp::Steel, 28)));
      c.Set(x, y, Shade(Ramp::Steel, 8));
    }
  }
  return c;
}

// The information panel: columns 2 to 202 slide in from the left; its text rows start at y 30.
// The picture ends one column after the panel's edge: what lies right of it would never show, and
// would only take the reader's memory while the panel is open. (An even width: the reader moves
// even byte counts, and a band of an odd number of 8-bit pixels would lose its last one.)
Canvas InfoPanel() {
  constexpr int kLeft = 2, kRight = 203;
  Canvas c(kRight + 1, kScreenHeight);
  c.FillRect(kLeft, 0, kRight, kScreenHeight, VerticalRamp(Ramp::Night, 0, 9, kScreenHeight, 3));
  // Faint scan lines, as on a monitor of the time.
  for (int y = 28; y < 450; y += 4) {
    c.FillRect(kLeft, y, kRight, y + 1, VerticalRamp(Ramp::Night, 0, 10.5, kScreenHeight, 4.5));
  }
  c.FillRect(kLeft, 0, kRight, 26, VerticalRamp(Ramp::Gold, 0, 26, 26, 10));
  c.Bevel(kLeft, 0, kRight, 26, 2, Shade(Ramp::Gold, 31), Shade(Ramp::Gold, 4));
  ShadowText(c, CenteredX("ИНФОРМАЦИЯ", 102, 1), 5, "ИНФОРМАЦИЯ", 1, 1, Solid(kWhite));
  c.FillRect(kLeft, 452, kRight, kScreenHeight, VerticalRamp(Ramp::Steel, 452, 20, 480, 8));
  ShadowText(c, CenteredX("Esc - закрыть", 102, 1), 459, "Esc - закрыть", 1, 1,
             Solid(Shade(Ramp::Steel, 31)));
  // The raised right edge the panel slides in with.
  c.FillRect(kRight - 7, 0, kRight, kScreenHeight,
             HorizontalRamp(Ramp::Steel, kRight - 7, 28, kRight, 6));
  return c;
}

// The backdrop of articles and charts: an opaque title strip at rows 15 to 30, the frame of the
// scroll indicator at (70, 38) and a rule above the text; transparent elsewhere. It ends below the
// rule, since the reader keeps the whole backdrop in memory for as long as it runs.
Canvas ArticleBackdrop() {
  Canvas c(kScreenWidth, kBackdropHeight);
  c.FillRect(0, 4, kScreenWidth, 15, VerticalRamp(Ramp::Steel, 4, 14, 15, 28));
  c.FillRect(0, 15, kScreenWidth, 31, VerticalRamp(Ramp::Night, 15, 18, 31, 7));
  c.FillRect(0, 31, kScreenWidth, 35, VerticalRamp(Ramp::Steel, 31, 26, 35, 8));
  c.FillRect(0, 4, kScreenWidth, 5, Solid(Shade(Ramp::Gold, 28)));
  // The groove around the scroll indicator.
  c.FillRect(62, 35, 578, 45, Solid(Shade(Ramp::Steel, 12)));
  c.Bevel(66, 36, 574, 44, 1, Shade(Ramp::Steel, 28), Shade(Ramp::Steel, 4), true);
  c.FillRect(67, 37, 573, 43, Solid(kNearBlack));
  ShadowText(c, 8, 21 - 6, "\u25A0", 1, 1, Solid(Shade(Ramp::Fire, 24)));
  ShadowText(c, 624, 21 - 6, "\u25A0", 1, 1, Solid(Shade(Ramp::Fire, 24)));
  c.FillRect(0, 84, kScreenWidth, 86, HorizontalRamp(Ramp::Gold, 0, 8, kScreenWidth, 28));
  return c;
}

// ---- article pictures (index 0 transparent; each at most 19,712 pixels) ----

Canvas Monitor() {
  Canvas c(128, 96);
  c.FillRect(4, 0, 124, 78, VerticalRamp(Ramp::Steel, 0, 26, 78, 14));
  c.Bevel(4, 0, 124, 78, 2, Shade(Ramp::Steel, 31), Shade(Ramp::Steel, 6));
  c.FillRect(12, 7, 116, 68, Solid(kNearBlack));
  // Colour bars of the hi-colour screen.
  const Ramp bars[] = {Ramp::Fire, Ramp::Gold, Ramp::Green, Ramp::Cyan, Ramp::Night, Ramp::Violet};
  for (int i = 0; i < 6; ++i) {
    c.FillRect(14 + i * 17, 9, 31 + i * 17, 40, VerticalRamp(bars[i], 9, 31, 40, 6));
  }
  c.FillRect(14, 42, 114, 66, HorizontalRamp(Ramp::Steel, 14, 0, 114, 31));
  c.Text(17, 46, "640x480", 1, 1, Solid(Shade(Ramp::Fire, 22)));
  c.FillRect(50, 78, 78, 86, Solid(Shade(Ramp::Steel, 12)));
  c.FillRect(30, 86, 98, 94, VerticalRamp(Ramp::Steel, 86, 24, 94, 10));
  c.FillEllipse(110, 73, 2, 2, Solid(Shade(Ramp::Green, 30)));
  return c;
}

Canvas Chip() {
  Canvas c(96, 64);
  for (int i = 0; i < 8; ++i) {
    c.FillRect(12 + i * 10, 0, 16 + i * 10, 64, Solid(Shade(Ramp::Gold, 24)));
  }
  c.FillRect(6, 8, 90, 56, VerticalRamp(Ramp::Steel, 8, 9, 56, 3));
  c.Bevel(6, 8, 90, 56, 1, Shade(Ramp::Steel, 16), Shade(Ramp::Steel, 1));
  c.FillEllipse(14, 16, 3, 3, Solid(Shade(Ramp::Steel, 12)));
  c.Text(18, 18, "VESA", 2, 1, Solid(Shade(Ramp::Steel, 28)));
  c.Text(22, 36, "1.2", 1, 1, Solid(Shade(Ramp::Gold, 26)));
  return c;
}

Canvas TrackerScreen() {
  Canvas c(176, 112, kNearBlack);
  c.FillRect(0, 0, 176, 16, VerticalRamp(Ramp::Cyan, 0, 20, 16, 8));
  c.Text(4, 0, "\u2591 PATTERN 03 \u2591", 1, 1, Solid(kWhite));
  const char* const rows[] = {"C-4 01 \u2502 A-2 02", "... .. \u2502 ... ..",
                              "E-4 01 \u2502 A-2 02", "G-4 01 \u2502 ... ..",
                              "A-4 01 \u2502 F-2 02", "... .. \u2502 F-2 02"};
  for (int i = 0; i < 6; ++i) {
    const int y = 16 + i * 16;
    if (i == 2) c.FillRect(0, y, 176, y + 16, Solid(Shade(Ramp::Night, 12)));
    char number[4];
    std::snprintf(number, sizeof number, "%02d", 8 + i);
    c.Text(0, y, number, 1, 1, Solid(Shade(Ramp::Gold, 24)));
    c.Text(24, y, rows[i], 1, 1, Solid(Shade(Ramp::Green, i == 2 ? 31 : 22)));
  }
  c.Bevel(0, 0, 176, 112, 1, Shade(Ramp::Steel, 28), Shade(Ramp::Steel, 6));
  return c;
}

// A strip of film whose frames show a ball bouncing.
Canvas FilmStrip() {
  Canvas c(160, 96);
  c.FillRect(0, 0, 160, 96, Solid(Shade(Ramp::Gold, 4)));
  for (int x = 4; x < 160; x += 12) {
    c.FillRect(x, 4, x + 6, 10, Solid(kBlack));
    c.FillRect(x, 86, x + 6, 92, Solid(kBlack));
  }
  for (int f = 0; f < 4; ++f) {
    const int x0 = 4 + f * 39;
    c.FillRect(x0, 16, x0 + 35, 80, VerticalRamp(Ramp::Night, 16, 20, 80, 8));
    const double height = std::abs(std::cos(f * 0.9)) * 40;
    c.FillEllipse(x0 + 17, 72 - height, 7, 7,
                  VerticalRamp(Ramp::Fire, 64 - int(height), 30, 79 - int(height), 10));
    c.FillRect(x0, 78, x0 + 35, 80, Solid(Shade(Ramp::Green, 14)));
  }
  return c;
}

Canvas PaletteGrid() {
  Canvas c(128, 128);
  for (int i = 0; i < 256; ++i) {
    const int x = (i % 16) * 8, y = (i / 16) * 8;
    c.FillRect(x, y, x + 7, y + 7, Solid(static_cast<std::uint8_t>(i == 0 ? kNearBlack : i)));
  }
  return c;
}

Canvas Floppy() {
  Canvas c(64, 64);
  c.FillPolygon({{2, 2}, {54, 2}, {62, 10}, {62, 62}, {2, 62}},
                VerticalRamp(Ramp::Night, 2, 14, 62, 6));
  c.FillRect(14, 2, 46, 22, Solid(Shade(Ramp::Steel, 24)));
  c.FillRect(34, 5, 42, 19, Solid(Shade(Ramp::Night, 3)));
  c.FillRect(10, 32, 54, 60, Solid(Shade(Ramp::Steel, 30)));
  c.Text(12, 36, "ZEM6", 1, 1, Solid(Shade(Ramp::Fire, 14)));
  c.FillRect(12, 54, 52, 55, Solid(Shade(Ramp::Steel, 16)));
  return c;
}

Canvas Mouse() {
  Canvas c(64, 80);
  c.FillEllipse(32, 44, 26, 34, VerticalRamp(Ramp::Steel, 10, 30, 78, 14));
  c.FillRect(31, 10, 33, 34, Solid(Shade(Ramp::Steel, 8)));
  c.FillRect(6, 33, 58, 35, Solid(Shade(Ramp::Steel, 8)));
  c.FillEllipse(20, 24, 5, 7, Solid(Shade(Ramp::Fire, 22)));
  // The cable.
  for (int y = 0; y < 11; ++y)
    c.Set(32 + static_cast<int>(3 * std::sin(y * 0.7)), y, Shade(Ramp::Steel, 10));
  return c;
}

Canvas SmallLogo() {
  Canvas c(160, 48);
  c.FillRect(0, 0, 160, 48, VerticalRamp(Ramp::Night, 0, 12, 48, 3));
  c.Bevel(0, 0, 160, 48, 2, Shade(Ramp::Steel, 28), Shade(Ramp::Steel, 4));
  Logo(c, CenteredX("ЗЕМРАК", 80, 3), -2, 3, 2);
  c.Text(CenteredX("выпуск 6", 80, 1), 28, "выпуск 6", 1, 1, Solid(Shade(Ramp::Gold, 28)));
  return c;
}

// The data file's layout as a stack of coloured blocks.
Canvas FileLayout() {
  Canvas c(176, 112);
  struct Block {
    const char* label;
    Ramp ramp;
    int rows;
  };
  const Block blocks[] = {{"заголовок", Ramp::Fire, 14}, {"таблицы", Ramp::Gold, 14},
                          {"разделы", Ramp::Green, 16},  {"картинки", Ramp::Cyan, 24},
                          {"статьи", Ramp::Night, 22},   {"анимации", Ramp::Violet, 22}};
  int y = 0;
  for (const Block& b : blocks) {
    c.FillRect(0, y, 176, y + b.rows, HorizontalRamp(b.ramp, 0, 26, 176, 10));
    c.Bevel(0, y, 176, y + b.rows, 1, Shade(b.ramp, 31), Shade(b.ramp, 3));
    c.Text(6, y + (b.rows - 16) / 2, b.label, 1, 1, Solid(kWhite));
    y += b.rows;
  }
  return c;
}

// ---- animations ----

// The exit item: a door that opens while the pointer rests on it (frames 1 to 13), then light
// floods out (frames 14 to 16).
Canvas ExitFrame(int frame) {
  Canvas c(200, 160);
  constexpr int kDoorLeft = 50, kDoorRight = 150, kDoorTop = 14, kDoorBottom = 124;
  const double open = std::min(frame - 1, 12) / 12.0;
  const int flood = std::max(0, frame - 13);
  // The frame of the door.
  c.FillRect(kDoorLeft - 8, kDoorTop - 8, kDoorRight + 8, kDoorBottom,
             VerticalRamp(Ramp::Steel, 6, 24, 124, 10));
  c.Bevel(kDoorLeft - 8, kDoorTop - 8, kDoorRight + 8, kDoorBottom, 2, Shade(Ramp::Steel, 30),
          Shade(Ramp::Steel, 4));
  // The doorway: light behind it, brighter as the door opens.
  c.FillRect(kDoorLeft, kDoorTop, kDoorRight, kDoorBottom,
             VerticalRamp(Ramp::Gold, kDoorTop, 10 + 18 * open + 4 * flood, kDoorBottom,
                          4 + 14 * open + 6 * flood));
  // The door leaf turns on its left hinge: it narrows and its far edge drops in perspective.
  const double leaf = (kDoorRight - kDoorLeft) * std::cos(open * std::numbers::pi * 0.45);
  const double sag = 10 * open;
  c.FillPolygon({{kDoorLeft, kDoorTop},
                 {kDoorLeft + leaf, kDoorTop + sag},
                 {kDoorLeft + leaf, kDoorBottom - sag},
                 {kDoorLeft, kDoorBottom}},
                HorizontalRamp(Ramp::Violet, kDoorLeft, 18, kDoorRight, 7 + 6 * open));
  if (leaf > 12) {
    c.FillEllipse(kDoorLeft + leaf - 8, (kDoorTop + kDoorBottom) / 2.0, 3, 3,
                  Solid(Shade(Ramp::Gold, 30)));
  }
  // Light spilling onto the floor, and the flash of the last frames.
  if (open > 0) {
    const double spread = 20 + 40 * open + 30 * flood;
    c.FillPolygon({{kDoorLeft, kDoorBottom},
                   {kDoorLeft + leaf, kDoorBottom},
                   {kDoorRight + spread, 158},
                   {kDoorLeft - spread / 3, 158}},
                  VerticalRamp(Ramp::Gold, kDoorBottom, 14 + 8 * open + 5 * flood, 158, 3));
  }
  if (flood > 0) {
    // Light pours out of the doorway: a glow brightest at its middle.
    const double rx = 34.0 * flood, ry = 28.0 * flood;
    c.FillEllipse(100, 69, rx, ry, [=](int x, int y) {
      const double dx = (x - 100) / rx, dy = (y - 69) / ry;
      return DitheredShade(Ramp::Gold, 31 - 12 * std::sqrt(dx * dx + dy * dy), x, y);
    });
  }
  const std::string sign = flood >= 2 ? "ПОКА!" : "ВЫХОД";
  ShadowText(c, CenteredX(sign, 100, 2), 124, sign, 2, 2,
             VerticalRamp(Ramp::Fire, 128, 31, 150, 14 + 10 * open), Shade(Ramp::Violet, 2), 2);
  return c;
}

// The information item: a coin with the letter i turning about its upright axis, 30 degrees a
// frame, in a ring of lamps lit by palette cycling; frames 13 and 14 repeat frames 1 and 2. The
// item shows only 192 x 135 of its corner.
Canvas InfoFrame(int frame) {
  Canvas c(200, 160);
  // Frame 10, which the item shows while the mouse rests on it, faces the reader.
  const int step = ((frame - 10) % 12 + 12) % 12;
  const double angle = step * std::numbers::pi / 6;
  const double cosine = std::cos(angle);
  constexpr double kCx = 96, kCy = 58, kR = 44;
  const double rx = std::max(2.0, kR * std::abs(cosine));
  // The rim, then the face.
  c.FillEllipse(kCx + (cosine < 0 ? 3 : -3) * std::abs(std::sin(angle)), kCy,
                rx + 4 * std::abs(std::sin(angle)) + 2, kR + 2, Solid(Shade(Ramp::Gold, 8)));
  const bool front = cosine >= 0;
  c.FillEllipse(
      kCx, kCy, rx, kR,
      VerticalRamp(front ? Ramp::Cyan : Ramp::Gold, int(kCy - kR), 30, int(kCy + kR), 10));
  if (rx > 12) {
    // The letter, squeezed with the face: drawn at full size, then scaled into the ellipse.
    Canvas letter(48, 80);
    letter.Text(0, -12, front ? "i" : "?", 6, 6,
                Solid(front ? Shade(Ramp::Night, 4) : Shade(Ramp::Fire, 8)));
    const double squeeze = rx / kR;
    for (int y = 0; y < 80; ++y) {
      for (int x = 0; x < 48; ++x) {
        const int dx = static_cast<int>(std::lround(kCx + (x - 24) * squeeze));
        if (letter.Get(x, y) != kBlack &&
            letter.Get(static_cast<int>((dx - kCx) / squeeze + 24), y) != kBlack) {
          c.Set(dx, static_cast<int>(kCy) - 40 + y, letter.Get(x, y));
        }
      }
    }
  }
  // A ring of lamps round the coin; the palette of each frame moves the light along it.
  for (int k = 0; k < 2 * kGlowCount; ++k) {
    const double a = k * std::numbers::pi / kGlowCount - std::numbers::pi / 2;
    c.FillEllipse(kCx + 56 * std::cos(a), kCy + 50 * std::sin(a), 3, 3,
                  Solid(static_cast<std::uint8_t>(kGlow + k % kGlowCount)));
  }
  ShadowText(c, CenteredX("ИНФО", 96, 2), 112, "ИНФО", 2, 1,
             VerticalRamp(Ramp::Cyan, 104, 31, 120, 16), Shade(Ramp::Night, 2), 1);
  return c;
}

}  // namespace

Canvas IconArtwork() {
  Canvas c(kIconArtworkSize, kIconArtworkSize);
  StarrySky(c, 0, 176, 6);
  PerspectiveFloor(c, 176, 128);
  // The first letter of the title's lettering; a capital stands on rows 2 to 11 and columns 0 to
  // 6 of its glyph.
  Logo(c, 48, 9, 22, 17, "З");
  return c;
}

SampleArtwork PaintArtwork() {
  SampleArtwork art;
  art.pictures.push_back({"pictures/title.png", TitlePicture(), false});
  art.pictures.push_back({"pictures/cover.png", Cover(), false});
  for (int k = 0; k < 4; ++k) {
    art.pictures.push_back(
        {"pictures/cover-" + std::to_string(k + 1) + ".png", CoverHighlight(k), false});
  }
  art.pictures.push_back({"pictures/list-background.png", ListBackground(), false});
  art.pictures.push_back({"pictures/info-panel.png", InfoPanel(), false});
  art.pictures.push_back({"pictures/article-backdrop.png", ArticleBackdrop(), false});
  art.pictures.push_back({"pictures/monitor.png", Monitor(), true});
  art.pictures.push_back({"pictures/chip.png", Chip(), true});
  art.pictures.push_back({"pictures/tracker.png", TrackerScreen(), true});
  art.pictures.push_back({"pictures/film.png", FilmStrip(), true});
  art.pictures.push_back({"pictures/palette.png", PaletteGrid(), true});
  art.pictures.push_back({"pictures/floppy.png", Floppy(), true});
  art.pictures.push_back({"pictures/mouse.png", Mouse(), true});
  art.pictures.push_back({"pictures/logo.png", SmallLogo(), true});
  art.pictures.push_back({"pictures/layout.png", FileLayout(), true});
  for (int f = 1; f <= 16; ++f) art.exit_frames.push_back(ExitFrame(f));
  for (int f = 1; f <= 14; ++f) art.info_frames.push_back(InfoFrame(f));
  return art;
}

void WriteArtwork(const SampleArtwork& artwork, const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir / "pictures");
  for (const SamplePicture& picture : artwork.pictures) {
    WritePalettePng(
        dir / picture.path, picture.canvas.ToRecord(),
        picture.transparent_index0 ? PictureRole::TransparentIndex0 : PictureRole::Opaque);
  }
  const auto write_frames = [&](const std::vector<Canvas>& frames, const char* name, bool cycle) {
    const auto folder = dir / "animations" / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (std::size_t f = 0; f < frames.size(); ++f) {
      char file[32];
      std::snprintf(file, sizeof file, "%02zu.png", f + 1);
      IndexedPictureRecord record = frames[f].ToRecord();
      if (cycle) record.Palette = CycledPalette(static_cast<int>(f % kGlowCount));
      WritePalettePng(folder / file, record, PictureRole::Opaque);
    }
  };
  write_frames(artwork.exit_frames, "exit", false);
  write_frames(artwork.info_frames, "info", true);
}

}  // namespace zemrak::sample

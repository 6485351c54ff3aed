// Damaged data files through the real reader: the fixture issue built by zemrak-make, one defect
// put in each copy (through the header and table writer where the defect lies there; inside a
// compressed resource by decompressing it, changing it through its record and imploding it again
// at the file's end, its table entry or header field pointed there), then run with the keys that
// reach the defect by zemrak-play on the headless machine. Each must end the way the reader's
// rules say (its message and exit code, or a normal exit after the keys), never by a signal, a
// hang or a sanitizer report; where the defect shows, the capture is compared with the same keys
// on a file that holds what the reader should make of it.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "codec/explode.h"
#include "codec/implode.h"
#include "display/pixel.h"
#include "format/article_format.h"
#include "format/data_file_header.h"
#include "format/flic_records.h"
#include "format/list_resource.h"
#include "format/rect.h"
#include "format/section_block.h"
#include "issue_build/issue_fixture.h"
#include "machine/screen_png.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

namespace zemrak {
namespace {

namespace fs = std::filesystem;
using test_support::RunProcess;

const std::string kTools = std::string(ZEMRAK_TOOLS_DIR);
const std::string kDamaged = "Ошибка: файл данных поврежден";
const std::string kReadError = "Runtime error 100: disk read error (zemrak6.dat)";

std::vector<std::uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The fixture issue, built once for the whole table.
const std::vector<std::uint8_t>& FixtureDataFile() {
  static const std::vector<std::uint8_t> bytes = [] {
    test_support::TempDir dir;
    test_support::WriteFixtureSources(dir.Path() / "src");
    const auto r = RunProcess(kTools + "/zemrak-make",
                              {(dir.Path() / "src").string(), "-o", (dir.Path() / "out").string()},
                              dir.Path());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return ReadAll(dir.Path() / "out/zemrak6.dat");
  }();
  return bytes;
}

// The header and tables of a file, to change and write back over its start.
struct Start {
  DataFileHeader header;
  OffsetTables tables;
};

Start ReadStart(const std::vector<std::uint8_t>& file) {
  Start s;
  s.header = DataFileHeader::Parse(
      std::span<const std::uint8_t, DataFileHeader::kBytes>(file.data(), DataFileHeader::kBytes));
  s.tables = *OffsetTables::Parse(s.header, file);
  return s;
}

void WriteStart(std::vector<std::uint8_t>& file, const Start& s) {
  const auto start = s.tables.Serialize(s.header);
  ASSERT_LE(start.size(), file.size());
  std::copy(start.begin(), start.end(), file.begin());
}

using Damage = std::function<void(std::vector<std::uint8_t>&)>;

// Changes the header and tables through the writer.
Damage InStart(std::function<void(Start&, std::int32_t file_size)> change) {
  return [change](std::vector<std::uint8_t>& file) {
    Start s = ReadStart(file);
    change(s, static_cast<std::int32_t>(file.size()));
    WriteStart(file, s);
  };
}

// Changes the bytes of every section's block, of the cover block's entries.
Damage InEverySection(std::function<void(std::vector<std::uint8_t>&, std::size_t block)> change) {
  return [change](std::vector<std::uint8_t>& file) {
    for (const auto block : ReadStart(file).tables.Sections) {
      change(file, static_cast<std::size_t>(block));
    }
  };
}
Damage InCoverEntries(std::function<void(std::vector<std::uint8_t>&, std::size_t entry)> change) {
  return [change](std::vector<std::uint8_t>& file) {
    const Start s = ReadStart(file);
    for (std::uint16_t k = 0; k < DataFileHeader::kCoverEntries; ++k) {
      change(file, static_cast<std::size_t>(*s.header.CoverItemPosition(k)));
    }
  };
}

void PutU16(std::vector<std::uint8_t>& f, std::size_t at, std::uint16_t v) {
  f.at(at) = static_cast<std::uint8_t>(v);
  f.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}

void PutU32(std::vector<std::uint8_t>& f, std::size_t at, std::uint32_t v) {
  PutU16(f, at, static_cast<std::uint16_t>(v));
  PutU16(f, at + 2, static_cast<std::uint16_t>(v >> 16));
}
std::uint32_t U32(const std::vector<std::uint8_t>& f, std::size_t at) {
  return std::uint32_t{f.at(at)} | std::uint32_t{f.at(at + 1)} << 8 |
         std::uint32_t{f.at(at + 2)} << 16 | std::uint32_t{f.at(at + 3)} << 24;
}
std::uint16_t U16(const std::vector<std::uint8_t>& f, std::size_t at) {
  return static_cast<std::uint16_t>(f.at(at) | f.at(at + 1) << 8);
}

// ---- Defects inside compressed resources ----

using Bytes = std::vector<std::uint8_t>;
using Change = std::function<void(Bytes&)>;

Bytes Unpacked(const Bytes& file, std::int32_t offset) {
  ExplodeStatus status{};
  Bytes bytes = ExplodeBuffer(std::span(file).subspan(static_cast<std::size_t>(offset)), &status);
  EXPECT_EQ(status, ExplodeStatus::Done) << "resource at " << offset;
  return bytes;
}

// Implodes the bytes to the file's end and answers where the stream begins.
std::int32_t AppendPacked(Bytes& file, const Bytes& bytes) {
  const Bytes stream = Implode(bytes, ImplodeLiterals::Binary, 4096);
  const auto at = static_cast<std::int32_t>(file.size());
  file.insert(file.end(), stream.begin(), stream.end());
  return at;
}

// Entry n (from 1; 0 for every entry) of a table names a changed copy of its resource.
Damage InResource(OffsetTable table, std::uint16_t n, Change change) {
  return [=](Bytes& file) {
    Start s = ReadStart(file);
    auto& entries = table == OffsetTable::List ? s.tables.Lists : s.tables.Articles;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (n != 0 && i + 1 != n) continue;
      Bytes resource = Unpacked(file, entries[i]);
      change(resource);
      entries[i] = AppendPacked(file, resource);
    }
    WriteStart(file, s);
  };
}
Damage InArticle(std::uint16_t n, Change change) {
  return InResource(OffsetTable::Article, n, std::move(change));
}
Damage InEveryList(Change change) { return InResource(OffsetTable::List, 0, std::move(change)); }

// A header field names a changed copy of its picture.
Damage InPicture(std::int32_t DataFileHeader::*field, Change change) {
  return [=](Bytes& file) {
    Start s = ReadStart(file);
    Bytes picture = Unpacked(file, s.header.*field);
    change(picture);
    s.header.*field = AppendPacked(file, picture);
    WriteStart(file, s);
  };
}

// The article through its record (items and pictures), then, if asked, its bytes as stored.
Change Article(std::function<void(StoredArticle&)> edit, Change patch = {}) {
  return [=](Bytes& bytes) {
    StoredArticle article = StoredArticle::Parse(bytes);
    edit(article);
    bytes = article.Serialize();
    if (patch) patch(bytes);
  };
}
Change List(std::function<void(ListResource&)> edit) {
  return [=](Bytes& bytes) {
    ListResource list = ListResource::Parse(bytes);
    edit(list);
    bytes = list.Serialize();
  };
}

// A word of the stored bytes set.
Change Word(std::size_t at, std::uint16_t value) {
  return [=](Bytes& bytes) { PutU16(bytes, at, value); };
}
// The stored string field at `at` filled with letters behind the length byte `length`.
Change FieldText(std::size_t at, std::size_t field_bytes, std::uint8_t length) {
  return [=](Bytes& bytes) {
    bytes.at(at) = length;
    for (std::size_t i = 1; i < field_bytes; ++i) {
      bytes.at(at + i) = static_cast<std::uint8_t>('A' + i % 26);
    }
  };
}

constexpr std::size_t kArticleTitle = ArticleHeader::Layout::Title.Offset;
constexpr std::size_t kTextLength = ArticleHeader::Layout::TextLength.Offset;
constexpr std::size_t kItemCount = ArticleHeader::Layout::ItemCount.Offset;
constexpr std::size_t kLineCount = ArticleHeader::Layout::LineCount.Offset;
constexpr std::size_t LinkTextAt(std::size_t item) {  // item from 0
  return StoredArticle::ItemOffset(item) + ArticleItem::Layout::LinkText.Offset;
}
constexpr std::size_t kEntryCount = ListResource::Layout::EntryCount.Offset;
constexpr std::size_t LabelAt(std::size_t entry) {  // entry from 0
  return ListResource::EntryOffset(entry) + ChartEntry::Layout::Label.Offset;
}
constexpr std::size_t UnitAt(std::size_t entry) {
  return ListResource::EntryOffset(entry) + ChartEntry::Layout::Unit.Offset;
}

// The fixture's first article, the editorial: two text links (items 0 and 1), a picture at the
// page's left edge in lines 2 to 4 (item 2) and a picture link (item 3).
constexpr std::size_t kChipItem = 2;
// An item of no kind the page draws: what the page shows without the item.
constexpr std::uint8_t kUndrawnKind = 3;

void MoveItem(StoredArticle& a, std::size_t item, Rect area) { a.Items.at(item).Area = area; }
Change ChipAt(Rect area) {
  return Article([=](StoredArticle& a) { MoveItem(a, kChipItem, area); });
}
Change ChipUndrawnAt(Rect area) {
  return Article([=](StoredArticle& a) {
    MoveItem(a, kChipItem, area);
    a.Items.at(kChipItem).Kind = kUndrawnKind;
  });
}
// The chip item showing a picture of its own over an area `area_width` wide and as high as it.
Change ChipPicture(std::uint16_t width, std::uint16_t height, std::int16_t area_width, bool drawn) {
  return Article([=](StoredArticle& a) {
    IndexedPictureRecord picture = test_support::PatternPicture(width, height, 11);
    const Rect at = a.Items.at(kChipItem).Area;
    MoveItem(a, kChipItem,
             Rect{at.ax, at.ay, static_cast<std::int16_t>(at.ax + area_width),
                  static_cast<std::int16_t>(at.ay + height)});
    a.Pictures.at(kChipItem) = std::move(picture);
    if (!drawn) a.Items.at(kChipItem).Kind = kUndrawnKind;
  });
}
// The chip's PictureOffset as stored.
Change PictureOffsetOfChip(std::int32_t offset) {
  return Article(
      [](StoredArticle&) {},
      [=](Bytes& bytes) {
        PutU32(bytes,
               StoredArticle::ItemOffset(kChipItem) + ArticleItem::Layout::PictureOffset.Offset,
               static_cast<std::uint32_t>(offset));
      });
}
// The text cut to its first `lines` lines (each ending CR LF), the header claiming `line_count`.
Change TextLines(std::size_t lines, std::uint16_t line_count) {
  return Article([=](StoredArticle& a) {
    std::size_t end = 0;
    for (std::size_t n = 0; n < lines && end < a.Text.size(); ++end) {
      if (a.Text[end] == '\n') ++n;
    }
    a.Text.resize(end);
    a.Header.LineCount = line_count;
  });
}

// ---- Defects inside the animations (stored as they are, not compressed) ----

struct FlicChunk {
  std::size_t at;
  std::uint32_t size;
  std::uint16_t type;
};
// The chunks of the animation at `offset`, up to and with its end chunk.
std::vector<FlicChunk> ChunksOf(const Bytes& file, std::int32_t offset) {
  std::vector<FlicChunk> chunks;
  for (std::size_t at = std::size_t(offset) + FlicHeader::kBytes; at + 6 <= file.size();) {
    chunks.push_back({at, U32(file, at), U16(file, at + 4)});
    if (chunks.back().type != kFlicFrameType || chunks.back().size < 16) break;
    at += chunks.back().size;
  }
  return chunks;
}
std::size_t SubChunkAt(const Bytes& file, const FlicChunk& frame, std::size_t k) {
  std::size_t at = frame.at + FlicChunkHeader::kBytes;
  for (; k > 0; --k) at += U32(file, at);
  return at;
}
using AnimationField = std::int32_t DataFileHeader::*;

// The size of frame `frame`'s chunk (from 0), or of its sub-chunk `sub` when one is named.
Damage FlicSize(AnimationField field, std::size_t frame, std::optional<std::size_t> sub,
                std::uint32_t size) {
  return [=](Bytes& file) {
    const auto chunks = ChunksOf(file, ReadStart(file).header.*field);
    const FlicChunk& chunk = chunks.at(frame);
    PutU32(file, sub ? SubChunkAt(file, chunk, *sub) : chunk.at, size);
  };
}

// The animation copied to the file's end with a first frame of its colour chunk and a FLI_COPY
// chunk of `copy_bytes` data bytes: 64,000 pixels of index 0x33, then bytes of 0x77.
Damage FlicCopyFrame(AnimationField field, std::size_t copy_bytes) {
  return [=](Bytes& file) {
    Start s = ReadStart(file);
    const std::int32_t offset = s.header.*field;
    const auto chunks = ChunksOf(file, offset);
    const FlicChunk& first = chunks.front();
    const std::size_t colours = SubChunkAt(file, first, 0);
    Bytes frame(file.begin() + std::ptrdiff_t(first.at),
                file.begin() + std::ptrdiff_t(first.at + FlicChunkHeader::kBytes));
    frame.insert(frame.end(), file.begin() + std::ptrdiff_t(colours),
                 file.begin() + std::ptrdiff_t(colours + U32(file, colours)));
    const std::size_t copy_at = frame.size();
    frame.resize(copy_at + FlicSubChunkHeader::kBytes + copy_bytes, 0x77);
    std::fill_n(frame.begin() + std::ptrdiff_t(copy_at + FlicSubChunkHeader::kBytes),
                std::min(copy_bytes, kFlicMaxPixels), 0x33);
    PutU32(frame, copy_at, static_cast<std::uint32_t>(FlicSubChunkHeader::kBytes + copy_bytes));
    PutU16(frame, copy_at + 4, FlicCopy);
    PutU32(frame, 0, static_cast<std::uint32_t>(frame.size()));
    PutU16(frame, FlicChunkHeader::Layout::SubChunks.Offset, 2);

    Bytes animation(file.begin() + offset, file.begin() + offset + FlicHeader::kBytes);
    animation.insert(animation.end(), frame.begin(), frame.end());
    const FlicChunk& end = chunks.back();
    animation.insert(animation.end(), file.begin() + std::ptrdiff_t(chunks.at(1).at),
                     file.begin() + std::ptrdiff_t(end.at + end.size));
    PutU32(animation, 0, static_cast<std::uint32_t>(animation.size()));
    s.header.*field = static_cast<std::int32_t>(file.size());
    file.insert(file.end(), animation.begin(), animation.end());
    WriteStart(file, s);
  };
}

// The animation copied to the file's end with its frames after the first repeated until it holds
// `frames` frames.
Damage FlicFrames(AnimationField field, std::size_t frames) {
  return [=](Bytes& file) {
    Start s = ReadStart(file);
    const std::int32_t offset = s.header.*field;
    const auto chunks = ChunksOf(file, offset);
    Bytes animation(file.begin() + offset, file.begin() + std::ptrdiff_t(chunks.at(1).at));
    for (std::size_t f = 1, k = 1; f < frames; ++f, k = k + 1 < chunks.size() - 1 ? k + 1 : 1) {
      animation.insert(animation.end(), file.begin() + std::ptrdiff_t(chunks[k].at),
                       file.begin() + std::ptrdiff_t(chunks[k].at + chunks[k].size));
    }
    const FlicChunk& end = chunks.back();
    animation.insert(animation.end(), file.begin() + std::ptrdiff_t(end.at),
                     file.begin() + std::ptrdiff_t(end.at + end.size));
    PutU32(animation, 0, static_cast<std::uint32_t>(animation.size()));
    s.header.*field = static_cast<std::int32_t>(file.size());
    file.insert(file.end(), animation.begin(), animation.end());
    WriteStart(file, s);
  };
}

// ---- The table ----

// What the capture "shot.png" must show, against the same keys on the reference file.
struct ScreenCheck {
  enum Kind {
    Same,     // every pixel of the area as in the reference
    Differs,  // some pixel of the area not as in the reference
    Without,  // no pixel of the area of the colour
    Only,     // every pixel of the area of the colour
  } kind;
  Rect area;  // screen pixels, B exclusive
  Pixel colour = 0;
};
constexpr Rect kWholeScreen{0, 0, 640, 480};
constexpr Pixel kChartBar = 0x2954;

struct DamageCase {
  const char* name;
  Damage damage;
  const char* script;  // the keys that reach the defect
  int exit_code;
  std::string console;  // a line the program writes as it ends; empty for none asked
  std::vector<ScreenCheck> screen = {};
  Damage reference = nullptr;  // the file Same and Differs compare with; the fixture itself if none
  const char* reference_script = nullptr;  // the reference's keys, when not the same
};

// From the title to the cover, the first section's list and its first article (the list opens
// on its heading).
constexpr const char* kOpenFirstEntry =
    "at 500 key Space\nat 1500 key Enter\nat 2000 key Down\nat 2500 key Enter\nat 4000 key Esc\n"
    "at 4500 key Esc\nat 5000 key Esc\nat 6000 key Esc\n";
constexpr const char* kToCoverAndOut = "at 500 key Space\nat 1500 key Esc\nat 2500 key Esc\n";
// The editorial read: captured at its top, Tab to the second link, followed and back, a page
// down, a line down, written out, and out of it all.
constexpr const char* kReadArticle =
    "at 500 key Space\nat 1500 key Enter\nat 2000 key Down\nat 2500 key Enter\n"
    "at 3500 shot shot.png\n"
    "at 4000 key Tab\nat 4500 key Enter\nat 5500 key Esc\nat 6000 key PgDn\nat 6500 key Down\n"
    "at 7000 key F2\nat 7500 key Esc\nat 8000 key Esc\nat 8500 key Esc\nat 9500 key Esc\n";
// The long article (the section's fifth entry), captured at its end.
constexpr const char* kReadLongArticle =
    "at 500 key Space\nat 1500 key Enter\nat 2000 key Down\nat 2200 key Down\nat 2400 key Down\n"
    "at 2600 key Down\nat 2800 key Enter\nat 3500 key PgDn\nat 3700 key PgDn\nat 3900 key PgDn\nat "
    "4100 key PgDn\n"
    "at 4300 key PgDn\nat 5000 shot shot.png\nat 5500 key Tab\nat 6000 key F2\nat 6500 key Esc\n"
    "at 7000 key Esc\nat 7500 key Esc\nat 8500 key Esc\n";
// The chart of the section's fourth entry, captured when every bar has grown.
constexpr const char* kOpenChart =
    "at 500 key Space\nat 1500 key Enter\nat 2000 key Down\nat 2200 key Down\nat 2400 key Down\n"
    "at 2600 key Enter\n"
    "at 9000 shot shot.png\nat 9500 key Esc\nat 10000 key Esc\nat 10500 key Esc\nat 11500 key "
    "Esc\n";
// The editorial's first link followed twelve times, back out of one view and captured, then
// out of every view; and the editorial captured at the same time after opening it only.
constexpr const char* kFollowLinksDeep =
    "at 500 key Space\nat 1500 key Enter\nat 2000 key Down\nat 2500 key Enter\n"
    "at 3000 key Enter\nat 3500 key Enter\nat 4000 key Enter\nat 4500 key Enter\n"
    "at 5000 key Enter\nat 5500 key Enter\nat 6000 key Enter\nat 6500 key Enter\n"
    "at 7000 key Enter\nat 7500 key Enter\nat 8000 key Enter\nat 8500 key Enter\n"
    "at 9000 key Esc\nat 9500 shot shot.png\nat 10000 key Esc\nat 10500 key Esc\n"
    "at 11000 key Esc\nat 11500 key Esc\nat 12000 key Esc\nat 12500 key Esc\nat 13000 key Esc\n"
    "at 13500 key Esc\nat 14000 key Esc\nat 14500 key Esc\nat 15000 key Esc\nat 15500 key Esc\n"
    "at 16000 key Esc\nat 16500 key Esc\n";
constexpr const char* kOpenFirstEntryOnly =
    "at 500 key Space\nat 1500 key Enter\nat 2000 key Down\nat 2500 key Enter\n"
    "at 9500 shot shot.png\nat 10000 key Esc\nat 10500 key Esc\nat 11000 key Esc\n";
// The cover and the first section's list, captured.
constexpr const char* kOpenSection =
    "at 500 key Space\nat 1500 key Enter\nat 2000 key Down\nat 2500 shot shot.png\n"
    "at 3000 key Esc\nat 3500 key Esc\nat 4500 key Esc\n";
// The cover captured with both items at rest, the pointer on the exit item (it opens), a click on
// the information item (its panel, closed again), and a click on the exit item, which ends it.
constexpr const char* kCoverAnimations =
    "at 500 key Space\nat 1500 shot shot.png\nat 2000 move 100 380\nat 3000 move 500 390\n"
    "at 3500 click left\nat 6000 key Esc\nat 7000 move 100 380\nat 8000 click left\n";

const std::vector<DamageCase>& Cases() {
  static const std::vector<DamageCase> cases = {
      {"OneByteFile", [](auto& f) { f.resize(1); }, kOpenFirstEntry, 100, kReadError},
      {"HeaderCutShort", [](auto& f) { f.resize(40); }, kOpenFirstEntry, 100, kReadError},
      {"TablesCutShort", [](auto& f) { f.resize(DataFileHeader::kBytes + 6); }, kOpenFirstEntry,
       255, kDamaged},
      {"WrongSignature", [](auto& f) { f[0] = 'X'; }, kOpenFirstEntry, 100, kReadError},
      {"FileCutInHalf", [](auto& f) { f.resize(f.size() / 2); }, kOpenFirstEntry, 255, kDamaged},
      {"ArticleCountBeyondFile",
       InStart([](Start& s, std::int32_t) { s.tables.Articles.resize(0xFFFF, 0); }),
       kOpenFirstEntry, 255, kDamaged},
      {"ArticleOffsetsBeyondFile", InStart([](Start& s, std::int32_t size) {
         for (auto& a : s.tables.Articles) a = size + 1000;
       }),
       kOpenFirstEntry, 0, ""},
      {"SectionOffsetsBeyondFile", InStart([](Start& s, std::int32_t size) {
         for (auto& a : s.tables.Sections) a = size + 1000;
       }),
       kOpenFirstEntry, 100, kReadError},
      {"CoverBlockBeyondFile",
       InStart([](Start& s, std::int32_t size) { s.header.CoverBlockOffset = size + 1000; }),
       kOpenFirstEntry, 100, kReadError},
      {"BackgroundPictureBeyondFile",
       InStart([](Start& s, std::int32_t size) { s.header.BackgroundPicture = size + 1000; }),
       kOpenFirstEntry, 255, kDamaged},
      {"TitlePictureBeyondFile",
       InStart([](Start& s, std::int32_t size) { s.header.TitlePicture = size + 1000; }),
       kOpenFirstEntry, 255, kDamaged},
      {"ExitAnimationBeyondFile",
       InStart([](Start& s, std::int32_t size) { s.header.ExitAnimation = size + 1000; }),
       kToCoverAndOut, 0, ""},
      {"InfoAnimationBeyondFile",
       InStart([](Start& s, std::int32_t size) { s.header.InfoAnimation = size + 1000; }),
       kToCoverAndOut, 0, ""},
      {"ArticleStreamsDamaged",
       [](auto& f) {
         const Start s = ReadStart(f);
         for (const auto a : s.tables.Articles) {
           for (std::size_t i = std::size_t(a) + 2; i < std::size_t(a) + 40 && i < f.size(); ++i) {
             f[i] = static_cast<std::uint8_t>(i * 37 + 11);
           }
         }
       },
       kOpenFirstEntry, 0, ""},
      {"SectionEntryCountBeyondArray", InEverySection([](auto& f, std::size_t block) {
         PutU16(f, block + SectionBlock::Layout::ItemCount.Offset, kMaxSectionEntries + 1);
       }),
       kOpenFirstEntry, 255, kDamaged},
      {"SectionEntryCountAllBits", InEverySection([](auto& f, std::size_t block) {
         PutU16(f, block + SectionBlock::Layout::ItemCount.Offset, 0xFFFF);
       }),
       kOpenFirstEntry, 255, kDamaged},
      {"SectionTitleLengthBeyondField", InEverySection([](auto& f, std::size_t block) {
         f.at(block + SectionBlock::ItemOffset(0) + SectionItem::Layout::Title.Offset) = 0xFF;
       }),
       kOpenFirstEntry, 0, ""},
      {"CoverTitleLengthsBeyondField", InCoverEntries([](auto& f, std::size_t entry) {
         f.at(entry + SectionItem::Layout::Title.Offset) = 0xFF;
       }),
       kToCoverAndOut, 0, ""},
      {"CoverTargetsBeyondSections", InCoverEntries([](auto& f, std::size_t entry) {
         PutU16(f, entry + SectionItem::Layout::Target.Offset, 0xFFFE);
       }),
       kOpenFirstEntry, 100, kReadError},
      // ---- Inside articles (the editorial, opened from the first section) ----
      {"ArticleItemCountBeyondArray", InArticle(1, Word(kItemCount, kMaxArticleItems + 1)),
       kOpenFirstEntry, 255, kDamaged},
      {"ArticleItemCountAllBits", InArticle(1, Word(kItemCount, 0xFFFF)), kOpenFirstEntry, 255,
       kDamaged},
      // The text and the pictures behind the four stored items read as 96 more items.
      {"ArticleItemCountBeyondItems", InArticle(1, Word(kItemCount, kMaxArticleItems)),
       kReadArticle, 0, ""},
      {"ArticleTitleLengthBeyondField",
       InArticle(1, FieldText(kArticleTitle, ArticleHeader::kTitleField, 0xFF)),
       kReadArticle,
       0,
       "",
       {{ScreenCheck::Same, kWholeScreen}},
       InArticle(1,
                 FieldText(kArticleTitle, ArticleHeader::kTitleField, ArticleHeader::kTitleMax))},
      {"LinkTextLengthBeyondField",
       InArticle(1, FieldText(LinkTextAt(0), ArticleItem::kLinkTextField, 0xFF)),
       kReadArticle,
       0,
       "",
       {{ScreenCheck::Same, kWholeScreen}},
       InArticle(1,
                 FieldText(LinkTextAt(0), ArticleItem::kLinkTextField, ArticleItem::kLinkTextMax))},
      {"LinkTargetsBeyondArticles", InArticle(1, Article([](StoredArticle& a) {
                                                for (auto& item : a.Items) item.Target = 0xFFFF;
                                              })),
       kReadArticle, 0, ""},
      // A stored picture of width 0 under an area 64 wide: the page shows what it shows without
      // the item.
      {"ItemPictureWidthZero",
       InArticle(1, ChipPicture(0, 40, 64, true)),
       kReadArticle,
       0,
       "",
       {{ScreenCheck::Same, kWholeScreen}},
       InArticle(1, ChipPicture(0, 40, 64, false))},
      {"ItemAreaWidthZero",
       InArticle(1, ChipPicture(64, 40, 0, true)),
       kReadArticle,
       0,
       "",
       {{ScreenCheck::Same, kWholeScreen}},
       InArticle(1, ChipPicture(64, 40, 0, false))},
      // Lines 2 to 4 of the page; the part right of the screen's edge is cut, nothing wraps.
      {"ItemPictureBeyondBandRight",
       InArticle(1, ChipAt({600, 32, 664, 72})),
       kReadArticle,
       0,
       "",
       {{ScreenCheck::Same, {0, 0, 600, 480}},
        {ScreenCheck::Same, {600, 0, 640, 90 + 32}},
        {ScreenCheck::Same, {600, 90 + 72, 640, 480}},
        {ScreenCheck::Differs, {600, 90 + 32, 640, 90 + 72}}},
       InArticle(1, ChipUndrawnAt({600, 32, 664, 72}))},
      {"ItemPictureBeyondBandLeft",
       InArticle(1, ChipAt({-40, 32, 24, 72})),
       kReadArticle,
       0,
       "",
       {{ScreenCheck::Same, {24, 0, 640, 480}},
        {ScreenCheck::Same, {0, 0, 24, 90 + 32}},
        {ScreenCheck::Same, {0, 90 + 72, 24, 480}},
        {ScreenCheck::Differs, {0, 90 + 32, 24, 90 + 72}}},
       InArticle(1, ChipUndrawnAt({-40, 32, 24, 72}))},
      // 200 x 100 pixels do not fit the buffer an item's picture is read into: not drawn.
      {"ItemPictureAbove19712Pixels",
       InArticle(1, ChipPicture(200, 100, 200, true)),
       kReadArticle,
       0,
       "",
       {{ScreenCheck::Same, kWholeScreen}},
       InArticle(1, ChipPicture(200, 100, 200, false))},
      // A text of one line under LineCount 0: no line is shown, the indicator is all bright.
      {"LineCountZero",
       InArticle(1, TextLines(1, 0)),
       kReadArticle,
       0,
       "",
       {{ScreenCheck::Same, kWholeScreen}, {ScreenCheck::Only, {70, 38, 570, 40}, 0x2BCA}},
       InArticle(1, TextLines(0, 0))},
      {"LineCountZeroUnderLines", InArticle(1, Word(kLineCount, 0)), kReadArticle, 255, kDamaged},
      // One line more than LineCount: the line table still holds it; the page shows LineCount.
      {"OneLineMoreThanLineCount",
       InArticle(1, TextLines(8, 7)),
       kReadArticle,
       0,
       "",
       {{ScreenCheck::Same, kWholeScreen}},
       InArticle(1, TextLines(7, 7))},
      {"MoreLinesThanLineCount", InArticle(1, TextLines(8, 3)), kReadArticle, 255, kDamaged},
      // The long article holds no picture: its text is cut where the data ends.
      {"TextLengthBeyondData",
       InArticle(3, Word(kTextLength, 0xFFFF)),
       kReadLongArticle,
       0,
       "",
       {{ScreenCheck::Same, kWholeScreen}}},
      // The editorial's pictures lie behind its text: they read as more text.
      {"TextLengthOverPictures", InArticle(1, Word(kTextLength, 0xFFFF)), kReadArticle, 255,
       kDamaged},
      // ---- Inside lists (the chart of the first section's list) ----
      {"ListEntryCountBeyondArray", InEveryList(Word(kEntryCount, ListResource::kMaxEntries + 1)),
       kOpenChart, 255, kDamaged},
      {"ListEntryCountAllBits", InEveryList(Word(kEntryCount, 0xFFFF)), kOpenChart, 255, kDamaged},
      // 100 entries claimed, 3 stored: the others read as empty entries of value 0; five boxes.
      // (The blinking lines beside them are at another phase: two more boxes took their time.)
      {"ListEntryCountBeyondEntries",
       InEveryList(Word(kEntryCount, ListResource::kMaxEntries)),
       kOpenChart,
       0,
       "",
       {{ScreenCheck::Same, {95, 0, 535, 140 + 3 * 65}},
        {ScreenCheck::Differs, {95, 140 + 3 * 65, 535, 480}}}},
      // More entries than the five boxes the screen has room for: the first five are shown.
      {"ChartEntriesBeyondScreen",
       InEveryList(
           List([](ListResource& l) {
             while (l.Entries.size() < 40) l.Entries.push_back({"More", 7, "pcs"});
           })),
       kOpenChart,
       0,
       "",
       {{ScreenCheck::Same, kWholeScreen}},
       InEveryList(List([](ListResource& l) {
         while (l.Entries.size() < 5) l.Entries.push_back({"More", 7, "pcs"});
       }))},
      {"ListTitleLengthBeyondField",
       InEveryList(FieldText(0, ListResource::kTitleField, 0xFF)),
       kOpenChart,
       0,
       "",
       {{ScreenCheck::Same, kWholeScreen}},
       InEveryList(FieldText(0, ListResource::kTitleField, ListResource::kTitleMax))},
      {"ChartLabelLengthBeyondField",
       InEveryList(FieldText(LabelAt(0), ChartEntry::kLabelField, 0xFF)),
       kOpenChart,
       0,
       "",
       {{ScreenCheck::Same, kWholeScreen}},
       InEveryList(FieldText(LabelAt(0), ChartEntry::kLabelField, ChartEntry::kLabelMax))},
      {"ChartUnitLengthBeyondField",
       InEveryList(FieldText(UnitAt(0), ChartEntry::kUnitField, 0xFF)),
       kOpenChart,
       0,
       "",
       {{ScreenCheck::Same, kWholeScreen}},
       InEveryList(FieldText(UnitAt(0), ChartEntry::kUnitField, ChartEntry::kUnitMax))},
      // No largest value to divide by: labels and numbers, no bar.
      {"ChartValuesAllZero",
       InEveryList(
           List([](ListResource& l) {
             for (auto& e : l.Entries) e.Value = 0;
           })),
       kOpenChart,
       0,
       "",
       {{ScreenCheck::Without, {95, 140, 535, 480}, kChartBar}}},
      // ---- Pictures ----
      {"CoverPictureWidthZero", InPicture(&DataFileHeader::CoverPicture1, Word(0, 0)),
       kCoverAnimations, 255, kDamaged},
      {"ListBackgroundWidthZero", InPicture(&DataFileHeader::ListBackground, Word(0, 0)),
       kOpenChart, 255, kDamaged},
      // ---- Inside the cover's animations ----
      // 70,000 bytes of FLI_COPY: 64,000 pixels are taken, the bytes beyond the chunk buffer
      // skipped; the item shows what a chunk of 64,000 bytes shows.
      {"FlicChunkBeyondChunkBuffer",
       FlicCopyFrame(&DataFileHeader::ExitAnimation, 70000),
       kCoverAnimations,
       0,
       "",
       {{ScreenCheck::Same, kWholeScreen}},
       FlicCopyFrame(&DataFileHeader::ExitAnimation, kFlicMaxPixels)},
      // A BYTE_RUN chunk claiming 128 KB: its line data decodes from the buffer, the frame's
      // next chunk is looked for beyond the frame, so the frame ends there.
      {"FlicChunkSizeBeyondFrame",
       FlicSize(&DataFileHeader::InfoAnimation, 0, 1, 0x20000),
       kCoverAnimations,
       0,
       "",
       {{ScreenCheck::Same, kWholeScreen}}},
      // The animation stops at a frame of size 0: the item has no frames, the cover shows as
      // without it.
      {"FlicFrameSizeZero",
       FlicSize(&DataFileHeader::ExitAnimation, 0, std::nullopt, 0),
       kCoverAnimations,
       0,
       "",
       {{ScreenCheck::Same, kWholeScreen}},
       InStart([](Start& s, std::int32_t size) { s.header.ExitAnimation = size + 1000; })},
      // It stops at a sub-chunk of size 0 in the second frame: one frame, shown all the time.
      {"FlicSubChunkSizeZero", FlicSize(&DataFileHeader::InfoAnimation, 1, 0, 0), kCoverAnimations,
       0, ""},
      {"FlicExitSubChunkSizeZero", FlicSize(&DataFileHeader::ExitAnimation, 2, 0, 0),
       kCoverAnimations, 0, ""},
      // LineCount far beyond the text's lines: the page scrolls on through empty rows.
      {"LineCountFarBeyondLines", InArticle(1, Word(kLineCount, 30000)), kReadArticle, 0, ""},
      {"LineCountAboveSignedRange", InArticle(1, Word(kLineCount, 40000)), kReadArticle, 0, ""},
      // Values below 0 are outside the format: no bar is drawn for them.
      {"ChartValuesNegative", InEveryList(List([](ListResource& l) {
         for (auto& e : l.Entries) e.Value = static_cast<std::int16_t>(-1 - e.Value);
       })),
       kOpenChart, 0, "", {{ScreenCheck::Without, {95, 140, 535, 480}, kChartBar}}},
      // A link whose area spans every row of the page.
      {"LinkAreaWholeRange", InArticle(1, Article([](StoredArticle& a) {
         MoveItem(a, 0, {0, -32768, 100, 32767});
       })),
       kReadArticle, 0, ""},
      // The editorial's links lead back to it: the Arena holds three levels, the links of the
      // third are not followed, and each level shows, when the one above it closes, the page it
      // showed before.
      {"ArticleLinksToItself", InArticle(1, Article([](StoredArticle& a) {
         for (auto& item : a.Items) item.Target = 1;
       })),
       kFollowLinksDeep, 0, "", {{ScreenCheck::Same, kWholeScreen}},
       InArticle(1, Article([](StoredArticle& a) {
         for (auto& item : a.Items) item.Target = 1;
       })),
       kOpenFirstEntryOnly},
      {"BackgroundPictureSmall", InPicture(&DataFileHeader::BackgroundPicture, [](Bytes& b) {
         b = test_support::PatternPicture(320, 240, 12).Serialize();
       }),
       kOpenSection, 0, ""},
      {"FlicFrameSizeAboveFrameBuffer", [](Bytes& f) {
         const auto at = std::size_t(ReadStart(f).header.ExitAnimation);
         PutU16(f, at + FlicHeader::Layout::Width.Offset, 0xFFFF);
         PutU16(f, at + FlicHeader::Layout::Height.Offset, 0xFFFF);
       },
       kCoverAnimations, 0, "", {{ScreenCheck::Same, kWholeScreen}},
       InStart([](Start& s, std::int32_t size) { s.header.ExitAnimation = size + 1000; })},
      {"FlicFrameWidthZero", [](Bytes& f) {
         const auto at = std::size_t(ReadStart(f).header.InfoAnimation);
         PutU16(f, at + FlicHeader::Layout::Width.Offset, 0);
       },
       kCoverAnimations, 0, ""},
      {"FlicFrameSizeBeyondFile", FlicSize(&DataFileHeader::InfoAnimation, 0, std::nullopt, 0x7FFFFFFF),
       kCoverAnimations, 0, ""},
      // The chip's picture said to lie past the article's end, or before its start: not drawn.
      {"ItemPictureOffsetBeyondArticle", InArticle(1, PictureOffsetOfChip(0x7FFFFFF0)),
       kReadArticle, 0, "", {{ScreenCheck::Same, kWholeScreen}},
       InArticle(1, Article([](StoredArticle& a) { a.Items.at(kChipItem).Kind = kUndrawnKind; }))},
      {"ItemPictureOffsetNegative", InArticle(1, PictureOffsetOfChip(-100)), kReadArticle, 0, "",
       {{ScreenCheck::Same, kWholeScreen}},
       InArticle(1, Article([](StoredArticle& a) { a.Items.at(kChipItem).Kind = kUndrawnKind; }))},
      // A hundred frames of 64,778 bytes do not fit the Arena beside the pictures: the items keep
      // what fits, and the cover's pictures, which come after them, find no room.
      {"FlicHundredFrames", FlicFrames(&DataFileHeader::ExitAnimation, 100), kCoverAnimations,
       255, kDamaged},
  };
  return cases;
}

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class DamagedFileTest : public testing::TestWithParam<DamageCase> {};

struct ReaderRun {
  test_support::ProcessResult result;
  std::optional<PngPixels> shot;
};

// The reader on the file with the keys, in a folder of its own.
ReaderRun RunReader(const Bytes& file, const char* script) {
  test_support::TempDir dir;
  dir.Write("zemrak6.dat", std::span(file));
  dir.Write("play.txt", script);
  ReaderRun run;
  run.result = RunProcess(
      kTools + "/zemrak-play",
      {"--script", (dir.Path() / "play.txt").string(), "--shots", dir.Path().string(), "/NoMusic"},
      dir.Path());
  run.shot = ReadPixelsPng(dir.Path() / "shot.png");
  return run;
}

void ExpectEndsCleanly(const test_support::ProcessResult& r) {
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
}

void CheckScreen(const ScreenCheck& check, const PngPixels& shot, const PngPixels* reference) {
  const Rect& a = check.area;
  SCOPED_TRACE(testing::Message() << "area " << a.ax << "," << a.ay << " - " << a.bx << ","
                                  << a.by);
  std::size_t differing = 0, coloured = 0, pixels = 0;
  int first_x = -1, first_y = -1;
  for (int y = a.ay; y < a.by; ++y) {
    for (int x = a.ax; x < a.bx; ++x) {
      const std::size_t i = std::size_t(y) * 640 + std::size_t(x);
      const Pixel p = shot.pixels[i];
      ++pixels;
      if (p == check.colour) ++coloured;
      if (reference != nullptr && p != reference->pixels[i] && differing++ == 0) {
        first_x = x;
        first_y = y;
      }
    }
  }
  switch (check.kind) {
    case ScreenCheck::Same:
      EXPECT_EQ(differing, 0u) << "first at " << first_x << "," << first_y;
      break;
    case ScreenCheck::Differs:
      EXPECT_GT(differing, 0u);
      break;
    case ScreenCheck::Without:
      EXPECT_EQ(coloured, 0u) << std::hex << check.colour;
      break;
    case ScreenCheck::Only:
      EXPECT_EQ(coloured, pixels) << std::hex << check.colour;
      break;
  }
}

TEST_P(DamagedFileTest, EndsByTheRules) {
  const DamageCase& c = GetParam();
  ASSERT_FALSE(FixtureDataFile().empty());
  Bytes file = FixtureDataFile();
  c.damage(file);
  const ReaderRun run = RunReader(file, c.script);
  const auto& r = run.result;
  EXPECT_EQ(r.exit_code, c.exit_code) << "out:\n" << r.out << "\nerr:\n" << r.err;
  if (!c.console.empty()) {
    EXPECT_NE((r.out + r.err).find(c.console), std::string::npos) << r.out << r.err;
  }
  ExpectEndsCleanly(r);
  if (c.screen.empty()) return;

  ASSERT_TRUE(run.shot.has_value()) << "no capture";
  std::optional<ReaderRun> reference;
  const bool compared = std::any_of(c.screen.begin(), c.screen.end(), [](const ScreenCheck& s) {
    return s.kind == ScreenCheck::Same || s.kind == ScreenCheck::Differs;
  });
  if (compared) {
    Bytes reference_file = FixtureDataFile();
    if (c.reference) c.reference(reference_file);
    reference = RunReader(reference_file, c.reference_script ? c.reference_script : c.script);
    ExpectEndsCleanly(reference->result);
    ASSERT_TRUE(reference->shot.has_value()) << "no capture of the reference";
  }
  for (const ScreenCheck& check : c.screen) {
    CheckScreen(check, *run.shot, reference ? &*reference->shot : nullptr);
  }
}

// The files zemrak-dump cannot write out as sources, whatever it puts in: too short for their
// header and tables.
const std::set<std::string> kNoSoundRepair = {"OneByteFile", "HeaderCutShort", "TablesCutShort"};

// The lines of a text that start with `prefix`, without it.
std::vector<std::string> LinesAfter(const std::string& text, const std::string& prefix) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(prefix)) lines.push_back(line.substr(prefix.size()));
  }
  return lines;
}

// Extracted and built again: the sources always build, each stand-in listed beside them and on
// standard error; a file that allows no sound repair is refused before anything is written.
TEST_P(DamagedFileTest, ExtractThenMake) {
  const DamageCase& c = GetParam();
  ASSERT_FALSE(FixtureDataFile().empty());
  Bytes file = FixtureDataFile();
  c.damage(file);
  test_support::TempDir dir;
  dir.Write("zemrak6.dat", std::span(file));
  const auto extract =
      RunProcess(kTools + "/zemrak-dump", {"zemrak6.dat", "--extract", "sources"}, dir.Path());
  ExpectEndsCleanly(extract);
  if (kNoSoundRepair.contains(c.name)) {
    EXPECT_EQ(extract.exit_code, 1) << extract.err;
    EXPECT_NE(extract.err.find("zemrak-dump: "), std::string::npos) << extract.err;
    EXPECT_FALSE(fs::exists(dir.Path() / "sources")) << "written all the same";
    return;
  }
  ASSERT_EQ(extract.exit_code, 0) << extract.err;
  const std::vector<std::string> repairs = LinesAfter(extract.err, "zemrak-dump: repair: ");
  const fs::path list = dir.Path() / "sources/repairs.txt";
  EXPECT_EQ(fs::exists(list), !repairs.empty());
  if (fs::exists(list)) {
    const auto listed = ReadAll(list);
    std::vector<std::string> lines;
    for (const std::string& line : LinesAfter(std::string(listed.begin(), listed.end()), "")) {
      if (!line.starts_with("#")) lines.push_back(line);
    }
    EXPECT_EQ(lines, repairs);
  }
  const auto make =
      RunProcess(kTools + "/zemrak-make", {"sources", "-o", "rebuilt"}, dir.Path());
  EXPECT_EQ(make.exit_code, 0) << extract.err << make.err;
  EXPECT_TRUE(fs::exists(dir.Path() / "rebuilt/zemrak6.dat"));
  ExpectEndsCleanly(make);
}

INSTANTIATE_TEST_SUITE_P(Corpus, DamagedFileTest, testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zemrak

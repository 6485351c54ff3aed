// Every record of the data file against a byte image written here by hand: each field holds a
// value of its own at the offset the file format gives it, Parse must find each value in its
// field, and writing the parsed record must give the image back byte for byte. Two fields swapped
// alike in a Parse and its writer, a field moved, or a record of another size fail here.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/article_format.h"
#include "format/data_file_header.h"
#include "format/indexed_picture.h"
#include "format/indexed_picture_record.h"
#include "format/list_resource.h"
#include "format/record_field.h"
#include "format/section_block.h"

namespace zemrak {
namespace {

// The layout check itself: fields must follow one another from 0 to the record's end.
static_assert(FieldsFill(4, Field<std::uint16_t>{0}, Field<std::uint16_t>{2}));
// The two fields end at 4, which leaves the fifth byte of the record uncovered.
static_assert(!FieldsFill(5, Field<std::uint16_t>{0}, Field<std::uint16_t>{2}));  // short
// The first field ends at 2 and the next starts at 3, so byte 2 belongs to no field, although the
// last field does reach beyond the record.
static_assert(!FieldsFill(5, Field<std::uint16_t>{0}, Field<std::int32_t>{3}));   // a gap
// The 32-bit field covers bytes 0 to 3, so a field at 3 shares its last byte.
static_assert(!FieldsFill(5, Field<std::int32_t>{0}, Field<std::uint8_t>{3}));    // overlap
// Rect takes 8 bytes, and the second number of the other two fields is their size in bytes: 8 + 6
// + 3 = 17.
static_assert(FieldsFill(17, Field<Rect>{0}, StringField{8, 6}, BytesField{14, 3}));

// A byte image: little-endian numbers and stored strings put at literal offsets.
class Image {
 public:
  // Bytes that no later call writes stay zero, which is also what the record writers must produce
  // there.
  explicit Image(std::size_t size) : bytes_(size, 0) {}

  // count bytes from `at` on, each holding its own offset plus `add` (modulo 256): numbers
  // written this way differ from field to field and show a byte order mix-up.
  Image& Counting(std::size_t at, std::size_t count, std::uint8_t add = 0) {
    // Counting(4, 6, 0x40) writes 0x44 to 0x49 into bytes 4 to 9. Like the other setters it goes
    // through at(), so an offset outside the image throws instead of writing past its end.
    for (std::size_t i = at; i < at + count; ++i) bytes_.at(i) = static_cast<std::uint8_t>(i + add);
    return *this;
  }
  Image& U8(std::size_t at, std::uint8_t value) {
    bytes_.at(at) = value;
    return *this;
  }
  // The low byte goes first, so 0x5352 at 82 puts 0x52 into byte 82 and 0x53 into byte 83.
  Image& U16(std::size_t at, std::uint16_t value) {
    bytes_.at(at) = static_cast<std::uint8_t>(value);
    bytes_.at(at + 1) = static_cast<std::uint8_t>(value >> 8);
    return *this;
  }
  // The value is taken as unsigned so that patterns with the top bit set can be given as they are
  // and shifted without a sign.
  Image& I32(std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes_.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
    return *this;
  }
  // A stored string is a length byte followed by its characters, so the text must not be longer
  // than 255. The rest of the field is left as it was.
  Image& Text(std::size_t at, std::string_view text) {
    bytes_.at(at) = static_cast<std::uint8_t>(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) bytes_.at(at + 1 + i) = text[i];
    return *this;
  }
  // Writes the characters without a length byte, as the signature needs.
  Image& Chars(std::size_t at, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) bytes_.at(at + i) = text[i];
    return *this;
  }
  // Makes the image longer, unlike the setters, which stay within the size it has. Later parts
  // therefore have to be appended in file order.
  Image& Append(const std::vector<std::uint8_t>& more) {
    bytes_.insert(bytes_.end(), more.begin(), more.end());
    return *this;
  }
  // Returns a copy, so a chain of calls on a temporary Image can end here.
  std::vector<std::uint8_t> Bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// A text of `length` characters that starts with `first` and runs through the alphabet, so that
// its last character shows whether the whole field was read.
std::string Letters(char first, std::size_t length) {
  std::string text;
  // The remainder makes the pattern repeat after 26 characters: 80 characters from 'A' end in 'B',
  // since 79 % 26 = 1. A start later than 'A' runs past 'Z' into the characters that follow it.
  for (std::size_t i = 0; i < length; ++i) text.push_back(static_cast<char>(first + i % 26));
  return text;
}

// Parses a record of fixed size from an image whose length is known only at run time. The record
// must hold its own data, because the buffer it is parsed from ends with this call.
template <typename Record>
Record ParseFixed(std::span<const std::uint8_t> image) {
  // A wrong size is reported but does not stop the function, so the image is then copied into a
  // buffer of exactly kBytes. That way first<kBytes>() stays valid even for an image that is too
  // short.
  EXPECT_EQ(image.size(), Record::kBytes);
  std::vector<std::uint8_t> whole(Record::kBytes, 0);
  std::copy_n(image.begin(), std::min(image.size(), Record::kBytes), whole.begin());
  return Record::Parse(std::span<const std::uint8_t>(whole).first<Record::kBytes>());
}

// AppendTo adds to the end of a vector, so starting from an empty one leaves just the bytes of
// this record.
template <typename Record>
std::vector<std::uint8_t> Appended(const Record& record) {
  std::vector<std::uint8_t> out;
  record.AppendTo(out);
  return out;
}

// --- The images -----------------------------------------------------------------------------

std::vector<std::uint8_t> SectionItemImage(std::uint8_t kind, char letter, std::uint16_t target) {
  // Kind is at 0, the title's length byte at 1 with 80 characters up to 81, and Target at 82 and
  // 83, so the 84 bytes are filled without a gap.
  return Image(84).U8(0, kind).Text(1, Letters(letter, 80)).U16(82, target).Bytes();
}

std::vector<std::uint8_t> ChartEntryImage(char letter, std::uint16_t value) {
  // The label takes bytes 0 to 80, the value 81 and 82, and the unit 83 to 88, where "KByte" fills
  // its five characters.
  return Image(89).Text(0, Letters(letter, 80)).U16(81, value).Text(83, "KByte").Bytes();
}

// Width and height come first, then one index per pixel from byte 4, then the palette from byte
// 10, 778 bytes in total.
std::vector<std::uint8_t> PictureImage() {
  // 3 x 2 pixels: the width and height differ, every index and palette byte has a value of its
  // own position.
  return Image(4 + 6 + 768)
      .U16(0, 3)
      .U16(2, 2)
      .Counting(4, 6, 0x40)
      .Counting(10, 768, 0x11)
      .Bytes();
}

// Takes the parts of a picture separately, so that one set of checks serves both IndexedPicture,
// which has accessors, and IndexedPictureRecord, which has fields.
void ExpectPicture(std::uint16_t width, std::uint16_t height, std::span<const std::uint8_t> indices,
                   std::span<const std::uint8_t> palette) {
  EXPECT_EQ(width, 3);
  EXPECT_EQ(height, 2);
  // The indices start at offset 4 and were written with 0x40 added, which makes the first one
  // 0x44.
  EXPECT_EQ(std::vector(indices.begin(), indices.end()),
            (std::vector<std::uint8_t>{0x44, 0x45, 0x46, 0x47, 0x48, 0x49}));
  // ASSERT returns from this function before the palette is indexed, and the caller goes on. It
  // needs a function returning void, which is why the lambdas below report with ADD_FAILURE and
  // return by hand.
  ASSERT_EQ(palette.size(), 768u);
  EXPECT_EQ(palette[0], 0x1B);    // offset 10 + 0x11
  EXPECT_EQ(palette[767], 0x1A);  // offset 777 + 0x11, modulo 256
}

// One record kind with its image and the code that handles it. Behind the common function type,
// records with different interfaces can run through the same loop.
struct RecordCase {
  const char* name;
  std::vector<std::uint8_t> image;
  // Parses the image, checks every field and returns what the record's writer makes of it.
  std::function<std::vector<std::uint8_t>(std::span<const std::uint8_t>)> parse_check_write;
};

std::vector<RecordCase> Cases() {
  std::vector<RecordCase> cases;

  // Bytes 7 to 64 hold their own offsets, so a field's expected value can be read off its place:
  // CoverBlockOffset at 13 holds 0D 0E 0F 10 and reads as 0x100F0E0D. Seven signature bytes, three
  // 16-bit counts and thirteen 32-bit numbers make up the 65 bytes.
  cases.push_back({"data file header",
                   Image(65).Chars(0, "Zemrak").U8(6, 0).Counting(7, 58).Bytes(),
                   [](std::span<const std::uint8_t> image) {
                     const auto h = ParseFixed<DataFileHeader>(image);
                     EXPECT_TRUE(h.SignatureValid());
                     EXPECT_EQ(h.Signature, kDataFileSignature);
                     EXPECT_EQ(h.ArticleCount, 0x0807);
                     EXPECT_EQ(h.SectionCount, 0x0A09);
                     EXPECT_EQ(h.ListCount, 0x0C0B);
                     EXPECT_EQ(h.CoverBlockOffset, 0x100F0E0D);
                     EXPECT_EQ(h.InfoArticle, 0x14131211);
                     EXPECT_EQ(h.BackgroundPicture, 0x18171615);
                     EXPECT_EQ(h.ListBackground, 0x1C1B1A19);
                     EXPECT_EQ(h.ExitAnimation, 0x201F1E1D);
                     EXPECT_EQ(h.InfoAnimation, 0x24232221);
                     EXPECT_EQ(h.InfoPicture, 0x28272625);
                     EXPECT_EQ(h.CoverPicture1, 0x2C2B2A29);
                     EXPECT_EQ(h.CoverPicture2, 0x302F2E2D);
                     EXPECT_EQ(h.CoverPicture3, 0x34333231);
                     EXPECT_EQ(h.CoverPicture4, 0x38373635);
                     EXPECT_EQ(h.ArticleBackdrop, 0x3C3B3A39);
                     EXPECT_EQ(h.TitlePicture, 0x403F3E3D);
                     const auto bytes = h.Serialize();
                     return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
                   }});

  // Header and tables of a file with 3 sections, 1 list and 2 articles: the tables follow the
  // header in that order, and each entry holds its own position plus 0x1000.
  {
    Image file(65 + 4 * 6);
    // The counts are stored as articles, sections, lists, while the tables come as sections,
    // lists, articles. Three different counts make a mix-up of the two orders show.
    file.Chars(0, "Zemrak").U16(7, 2).U16(9, 3).U16(11, 1).I32(13, 0x7000);
    for (std::uint32_t at = 65; at < 65 + 4 * 6; at += 4) file.I32(at, 0x1000 + at);
    cases.push_back(
        {"offset tables", file.Bytes(), [](std::span<const std::uint8_t> image) {
           const auto h = DataFileHeader::Parse(image.first<DataFileHeader::kBytes>());
           // With 4 bytes per entry, three sections take 65 to 76, one list 77 to 80, and two
           // articles 81 to 88.
           EXPECT_EQ(h.TableStart(OffsetTable::Section), 65);
           EXPECT_EQ(h.TableStart(OffsetTable::List), 77);
           EXPECT_EQ(h.TableStart(OffsetTable::Article), 81);
           EXPECT_EQ(h.TablesEnd(), 89);
           // Entries are numbered from 1: section 3 lies at 65 + 2 * 4 = 73. Number 0 and numbers
           // above the table's count have no position.
           EXPECT_EQ(h.EntryPosition(OffsetTable::Section, 3), 73);
           EXPECT_EQ(h.EntryPosition(OffsetTable::Article, 2), 85);
           EXPECT_EQ(h.EntryPosition(OffsetTable::Section, 0), std::nullopt);
           EXPECT_EQ(h.EntryPosition(OffsetTable::List, 2), std::nullopt);
           // Cover items are numbered from 0 and lie behind the 82 bytes that open a section
           // block, 84 bytes apart. Numbers 0 and 3 have a position and 4 has none.
           EXPECT_EQ(h.CoverItemPosition(0), 0x7000 + 82);
           EXPECT_EQ(h.CoverItemPosition(3), 0x7000 + 82 + 3 * 84);
           EXPECT_EQ(h.CoverItemPosition(4), std::nullopt);
           const auto tables = OffsetTables::Parse(h, image);
           // One byte less cuts the last article entry, and the tables are then refused as a
           // whole.
           EXPECT_FALSE(OffsetTables::Parse(h, image.first(image.size() - 1)));
           if (!tables) {
             ADD_FAILURE() << "tables not read";
             // The empty result avoids reading the missing tables and also fails the comparison
             // with the image.
             return std::vector<std::uint8_t>{};
           }
           EXPECT_EQ(tables->Sections,
                     (std::vector<std::int32_t>{0x1000 + 65, 0x1000 + 69, 0x1000 + 73}));
           EXPECT_EQ(tables->Lists, (std::vector<std::int32_t>{0x1000 + 77}));
           EXPECT_EQ(tables->Articles, (std::vector<std::int32_t>{0x1000 + 81, 0x1000 + 85}));
           DataFileHeader counts_from_tables = h;
           // The section and article counts handed over are wrong on purpose. The output must
           // still match the image with its 3 and 2, so Serialize has to take them from the
           // lengths of the tables.
           counts_from_tables.SectionCount = 0;
           counts_from_tables.ArticleCount = 9;
           return tables->Serialize(counts_from_tables);
         }});
  }

  // The same bytes are read through both picture types, which must agree, and the record is the
  // one that writes them back.
  cases.push_back({"indexed picture", PictureImage(), [](std::span<const std::uint8_t> image) {
                     const auto view = IndexedPicture::Parse(image);
                     const auto record = IndexedPictureRecord::Parse(image);
                     if (!view || !record) {
                       ADD_FAILURE() << "picture not read";
                       return std::vector<std::uint8_t>{};
                     }
                     ExpectPicture(view->Width(), view->Height(), view->Indices(), view->Palette());
                     ExpectPicture(record->Width, record->Height, record->Indices, record->Palette);
                     EXPECT_EQ(IndexedPicture::StoredBytes(3, 2), image.size());
                     // A picture lacking the last byte of its palette is not accepted.
                     EXPECT_FALSE(IndexedPicture::Parse(image.first(image.size() - 1)));
                     return record->Serialize();
                   }});

  cases.push_back(
      {"section item", SectionItemImage(3, 'A', 0x5352), [](std::span<const std::uint8_t> image) {
         const auto item = ParseFixed<SectionItem>(image);
         EXPECT_EQ(item.Kind, 3);
         EXPECT_EQ(item.Title, Letters('A', 80));
         EXPECT_EQ(item.Target, 0x5352);
         return Appended(item);
       }});

  // The block is 80 bytes of header text, a 16-bit item count at 80 and the items from 82 on, 250
  // bytes here. The header text is raw bytes without a length byte, so its first byte is checked
  // as 0x20 + 0.
  cases.push_back({"section block",
                   Image(82)
                       .Counting(0, 80, 0x20)
                       .U16(80, 2)
                       .Append(SectionItemImage(1, 'a', 0x0102))
                       .Append(SectionItemImage(2, 'K', 0x0304))
                       .Bytes(),
                   [](std::span<const std::uint8_t> image) {
                     const auto block = SectionBlock::Parse(image);
                     EXPECT_EQ(block.HeaderText.front(), 0x20);
                     EXPECT_EQ(block.HeaderText.back(), 79 + 0x20);
                     EXPECT_EQ(block.HeaderText.size(), 80u);
                     EXPECT_EQ(block.Bytes(), image.size());
                     EXPECT_EQ(block.Items.size(), 2u);
                     // EXPECT_EQ does not stop the function, so the size is tested again before
                     // the items are indexed.
                     if (block.Items.size() == 2) {
                       EXPECT_EQ(block.Items[0].Kind, 1);
                       EXPECT_EQ(block.Items[0].Title, Letters('a', 80));
                       EXPECT_EQ(block.Items[0].Target, 0x0102);
                       EXPECT_EQ(block.Items[1].Kind, 2);
                       EXPECT_EQ(block.Items[1].Title, Letters('K', 80));
                       EXPECT_EQ(block.Items[1].Target, 0x0304);
                     }
                     return Appended(block);
                   }});

  cases.push_back(
      {"article header", Image(90).Text(0, Letters('B', 79)).Counting(80, 10).Bytes(),
       [](std::span<const std::uint8_t> image) {
         const auto header = ParseFixed<ArticleHeader>(image);
         EXPECT_EQ(header.Title, Letters('B', 79));
         EXPECT_EQ(header.TextLength, 0x5150);
         // The reserved bytes must be kept by Parse, or writing the header would not give the
         // image back.
         EXPECT_EQ(header.Reserved, (std::array<std::uint8_t, 4>{0x52, 0x53, 0x54, 0x55}));
         EXPECT_EQ(header.ItemCount, 0x5756);
         EXPECT_EQ(header.LineCount, 0x5958);
         return Appended(header);
       }});

  cases.push_back({"article item",
                   Image(218)
                       .U8(0, ItemPictureLink)
                       .Counting(1, 8)
                       .U8(8, 0xF8)  // B.Y negative
                       .Text(9, Letters('C', 202))
                       .Counting(212, 6)
                       .Bytes(),
                   [](std::span<const std::uint8_t> image) {
                     const auto item = ParseFixed<ArticleItem>(image);
                     EXPECT_EQ(item.Kind, ItemPictureLink);
                     // The last coordinate has the bytes 07 F8, that is 0xF807, which as a signed
                     // 16-bit number is 0xF807 - 0x10000 = -0x07F9. Reading it as unsigned would
                     // fail here.
                     EXPECT_EQ(item.Area, (Rect{0x0201, 0x0403, 0x0605, -0x07F9}));
                     EXPECT_EQ(item.LinkText, Letters('C', 202));
                     EXPECT_EQ(item.Target, 0xD5D4);
                     // The field is signed and its top byte is 0xD9, so the expected pattern is
                     // converted to a negative number before comparing.
                     EXPECT_EQ(item.PictureOffset, static_cast<std::int32_t>(0xD9D8D7D6u));
                     return Appended(item);
                   }});

  // A whole article: a link, a picture item whose picture follows the text, then the text.
  {
    const std::string text = "ab\r\nc";
    Image article(90 + 2 * 218);
    article.Text(0, "Title").U16(80, 5).Counting(82, 4).U16(86, 2).U16(88, 2);
    // The first item starts at 90 and the second at 90 + 218 = 308. Their fields are written at
    // these offsets plus their place in the item.
    article.U8(90, ItemLink).U16(91, 1).U16(93, 2).U16(95, 3).U16(97, 4).Text(99, "link");
    article.U16(90 + 212, 7);
    article.U8(308, ItemPicture).U16(309, 10).U16(311, 16).U16(313, 13).U16(315, 18);
    // The offset counts from the start of the article: 90 + 436 + 5 = 531, the first byte after
    // the text.
    article.I32(308 + 214, 90 + 2 * 218 + 5);
    article.Append(std::vector<std::uint8_t>(text.begin(), text.end())).Append(PictureImage());
    // The text is captured by value, because the lambda is called after this block and its local
    // variables have ended.
    cases.push_back(
        {"stored article", article.Bytes(), [text](std::span<const std::uint8_t> image) {
           const auto a = StoredArticle::Parse(image);
           EXPECT_EQ(a.Header.Title, "Title");
           EXPECT_EQ(a.Header.TextLength, 5);
           EXPECT_EQ(a.Header.Reserved, (std::array<std::uint8_t, 4>{82, 83, 84, 85}));
           EXPECT_EQ(a.Header.ItemCount, 2);
           EXPECT_EQ(a.Header.LineCount, 2);
           EXPECT_EQ(std::string(a.Text.begin(), a.Text.end()), text);
           if (a.Items.size() != 2 || a.Pictures.size() != 2) {
             ADD_FAILURE() << "items not read";
             return std::vector<std::uint8_t>{};
           }
           EXPECT_EQ(a.Items[0].Kind, ItemLink);
           EXPECT_EQ(a.Items[0].Area, (Rect{1, 2, 3, 4}));
           EXPECT_EQ(a.Items[0].LinkText, "link");
           EXPECT_EQ(a.Items[0].Target, 7);
           EXPECT_FALSE(a.Pictures[0]);
           EXPECT_EQ(a.Items[1].Area, (Rect{10, 16, 13, 18}));
           EXPECT_EQ(a.Items[1].PictureOffset, 90 + 2 * 218 + 5);
           if (a.Pictures[1]) {
             ExpectPicture(a.Pictures[1]->Width, a.Pictures[1]->Height, a.Pictures[1]->Indices,
                           a.Pictures[1]->Palette);
           } else {
             ADD_FAILURE() << "picture not read";
           }
           // To match the image, Serialize must put the picture right behind the text again and
           // store the same offset of 531.
           return a.Serialize();
         }});
  }

  // 0xD251 has its top bit set, so it must come back as the negative value -11695 and not as
  // 53841.
  cases.push_back(
      {"chart entry", ChartEntryImage('D', 0xD251), [](std::span<const std::uint8_t> image) {
         const auto entry = ParseFixed<ChartEntry>(image);
         EXPECT_EQ(entry.Label, Letters('D', 80));
         EXPECT_EQ(entry.Value, static_cast<std::int16_t>(0xD251));
         EXPECT_EQ(entry.Unit, "KByte");
         return Appended(entry);
       }});

  // The title and the 16-bit entry count take 82 bytes, and the entries follow at 82 and 171,
  // making 260 bytes. The two entries differ in letter and value, so a wrong step between them
  // shows.
  cases.push_back({"list resource",
                   Image(82)
                       .Text(0, Letters('E', 79))
                       .U16(80, 2)
                       .Append(ChartEntryImage('F', 0x0102))
                       .Append(ChartEntryImage('G', 0x7FFF))
                       .Bytes(),
                   [](std::span<const std::uint8_t> image) {
                     const auto list = ListResource::Parse(image);
                     EXPECT_EQ(list.Title, Letters('E', 79));
                     EXPECT_EQ(list.Entries.size(), 2u);
                     if (list.Entries.size() == 2) {
                       EXPECT_EQ(list.Entries[0].Label, Letters('F', 80));
                       EXPECT_EQ(list.Entries[0].Value, 0x0102);
                       EXPECT_EQ(list.Entries[1].Label, Letters('G', 80));
                       EXPECT_EQ(list.Entries[1].Value, 0x7FFF);
                     }
                     return list.Serialize();
                   }});
  return cases;
}

TEST(RecordLayoutTest, EveryFieldIsReadFromAndWrittenToItsOffset) {
  for (const RecordCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    // The function checks the fields itself. Comparing the vectors afterwards also catches a
    // writer that produces too many or too few bytes.
    const std::vector<std::uint8_t> written = c.parse_check_write(c.image);
    EXPECT_EQ(written, c.image);
  }
}

}  // namespace
}  // namespace zemrak

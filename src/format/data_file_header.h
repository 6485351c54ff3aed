// The index of the data file: the 65-byte header at its start and the three offset tables that
// follow it without a gap (sections, lists, articles; each entry the longint file offset of what
// it names, numbered from 1), and what the reader asks of the two animations the header names.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "format/record_field.h"

namespace zemrak {

inline constexpr std::array<std::uint8_t, 7> kDataFileSignature = {'Z', 'e', 'm', 'r', 'a', 'k', 0};

// What a lookup answers when there is nothing to find.
inline constexpr std::int32_t kNoOffset = -1;

// The offset tables, in the order they follow the header.
enum class OffsetTable { Section, List, Article };

struct DataFileHeader {
  struct Layout {
    static constexpr BytesField Signature{0, 7};
    static constexpr Field<std::uint16_t> ArticleCount{7};
    static constexpr Field<std::uint16_t> SectionCount{9};
    static constexpr Field<std::uint16_t> ListCount{11};
    static constexpr Field<std::int32_t> CoverBlockOffset{13};
    static constexpr Field<std::int32_t> InfoArticle{17};
    static constexpr Field<std::int32_t> BackgroundPicture{21};
    static constexpr Field<std::int32_t> ListBackground{25};
    static constexpr Field<std::int32_t> ExitAnimation{29};
    static constexpr Field<std::int32_t> InfoAnimation{33};
    static constexpr Field<std::int32_t> InfoPicture{37};
    static constexpr Field<std::int32_t> CoverPicture1{41};
    static constexpr Field<std::int32_t> CoverPicture2{45};
    static constexpr Field<std::int32_t> CoverPicture3{49};
    static constexpr Field<std::int32_t> CoverPicture4{53};
    static constexpr Field<std::int32_t> ArticleBackdrop{57};
    static constexpr Field<std::int32_t> TitlePicture{61};
  };
  static constexpr std::size_t kBytes = 65;
  static constexpr std::size_t kTableEntryBytes = 4;
  static constexpr std::uint16_t kCoverEntries = 4;

  std::array<std::uint8_t, 7> Signature{};
  std::uint16_t ArticleCount = 0;
  std::uint16_t SectionCount = 0;
  std::uint16_t ListCount = 0;
  std::int32_t CoverBlockOffset = 0;
  std::int32_t InfoArticle = 0;  // only its low 16 bits are used
  std::int32_t BackgroundPicture = 0;
  std::int32_t ListBackground = 0;
  std::int32_t ExitAnimation = 0;
  std::int32_t InfoAnimation = 0;
  std::int32_t InfoPicture = 0;
  std::int32_t CoverPicture1 = 0;
  std::int32_t CoverPicture2 = 0;
  std::int32_t CoverPicture3 = 0;
  std::int32_t CoverPicture4 = 0;
  std::int32_t ArticleBackdrop = 0;
  std::int32_t TitlePicture = 0;

  static DataFileHeader Parse(std::span<const std::uint8_t, kBytes> bytes);
  std::array<std::uint8_t, kBytes> Serialize() const;

  // The bytes up to the first zero, compared as a string with "Zemrak".
  bool SignatureValid() const;
  // The article the information view shows.
  std::uint16_t InfoArticleNumber() const { return static_cast<std::uint16_t>(InfoArticle); }
  // The picture of cover entry 0 to 3; kNoOffset for any other entry.
  std::int32_t CoverPicture(int entry) const;

  // Where the offset tables lie.
  std::uint16_t EntryCount(OffsetTable table) const;
  std::int64_t TableStart(OffsetTable table) const;
  std::int64_t SectionTableStart() const { return TableStart(OffsetTable::Section); }
  std::int64_t ListTableStart() const { return TableStart(OffsetTable::List); }
  std::int64_t ArticleTableStart() const { return TableStart(OffsetTable::Article); }
  // The end of the last table, where the data the tables point to may begin.
  std::int64_t TablesEnd() const;
  // The file position of entry n (from 1) of a table; nothing when n lies outside the table.
  std::optional<std::int64_t> EntryPosition(OffsetTable table, std::uint16_t n) const;
  // The file position of cover entry k (0 to 3), a SectionItem of the cover block; nothing for
  // any other k.
  std::optional<std::int64_t> CoverItemPosition(std::uint16_t k) const;
};

static_assert(
    FieldsFill(DataFileHeader::kBytes, DataFileHeader::Layout::Signature,
               DataFileHeader::Layout::ArticleCount, DataFileHeader::Layout::SectionCount,
               DataFileHeader::Layout::ListCount, DataFileHeader::Layout::CoverBlockOffset,
               DataFileHeader::Layout::InfoArticle, DataFileHeader::Layout::BackgroundPicture,
               DataFileHeader::Layout::ListBackground, DataFileHeader::Layout::ExitAnimation,
               DataFileHeader::Layout::InfoAnimation, DataFileHeader::Layout::InfoPicture,
               DataFileHeader::Layout::CoverPicture1, DataFileHeader::Layout::CoverPicture2,
               DataFileHeader::Layout::CoverPicture3, DataFileHeader::Layout::CoverPicture4,
               DataFileHeader::Layout::ArticleBackdrop, DataFileHeader::Layout::TitlePicture));

// The entries of the three offset tables.
struct OffsetTables {
  std::vector<std::int32_t> Sections;
  std::vector<std::int32_t> Lists;
  std::vector<std::int32_t> Articles;

  const std::vector<std::int32_t>& Of(OffsetTable table) const;

  // Reads the tables where the header places them in the whole file's bytes; nothing when the
  // file ends before the last entry.
  static std::optional<OffsetTables> Parse(const DataFileHeader& header,
                                           std::span<const std::uint8_t> file);
  // The start of a data file: the header, its three counts taken from the tables (each at most
  // 65535 entries), and the tables.
  std::vector<std::uint8_t> Serialize(DataFileHeader header) const;
};

// The end offsets the reader hands the FLIC decoder with the two animations of the header, which
// records no end of its own; the decoder stops reading there.
inline constexpr std::int32_t kExitAnimationEndOffset = 145000;
inline constexpr std::int32_t kInfoAnimationEndOffset = 30000;
// Every animation frame is shown as its top-left 200 by 160 pixels; the reader keeps at most 100
// frames of an animation, and the exit item shows frames up to 16, the information item frame 10.
inline constexpr std::uint16_t kAnimationFrameWidth = 200;
inline constexpr std::uint16_t kAnimationFrameHeight = 160;
inline constexpr std::size_t kAnimationMaxFrames = 100;
inline constexpr std::size_t kExitAnimationMinFrames = 16;
inline constexpr std::size_t kInfoAnimationMinFrames = 10;

}  // namespace zemrak

// Fuzz target of the records read from decompressed resources and section blocks: the same bytes
// parsed as an article, a list, a section block, a picture record and the start of a data file
// (header and offset tables), their sources written as the extract writes them, and drawn as text
// with colour codes and split by the line table.
// A structure that runs past its bytes may end the program as a damaged data file (ProgramExit):
// that is the designed outcome, so each parse is tried on its own.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "display/pixel.h"
#include "display/text.h"
#include "format/article_format.h"
#include "format/data_file_header.h"
#include "format/indexed_picture.h"
#include "format/indexed_picture_record.h"
#include "format/list_resource.h"
#include "format/section_block.h"
#include "issue_build/source_writer.h"
#include "runtime/program_exit.h"

namespace {

using namespace zemrak;

template <typename F>
void Try(F&& f) {
  try {
    f();
  } catch (const ProgramExit&) {
  }
}

PartNames Names() {
  const auto name_of = [](const char* kind) {
    return [kind](std::uint16_t n) {
      return n >= 1 && n <= 5 ? std::string(kind) + "-00" + std::to_string(n) : std::string();
    };
  };
  return {name_of("article"), name_of("section"), name_of("list")};
}

unsigned SumOfPixels(const IndexedPicture& picture) {
  unsigned sum = 0;
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) sum += picture.Index(x, y);
  }
  for (std::uint8_t c : picture.Palette()) sum += c;
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const PartNames names = Names();
  volatile unsigned sink = 0;

  Try([&] {
    const StoredArticle article = StoredArticle::Parse(bytes);
    if (article.Pictures.size() != article.Items.size()) std::abort();
    for (const auto& picture : article.Pictures) {
      if (picture) sink = sink + SumOfPixels(picture->View());
    }
    std::vector<std::string> warnings;
    const std::string source = ArticleSource(
        article, names, [](std::size_t i) { return "pictures/p-" + std::to_string(i) + ".png"; },
        warnings);
    sink = sink + static_cast<unsigned>(source.size() + article.Lines().size());
    // A stored article serialises to a form that parses to the same header, items and text.
    if (article.Items.size() <= 0xFFFF) {
      const StoredArticle again = StoredArticle::Parse(article.Serialize());
      if (again.Items.size() != article.Items.size() || again.Text != article.Text) std::abort();
    }
  });
  Try([&] {
    const ListResource list = ListResource::Parse(bytes);
    std::vector<std::string> warnings;
    sink = sink + static_cast<unsigned>(ListSource(list, warnings).size());
  });
  Try([&] {
    const SectionBlock block = SectionBlock::Parse(bytes);
    std::vector<std::string> warnings;
    sink = sink + static_cast<unsigned>(SectionSource(block, names, warnings).size());
  });
  if (const auto record = IndexedPictureRecord::Parse(bytes)) {
    if (record->Indices.size() != std::size_t{record->Width} * record->Height) std::abort();
    sink = sink + SumOfPixels(record->View());
  }
  if (const auto picture = IndexedPicture::Parse(bytes)) sink = sink + SumOfPixels(*picture);

  // The bytes as the start of a data file: header and tables write back to the same bytes.
  if (size >= DataFileHeader::kBytes) {
    const auto header = DataFileHeader::Parse(bytes.first<DataFileHeader::kBytes>());
    const auto header_bytes = header.Serialize();
    if (!std::equal(header_bytes.begin(), header_bytes.end(), bytes.begin())) std::abort();
    if (const auto tables = OffsetTables::Parse(header, bytes)) {
      const auto again = tables->Serialize(header);
      if (again.size() > size || !std::equal(again.begin(), again.end(), bytes.begin())) {
        std::abort();
      }
    }
  }

  // The bytes as text: drawn at a position the first bytes choose, on a small image.
  if (size >= 4) {
    const auto x = static_cast<std::int16_t>(data[0] | data[1] << 8);
    const auto y = static_cast<std::int16_t>(data[2] | data[3] << 8);
    const std::string_view text(reinterpret_cast<const char*>(data) + 4, size - 4);
    ImageBlock image(std::uint16_t{37}, std::uint16_t{21});
    DrawText(static_cast<std::int16_t>(x % 64), static_cast<std::int16_t>(y % 32), TextWhiteOnBlue,
             text, image);
    DrawTextUnderlined(x, y, TextWhite, text, image);
    const LineTable table = BuildLineTable(text);
    for (std::size_t n = 0; n <= table.size(); ++n) {
      const std::string line = GetTextLine(n, table, text);
      if (line.size() > 255) std::abort();
      DrawText(0, 0, TextSelected, line, image);
    }
    sink = sink + static_cast<unsigned>(CenterText(text).size());
  }
  return 0;
}

/*
 * Lays the data file out repeatedly until the sizes charted by its lists agree with the file that
 * holds them. Each pass compresses the lists, places all parts, measures the result and compiles
 * the lists anew with those sizes. If the new lists equal the ones just laid out, that pass's file
 * is returned; otherwise they replace the old ones for the next pass. The other parts stay the
 * same between passes, except that the animations are encoded for the offset they land on.
 */
#include "issue_build/issue_layout.h"

#include "format/data_file_header.h"
#include "format/data_file_writer.h"
#include "issue_build/best_compression.h"
#include "issue_build/flc_encoder.h"
#include "issue_build/source_error.h"

namespace zemrak {

namespace {

// The passes after which lists that still change are a mistake.
constexpr int kMaxLayoutPasses = 9;

// Each resource of a kind is added once, in the order of its name; then the table entries point
// at them.
void AddTable(DataFileWriter& writer, const IssueNames& names, ResourceKind kind,
              const ResourcesByName& resources) {
  // Names that share a file resolve through SourceOf to one piece, so its bytes are stored once
  // and several table entries point at them. Every source name must be in resources, since at()
  // throws otherwise.
  std::map<std::string, DataFileWriter::Piece> pieces;
  for (const auto& [name, bytes] : resources) pieces[name] = writer.Add(bytes);
  for (const auto& [name, number] : names.Numbers(kind)) {
    const DataFileWriter::Piece piece = pieces.at(names.SourceOf(kind, name));
    switch (kind) {
      case ResourceKind::Article: writer.AddArticleAt(piece); break;
      case ResourceKind::Section: writer.AddSectionAt(piece); break;
      case ResourceKind::List: writer.AddListAt(piece); break;
    }
  }
}

// A shared resource counts once in its kind's total, and as its own size for every name.
void Measure(IssueSizes& measured, const IssueNames& names, ResourceKind kind,
             const ResourcesByName& resources) {
  for (const auto& [name, bytes] : resources)
    measured[ResourceFolder(kind)] += static_cast<long>(bytes.size());
  for (const auto& [name, number] : names.Numbers(kind)) {
    measured[std::string(ResourceWord(kind)) + ":" + name] =
        static_cast<long>(resources.at(names.SourceOf(kind, name)).size());
  }
}

}  // namespace

std::vector<std::uint8_t> LayOutIssue(const IssueNames& names, IssueParts parts,
                                      const ListCompiler& compile_list) {
  const CoverSource& cover = *parts.Cover;
  const AnimationSource& info = parts.Animations->Info;
  const AnimationSource& exit = parts.Animations->Exit;
  for (int pass = 1;; ++pass) {
    ResourcesByName compressed_lists;
    // Compressed anew each pass, as the lists change and it is their compressed sizes that are
    // measured.
    for (const auto& [name, bytes] : parts.Lists) compressed_lists[name] = CompressBest(bytes);
    DataFileWriter writer;
    writer.Header().InfoArticle = parts.InfoArticle;
    AddTable(writer, names, ResourceKind::Section, parts.Sections);
    if (!cover.CutShort) writer.Point(&DataFileHeader::CoverBlockOffset, writer.Add(cover.Block));
    for (const HeaderPicture& picture : parts.Pictures) writer.AddFor(picture.Field, picture.Bytes);
    AddTable(writer, names, ResourceKind::List, compressed_lists);
    AddTable(writer, names, ResourceKind::Article, parts.Articles);
    // The further into the file an animation lies, the less its end chunk must pad to reach its
    // end offset.
    const auto info_flc = EncodeFlc(info.Frames, info.SpeedMs, writer.NextOffset(),
                                    kInfoAnimationEndOffset, info.CanvasWidth, info.CanvasHeight);
    writer.AddFor(&DataFileHeader::InfoAnimation, info_flc);
    // NextOffset must be asked after the information animation is added, as the padding depends on
    // where this one starts.
    const auto exit_flc = EncodeFlc(exit.Frames, exit.SpeedMs, writer.NextOffset(),
                                    kExitAnimationEndOffset, exit.CanvasWidth, exit.CanvasHeight);
    writer.AddFor(&DataFileHeader::ExitAnimation, exit_flc);
    // A cut-short block counts more entries than it holds and the file has to end inside it, so
    // nothing may be added after this.
    if (cover.CutShort) writer.Point(&DataFileHeader::CoverBlockOffset, writer.Add(cover.Block));
    std::vector<std::uint8_t> data_file = writer.Build();

    IssueSizes measured;
    measured["file"] = static_cast<long>(data_file.size());
    measured["animation:info"] = static_cast<long>(info_flc.size());
    measured["animation:exit"] = static_cast<long>(exit_flc.size());
    measured["animations"] = static_cast<long>(info_flc.size() + exit_flc.size());
    // Set before Measure adds the section blocks to the same total; the other way round would
    // overwrite them.
    measured["sections"] = static_cast<long>(cover.Block.size());
    Measure(measured, names, ResourceKind::Section, parts.Sections);
    Measure(measured, names, ResourceKind::List, compressed_lists);
    Measure(measured, names, ResourceKind::Article, parts.Articles);
    for (const HeaderPicture& picture : parts.Pictures) {
      measured[std::string("picture:") + picture.SizeName] = static_cast<long>(picture.Bytes.size());
      measured["pictures"] += static_cast<long>(picture.Bytes.size());
    }
    ResourcesByName relisted;
    for (const auto& [name, bytes] : parts.Lists) relisted[name] = compile_list(name, measured);
    // Lists without computed values pass here the first time. Lists that changed need at least one
    // more layout, since their new sizes may shift others.
    if (relisted == parts.Lists) return data_file;
    if (pass == kMaxLayoutPasses)
      throw SourceError("lists", 0,
                        "computed values do not settle; chart fewer sizes of the lists themselves");
    parts.Lists = std::move(relisted);
  }
}

}  // namespace zemrak

// The manifest of an issue's sources (issue.toml): the information article, the cover block and
// its four pictures, the header's full-screen pictures, the two animations, the music, and the
// names that share another's file ([same.KIND]). Each part is read and checked when asked for,
// so that the first mistake in the sources is the one reported.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "format/data_file_writer.h"
#include "format/indexed_picture_record.h"
#include "issue_build/issue_names.h"
#include "issue_build/kept_bytes.h"

namespace zemrak {

inline constexpr char kManifestName[] = "issue.toml";

// The cover block: a section block whose first four entries open the cover's sections.
struct CoverSource {
  std::vector<std::uint8_t> Block;  // as the data file holds it
  // The block's count names more entries than it holds, so the data file must end inside it.
  bool CutShort = false;
  std::array<IndexedPictureRecord, 4> Pictures;  // of the four entries, in their order
};

// A picture the header points at, serialised, with its name among the computed values.
struct HeaderPicture {
  DataFileWriter::HeaderField Field;
  const char* SizeName;
  std::vector<std::uint8_t> Bytes;
};

struct AnimationSource {
  std::vector<IndexedPictureRecord> Frames;
  std::uint32_t SpeedMs = 0;  // the speed field of its header
  std::uint16_t CanvasWidth = 0, CanvasHeight = 0;
};

struct IssueAnimations {
  AnimationSource Info, Exit;
};

// Whether libopenmpt reads the bytes as an S3M module; otherwise why not.
std::optional<std::string> CheckS3mModule(const std::vector<std::uint8_t>& module);

class IssueManifest {
 public:
  // Parses the manifest in `root` and checks its keys.
  explicit IssueManifest(const std::filesystem::path& root);
  ~IssueManifest();

  // Each kind's names that share another's file, by the name whose file they share.
  std::array<std::map<std::string, std::string>, 3> SameNames() const;
  // The information article's number; `name` receives its name.
  std::uint16_t InfoArticle(const IssueNames& names, std::string& name) const;
  CoverSource Cover(const IssueNames& names) const;
  // What the sources keep that the reader never reads: resources' tails, the information
  // article field's high word.
  KeptBytes Kept(const IssueNames& names) const;
  // The header's pictures in the order of its fields: the five full-screen pictures, then the
  // cover's four.
  std::vector<HeaderPicture> Pictures(const CoverSource& cover) const;
  IssueAnimations Animations() const;
  // The music module, when the manifest names one.
  std::optional<std::vector<std::uint8_t>> Music() const;

 private:
  struct Parsed;  // the manifest's table and the helpers that read it
  std::unique_ptr<Parsed> parsed_;
};

}  // namespace zemrak

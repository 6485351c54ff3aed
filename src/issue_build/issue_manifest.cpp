/*
 * Reads the issue's TOML manifest and turns its entries into checked parts: cover block, header
 * pictures, animations, music and the names that share a file. The constructor parses the file and
 * tests the top-level keys; each method then reads its own keys from the kept table and loads the
 * files they name, so a mistake deeper in shows only when its method is called. Cover has to run
 * before Pictures, which takes the four cover pictures from its result. Mistakes found here are
 * thrown as SourceError with the manifest's name and, where there is one, the line.
 */
#include "issue_build/issue_manifest.h"

#include <libopenmpt/libopenmpt.h>
#include <toml++/toml.h>

#include <set>

#include "format/arena_model.h"
#include "format/byte_reader.h"
#include "format/cover_entries.h"
#include "format/data_file_header.h"
#include "format/flic_records.h"
#include "issue_build/flc_encoder.h"
#include "issue_build/picture_files.h"
#include "issue_build/section_compiler.h"
#include "issue_build/source_error.h"
#include "issue_build/source_text.h"

namespace zemrak {

namespace fs = std::filesystem;

// Loads the module only to see whether libopenmpt accepts it and which format it detects; returns
// the reason for a refusal, or nothing for an S3M module. Strings handed out by the library are
// copied before openmpt_free_string releases them.
std::optional<std::string> CheckS3mModule(const std::vector<std::uint8_t>& module) {
  int error = 0;
  const char* error_message = nullptr;
  openmpt_module* mod = openmpt_module_create_from_memory2(
      module.data(), module.size(), openmpt_log_func_silent, nullptr, nullptr, nullptr, &error,
      &error_message, nullptr);
  if (mod == nullptr) {
    std::string why = error_message ? error_message : "not a module libopenmpt can read";
    openmpt_free_string(error_message);
    return why;
  }
  openmpt_free_string(error_message);
  const char* type = openmpt_module_get_metadata(mod, "type");
  const std::string type_name = type ? type : "";
  openmpt_free_string(type);
  openmpt_module_destroy(mod);
  // The type is the format's short name, so a MOD file gives "a mod module, not S3M", and an empty
  // type shows as a question mark.
  if (type_name != "s3m")
    return "a " + (type_name.empty() ? std::string("?") : type_name) + " module, not S3M";
  return std::nullopt;
}

// The parsed manifest with the helpers that read it. The helpers throw SourceError at the
// offending line, so callers can use what they get back without testing it for absence or type.
struct IssueManifest::Parsed {
  fs::path root;
  std::string shown = kManifestName;
  toml::table manifest;

  static int LineOf(const toml::node& node) { return static_cast<int>(node.source().begin.line); }

  // Refusing unknown keys catches a misspelt optional key, which would otherwise be ignored in
  // silence: cover_titel is reported instead of leaving the title out.
  void CheckKeys(const toml::table& table, const std::set<std::string>& allowed) const {
    for (const auto& [key, node] : table) {
      if (!allowed.contains(std::string(key.str()))) {
        throw SourceError(shown, LineOf(node), "unknown key '" + std::string(key.str()) + "'");
      }
    }
  }

  const toml::node& Require(const toml::table& table, const std::string& key) const {
    const toml::node* node = table.get(key);
    // The missing key has no line of its own, so the table's is given.
    if (node == nullptr) throw SourceError(shown, LineOf(table), "missing key '" + key + "'");
    return *node;
  }

  // Throws too when the key is absent, so ask for the line of an optional key only after
  // contains().
  int LineAt(const toml::table& table, const std::string& key) const {
    return LineOf(Require(table, key));
  }

  // The table at a key of the manifest; `shown_key` names it in the mistake.
  const toml::table& TableAt(const std::string& key, const std::string& shown_key) const {
    const toml::node& node = Require(manifest, key);
    const toml::table* table = node.as_table();
    if (table == nullptr) throw SourceError(shown, LineOf(node), shown_key + " must be a table");
    return *table;
  }

  std::string StringAt(const toml::table& table, const std::string& key) const {
    const toml::node& node = Require(table, key);
    const auto value = node.value<std::string>();
    if (!value) throw SourceError(shown, LineOf(node), "'" + key + "' must be a string");
    return *value;
  }

  // A whole number from low to high at the key; any other value is the mistake `message`.
  std::int64_t NumberAt(const toml::table& table, const std::string& key, std::int64_t low,
                        std::int64_t high, const std::string& message) const {
    const auto value = Require(table, key).value<std::int64_t>();
    // Both bounds are allowed values. A wrong type and a number out of range give the same
    // message, so it should state the whole rule.
    if (!value || *value < low || *value > high) {
      throw SourceError(shown, LineAt(table, key), message);
    }
    return *value;
  }

  IndexedPictureRecord Picture(const toml::table& table, const std::string& key, PictureRole role,
                               int& line) const {
    const std::string path = StringAt(table, key);
    // Set before the file is looked for, and handed back so the caller can report a wrong size at
    // the same line.
    line = LineAt(table, key);
    if (!fs::is_regular_file(root / path)) {
      throw SourceError(shown, line, "no picture file '" + path + "'");
    }
    return ReadPicturePng(root / path, role, path);
  }

  // One [[cover]] entry; the first four (`shown`) open the cover's sections.
  SectionItem CoverEntry(const toml::table& entry, bool shown_entry,
                         const IssueNames& names) const;
  // An animation of [animations]: the frames at key `which`, its canvas at "WHICH_canvas"
  // (else 320 x 200) and its speed at "WHICH_speed" (else what its frames say).
  AnimationSource Animation(const toml::table& table, const std::string& which,
                            std::size_t min_frames) const;
};

IssueManifest::IssueManifest(const fs::path& root) : parsed_(std::make_unique<Parsed>()) {
  Parsed& m = *parsed_;
  m.root = root;
  if (!fs::is_regular_file(root / kManifestName)) {
    throw SourceError(m.shown, 0, "no manifest in " + root.string());
  }
  try {
    m.manifest = toml::parse_file((root / kManifestName).string());
  } catch (const toml::parse_error& e) {
    throw SourceError(m.shown, static_cast<int>(e.source().begin.line),
                      std::string(e.description()));
  }
  // Only top-level names are tested here, tables by the methods that read them. A new top-level
  // key must be added even when it is read elsewhere, as KeptBytes gets the whole table.
  m.CheckKeys(m.manifest, {"info_article", "music", "cover_title", "cover_header_bytes",
                           "cover_count", "cover_tail", "pictures", "animations", "cover", "same",
                           "info_article_high", "tails"});
}

// Defaulted here, after Parsed is defined, as a std::unique_ptr can delete only a complete type.
IssueManifest::~IssueManifest() = default;

// Each kind's own value is its index in the result, so the kinds must be numbered 0 to 2. An entry
// b = "a" under a kind maps b to a; whether a exists is not tested here.
std::array<std::map<std::string, std::string>, 3> IssueManifest::SameNames() const {
  const Parsed& m = *parsed_;
  std::array<std::map<std::string, std::string>, 3> same;
  if (!m.manifest.contains("same")) return same;
  const toml::table& same_table = m.TableAt("same", "[same]");
  std::set<std::string> kinds;
  for (const ResourceKind kind : kResourceKinds) kinds.insert(ResourceFolder(kind));
  m.CheckKeys(same_table, kinds);
  for (const ResourceKind kind : kResourceKinds) {
    const std::string folder = ResourceFolder(kind);
    const toml::node* kind_node = same_table.get(folder);
    if (kind_node == nullptr) continue;
    const toml::table* kind_table = kind_node->as_table();
    if (kind_table == nullptr) {
      throw SourceError(m.shown, Parsed::LineOf(*kind_node),
                        "[same." + folder + "] must be a table");
    }
    for (const auto& [key, node] : *kind_table) {
      const auto value = node.value<std::string>();
      if (!value) {
        throw SourceError(m.shown, Parsed::LineOf(node),
                          "'" + std::string(key.str()) + "' must name one of the " + folder);
      }
      same[static_cast<std::size_t>(kind)][std::string(key.str())] = *value;
    }
  }
  return same;
}

KeptBytes IssueManifest::Kept(const IssueNames& names) const {
  return KeptBytes(parsed_->manifest, parsed_->shown, names.Numbers(ResourceKind::Article),
                   names.Numbers(ResourceKind::List));
}

std::uint16_t IssueManifest::InfoArticle(const IssueNames& names, std::string& name) const {
  const Parsed& m = *parsed_;
  name = m.StringAt(m.manifest, "info_article");
  return names.Lookup(ResourceKind::Article, name, m.shown, m.LineAt(m.manifest, "info_article"));
}

// Builds one item of the cover block. An entry shown on the cover can open only a section; later
// ones may also name an article or list, or give the raw target word. The picture of a shown entry
// is read by Cover.
SectionItem IssueManifest::Parsed::CoverEntry(const toml::table& entry, bool shown_entry,
                                              const IssueNames& names) const {
  if (shown_entry) {
    CheckKeys(entry, {"section", "picture", "title", "kind"});
  } else {
    CheckKeys(entry, {"section", "article", "list", "target", "title", "kind"});
  }
  SectionItem item;
  // What the entry opens: a section, article or list by name, or any target word; the kind
  // byte follows from it unless given.
  const char* const kTargetKeys[] = {"section", "article", "list", "target"};
  const char* target_key = nullptr;
  // Goes through all four keys rather than stopping at the first, so that two targets in one entry
  // are refused. In a shown entry CheckKeys has left only 'section' possible.
  for (const char* key : kTargetKeys) {
    if (!entry.contains(key)) continue;
    if (target_key != nullptr) {
      throw SourceError(
          shown, LineOf(entry),
          std::string("a cover entry has both '") + target_key + "' and '" + key + "'");
    }
    target_key = key;
  }
  if (target_key == nullptr) {
    throw SourceError(shown, LineOf(entry),
                      shown_entry ? "missing key 'section'"
                                  : "a cover entry needs 'section', 'article', 'list' or 'target'");
  }
  const int target_line = LineAt(entry, target_key);
  const std::string key = target_key;
  if (key == "target") {
    item.Target = static_cast<std::uint16_t>(
        NumberAt(entry, key, 0, 0xFFFF, "'target' must be a number from 0 to 65535"));
    // A bare number has no resource kind to derive the kind byte from.
    if (!entry.contains("kind")) throw SourceError(shown, target_line, "'target' needs a 'kind'");
  } else {
    // The key itself is the kind's word; it decides both the kind byte and the table the name is
    // looked up in.
    for (const ResourceKind kind : kResourceKinds) {
      if (key != ResourceWord(kind)) continue;
      item.Kind = SectionEntryKind(kind);
      item.Target = names.Lookup(kind, StringAt(entry, key), shown, target_line);
    }
  }
  // Must follow the target, because a given kind replaces the derived one: section = "a" with kind
  // = 7 keeps a's number as target and stores 7.
  if (entry.contains("kind")) {
    item.Kind = static_cast<std::uint8_t>(
        NumberAt(entry, "kind", 0, 255, "'kind' must be a number from 0 to 255"));
  }
  if (entry.contains("title")) {
    item.Title = SourceText(StringAt(entry, "title"), SectionItem::kTitleMax, "title", shown,
                            LineAt(entry, "title"));
  }
  return item;
}

// Builds the block in three steps: header text and items, then the serialised bytes, then the
// changes for a cut-short block, which work on those bytes. The pictures of the first four entries
// are read on the way, for Pictures to use.
CoverSource IssueManifest::Cover(const IssueNames& names) const {
  const Parsed& m = *parsed_;
  // Entries after the first four are kept in the block, though the cover never reads them; a
  // block may hold as many as its count can say.
  const toml::node& cover_node = m.Require(m.manifest, "cover");
  const toml::array* cover = cover_node.as_array();
  if (cover == nullptr || cover->size() < 4) {
    throw SourceError(m.shown, Parsed::LineOf(cover_node), "the cover needs four [[cover]] entries");
  }
  if (cover->size() > 0xFFFF) {
    throw SourceError(m.shown, Parsed::LineOf(cover_node), "more than 65535 [[cover]] entries");
  }
  SectionBlock block;
  // Both keys fill the same header text, so only one may be given; with neither it keeps its
  // default.
  if (m.manifest.contains("cover_title") && m.manifest.contains("cover_header_bytes")) {
    throw SourceError(m.shown, m.LineAt(m.manifest, "cover_header_bytes"),
                      "cover_title and cover_header_bytes together");
  }
  if (m.manifest.contains("cover_header_bytes")) {
    block.HeaderText = SectionHeaderBytes(m.StringAt(m.manifest, "cover_header_bytes"), m.shown,
                                          m.LineAt(m.manifest, "cover_header_bytes"));
  }
  if (m.manifest.contains("cover_title")) {
    block.HeaderText = SectionHeaderTitle(m.StringAt(m.manifest, "cover_title"), "cover title",
                                          m.shown, m.LineAt(m.manifest, "cover_title"));
  }
  CoverSource source;
  for (std::size_t k = 0; k < cover->size(); ++k) {
    const toml::table* entry = (*cover)[k].as_table();
    if (entry == nullptr)
      throw SourceError(m.shown, Parsed::LineOf((*cover)[k]), "a cover entry must be a table");
    const bool shown = k < DataFileHeader::kCoverEntries;
    block.Items.push_back(m.CoverEntry(*entry, shown, names));
    if (!shown) continue;
    int line = 0;
    IndexedPictureRecord& picture = source.Pictures[k];
    picture = m.Picture(*entry, "picture", PictureRole::TransparentPixel0, line);
    const Point at = kCoverEntryPositions[k];
    // x plus width is the column just past the picture, so touching the edge is allowed: on a
    // screen 320 wide, 100 pixels at x 220 fit and at 221 do not.
    if (at.x + picture.Width > kFullScreen.bx || at.y + picture.Height > kFullScreen.by) {
      throw SourceError(m.shown, line,
                        "cover picture " + std::to_string(k + 1) + " of " + PictureSize(picture) +
                            " pixels at (" + std::to_string(at.x) + ", " + std::to_string(at.y) +
                            ") reaches beyond the screen");
    }
  }
  block.AppendTo(source.Block);
  // A block whose count names more entries than it holds: the data file ends inside it, after
  // the entries given and the first bytes of the next (the cover reads only the first four).
  source.CutShort = m.manifest.contains("cover_count");
  if (source.CutShort) {
    // The smallest count is one more than the entries given, as an equal count would make the
    // block complete: with four entries 5 is the least. With 65535 entries no count is left and
    // the key is refused whatever it says.
    const auto count = m.NumberAt(m.manifest, "cover_count",
                                  static_cast<std::int64_t>(block.Items.size()) + 1, 0xFFFF,
                                  "'cover_count' must be more than the " +
                                      std::to_string(block.Items.size()) +
                                      " [[cover]] entries and at most 65535");
    // AppendTo has already written the block; only its count is replaced, at its offset from the
    // block's start.
    PutU16(source.Block, SectionBlock::Layout::ItemCount.Offset,
           static_cast<std::uint16_t>(count));
  }
  if (m.manifest.contains("cover_tail")) {
    const int line = m.LineAt(m.manifest, "cover_tail");
    if (!source.CutShort) throw SourceError(m.shown, line, "'cover_tail' needs 'cover_count'");
    // At most one byte less than an item, since a full item's worth would be one more entry.
    const auto tail = HexBytes(m.StringAt(m.manifest, "cover_tail"), SectionItem::kBytes - 1);
    if (!tail) {
      throw SourceError(m.shown, line,
                        "'cover_tail' must be up to " + std::to_string(SectionItem::kBytes - 1) +
                            " bytes in hexadecimal digits");
    }
    // These become the last bytes of the data file, because LayOutIssue adds a cut-short block
    // after everything else.
    source.Block.insert(source.Block.end(), tail->begin(), tail->end());
  }
  return source;
}

// Returns the five fixed pictures, then the four cover ones. LayOutIssue adds them in this order,
// so it is also the order it hands them to the writer.
std::vector<HeaderPicture> IssueManifest::Pictures(const CoverSource& cover) const {
  const Parsed& m = *parsed_;
  const toml::table& pictures = m.TableAt("pictures", "[pictures]");
  m.CheckKeys(pictures, {"title", "cover", "list_background", "info_panel", "article_backdrop"});
  struct FixedPicture {
    const char* key;
    DataFileWriter::HeaderField field;
    PictureRole role;
    const char* what;
  };
  const FixedPicture kFixed[] = {
      {"title", &DataFileHeader::TitlePicture, PictureRole::Opaque, "the title picture"},
      {"cover", &DataFileHeader::BackgroundPicture, PictureRole::Opaque, "the cover picture"},
      {"list_background", &DataFileHeader::ListBackground, PictureRole::TransparentPixel0,
       "the list background"},
      {"info_panel", &DataFileHeader::InfoPicture, PictureRole::TransparentPixel0,
       "the information picture"},
      {"article_backdrop", &DataFileHeader::ArticleBackdrop, PictureRole::TransparentPixel0,
       "the article backdrop"},
  };
  std::vector<HeaderPicture> out;
  for (const FixedPicture& fixed : kFixed) {
    int line = 0;
    const IndexedPictureRecord picture = m.Picture(pictures, fixed.key, fixed.role, line);
    const bool backdrop = fixed.field == &DataFileHeader::ArticleBackdrop;
    const bool panel = fixed.field == &DataFileHeader::InfoPicture;  // only columns 0-202 show
    const int width = kFullScreen.bx;
    const int height = kFullScreen.by;
    const std::string screen = std::to_string(width) + " x " + std::to_string(height);
    // Three rules: the information picture may be narrower than the screen but has its full
    // height, the article backdrop may be lower but has its full width, and the others match the
    // screen exactly.
    if ((panel ? picture.Width < kInfoPictureMinWidth || picture.Width > width
               : picture.Width != width) ||
        (backdrop ? picture.Height < kArticleBackdropMinHeight || picture.Height > height
                  : picture.Height != height)) {
      const std::string allowed =
          panel      ? std::to_string(kInfoPictureMinWidth) + " to " + screen
          : backdrop ? std::to_string(width) + " x " + std::to_string(kArticleBackdropMinHeight) +
                           " to " + std::to_string(height)
                     : screen;
      throw SourceError(m.shown, line,
                        std::string(fixed.what) + " is " + PictureSize(picture) +
                            " pixels; it must be " + allowed);
    }
    // The key doubles as the name the size is measured under, so renaming cover also renames
    // picture:cover for the lists that chart it.
    out.push_back({fixed.field, fixed.key, picture.Serialize()});
  }
  const DataFileWriter::HeaderField kCoverFields[] = {
      &DataFileHeader::CoverPicture1, &DataFileHeader::CoverPicture2,
      &DataFileHeader::CoverPicture3, &DataFileHeader::CoverPicture4};
  const char* const kCoverNames[] = {"cover-1", "cover-2", "cover-3", "cover-4"};
  // Fields, names and pictures are matched by index, so the three must keep one order. Cover has
  // already tested that these pictures fit the screen.
  for (std::size_t k = 0; k < 4; ++k) {
    out.push_back({kCoverFields[k], kCoverNames[k], cover.Pictures[k].Serialize()});
  }
  return out;
}

// The canvas is settled first, because the frames are measured against it; the frames come next
// and the speed last, as it may come from them.
AnimationSource IssueManifest::Parsed::Animation(const toml::table& table,
                                                 const std::string& which,
                                                 std::size_t min_frames) const {
  AnimationSource animation;
  animation.CanvasWidth = kFlcCanvasWidth;
  animation.CanvasHeight = kFlcCanvasHeight;
  const std::string canvas_key = which + "_canvas";
  if (table.contains(canvas_key)) {
    const std::string text = StringAt(table, canvas_key);
    // Split at the first x: "640x400" gives 640 and 400. Without an x both numbers are left empty,
    // as npos + 1 wraps to 0 and the height would otherwise be read from the whole text.
    const auto x = text.find('x');
    const auto width =
        x == std::string::npos ? std::nullopt
                               : ParseWholeNumber(std::string_view(text).substr(0, x), 0, 0xFFFF);
    const auto height =
        x == std::string::npos ? std::nullopt
                               : ParseWholeNumber(std::string_view(text).substr(x + 1), 0, 0xFFFF);
    if (!width || !height || *width < kAnimationFrameWidth || *height < kAnimationFrameHeight ||
        *width * *height > static_cast<long long>(kFlicMaxPixels)) {
      throw SourceError(shown, LineAt(table, canvas_key),
                        "'" + canvas_key + "' must be WIDTHxHEIGHT of at least " +
                            std::to_string(kAnimationFrameWidth) + "x" +
                            std::to_string(kAnimationFrameHeight) + " and at most " +
                            std::to_string(kFlicMaxPixels) + " pixels, as \"320x200\"");
    }
    animation.CanvasWidth = static_cast<std::uint16_t>(*width);
    animation.CanvasHeight = static_cast<std::uint16_t>(*height);
  }

  const std::string path = StringAt(table, which);
  const int line = LineAt(table, which);
  // Asks only that the path exists, so a folder gets through as well; ReadAnimationFrames decides
  // what it can read.
  if (!fs::exists(root / path)) throw SourceError(shown, line, "no animation '" + path + "'");
  std::uint32_t speed_ms = 0;
  animation.Frames = ReadAnimationFrames(root / path, path, speed_ms);
  const auto& frames = animation.Frames;
  // Frames are tested one by one so the message can name the frame, counted from 1. An empty list
  // skips the loop, so front() is never called on it.
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const auto& frame = frames[i];
    const std::string frame_name = path + " frame " + std::to_string(i + 1);
    if (frame.Width < kAnimationFrameWidth || frame.Height < kAnimationFrameHeight) {
      throw SourceError(shown, line,
                        frame_name + " is " + PictureSize(frame) +
                            " pixels; frames must be at least " +
                            std::to_string(kAnimationFrameWidth) + " x " +
                            std::to_string(kAnimationFrameHeight));
    }
    // A larger frame needs a larger canvas: with the default one, 640 x 400 frames are refused
    // until "640x400" is given at the canvas key.
    if (frame.Width > animation.CanvasWidth || frame.Height > animation.CanvasHeight) {
      throw SourceError(shown, line,
                        frame_name + " is " + PictureSize(frame) +
                            " pixels; frames must be at most " +
                            std::to_string(animation.CanvasWidth) + " x " +
                            std::to_string(animation.CanvasHeight));
    }
    if (frame.Width != frames.front().Width || frame.Height != frames.front().Height) {
      throw SourceError(shown, line, frame_name + " differs in size from frame 1");
    }
  }
  if (frames.size() < min_frames || frames.size() > kAnimationMaxFrames) {
    throw SourceError(shown, line,
                      path + " has " + std::to_string(frames.size()) +
                          " frames; this animation needs " + std::to_string(min_frames) + " to " +
                          std::to_string(kAnimationMaxFrames));
  }

  const std::string speed_key = which + "_speed";
  // A speed in the manifest wins over the one read with the frames, even when it is 0. The upper
  // limit is the largest 32-bit value, so the cast keeps the number.
  animation.SpeedMs =
      table.contains(speed_key)
          ? static_cast<std::uint32_t>(NumberAt(table, speed_key, 0, 0xFFFFFFFFll,
                                                "'" + speed_key +
                                                    "' must be a number from 0 to 4294967295"))
          : speed_ms;
  return animation;
}

IssueAnimations IssueManifest::Animations() const {
  const Parsed& m = *parsed_;
  const toml::table& animations = m.TableAt("animations", "[animations]");
  // Animation makes its key names from info and exit, so each name must stand here alone and with
  // _canvas and _speed.
  m.CheckKeys(animations,
              {"exit", "info", "exit_speed", "info_speed", "exit_canvas", "info_canvas"});
  IssueAnimations out;
  out.Info = m.Animation(animations, "info", kInfoAnimationMinFrames);
  out.Exit = m.Animation(animations, "exit", kExitAnimationMinFrames);
  return out;
}

// Returns nothing when the manifest names no music, and otherwise the file's bytes as read.
std::optional<std::vector<std::uint8_t>> IssueManifest::Music() const {
  const Parsed& m = *parsed_;
  if (!m.manifest.contains("music")) return std::nullopt;
  const std::string path = m.StringAt(m.manifest, "music");
  const int line = m.LineAt(m.manifest, "music");
  if (!fs::is_regular_file(m.root / path))
    throw SourceError(m.shown, line, "no music file '" + path + "'");
  auto module = ReadSourceBytes(m.root / path, path);
  // The module is loaded here only as a test, so that an unusable file is reported at the
  // manifest's line.
  if (const auto problem = CheckS3mModule(module)) {
    throw SourceError(m.shown, line, path + " is not a usable S3M module: " + *problem);
  }
  return module;
}

}  // namespace zemrak

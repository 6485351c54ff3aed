/*
 * Turns a data file into a folder of editable sources: text for sections, lists and articles, PNG
 * pictures, GIF animations, and a manifest that ties them together. ExtractIssue walks the
 * header's tables, reads each distinct resource, passes it through the matching Fit function so
 * that the sources can hold it, and writes it out. Once the file opens, damage in a resource does
 * not stop the run: changes and replacements go to the repair list, other losses to the returned
 * warnings. Tails, shared names and animation keys are collected on the way, so their manifest
 * lines are written after the resources they belong to.
 */
#include "issue_build/issue_extract.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>

#include "format/arena_model.h"
#include "format/article_format.h"
#include "format/byte_reader.h"
#include "format/cover_entries.h"
#include "format/file_names.h"
#include "format/list_resource.h"
#include "issue_build/flc_encoder.h"
#include "issue_build/flic_animation.h"
#include "issue_build/issue_compiler.h"
#include "issue_build/issue_file.h"
#include "issue_build/issue_text.h"
#include "issue_build/kept_bytes.h"
#include "issue_build/picture_files.h"
#include "issue_build/repair_list.h"
#include "issue_build/source_writer.h"
#include "issue_build/stand_ins.h"
#include "runtime/program_exit.h"

namespace zemrak {

namespace fs = std::filesystem;

namespace {

// Binary mode keeps each line end a single byte on every platform. A failed open leaves the stream
// in a failed state, so the one check after the write covers both steps.
void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// The cover block as the file holds it: the whole entries its count names, or those the file
// holds when it ends inside the block, with the bytes of the entry it cuts.
struct CoverBlock {
  // Holds whole entries only, so its item count can be lower than Count, which is the number the
  // file itself states.
  SectionBlock Block;
  std::uint16_t Count = 0;
  // The bytes from the first incomplete entry to the end of the file; empty when the file ends
  // exactly between two entries or no entry is cut.
  std::vector<std::uint8_t> Tail;
  // Stays false when the offset is negative or the file has too few bytes there for the part
  // before the entries; Block is then empty.
  bool Readable = false;
};

CoverBlock ReadCoverBlock(const IssueFile& issue, std::int64_t offset) {
  CoverBlock cover;
  const auto bytes = offset >= 0 ? issue.From(offset) : std::span<const std::uint8_t>();
  if (bytes.size() < SectionBlock::kItemsOffset) return cover;
  cover.Readable = true;
  // The count is stored low byte first: bytes 06 00 mean 6 entries.
  cover.Count = static_cast<std::uint16_t>(bytes[SectionBlock::Layout::ItemCount.Offset] |
                                           bytes[SectionBlock::Layout::ItemCount.Offset + 1] << 8);
  // The smaller of the stated count and the entries that fit. With a count of 6 and room for 4
  // entries and 5 bytes more, whole is 4 and those 5 bytes become the tail.
  const std::size_t whole = std::min<std::size_t>(
      cover.Count, (bytes.size() - SectionBlock::kItemsOffset) / SectionItem::kBytes);
  std::vector<std::uint8_t> block(
      bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(SectionBlock::ItemOffset(whole)));
  // The copy ends right after the last whole entry, so its count must be lowered to match; with
  // the file's own count, the parser would be told of entries that the copy does not hold.
  PutU16(block, SectionBlock::Layout::ItemCount.Offset, static_cast<std::uint16_t>(whole));
  cover.Block = SectionBlock::Parse(block);
  if (whole < cover.Count) {
    cover.Tail.assign(bytes.begin() + static_cast<std::ptrdiff_t>(SectionBlock::ItemOffset(whole)),
                      bytes.end());
  }
  return cover;
}

// What the sources cannot hold of a section, made to fit: entries beyond the reader's 400 left
// out, line-end codes in the titles as spaces.
void FitSection(SectionBlock& block, const std::string& part, RepairList& repairs) {
  // The cut comes before the titles are cleaned, so a line end in a dropped entry causes no repair
  // note. One flag gathers the result for all titles, which gives at most one note per section.
  if (block.Items.size() > kMaxSectionEntries) {
    repairs.Add(part, "it counts " + std::to_string(block.Items.size()) + " entries; the first " +
                          std::to_string(kMaxSectionEntries) + ", all the reader takes, are kept");
    block.Items.resize(kMaxSectionEntries);
  }
  bool line_ends = false;
  for (SectionItem& item : block.Items) item.Title = WithoutLineEnds(item.Title, line_ends);
  if (line_ends) repairs.Add(part, "the codes of CR and LF in its titles are written as spaces");
}

// The same for an article (number n): items beyond the reader's 100 left out, links to articles
// that do not exist made to open their own article, pictures cut to the 19,712 pixels an item's
// picture holds and to the page, line-end codes in its title and link texts as spaces.
void FitArticle(StoredArticle& article, std::uint16_t n, bool info, const PartNames& names,
                RepairList& repairs) {
  const std::string part = "article " + std::to_string(n);
  if (article.Items.size() > kMaxArticleItems) {
    repairs.Add(part, "it counts " + std::to_string(article.Items.size()) + " items; the first " +
                          std::to_string(kMaxArticleItems) + ", all the reader takes, are kept");
    article.Items.resize(kMaxArticleItems);
    // Items and Pictures run in parallel, with picture i belonging to item i, so they are cut to
    // the same length.
    article.Pictures.resize(kMaxArticleItems);
  }
  bool line_ends = false;
  article.Header.Title = WithoutLineEnds(article.Header.Title, line_ends);
  // A text column is 8 pixels wide; the information article has its own column count, so the same
  // picture may fit one page and be cut on the other.
  const int page_width = 8 * (info ? kInfoArticleColumns : kArticleColumns);
  for (std::size_t i = 0; i < article.Items.size(); ++i) {
    ArticleItem& item = article.Items[i];
    const std::string which = part + " item " + std::to_string(i + 1);
    item.LinkText = WithoutLineEnds(item.LinkText, line_ends);
    // An empty name means that the number is 0 or beyond the article count. The link is kept with
    // a target that does exist, since the sources refer to articles by name.
    if (item.IsLink() && names.Article(item.Target).empty()) {
      repairs.Add(which, "it links to article " + std::to_string(item.Target) +
                             ", which does not exist; it opens its own article");
      item.Target = n;
    }
    auto& picture = article.Pictures[i];
    // Pictures without pixels are passed over without a repair; ExtractIssue drops them later,
    // after it has compared the article's bytes.
    if (!item.HasPicture() || !picture || picture->Width == 0 || picture->Height == 0) continue;
    // The parts left of the page and above its first line are never drawn; then the top-left
    // rows that the picture buffer and the page's width hold.
    const int left = std::max(0, -int{item.Area.ax}), top = std::max(0, -int{item.Area.ay});
    const int x = std::max(0, int{item.Area.ax}), y = std::max(0, int{item.Area.ay});
    // Worked example: a picture of 208 x 120 at (-8, -10), on a page at least 200 pixels wide,
    // loses 8 columns and 10 rows, which leaves 200 x 110. The buffer then allows 19,712 / 200 =
    // 98 rows, so the result is 200 x 98 at (0, 0).
    int width = std::min(int{picture->Width} - left, page_width - x);
    int height = int{picture->Height} - top;
    // The division needs a positive width; a picture wholly off the page has a width or height of
    // 0 or less here and is handled below.
    if (width > 0 && height > 0) {
      height = std::min<int>(height, static_cast<int>(kMaxArticlePicturePixels) / width);
    }
    // Any columns or rows lost on the left or top also lower the size, so an equal size proves
    // that the picture is untouched and its position can stay.
    if (width == picture->Width && height == picture->Height) continue;
    if (width <= 0 || height <= 0) {
      repairs.Add(which, "its picture lies outside the page; the item is left out");
      item.Kind = 3;  // drawn by no one, as the reader draws nothing of it
      picture.reset();
      continue;
    }
    repairs.Add(which, "its picture of " + std::to_string(picture->Width) + " x " +
                           std::to_string(picture->Height) + " pixels at (" +
                           std::to_string(item.Area.ax) + ", " + std::to_string(item.Area.ay) +
                           ") is cut to the " + std::to_string(width) + " x " +
                           std::to_string(height) + " at (" + std::to_string(x) + ", " +
                           std::to_string(y) + ") that the page shows");
    picture = CropPicture(*picture, left, top, width, height);
    // The area is rebuilt from the clamped corner and the cut size so that it agrees with the
    // cropped picture; its far corner is one past the last pixel.
    item.Area = Rect{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                     static_cast<std::int16_t>(x + width), static_cast<std::int16_t>(y + height)};
  }
  if (line_ends) {
    repairs.Add(part, "the codes of CR and LF in its title and link texts are written as spaces");
  }
}

// A resource whose stream is damaged (`stream_ok` false) or whose data runs out (`parsed`
// false): what could be read of it stands in, or an empty one.
void RepairedStream(const std::string& part, bool stream_ok, bool parsed, RepairList& repairs) {
  if (stream_ok && parsed) return;
  repairs.Add(part, std::string(stream_ok ? "it runs past the end of its data"
                                          : "its compressed stream is damaged") +
                        (parsed ? "; the part it decodes to stands in" : "; an empty one stands in"));
}

// The same for a list: entries beyond the reader's 100 left out, line-end codes as spaces, values
// below 0 as 0.
void FitList(ListResource& list, const std::string& part, RepairList& repairs) {
  if (list.Entries.size() > ListResource::kMaxEntries) {
    repairs.Add(part, "it counts " + std::to_string(list.Entries.size()) + " entries; the first " +
                          std::to_string(ListResource::kMaxEntries) +
                          ", all the reader takes, are kept");
    list.Entries.resize(ListResource::kMaxEntries);
  }
  bool line_ends = false, negative = false;
  list.Title = WithoutLineEnds(list.Title, line_ends);
  for (ChartEntry& e : list.Entries) {
    e.Label = WithoutLineEnds(e.Label, line_ends);
    e.Unit = WithoutLineEnds(e.Unit, line_ends);
    // The sign is noted before the clamp on the next line, which would hide it. Values of -5 and 7
    // become 0 and 7 and give one note for the whole list.
    negative = negative || e.Value < 0;
    e.Value = std::max<std::int16_t>(e.Value, 0);
  }
  // The sources hold values from 0 up; the chart draws no bar for a value below 0 either.
  if (negative) repairs.Add(part, "its values below 0 are written as 0");
  if (line_ends) repairs.Add(part, "the codes of CR and LF in its texts are written as spaces");
}

}  // namespace

// The one condition under which extraction is refused outright. Damage inside a file that opens is
// left to ExtractIssue, which repairs it or warns of it.
std::optional<std::string> ExtractRefusal(std::span<const std::uint8_t> file) {
  if (!IssueFile::Open(file)) return "not a data file: too short for its header and tables";
  return std::nullopt;
}

// Repairs go to the caller's list when one is given; otherwise they are collected locally and
// added to the end of the returned warnings, so they are reported either way. Files are written as
// the run proceeds, so an exception can leave a partly filled folder.
std::vector<std::string> ExtractIssue(std::span<const std::uint8_t> file,
                                      const std::optional<std::vector<std::uint8_t>>& music,
                                      const fs::path& out_dir, RepairList* repair_list) {
  // This also guarantees that `opened` holds a value, which is dereferenced below without another
  // test.
  if (const auto refusal = ExtractRefusal(file)) throw std::runtime_error(*refusal);
  const auto opened = IssueFile::Open(file);
  RepairList own_repairs;
  RepairList& repairs = repair_list != nullptr ? *repair_list : own_repairs;
  const IssueFile& issue = *opened;
  const DataFileHeader& header = issue.Header();
  std::vector<std::string> warnings;
  for (const char* folder : {"sections", "articles", "lists", "pictures", "animations"}) {
    fs::create_directories(out_dir / folder);
  }
  // Gives a function from number to name that returns an empty string for 0 or a number above the
  // count. The code below relies on that empty string as its sign that a target does not exist.
  const auto name_of = [](const char* kind, std::uint16_t count) {
    return [kind, count](std::uint16_t n) {
      return n >= 1 && n <= count ? PartName(kind, n, count) : std::string();
    };
  };
  // The sources name the information article and the sections the cover opens: a file without
  // any article or section gets an empty one to name.
  const PartNames names{name_of("article", std::max<std::uint16_t>(header.ArticleCount, 1)),
                        name_of("section", std::max<std::uint16_t>(header.SectionCount, 1)),
                        name_of("list", header.ListCount)};
  if (header.SectionCount == 0) {
    // The count passed to PartNames was raised to 1 for this case, so section 1 has a name
    // although the table loop below will not run.
    WriteText(out_dir / "sections" / (names.Section(1) + ".txt"), "");
    repairs.Add("sections", "the file holds none; an empty section stands in for the cover");
  }
  if (header.ArticleCount == 0) {
    WriteText(out_dir / "articles" / (names.Article(1) + ".txt"), "title:\n---\n");
    repairs.Add("articles",
                "the file holds none; an empty article stands in for the information panel");
  }
  // The bytes a resource holds after its own structure (a writer's padding), kept in the manifest
  // under [tails]; a resource whose bytes are laid out otherwise gets a note.
  std::map<std::string, std::map<std::string, std::string>> tails;
  // Compares the stored bytes with what the fitted structure serializes to. If the rebuilt 128
  // bytes equal the first 128 of 130 stored, the last 2 are kept as hex, provided kMaxTailBytes
  // allows them. A difference inside the structure, or a longer remainder, gives a warning
  // instead.
  const auto keep_tail = [&](const std::string& kind, const std::string& name,
                             const std::vector<std::uint8_t>& stored,
                             const std::vector<std::uint8_t>& rebuilt,
                             std::vector<std::string>& part_warnings) {
    if (stored == rebuilt) return;
    // The size test must come first: it keeps the unsigned subtraction from wrapping and ensures
    // that std::equal has enough stored bytes to read.
    if (stored.size() > rebuilt.size() && stored.size() - rebuilt.size() <= kMaxTailBytes &&
        std::equal(rebuilt.begin(), rebuilt.end(), stored.begin())) {
      tails[kind][name] = SourceHex(std::span(stored).subspan(rebuilt.size()));
      return;
    }
    part_warnings.push_back("its " + std::to_string(stored.size()) +
                            " decompressed bytes are laid out otherwise than the " +
                            std::to_string(rebuilt.size()) + " the sources build");
  };
  // Table entries that name a resource an earlier entry of their table names too share its
  // source: each resource is read and written once, the later names listed in [same.*].
  struct Shared {
    const char* kind;
    // Maps a later name to the name whose source it shares.
    std::map<std::string, std::string> same;
    // Maps a resource's offset to the first table number that pointed to it.
    std::map<std::int64_t, std::uint16_t> first;
  };
  // The order matters: the loops below select their table by index, 0 for articles, 1 for sections
  // and 2 for lists.
  Shared shared[3] = {{"articles", {}, {}}, {"sections", {}, {}}, {"lists", {}, {}}};
  const auto shares = [&](int k, std::uint16_t n, std::int64_t offset,
                          const std::function<std::string(std::uint16_t)>& name) {
    // try_emplace keeps the first number seen for an offset. If entries 2 and 5 point to the same
    // place, 2 is written as a source, while 5 only gets a line that maps its name to that of 2.
    const auto [it, fresh] = shared[k].first.try_emplace(offset, n);
    if (!fresh) shared[k].same[name(n)] = name(it->second);
    return !fresh;
  };

  // The counter is wider than 16 bits, so a count of 65,535 still ends the loop; a 16-bit counter
  // would wrap to 0 and never pass it.
  for (unsigned n = 1; n <= header.SectionCount; ++n) {
    const std::string name = names.Section(n);
    if (shares(1, static_cast<std::uint16_t>(n), issue.SectionOffset(n), names.Section)) continue;
    std::vector<std::string> part_warnings;
    std::string source;
    try {
      SectionBlock block = issue.SectionAt(issue.SectionOffset(n));
      FitSection(block, "section " + std::to_string(n), repairs);
      source = SectionSource(block, names, part_warnings);
    } catch (const ProgramExit&) {
      repairs.Add("section " + std::to_string(n),
                  "its block runs past the end of the file; an empty one stands in");
    }
    for (const auto& w : part_warnings)
      warnings.push_back("section " + std::to_string(n) + ": " + w);
    WriteText(out_dir / "sections" / (name + ".txt"), source);
  }
  for (unsigned n = 1; n <= header.ListCount; ++n) {
    const std::string name = names.List(n);
    if (shares(2, static_cast<std::uint16_t>(n), issue.ListOffset(n), names.List)) continue;
    std::vector<std::string> part_warnings;
    std::string source = "\n";
    const DecodedResource resource = issue.ResourceAt(issue.ListOffset(n));
    try {
      ListResource list = ListResource::Parse(resource.Bytes);
      // The number of repairs before fitting shows afterwards whether this list was changed. A
      // changed list no longer serializes to its stored bytes, so comparing them would report a
      // difference that the repair already explains.
      const std::size_t repaired = repairs.Items().size();
      FitList(list, "list " + std::to_string(n), repairs);
      if (resource.Ok() && repairs.Items().size() == repaired) {
        keep_tail("lists", name, resource.Bytes, list.Serialize(), part_warnings);
      }
      source = ListSource(list, part_warnings);
      // Reached only if nothing above threw. The catch block makes the same call with `false`, so
      // a list gets at most one note about its stream.
      RepairedStream("list " + std::to_string(n), resource.Ok(), true, repairs);
    } catch (const ProgramExit&) {
      RepairedStream("list " + std::to_string(n), resource.Ok(), false, repairs);
    }
    for (const auto& w : part_warnings) warnings.push_back("list " + std::to_string(n) + ": " + w);
    WriteText(out_dir / "lists" / (name + ".tsv"), source);
  }
  for (unsigned n = 1; n <= header.ArticleCount; ++n) {
    const std::string name = names.Article(n);
    if (shares(0, static_cast<std::uint16_t>(n), issue.ArticleOffset(n), names.Article)) continue;
    std::vector<std::string> part_warnings;
    std::string source = "title:\n---\n";
    const DecodedResource resource = issue.ResourceAt(issue.ArticleOffset(n));
    try {
      StoredArticle article = StoredArticle::Parse(resource.Bytes);
      const std::size_t repaired = repairs.Items().size();
      FitArticle(article, static_cast<std::uint16_t>(n), n == header.InfoArticleNumber(), names,
                 repairs);
      // The comparison has to run before the loop below removes pictures without pixels, since the
      // article must still serialize with everything it was parsed with. As for lists, repaired or
      // damaged articles are not compared.
      if (resource.Ok() && repairs.Items().size() == repaired) {
        keep_tail("articles", name, resource.Bytes, article.Serialize(), part_warnings);
      }
      // Used both for writing the PNG and for naming it in the article source, so the two cannot
      // drift apart. Numbers start at 1: item index 0 gets the ending -1.png.
      const auto picture_path = [&](std::size_t i) {
        return "pictures/" + name + "-" + std::to_string(i + 1) + ".png";
      };
      for (std::size_t i = 0; i < article.Items.size(); ++i) {
        // A picture of no width or no height has no pixels a PNG could hold: it counts as one
        // that cannot be read, and its item is left out of the source.
        auto& picture = article.Pictures[i];
        if (picture && (picture->Width == 0 || picture->Height == 0)) {
          part_warnings.push_back("item " + std::to_string(i + 1) + ": its picture has no pixels");
          picture.reset();
        }
        if (article.Items[i].HasPicture() && article.Pictures[i]) {
          WritePalettePng(out_dir / picture_path(i), *article.Pictures[i],
                          PictureRole::TransparentIndex0);
        }
      }
      source = ArticleSource(article, names, picture_path, part_warnings);
      RepairedStream("article " + std::to_string(n), resource.Ok(), true, repairs);
    } catch (const ProgramExit&) {
      RepairedStream("article " + std::to_string(n), resource.Ok(), false, repairs);
    }
    for (const auto& w : part_warnings)
      warnings.push_back("article " + std::to_string(n) + ": " + w);
    WriteText(out_dir / "articles" / (name + ".txt"), source);
  }

  // A fixed picture, fitted to its place: the full screen, the backdrop's band, a cover entry's
  // room from its corner to the screen's edges.
  const auto picture = [&](std::int32_t offset, const std::string& file_name, PictureRole role,
                           const PicturePlace& place, const std::string& tail_key) {
    const std::string path = "pictures/" + file_name + ".png";
    const DecodedResource resource = issue.ResourceAt(offset);
    const auto record = resource.Ok() ? IndexedPictureRecord::Parse(resource.Bytes) : std::nullopt;
    std::string change;
    const IndexedPictureRecord fitted = FitPicture(record, place, change);
    // A changed picture no longer matches its stored bytes, so a tail is looked for only when the
    // fit left it alone.
    if (!change.empty()) {
      repairs.Add(file_name + " picture", change);
    } else {
      std::vector<std::string> picture_warnings;
      keep_tail("pictures", tail_key, resource.Bytes, fitted.Serialize(), picture_warnings);
      for (const auto& w : picture_warnings) warnings.push_back(file_name + " picture: " + w);
    }
    WritePalettePng(out_dir / path, fitted, role);
    return path;
  };
  // The four numbers are the smallest and largest width, then the smallest and largest height. A
  // full screen allows one size only, while the backdrop may be 31 to 480 rows high.
  const PicturePlace full_screen{640, 640, 480, 480};
  const PicturePlace backdrop{640, 640, 31, 480};
  const PicturePlace info_panel{kInfoPictureMinWidth, 640, 480, 480};
  // A cover picture may reach from its corner to the screen's edges: a corner at (100, 50) would
  // allow up to 540 x 430 pixels.
  const auto cover_place = [](std::size_t k) {
    const Point corner = kCoverEntryPositions[k];
    return PicturePlace{1, 640 - corner.x, 1, 480 - corner.y};
  };
  // Filled while the animations are written, then added after both path lines so that the keys
  // land in the same manifest table.
  std::string animation_keys;
  // Writes the GIF and returns its path. A decoding problem gives a warning but keeps the frames
  // that were decoded, and only the fitting step decides what is added or changed.
  const auto animation = [&](std::int32_t offset, std::int32_t end_offset,
                             const std::string& file_name, std::size_t min_frames) {
    const std::string path = "animations/" + file_name + ".gif";
    const FlicDecodeResult result =
        DecodeFlicAnimation(file, offset, end_offset, kAnimationMaxFrames);
    std::vector<IndexedPictureRecord> frames = result.Frames;
    // A header of no width or no height gives frames without pixels, which no GIF can hold.
    if (result.Header.Width == 0 || result.Header.Height == 0) frames.clear();
    if (!result.Problems.empty() || frames.empty()) {
      warnings.push_back(file_name + " animation cannot be decoded completely");
    }
    std::string change;
    // The code below reads frames.front(), so this call has to return at least one frame even when
    // none could be decoded.
    frames = FitAnimationFrames(std::move(frames), min_frames, change);
    if (!change.empty()) repairs.Add(file_name + " animation", change);
    if (frames.front().Width != kFlcCanvasWidth || frames.front().Height != kFlcCanvasHeight) {
      // The frames are the canvas's size: the rebuilt animation gets the same canvas.
      animation_keys += file_name + "_canvas = \"" + std::to_string(frames.front().Width) + "x" +
                        std::to_string(frames.front().Height) + "\"\n";
    }
    WriteAnimationGif(out_dir / path, frames, result.Header.Speed);
    // The GIF keeps the speed in hundredths of a second; the header's own value, when that does
    // not say it exactly.
    if (result.Header.Speed % 10 != 0 || result.Header.Speed / 10 > 0xFFFF) {
      animation_keys += file_name + "_speed = " + std::to_string(result.Header.Speed) + "\n";
    }
    return path;
  };

  // In TOML, a key belongs to the last table header above it. The top-level keys, from
  // info_article to the cover's title or header bytes, must therefore all be added before
  // [pictures].
  std::string manifest = "# Sources written by zemrak-dump --extract.\n";
  std::string info_article = names.Article(header.InfoArticleNumber());
  if (info_article.empty()) {
    warnings.push_back("the information article does not exist");
    info_article = names.Article(1);
    repairs.Add("the information article",
                "article " + std::to_string(header.InfoArticleNumber()) +
                    " does not exist; article 1 stands in");
  }
  manifest += "info_article = " + TomlString(info_article) + "\n";
  // The upper 16 bits of the field are kept apart from the article number: 0x00030005 gives
  // info_article_high = 3. The cast to unsigned keeps a negative field from filling the result
  // with sign bits.
  if (const auto high = static_cast<std::uint32_t>(header.InfoArticle) >> 16; high != 0) {
    manifest += "info_article_high = " + std::to_string(high) + "\n";
  }
  if (music) {
    fs::create_directories(out_dir / "music");
    std::ofstream out(out_dir / "music" / kMusicFileName, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(music->data()),
              static_cast<std::streamsize>(music->size()));
    if (!out) throw std::runtime_error("cannot write the music");
    manifest += std::string("music = \"music/") + kMusicFileName + "\"\n";
  }
  const CoverBlock cover_read = ReadCoverBlock(issue, header.CoverBlockOffset);
  const SectionBlock& cover = cover_read.Block;
  // The block is empty in this case, and the loop over the cover entries below fills all four
  // places with default items.
  if (!cover_read.Readable) {
    repairs.Add("the cover block", "it cannot be read; four empty entries stand in");
  }
  if (!header.SignatureValid()) {
    repairs.Add("the header", "its signature is not \"Zemrak\" and a zero byte; the sources "
                              "build a file with it");
  }
  // With fewer than four whole entries the manifest is padded to four, so the file's count and cut
  // bytes would no longer follow on from the entries listed. With a count of 6, five whole entries
  // and 10 bytes more, all five are listed and the 10 bytes become cover_tail.
  if (cover_read.Count > cover.Items.size() && cover.Items.size() >= 4) {
    // Cut short by the file's end: the count and the bytes of the entry it cuts come along.
    manifest += "cover_count = " + std::to_string(cover_read.Count) + "\n";
    if (!cover_read.Tail.empty())
      manifest += "cover_tail = " + TomlString(SourceHex(cover_read.Tail)) + "\n";
  }
  {
    std::vector<std::string> cover_warnings;
    // The cover's header is taken from the first line of the section source, so it follows the
    // same rules as any section's. Only that line is used; the entries are written from the block
    // itself further down, and the warnings of this call are dropped.
    const std::string source = SectionSource(cover, names, cover_warnings);
    if (source.starts_with("title: ")) {
      // The 7 is the length of the prefix "title: ". In "title: Foo" the line end is at index 10,
      // so 10 - 7 gives the 3 letters of the title.
      std::string title = source.substr(7, source.find('\n') - 7);
      // Surrounding quotes belong to the section format, and TomlString would otherwise quote them
      // a second time. The length test keeps a title of a single quote mark whole.
      if (title.size() >= 2 && title.front() == '"' && title.back() == '"')
        title = title.substr(1, title.size() - 2);
      manifest += "cover_title = " + TomlString(title) + "\n";
    } else if (source.starts_with("header-bytes: ")) {
      manifest +=
          "cover_header_bytes = " + TomlString(source.substr(14, source.find('\n') - 14)) + "\n";
    }
  }
  // Each picture call below writes a PNG while its manifest line is being put together, and may
  // add to `tails`.
  manifest += "\n[pictures]\n";
  manifest +=
      "title = " + TomlString(picture(header.TitlePicture, "title", PictureRole::Opaque, full_screen, "title")) + "\n";
  manifest +=
      "cover = " + TomlString(picture(header.BackgroundPicture, "cover", PictureRole::Opaque, full_screen,
                         "cover")) +
      "\n";
  manifest += "list_background = " +
              TomlString(picture(header.ListBackground, "list-background",
                                 PictureRole::TransparentPixel0, full_screen, "list_background")) +
              "\n";
  manifest +=
      "info_panel = " +
      TomlString(picture(header.InfoPicture, "info-panel", PictureRole::TransparentPixel0,
                         info_panel, "info_panel")) + "\n";
  manifest += "article_backdrop = " +
              TomlString(picture(header.ArticleBackdrop, "article-backdrop",
                                 PictureRole::TransparentPixel0, backdrop, "article_backdrop")) +
              "\n";
  manifest += "\n[animations]\n";
  manifest +=
      "exit = " + TomlString(animation(header.ExitAnimation, kExitAnimationEndOffset, "exit",
                                     kExitAnimationMinFrames)) +
      "\n";
  manifest +=
      "info = " + TomlString(animation(header.InfoAnimation, kInfoAnimationEndOffset, "info",
                                     kInfoAnimationMinFrames)) +
      "\n";
  manifest += animation_keys;
  if (cover.Items.size() < 4) {
    warnings.push_back("the cover block has " + std::to_string(cover.Items.size()) +
                       " entries; the sources hold four");
  }
  // At least four entries are written because the cover needs four; entries beyond them are kept
  // too. A block of 2 gives four tables, one of 6 gives six.
  for (std::size_t k = 0; k < std::max<std::size_t>(4, cover.Items.size()); ++k) {
    manifest += "\n[[cover]]\n";
    const SectionItem item = k < cover.Items.size() ? cover.Items[k] : SectionItem{};
    const std::string section = names.Section(item.Target);
    if (k < 4) {
      // The cover opens these four as sections, whatever their kind.
      if (section.empty()) {
        warnings.push_back("cover entry " + std::to_string(k + 1) + " opens no section");
        repairs.Add("cover entry " + std::to_string(k + 1),
                    "section " + std::to_string(item.Target) +
                        " does not exist; section 1 stands in");
      }
      // A missing section is replaced by section 1, which has a name and a source even in a file
      // without sections.
      manifest += "section = " + TomlString(section.empty() ? names.Section(1) : section) + "\n";
      // The kind is written only when it differs from the usual one, so that an odd value in the
      // file is not lost.
      if (item.Kind != static_cast<std::uint8_t>(SectionItemKind::Section)) {
        manifest += "kind = " + std::to_string(item.Kind) + "\n";
      }
      manifest +=
          "picture = " +
          TomlString(picture(header.CoverPicture(static_cast<int>(k)),
                             "cover-" + std::to_string(k + 1), PictureRole::TransparentPixel0,
                             cover_place(k), "cover-" + std::to_string(k + 1))) +
          "\n";
    } else {
      // Entries the cover never reads, kept as they are.
      const std::string article = names.Article(item.Target), list = names.List(item.Target);
      // A name is written only when kind and target both lead to something. Otherwise the raw
      // numbers are kept: kind 3 with target 9 in a file of 4 lists becomes kind = 3 and target =
      // 9.
      if (item.Kind == 1 && !article.empty()) {
        manifest += "article = " + TomlString(article) + "\n";
      } else if (item.Kind == 2 && !section.empty()) {
        manifest += "section = " + TomlString(section) + "\n";
      } else if (item.Kind == 3 && !list.empty()) {
        manifest += "list = " + TomlString(list) + "\n";
      } else {
        manifest += "kind = " + std::to_string(item.Kind) +
                    "\ntarget = " + std::to_string(item.Target) + "\n";
      }
    }
    if (!item.Title.empty())
      manifest += "title = " + TomlString(IssueTextToUtf8(item.Title)) + "\n";
  }
  // Written after the cover loop because the cover pictures can still add tails. Later tables do
  // no harm here, as each header starts a table of its own.
  for (const auto& [kind, by_name] : tails) {
    manifest += "\n[tails." + kind + "]\n";
    for (const auto& [name, hex] : by_name) manifest += name + " = " + TomlString(hex) + "\n";
  }
  // Lists the names that were skipped as duplicates, each with the name whose source was written,
  // so that links and entries using a skipped name still lead somewhere.
  for (const Shared& s : shared) {
    if (s.same.empty()) continue;
    manifest += std::string("\n[same.") + s.kind + "]\n";
    for (const auto& [alias, target] : s.same)
      manifest += alias + " = " + TomlString(target) + "\n";
  }
  // The manifest comes last, so an exception in any earlier step means that no new manifest is
  // written for an incomplete set of sources.
  WriteText(out_dir / kManifestName, manifest);
  // A caller that passed its own list reads the repairs there; adding them here as well would
  // report them twice.
  if (repair_list == nullptr) {
    for (const Repair& r : own_repairs.Items()) warnings.push_back(r.Line());
  }
  return warnings;
}

}  // namespace zemrak

#include "issue_build/issue_compiler.h"

#include <libopenmpt/libopenmpt.h>
#include <toml++/toml.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "codec/implode.h"
#include "format/article_format.h"
#include "format/byte_reader.h"
#include "format/flic_records.h"
#include "format/list_resource.h"
#include "format/section_block.h"
#include "issue_build/flc_encoder.h"
#include "issue_build/issue_text.h"
#include "issue_build/picture_files.h"
#include "issue_build/source_error.h"
#include "format/data_file_writer.h"

namespace zemrak {

namespace fs = std::filesystem;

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
  if (type_name != "s3m")
    return "a " + (type_name.empty() ? std::string("?") : type_name) + " module, not S3M";
  return std::nullopt;
}

namespace {

std::vector<std::uint8_t> ReadBytes(const fs::path& path, const std::string& shown) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SourceError(shown, 0, "cannot read the file");
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The lines of a UTF-8 text file without their line ends; a final line end makes no extra line.
std::vector<std::string> ReadLines(const fs::path& path, const std::string& shown) {
  const auto bytes = ReadBytes(path, shown);
  std::string text(bytes.begin(), bytes.end());
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

std::string Trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t");
  return std::string(s.substr(first, last - first + 1));
}

// A title may be quoted to keep spaces at its ends.
std::string Unquote(const std::string& s) {
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
  return s;
}

std::string Text(const std::string& utf8, std::size_t max_chars, const std::string& what,
                 const std::string& file, int line) {
  std::string error;
  const auto text = IssueTextFromUtf8(utf8, &error);
  if (!text) throw SourceError(file, line, what + ": " + error);
  if (text->size() > max_chars) {
    throw SourceError(file, line,
                      what + " has " + std::to_string(text->size()) + " characters; at most " +
                          std::to_string(max_chars) + " fit");
  }
  return *text;
}

std::string Size(const IndexedPictureRecord& p) {
  return std::to_string(p.Width) + " x " + std::to_string(p.Height);
}

// Each resource's smallest stream of the six modes (both literal codings, every dictionary size);
// of equal sizes the first in that order, so the same bytes always give the same stream. The
// resources and modes are compressed on several threads; the choice does not depend on their
// order.
std::vector<std::vector<std::uint8_t>> CompressAll(
    const std::vector<const std::vector<std::uint8_t>*>& resources) {
  struct Mode {
    ImplodeLiterals literals;
    unsigned dictionary_bytes;
  };
  static constexpr Mode kModes[] = {
      {ImplodeLiterals::Binary, 1024}, {ImplodeLiterals::Binary, 2048},
      {ImplodeLiterals::Binary, 4096}, {ImplodeLiterals::Ascii, 1024},
      {ImplodeLiterals::Ascii, 2048},  {ImplodeLiterals::Ascii, 4096}};
  constexpr std::size_t kModeCount = std::size(kModes);
  std::vector<std::vector<std::uint8_t>> streams(resources.size() * kModeCount);
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t task; (task = next.fetch_add(1)) < streams.size();) {
      const Mode& mode = kModes[task % kModeCount];
      streams[task] = Implode(*resources[task / kModeCount], mode.literals, mode.dictionary_bytes);
    }
  };
  const std::size_t thread_count =
      std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), 8);
  std::vector<std::thread> threads;
  for (std::size_t i = 1; i < thread_count; ++i) threads.emplace_back(work);
  work();
  for (std::thread& thread : threads) thread.join();

  std::vector<std::vector<std::uint8_t>> best(resources.size());
  for (std::size_t resource = 0; resource < resources.size(); ++resource) {
    for (std::size_t mode = 0; mode < kModeCount; ++mode) {
      std::vector<std::uint8_t>& stream = streams[resource * kModeCount + mode];
      if (mode == 0 || stream.size() < best[resource].size()) best[resource] = std::move(stream);
    }
  }
  return best;
}

std::vector<std::uint8_t> Compress(const std::vector<std::uint8_t>& bytes) {
  return std::move(CompressAll({&bytes}).front());
}

// The names of the source files of one kind, sorted: their order gives the table numbers.
std::map<std::string, std::uint16_t> Number(const fs::path& folder, const std::string& extension,
                                            const std::map<std::string, std::string>& same,
                                            const std::string& manifest) {
  std::vector<std::string> names;
  if (fs::is_directory(folder)) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.is_regular_file() && entry.path().extension() == extension) {
        const std::string name = entry.path().stem().string();
        const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
          return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '_';
        });
        if (!plain) {
          throw SourceError(folder.filename().string() + "/" + entry.path().filename().string(), 0,
                            "a name may hold only letters, digits, '-' and '_'");
        }
        names.push_back(name);
      }
    }
  }
  const std::set<std::string> files(names.begin(), names.end());
  for (const auto& [alias, target] : same) {
    const std::string kind = folder.filename().string();
    if (files.contains(alias)) {
      throw SourceError(manifest, 0,
                        "[same." + kind + "] names " + alias + ", which has a file of its own");
    }
    if (!files.contains(target)) {
      throw SourceError(manifest, 0,
                        "[same." + kind + "] " + alias + " = '" + target + "': no file " + kind +
                            "/" + target + extension);
    }
    names.push_back(alias);
  }
  if (names.size() > 0xFFFF) {
    throw SourceError(manifest, 0, "more than 65535 " + folder.filename().string());
  }
  std::sort(names.begin(), names.end());
  std::map<std::string, std::uint16_t> numbers;
  for (std::size_t i = 0; i < names.size(); ++i)
    numbers[names[i]] = static_cast<std::uint16_t>(i + 1);
  return numbers;
}

// A section block's header text given as hexadecimal bytes, at most 80; the rest are zeros.
// Bytes written as hexadecimal digits, two a byte: at most max_bytes of them.
std::optional<std::vector<std::uint8_t>> HexBytes(const std::string& hex, std::size_t max_bytes) {
  const auto digit = [](char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
  };
  if (hex.size() % 2 != 0 || hex.size() > 2 * max_bytes ||
      !std::all_of(hex.begin(), hex.end(), [&](char c) { return digit(c) >= 0; })) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes(hex.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<std::uint8_t>(16 * digit(hex[2 * i]) + digit(hex[2 * i + 1]));
  }
  return bytes;
}

std::vector<std::uint8_t> HeaderBytes(const std::string& hex, const std::string& file, int line) {
  auto bytes = HexBytes(hex, SectionBlock::kHeaderTextBytes);
  if (!bytes)
    throw SourceError(file, line, "header bytes must be up to 80 bytes in hexadecimal digits");
  bytes->resize(SectionBlock::kHeaderTextBytes, 0);
  return *bytes;
}

class Compiler {
 public:
  explicit Compiler(fs::path root) : root_(std::move(root)) {}

  CompiledIssue Run();

 private:
  std::uint16_t Lookup(const std::map<std::string, std::uint16_t>& numbers, const std::string& name,
                       const char* kind, const std::string& file, int line) const {
    const auto it = numbers.find(name);
    if (it == numbers.end()) {
      throw SourceError(file, line, std::string("unknown ") + kind + " '" + name + "'");
    }
    return it->second;
  }

  SectionBlock CompileSection(const std::string& name);
  // sizes: what "=size ..." and "=count ..." values stand for, by key ("article:NAME", "file",
  // ...); values not known yet count as 0.
  ListResource CompileList(const std::string& name, const std::map<std::string, long>& sizes);
  long ComputedValue(const std::string& expression, const std::map<std::string, long>& sizes,
                     const std::string& file, int line) const;
  StoredArticle CompileArticle(const std::string& name, bool info);
  // An item given in the header with its page position: "item: link X1 Y1 X2 Y2 NAME text",
  // "item: picture X Y PATH", "item: picture-link X Y PATH NAME".
  void HeaderItem(const std::string& item_text, bool info, const std::string& file, int line,
                  StoredArticle& article);
  void CompileLine(const std::string& line, int page_line, int source_line, bool info,
                   const std::string& file, StoredArticle& article, std::string& stored);

  // Manifest helpers.
  static int LineOf(const toml::node& node) { return static_cast<int>(node.source().begin.line); }
  void CheckKeys(const toml::table& table, const std::set<std::string>& allowed) const;
  const toml::node& Require(const toml::table& table, const std::string& key) const;
  std::string StringAt(const toml::table& table, const std::string& key) const;
  IndexedPictureRecord Picture(const toml::table& table, const std::string& key, PictureRole role,
                               int& line) const;
  struct Canvas {
    std::uint16_t Width = kFlcCanvasWidth, Height = kFlcCanvasHeight;
  };
  // The canvas an animation is stored on: the key's "WxH", else 320 x 200.
  Canvas AnimationCanvas(const toml::table& table, const std::string& key) const;
  std::vector<IndexedPictureRecord> Animation(const toml::table& table, const std::string& key,
                                              std::size_t min_frames, Canvas canvas,
                                              std::uint32_t& speed_ms) const;
  // The speed field of an animation's header: the key's value, else what its frames say.
  std::uint32_t AnimationSpeed(const toml::table& table, const std::string& key,
                               std::uint32_t from_frames) const;

  fs::path root_;
  std::string manifest_ = kManifestName;
  std::map<std::string, std::uint16_t> articles_, sections_, lists_;
  std::vector<SourceWarning> warnings_;
};

void Compiler::CheckKeys(const toml::table& table, const std::set<std::string>& allowed) const {
  for (const auto& [key, node] : table) {
    if (!allowed.contains(std::string(key.str()))) {
      throw SourceError(manifest_, LineOf(node), "unknown key '" + std::string(key.str()) + "'");
    }
  }
}

const toml::node& Compiler::Require(const toml::table& table, const std::string& key) const {
  const toml::node* node = table.get(key);
  if (node == nullptr) throw SourceError(manifest_, LineOf(table), "missing key '" + key + "'");
  return *node;
}

std::string Compiler::StringAt(const toml::table& table, const std::string& key) const {
  const toml::node& node = Require(table, key);
  const auto value = node.value<std::string>();
  if (!value) throw SourceError(manifest_, LineOf(node), "'" + key + "' must be a string");
  return *value;
}

IndexedPictureRecord Compiler::Picture(const toml::table& table, const std::string& key,
                                       PictureRole role, int& line) const {
  const std::string path = StringAt(table, key);
  line = LineOf(Require(table, key));
  if (!fs::is_regular_file(root_ / path)) {
    throw SourceError(manifest_, line, "no picture file '" + path + "'");
  }
  return ReadPicturePng(root_ / path, role, path);
}

Compiler::Canvas Compiler::AnimationCanvas(const toml::table& table, const std::string& key) const {
  Canvas canvas;
  if (!table.contains(key)) return canvas;
  const std::string text = StringAt(table, key);
  const auto x = text.find('x');
  unsigned width = 0, height = 0;
  const auto number = [](std::string_view digits, unsigned& value) {
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return error == std::errc() && end == digits.data() + digits.size();
  };
  if (x == std::string::npos || !number(std::string_view(text).substr(0, x), width) ||
      !number(std::string_view(text).substr(x + 1), height) || width < kAnimationFrameWidth ||
      height < kAnimationFrameHeight || std::size_t{width} * height > kFlicMaxPixels) {
    throw SourceError(manifest_, LineOf(Require(table, key)),
                      "'" + key + "' must be WIDTHxHEIGHT of at least 200x160 and at most " +
                          "64000 pixels, as \"320x200\"");
  }
  canvas.Width = static_cast<std::uint16_t>(width);
  canvas.Height = static_cast<std::uint16_t>(height);
  return canvas;
}

std::vector<IndexedPictureRecord> Compiler::Animation(const toml::table& table,
                                                      const std::string& key,
                                                      std::size_t min_frames, Canvas canvas,
                                                      std::uint32_t& speed_ms) const {
  const std::string path = StringAt(table, key);
  const int line = LineOf(Require(table, key));
  if (!fs::exists(root_ / path)) throw SourceError(manifest_, line, "no animation '" + path + "'");
  auto frames = ReadAnimationFrames(root_ / path, path, speed_ms);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const auto& frame = frames[i];
    const std::string which = path + " frame " + std::to_string(i + 1);
    if (frame.Width < kAnimationFrameWidth || frame.Height < kAnimationFrameHeight) {
      throw SourceError(
          manifest_, line,
          which + " is " + Size(frame) + " pixels; frames must be at least 200 x 160");
    }
    if (frame.Width > canvas.Width || frame.Height > canvas.Height) {
      throw SourceError(manifest_, line,
                        which + " is " + Size(frame) + " pixels; frames must be at most " +
                            std::to_string(canvas.Width) + " x " + std::to_string(canvas.Height));
    }
    if (frame.Width != frames.front().Width || frame.Height != frames.front().Height) {
      throw SourceError(manifest_, line, which + " differs in size from frame 1");
    }
  }
  if (frames.size() < min_frames || frames.size() > kAnimationMaxFrames) {
    throw SourceError(manifest_, line,
                      path + " has " + std::to_string(frames.size()) +
                          " frames; this animation needs " + std::to_string(min_frames) +
                          " to 100");
  }
  return frames;
}

std::uint32_t Compiler::AnimationSpeed(const toml::table& table, const std::string& key,
                                       std::uint32_t from_frames) const {
  if (!table.contains(key)) return from_frames;
  const auto value = Require(table, key).value<std::int64_t>();
  if (!value || *value < 0 || *value > 0xFFFFFFFFll) {
    throw SourceError(manifest_, LineOf(Require(table, key)),
                      "'" + key + "' must be a number from 0 to 4294967295");
  }
  return static_cast<std::uint32_t>(*value);
}

SectionBlock Compiler::CompileSection(const std::string& name) {
  const std::string file = "sections/" + name + ".txt";
  const auto lines = ReadLines(root_ / file, file);
  SectionBlock block;
  bool have_title = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int n = static_cast<int>(i + 1);
    const std::string line = Trim(lines[i]);
    if (line.empty() || line.front() == '#') continue;
    if (line.starts_with("header-bytes:")) {
      if (have_title) throw SourceError(file, n, "second title line");
      have_title = true;
      block.HeaderText = HeaderBytes(Trim(line.substr(13)), file, n);
      continue;
    }
    if (line.starts_with("title:")) {
      if (have_title) throw SourceError(file, n, "second title line");
      have_title = true;
      const std::string title = Text(Unquote(Trim(line.substr(6))),
                                     SectionBlock::kHeaderTextBytes - 1, "section title", file, n);
      block.HeaderText.assign(SectionBlock::kHeaderTextBytes, 0);
      block.HeaderText[0] = static_cast<std::uint8_t>(title.size());
      std::copy(title.begin(), title.end(), block.HeaderText.begin() + 1);
      continue;
    }
    const auto space = line.find_first_of(" \t");
    const std::string kind = line.substr(0, space);
    std::string rest = space == std::string::npos ? "" : Trim(line.substr(space));
    SectionItem item;
    if (kind == "heading") {
      item.Kind = 0;
    } else if (kind == "article" || kind == "section" || kind == "list") {
      const auto target_end = rest.find_first_of(" \t");
      const std::string target = rest.substr(0, target_end);
      if (target.empty()) throw SourceError(file, n, kind + " entry without a target");
      rest = target_end == std::string::npos ? "" : Trim(rest.substr(target_end));
      if (kind == "article") {
        item.Kind = static_cast<std::uint8_t>(SectionItemKind::Article);
        item.Target = Lookup(articles_, target, "article", file, n);
      } else if (kind == "section") {
        item.Kind = static_cast<std::uint8_t>(SectionItemKind::Section);
        item.Target = Lookup(sections_, target, "section", file, n);
      } else {
        item.Kind = static_cast<std::uint8_t>(SectionItemKind::List);
        item.Target = Lookup(lists_, target, "list", file, n);
      }
    } else if (kind == "kind") {
      // Any kind byte with any target word, as numbers: what the section view does with them is
      // its own affair.
      std::istringstream numbers(rest);
      long kind_number = -1, target = -1;
      numbers >> kind_number >> target;
      if (!numbers || kind_number < 0 || kind_number > 255 || target < 0 || target > 0xFFFF) {
        throw SourceError(file, n,
                          "'kind' needs a kind from 0 to 255 and a target from 0 to 65535");
      }
      item.Kind = static_cast<std::uint8_t>(kind_number);
      item.Target = static_cast<std::uint16_t>(target);
      std::string title;
      std::getline(numbers, title);
      rest = Trim(title);
    } else {
      throw SourceError(
          file, n,
          "unknown entry kind '" + kind + "' (heading, article, section, list or kind N TARGET)");
    }
    item.Title = Text(Unquote(rest), SectionItem::kTitleMax, "title", file, n);
    if (block.Items.size() >= kMaxSectionEntries) {
      throw SourceError(file, n, "more than 400 entries in one section");
    }
    block.Items.push_back(std::move(item));
  }
  return block;
}

long Compiler::ComputedValue(const std::string& expression,
                             const std::map<std::string, long>& sizes, const std::string& file,
                             int line) const {
  std::istringstream words(expression.substr(1));
  std::vector<std::string> w;
  for (std::string word; words >> word;) w.push_back(word);
  long divisor = 1;
  if (!w.empty() && w.back().starts_with("/")) {
    const std::string digits = w.back().substr(1);
    if (digits.empty() || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        std::stol(digits) == 0) {
      throw SourceError(file, line, "'" + w.back() + "' must divide by a whole number above 0");
    }
    divisor = std::stol(digits);
    w.pop_back();
  }
  static const std::set<std::string> kTotals = {"file",     "articles", "lists",
                                                "sections", "pictures", "animations"};
  static const std::set<std::string> kPictures = {
      "title",   "cover",   "list_background", "info_panel", "article_backdrop",
      "cover-1", "cover-2", "cover-3",         "cover-4"};
  std::string key;
  if (w.size() == 2 && w[0] == "size" && kTotals.contains(w[1])) {
    key = w[1];
  } else if (w.size() == 2 && w[0] == "count" &&
             (w[1] == "articles" || w[1] == "sections" || w[1] == "lists")) {
    const auto& numbers = w[1] == "articles" ? articles_ : w[1] == "sections" ? sections_ : lists_;
    return (static_cast<long>(numbers.size()) * 2 + divisor) / (2 * divisor);
  } else if (w.size() == 3 && w[0] == "size" &&
             ((w[1] == "article" && articles_.contains(w[2])) ||
              (w[1] == "list" && lists_.contains(w[2])) ||
              (w[1] == "section" && sections_.contains(w[2])) ||
              (w[1] == "picture" && kPictures.contains(w[2])) ||
              (w[1] == "animation" && (w[2] == "exit" || w[2] == "info")))) {
    key = w[1] + ":" + w[2];
  } else {
    throw SourceError(file, line,
                      "unknown computed value '" + expression +
                          "' (=size file, =size article NAME, =count articles, ...)");
  }
  const auto it = sizes.find(key);
  const long value = it == sizes.end() ? 0 : it->second;
  return (2 * value + divisor) / (2 * divisor);
}

ListResource Compiler::CompileList(const std::string& name,
                                   const std::map<std::string, long>& sizes) {
  const std::string file = "lists/" + name + ".tsv";
  const auto lines = ReadLines(root_ / file, file);
  ListResource list;
  if (lines.empty()) throw SourceError(file, 1, "the first line must be the list's title");
  list.Title = Text(lines[0], ListResource::kTitleMax, "list title", file, 1);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const int n = static_cast<int>(i + 1);
    if (Trim(lines[i]).empty()) continue;
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
      const auto tab = lines[i].find('\t', start);
      fields.push_back(
          lines[i].substr(start, tab == std::string::npos ? std::string::npos : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    if (fields.size() < 2 || fields.size() > 3) {
      throw SourceError(file, n, "expected label, value and unit separated by tabs");
    }
    ChartEntry entry;
    entry.Label = Text(fields[0], ChartEntry::kLabelMax, "label", file, n);
    const std::string value = Trim(fields[1]);
    if (value.starts_with("=")) {
      const long computed = ComputedValue(value, sizes, file, n);
      if (computed > 32767) {
        throw SourceError(file, n,
                          "'" + value + "' is " + std::to_string(computed) +
                              ", above 32767; divide it (" + value + " /1024)");
      }
      entry.Value = static_cast<std::int16_t>(computed);
    } else if (value.empty() || value.size() > 5 ||
               !std::all_of(value.begin(), value.end(),
                            [](char c) { return c >= '0' && c <= '9'; }) ||
               std::stol(value) > 32767) {
      throw SourceError(file, n, "value '" + value + "' must be a whole number from 0 to 32767");
    } else {
      entry.Value = static_cast<std::int16_t>(std::stol(value));
    }
    if (fields.size() == 3) entry.Unit = Text(fields[2], ChartEntry::kUnitMax, "unit", file, n);
    if (list.Entries.size() >= ListResource::kMaxEntries) {
      throw SourceError(file, n, "more than 100 entries in one list");
    }
    list.Entries.push_back(std::move(entry));
  }
  return list;
}

// The length of the UTF-8 sequence that starts with `lead` (1 for stray bytes, which the text
// conversion then rejects).
std::size_t Utf8Length(unsigned char lead) {
  return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// Finds the closing character of a markup part, skipping escapes; npos when there is none.
std::size_t FindClosing(const std::string& line, std::size_t from, char closing) {
  for (std::size_t i = from; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) {
      ++i;
    } else if (line[i] == closing) {
      return i;
    }
  }
  return std::string::npos;
}

std::string Unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size() &&
        std::string_view("[]!\\()").find(s[i + 1]) != std::string_view::npos)
      ++i;
    out.push_back(s[i]);
  }
  return out;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

void Compiler::CompileLine(const std::string& line, int page_line, int source_line, bool info,
                           const std::string& file, StoredArticle& article, std::string& stored) {
  const int max_columns = info ? kInfoArticleColumns : kArticleColumns;
  const int view_width = 8 * max_columns;
  const std::int16_t top = static_cast<std::int16_t>(16 * page_line);
  int columns = 0;
  const auto add_item = [&](ArticleItem item, std::optional<IndexedPictureRecord> picture) {
    article.Items.push_back(std::move(item));
    article.Pictures.push_back(std::move(picture));
  };
  for (std::size_t i = 0; i < line.size();) {
    const char c = line[i];
    // The codes of LF and CR, whose glyphs are refused: LF is shown as its glyph, CR ends the
    // line (only at a line's end, where it stands for a line end of a CR alone).
    if (std::string_view(line).substr(i).starts_with("\\x0A")) {
      stored.push_back('\n');
      ++columns;
      i += 4;
      continue;
    }
    if (std::string_view(line).substr(i).starts_with("\\x0D")) {
      if (i + 4 != line.size()) {
        throw SourceError(file, source_line,
                          "column " + std::to_string(columns + 1) +
                              ": \\x0D ends a line; it stands only at the line's end");
      }
      stored.push_back('\r');
      i += 4;
      continue;
    }
    if (c == '\\' && i + 1 < line.size() &&
        std::string_view("[]!\\@").find(line[i + 1]) != std::string_view::npos) {
      if (line[i + 1] == '@' && i + 4 < line.size() && line[i + 2] == 'X' &&
          IsHexDigit(line[i + 3]) && IsHexDigit(line[i + 4])) {
        throw SourceError(file, source_line,
                          "column " + std::to_string(columns + 1) +
                              ": \\@ before X and two colour digits is still a colour code");
      }
      stored.push_back(line[i + 1]);
      ++columns;
      i += 2;
      continue;
    }
    const bool picture = c == '!' && i + 1 < line.size() && line[i + 1] == '[';
    if (c == '[' || picture) {
      const std::size_t open = picture ? i + 1 : i;
      const std::size_t close = FindClosing(line, open + 1, ']');
      std::size_t end = close == std::string::npos ? close : close + 1;
      std::string target;
      if (end != std::string::npos && end < line.size() && line[end] == '(') {
        const std::size_t paren = FindClosing(line, end + 1, ')');
        if (paren != std::string::npos) {
          target = Trim(line.substr(end + 1, paren - end - 1));
          end = paren + 1;
        } else {
          end = std::string::npos;
        }
      } else if (!picture) {
        end = std::string::npos;  // a text link needs its target
      }
      if (end != std::string::npos) {
        const std::string inside = Unescape(line.substr(open + 1, close - open - 1));
        ArticleItem item;
        if (!target.empty() || !picture) {
          if (target.empty()) throw SourceError(file, source_line, "link without a target article");
          item.Target = Lookup(articles_, target, "article", file, source_line);
        }
        if (picture) {
          const std::string path = Trim(inside);
          if (!fs::is_regular_file(root_ / path)) {
            throw SourceError(file, source_line, "no picture file '" + path + "'");
          }
          IndexedPictureRecord record =
              ReadPicturePng(root_ / path, PictureRole::TransparentIndex0, path);
          if (std::size_t{record.Width} * record.Height > kMaxArticlePicturePixels) {
            throw SourceError(file, source_line,
                              "picture " + path + " is " + Size(record) +
                                  " pixels; an article picture holds at most 19712");
          }
          if (8 * columns + record.Width > view_width) {
            throw SourceError(file, source_line,
                              "picture " + path + " at column " + std::to_string(columns + 1) +
                                  " reaches beyond the page's right edge");
          }
          item.Kind = target.empty() ? ItemPicture : ItemPictureLink;
          item.Area = Rect{static_cast<std::int16_t>(8 * columns), top,
                           static_cast<std::int16_t>(8 * columns + record.Width),
                           static_cast<std::int16_t>(top + record.Height)};
          if (article.Items.size() >= kMaxArticleItems) {
            throw SourceError(file, source_line, "more than 100 pictures and links in one article");
          }
          add_item(std::move(item), std::move(record));
        } else {
          const std::string text =
              Text(inside, ArticleItem::kLinkTextMax, "link text", file, source_line);
          if (text.empty()) throw SourceError(file, source_line, "link without text");
          item.Kind = ItemLink;
          item.LinkText = text;
          item.Area =
              Rect{static_cast<std::int16_t>(8 * columns), top,
                   static_cast<std::int16_t>(8 * (columns + static_cast<int>(text.size())) - 1),
                   static_cast<std::int16_t>(top + 15)};
          if (article.Items.size() >= kMaxArticleItems) {
            throw SourceError(file, source_line, "more than 100 pictures and links in one article");
          }
          add_item(std::move(item), std::nullopt);
          // The link's text is drawn over spaces, which the export replaces with it.
          stored.append(text.size(), ' ');
          columns += static_cast<int>(text.size());
        }
        i = end;
        continue;
      }
    }
    if (c == '@' && i + 1 < line.size() && line[i + 1] == 'X') {
      if (i + 3 >= line.size() || !IsHexDigit(line[i + 2]) || !IsHexDigit(line[i + 3])) {
        throw SourceError(file, source_line,
                          "colour code at column " + std::to_string(columns + 1) +
                              " needs two hexadecimal digits 0-9, A-F after @X (\\@ for an "
                              "at-sign that starts none)");
      }
      stored.append(line, i, 4);
      i += 4;
      continue;
    }
    const std::size_t length = std::min(Utf8Length(static_cast<unsigned char>(c)), line.size() - i);
    std::string error;
    const auto code = IssueTextFromUtf8(std::string_view(line).substr(i, length), &error);
    if (!code) {
      throw SourceError(file, source_line, "column " + std::to_string(columns + 1) + ": " + error);
    }
    stored += *code;
    ++columns;
    i += length;
  }
  if (columns > max_columns) {
    warnings_.push_back({file, source_line,
                         "line is " + std::to_string(columns) + " columns wide; the " +
                             (info ? "information panel" : "page") + " shows " +
                             std::to_string(max_columns)});
  }
  if (stored.size() - (!stored.empty() && stored.back() == '\r' ? 1 : 0) > kMaxStoredLineBytes) {
    throw SourceError(file, source_line,
                      "line holds " + std::to_string(stored.size()) +
                          " characters with its colour codes; at most 255");
  }
}

StoredArticle Compiler::CompileArticle(const std::string& name, bool info) {
  const std::string file = "articles/" + name + ".txt";
  const auto lines = ReadLines(root_ / file, file);
  StoredArticle article;
  std::size_t i = 0;
  bool have_title = false;
  std::optional<long> line_count;
  bool last_line_end = true;
  for (; i < lines.size(); ++i) {
    const int n = static_cast<int>(i + 1);
    const std::string line = Trim(lines[i]);
    if (line == "---") break;
    if (line.empty() || line.front() == '#') continue;
    if (line.starts_with("title:")) {
      article.Header.Title =
          Text(Unquote(Trim(line.substr(6))), ArticleHeader::kTitleMax, "article title", file, n);
      have_title = true;
    } else if (line.starts_with("item:")) {
      HeaderItem(Trim(line.substr(5)), info, file, n, article);
    } else if (line.starts_with("lines:")) {
      const std::string value = Trim(line.substr(6));
      if (value.empty() || value.size() > 5 ||
          !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
          std::stol(value) > 0xFFFF) {
        throw SourceError(file, n, "'lines:' needs a number from 0 to 65535");
      }
      line_count = std::stol(value);
    } else if (line == "last-line-end: no") {
      last_line_end = false;
    } else if (line.starts_with("reserved:")) {
      // The header's four bytes that the reader never reads, kept as they are.
      const auto bytes = HexBytes(Trim(line.substr(9)), ArticleHeader::Layout::Reserved.Bytes);
      if (!bytes || bytes->size() != ArticleHeader::Layout::Reserved.Bytes) {
        throw SourceError(file, n, "'reserved:' needs four bytes in hexadecimal digits");
      }
      std::copy(bytes->begin(), bytes->end(), article.Header.Reserved.begin());
    } else {
      throw SourceError(file, n, "expected 'title: ...' or the '---' line that starts the text");
    }
  }
  if (i == lines.size()) {
    throw SourceError(file, static_cast<int>(lines.size()), "no '---' line before the text");
  }
  if (!have_title) {
    throw SourceError(file, static_cast<int>(i + 1), "the article has no 'title:' line");
  }
  const std::size_t first_text = i + 1;
  std::string text;
  for (std::size_t k = first_text; k < lines.size(); ++k) {
    const int page_line = static_cast<int>(k - first_text);
    std::string stored;
    CompileLine(lines[k], page_line, static_cast<int>(k + 1), info, file, article, stored);
    text += stored;
    // A line that ends in \x0D has its line end: a CR alone.
    const bool bare_cr = !stored.empty() && stored.back() == '\r';
    if (!bare_cr && (last_line_end || k + 1 < lines.size())) text += "\r\n";
  }
  if (text.size() > 0xFFFF) throw SourceError(file, 0, "text longer than 65535 bytes");
  article.Text.assign(text.begin(), text.end());
  article.Header.LineCount = static_cast<std::uint16_t>(
      line_count ? *line_count : static_cast<long>(lines.size() - first_text));
  return article;
}

void Compiler::HeaderItem(const std::string& item_text, bool info, const std::string& file,
                          int line, StoredArticle& article) {
  std::istringstream in(item_text);
  std::string kind;
  in >> kind;
  const auto coordinate = [&]() {
    long value = 0;
    if (!(in >> value) || value < -32768 || value > 32767) {
      throw SourceError(file, line, "item coordinates must be numbers from -32768 to 32767");
    }
    return static_cast<std::int16_t>(value);
  };
  const auto word = [&](const char* what) {
    std::string value;
    if (!(in >> value)) throw SourceError(file, line, std::string("item without its ") + what);
    return value;
  };
  const auto text_to_end = [&](const char* what) {
    std::string rest;
    std::getline(in, rest);
    return Text(Unquote(Trim(rest)), ArticleItem::kLinkTextMax, what, file, line);
  };
  // The fields the reader never reads of an item of this kind, as NAME=VALUE words before the
  // coordinates: offset=N (the picture offset of an item without a picture), target=N (the
  // target of a picture that opens nothing).
  std::optional<std::int32_t> offset;
  std::optional<std::uint16_t> target;
  const auto options = [&](const std::set<std::string>& allowed) {
    for (;;) {
      const auto at = in.tellg();
      std::string option;
      if (!(in >> option) || option.find('=') == std::string::npos) {
        in.clear();
        in.seekg(at);
        return;
      }
      const std::string name = option.substr(0, option.find('='));
      const std::string value = option.substr(option.find('=') + 1);
      if (!allowed.contains(name)) {
        throw SourceError(file, line, "'" + name + "=' is not an option of a " + kind + " item");
      }
      const auto number = [&](long long low, long long high) {
        long long n = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
        if (error != std::errc() || end != value.data() + value.size() || n < low || n > high) {
          throw SourceError(file, line,
                            "'" + option + "': expected a number from " + std::to_string(low) +
                                " to " + std::to_string(high));
        }
        return n;
      };
      if (name == "offset") {
        offset = static_cast<std::int32_t>(number(std::numeric_limits<std::int32_t>::min(),
                                                  std::numeric_limits<std::int32_t>::max()));
      } else {
        target = static_cast<std::uint16_t>(number(0, 0xFFFF));
      }
    }
  };
  if (article.Items.size() >= kMaxArticleItems) {
    throw SourceError(file, line, "more than 100 pictures and links in one article");
  }
  ArticleItem item;
  std::optional<IndexedPictureRecord> picture;
  if (kind == "link") {
    options({"offset"});
    item.Kind = ItemLink;
    item.Area = Rect{coordinate(), coordinate(), coordinate(), coordinate()};
    item.Target = Lookup(articles_, word("target"), "article", file, line);
    item.LinkText = text_to_end("link text");
  } else if (kind == "picture" || kind == "picture-link") {
    options(kind == "picture" ? std::set<std::string>{"target"} : std::set<std::string>{});
    item.Kind = kind == "picture" ? ItemPicture : ItemPictureLink;
    const std::int16_t x = coordinate(), y = coordinate();
    const std::string path = word("picture");
    if (!fs::is_regular_file(root_ / path)) {
      throw SourceError(file, line, "no picture file '" + path + "'");
    }
    picture = ReadPicturePng(root_ / path, PictureRole::TransparentIndex0, path);
    if (std::size_t{picture->Width} * picture->Height > kMaxArticlePicturePixels) {
      throw SourceError(file, line,
                        "picture " + path + " is " + Size(*picture) +
                            " pixels; an article picture holds at most 19712");
    }
    if (x < 0 || y < 0 ||
        x + picture->Width > (info ? 8 * kInfoArticleColumns : 8 * kArticleColumns)) {
      throw SourceError(file, line, "picture " + path + " reaches beyond the page's edges");
    }
    item.Area = Rect{x, y, static_cast<std::int16_t>(x + picture->Width),
                     static_cast<std::int16_t>(y + picture->Height)};
    if (kind == "picture-link") {
      item.Target = Lookup(articles_, word("target"), "article", file, line);
    } else if (target) {
      item.Target = *target;
    }
    // A text the reader never shows with a picture, kept as it is.
    item.LinkText = text_to_end("item text");
  } else if (kind == "kind") {
    // An item of a kind the reader neither draws nor opens, kept as it is.
    long kind_number = -1, target_number = -1;
    if (!(in >> kind_number) || kind_number <= ItemPictureLink || kind_number > 255) {
      throw SourceError(file, line, "'item: kind' needs a kind from 3 to 255");
    }
    options({"offset"});
    item.Kind = static_cast<std::uint8_t>(kind_number);
    item.Area = Rect{coordinate(), coordinate(), coordinate(), coordinate()};
    if (!(in >> target_number) || target_number < 0 || target_number > 0xFFFF) {
      throw SourceError(file, line, "'item: kind' needs a target from 0 to 65535");
    }
    item.Target = static_cast<std::uint16_t>(target_number);
    item.LinkText = text_to_end("item text");
  } else {
    throw SourceError(file, line,
                      "unknown item kind '" + kind + "' (link, picture, picture-link or kind N)");
  }
  if (offset) item.PictureOffset = *offset;
  article.Items.push_back(std::move(item));
  article.Pictures.push_back(std::move(picture));
}

CompiledIssue Compiler::Run() {
  if (!fs::is_regular_file(root_ / kManifestName)) {
    throw SourceError(manifest_, 0, "no manifest in " + root_.string());
  }
  toml::table manifest;
  try {
    manifest = toml::parse_file((root_ / kManifestName).string());
  } catch (const toml::parse_error& e) {
    throw SourceError(manifest_, static_cast<int>(e.source().begin.line),
                      std::string(e.description()));
  }
  CheckKeys(manifest, {"info_article", "music", "cover_title", "cover_header_bytes", "cover_count",
                       "cover_tail", "pictures", "animations", "cover", "same"});
  // Names that share the resource of another of their kind ([same.articles] and the like) take
  // their numbers among the files' names.
  std::map<std::string, std::string> same[3];
  const char* const kSameKinds[3] = {"articles", "sections", "lists"};
  if (manifest.contains("same")) {
    const toml::node& same_node = Require(manifest, "same");
    const toml::table* same_table = same_node.as_table();
    if (same_table == nullptr)
      throw SourceError(manifest_, LineOf(same_node), "[same] must be a table");
    CheckKeys(*same_table, {"articles", "sections", "lists"});
    for (int k = 0; k < 3; ++k) {
      const toml::node* kind_node = same_table->get(kSameKinds[k]);
      if (kind_node == nullptr) continue;
      const toml::table* kind_table = kind_node->as_table();
      if (kind_table == nullptr) {
        throw SourceError(manifest_, LineOf(*kind_node),
                          std::string("[same.") + kSameKinds[k] + "] must be a table");
      }
      for (const auto& [key, node] : *kind_table) {
        const auto value = node.value<std::string>();
        if (!value) {
          throw SourceError(
              manifest_, LineOf(node),
              "'" + std::string(key.str()) + "' must name one of the " + kSameKinds[k]);
        }
        same[k][std::string(key.str())] = *value;
      }
    }
  }
  articles_ = Number(root_ / "articles", ".txt", same[0], manifest_);
  sections_ = Number(root_ / "sections", ".txt", same[1], manifest_);
  lists_ = Number(root_ / "lists", ".tsv", same[2], manifest_);
  // The name whose file holds a name's resource.
  const auto source_of = [&](int k, const std::string& name) {
    const auto it = same[k].find(name);
    return it == same[k].end() ? name : it->second;
  };

  const std::string info_name = StringAt(manifest, "info_article");
  const std::uint16_t info_article =
      Lookup(articles_, info_name, "article", manifest_, LineOf(Require(manifest, "info_article")));
  const std::string info_source = source_of(0, info_name);

  std::map<std::string, std::vector<std::uint8_t>> section_blocks;
  for (const auto& [name, number] : sections_) {
    if (same[1].contains(name)) continue;
    CompileSection(name).AppendTo(section_blocks[name]);
  }

  // The cover block: a section block whose first four entries open the cover's sections. Entries
  // after them are kept in the block, though the cover never reads them.
  const toml::node& cover_node = Require(manifest, "cover");
  const toml::array* cover = cover_node.as_array();
  if (cover == nullptr || cover->size() < 4) {
    throw SourceError(manifest_, LineOf(cover_node), "the cover needs four [[cover]] entries");
  }
  // The cover reads four entries; a block may hold as many as its count can say.
  if (cover->size() > 0xFFFF) {
    throw SourceError(manifest_, LineOf(cover_node), "more than 65535 [[cover]] entries");
  }
  SectionBlock cover_block;
  if (manifest.contains("cover_title") && manifest.contains("cover_header_bytes")) {
    throw SourceError(manifest_, LineOf(Require(manifest, "cover_header_bytes")),
                      "cover_title and cover_header_bytes together");
  }
  if (manifest.contains("cover_header_bytes")) {
    cover_block.HeaderText = HeaderBytes(StringAt(manifest, "cover_header_bytes"), manifest_,
                                         LineOf(Require(manifest, "cover_header_bytes")));
  }
  if (manifest.contains("cover_title")) {
    const std::string title =
        Text(StringAt(manifest, "cover_title"), SectionBlock::kHeaderTextBytes - 1, "cover title",
             manifest_, LineOf(Require(manifest, "cover_title")));
    cover_block.HeaderText[0] = static_cast<std::uint8_t>(title.size());
    std::copy(title.begin(), title.end(), cover_block.HeaderText.begin() + 1);
  }
  std::array<IndexedPictureRecord, 4> cover_pictures;
  constexpr std::array<std::array<int, 2>, 4> kCoverPositions = {
      {{159, 131}, {135, 161}, {157, 203}, {109, 239}}};
  for (std::size_t k = 0; k < cover->size(); ++k) {
    const toml::table* entry = (*cover)[k].as_table();
    if (entry == nullptr)
      throw SourceError(manifest_, LineOf((*cover)[k]), "a cover entry must be a table");
    const bool shown = k < 4;
    if (shown) {
      CheckKeys(*entry, {"section", "picture", "title", "kind"});
    } else {
      CheckKeys(*entry, {"section", "article", "list", "target", "title", "kind"});
    }
    SectionItem item;
    // What the entry opens: a section, article or list by name, or any target word; the kind
    // byte follows from it unless given.
    const char* const kTargetKeys[] = {"section", "article", "list", "target"};
    const char* target_key = nullptr;
    for (const char* key : kTargetKeys) {
      if (!entry->contains(key)) continue;
      if (target_key != nullptr) {
        throw SourceError(
            manifest_, LineOf(*entry),
            std::string("a cover entry has both '") + target_key + "' and '" + key + "'");
      }
      target_key = key;
    }
    if (target_key == nullptr) {
      throw SourceError(manifest_, LineOf(*entry),
                        shown ? "missing key 'section'"
                              : "a cover entry needs 'section', 'article', 'list' or 'target'");
    }
    const int target_line = LineOf(Require(*entry, target_key));
    const std::string key = target_key;
    if (key == "target") {
      const auto value = entry->get(key)->value<std::int64_t>();
      if (!value || *value < 0 || *value > 0xFFFF) {
        throw SourceError(manifest_, target_line, "'target' must be a number from 0 to 65535");
      }
      if (!entry->contains("kind"))
        throw SourceError(manifest_, target_line, "'target' needs a 'kind'");
      item.Target = static_cast<std::uint16_t>(*value);
    } else {
      const std::string name = StringAt(*entry, key);
      item.Kind = static_cast<std::uint8_t>(key == "article" ? SectionItemKind::Article
                                            : key == "list"  ? SectionItemKind::List
                                                             : SectionItemKind::Section);
      item.Target = key == "article" ? Lookup(articles_, name, "article", manifest_, target_line)
                    : key == "list"  ? Lookup(lists_, name, "list", manifest_, target_line)
                                     : Lookup(sections_, name, "section", manifest_, target_line);
    }
    if (entry->contains("kind")) {
      const auto value = entry->get("kind")->value<std::int64_t>();
      if (!value || *value < 0 || *value > 255) {
        throw SourceError(manifest_, LineOf(Require(*entry, "kind")),
                          "'kind' must be a number from 0 to 255");
      }
      item.Kind = static_cast<std::uint8_t>(*value);
    }
    if (entry->contains("title")) {
      item.Title = Text(StringAt(*entry, "title"), SectionItem::kTitleMax, "title", manifest_,
                        LineOf(Require(*entry, "title")));
    }
    cover_block.Items.push_back(item);
    if (!shown) continue;
    int line = 0;
    cover_pictures[k] = Picture(*entry, "picture", PictureRole::TransparentPixel0, line);
    if (kCoverPositions[k][0] + cover_pictures[k].Width > 640 ||
        kCoverPositions[k][1] + cover_pictures[k].Height > 480) {
      throw SourceError(manifest_, line,
                        "cover picture " + std::to_string(k + 1) + " of " +
                            Size(cover_pictures[k]) + " pixels at (" +
                            std::to_string(kCoverPositions[k][0]) + ", " +
                            std::to_string(kCoverPositions[k][1]) + ") reaches beyond the screen");
    }
  }
  std::vector<std::uint8_t> cover_bytes;
  cover_block.AppendTo(cover_bytes);
  // A block whose count names more entries than it holds: the data file ends inside it, after
  // the entries given and the first bytes of the next (the cover reads only the first four).
  const bool cover_cut_short = manifest.contains("cover_count");
  if (cover_cut_short) {
    const int line = LineOf(Require(manifest, "cover_count"));
    const auto count = Require(manifest, "cover_count").value<std::int64_t>();
    if (!count || *count <= static_cast<std::int64_t>(cover_block.Items.size()) ||
        *count > 0xFFFF) {
      throw SourceError(manifest_, line,
                        "'cover_count' must be more than the " +
                            std::to_string(cover_block.Items.size()) +
                            " [[cover]] entries and at most 65535");
    }
    PutU16(cover_bytes, SectionBlock::Layout::ItemCount.Offset, static_cast<std::uint16_t>(*count));
  }
  if (manifest.contains("cover_tail")) {
    const int line = LineOf(Require(manifest, "cover_tail"));
    if (!cover_cut_short) throw SourceError(manifest_, line, "'cover_tail' needs 'cover_count'");
    const auto tail = HexBytes(StringAt(manifest, "cover_tail"), SectionItem::kBytes - 1);
    if (!tail) {
      throw SourceError(manifest_, line,
                        "'cover_tail' must be up to 83 bytes in hexadecimal digits");
    }
    cover_bytes.insert(cover_bytes.end(), tail->begin(), tail->end());
  }

  const toml::node& pictures_node = Require(manifest, "pictures");
  const toml::table* pictures = pictures_node.as_table();
  if (pictures == nullptr)
    throw SourceError(manifest_, LineOf(pictures_node), "[pictures] must be a table");
  CheckKeys(*pictures, {"title", "cover", "list_background", "info_panel", "article_backdrop"});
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
  std::vector<std::pair<DataFileWriter::HeaderField, std::vector<std::uint8_t>>> fixed_pictures;
  for (const FixedPicture& fixed : kFixed) {
    int line = 0;
    const IndexedPictureRecord picture = Picture(*pictures, fixed.key, fixed.role, line);
    const bool backdrop = fixed.field == &DataFileHeader::ArticleBackdrop;
    if (picture.Width != 640 ||
        (backdrop ? picture.Height < 31 || picture.Height > 480 : picture.Height != 480)) {
      throw SourceError(manifest_, line,
                        std::string(fixed.what) + " is " + Size(picture) +
                            " pixels; it must be 640 x " + (backdrop ? "31 to 480" : "480"));
    }
    fixed_pictures.emplace_back(fixed.field, picture.Serialize());
  }
  const DataFileWriter::HeaderField kCoverFields[] = {
      &DataFileHeader::CoverPicture1, &DataFileHeader::CoverPicture2,
      &DataFileHeader::CoverPicture3, &DataFileHeader::CoverPicture4};
  for (std::size_t k = 0; k < 4; ++k) {
    fixed_pictures.emplace_back(kCoverFields[k], cover_pictures[k].Serialize());
  }
  // The resources by the name of their file, the names that share one left out.
  std::map<std::string, std::vector<std::uint8_t>> lists, articles;
  std::map<std::string, long> sizes;
  for (const auto& [name, number] : lists_) {
    if (!same[2].contains(name)) lists[name] = CompileList(name, sizes).Serialize();
  }
  for (const auto& [name, number] : articles_) {
    if (!same[0].contains(name)) {
      articles[name] = CompileArticle(name, name == info_source).Serialize();
    }
  }

  const toml::node& animations_node = Require(manifest, "animations");
  const toml::table* animations = animations_node.as_table();
  if (animations == nullptr)
    throw SourceError(manifest_, LineOf(animations_node), "[animations] must be a table");
  CheckKeys(*animations,
            {"exit", "info", "exit_speed", "info_speed", "exit_canvas", "info_canvas"});
  // The animations come last, the information item's first: the further into the file an
  // animation lies, the less its end chunk must pad to reach its end offset.
  std::uint32_t speed_ms = 0;
  const Canvas info_canvas = AnimationCanvas(*animations, "info_canvas");
  const auto info_frames =
      Animation(*animations, "info", kInfoAnimationMinFrames, info_canvas, speed_ms);
  const std::uint32_t info_speed_ms = AnimationSpeed(*animations, "info_speed", speed_ms);
  const Canvas exit_canvas = AnimationCanvas(*animations, "exit_canvas");
  const auto exit_frames =
      Animation(*animations, "exit", kExitAnimationMinFrames, exit_canvas, speed_ms);
  const std::uint32_t exit_speed_ms = AnimationSpeed(*animations, "exit_speed", speed_ms);

  CompiledIssue issue;
  if (manifest.contains("music")) {
    const std::string path = StringAt(manifest, "music");
    const int line = LineOf(Require(manifest, "music"));
    if (!fs::is_regular_file(root_ / path))
      throw SourceError(manifest_, line, "no music file '" + path + "'");
    auto module = ReadBytes(root_ / path, path);
    if (const auto problem = CheckS3mModule(module)) {
      throw SourceError(manifest_, line, path + " is not a usable S3M module: " + *problem);
    }
    issue.Music = std::move(module);
  }

  // Everything has been checked; the slow part, compression, comes last.
  static const char* const kPictureKeys[] = {
      "title",   "cover",   "list_background", "info_panel", "article_backdrop",
      "cover-1", "cover-2", "cover-3",         "cover-4"};
  std::vector<const std::vector<std::uint8_t>*> resources;
  for (const auto& [field, bytes] : fixed_pictures) resources.push_back(&bytes);
  for (const auto& [name, bytes] : articles) resources.push_back(&bytes);
  std::vector<std::vector<std::uint8_t>> compressed = CompressAll(resources);
  std::vector<std::vector<std::uint8_t>> compressed_pictures(
      std::make_move_iterator(compressed.begin()),
      std::make_move_iterator(compressed.begin() + fixed_pictures.size()));
  std::map<std::string, std::vector<std::uint8_t>> compressed_articles;
  std::size_t next_compressed = fixed_pictures.size();
  for (const auto& [name, bytes] : articles) {
    compressed_articles[name] = std::move(compressed[next_compressed++]);
  }
  // Each resource is added once, in the order of its name; then the table entries point at them.
  const auto add_table = [&](DataFileWriter& writer, int k,
                             const std::map<std::string, std::uint16_t>& numbers,
                             const std::map<std::string, std::vector<std::uint8_t>>& resources,
                             std::uint16_t (DataFileWriter::*add_at)(DataFileWriter::Piece)) {
    std::map<std::string, DataFileWriter::Piece> pieces;
    for (const auto& [name, bytes] : resources) pieces[name] = writer.Add(bytes);
    for (const auto& [name, number] : numbers) (writer.*add_at)(pieces.at(source_of(k, name)));
  };
  // Lists may chart sizes of the issue itself, their own included: build until they settle.
  for (int pass = 0;; ++pass) {
    std::map<std::string, std::vector<std::uint8_t>> compressed_lists;
    for (const auto& [name, bytes] : lists) compressed_lists[name] = Compress(bytes);
    DataFileWriter writer;
    writer.Header().InfoArticle = info_article;
    add_table(writer, 1, sections_, section_blocks, &DataFileWriter::AddSectionAt);
    if (!cover_cut_short) {
      writer.Point(&DataFileHeader::CoverBlockOffset, writer.Add(cover_bytes));
    }
    for (std::size_t i = 0; i < fixed_pictures.size(); ++i) {
      writer.AddFor(fixed_pictures[i].first, compressed_pictures[i]);
    }
    add_table(writer, 2, lists_, compressed_lists, &DataFileWriter::AddListAt);
    add_table(writer, 0, articles_, compressed_articles, &DataFileWriter::AddArticleAt);
    const auto info_flc = EncodeFlc(info_frames, info_speed_ms, writer.NextOffset(),
                                    kInfoAnimationEndOffset, info_canvas.Width, info_canvas.Height);
    writer.AddFor(&DataFileHeader::InfoAnimation, info_flc);
    const auto exit_flc = EncodeFlc(exit_frames, exit_speed_ms, writer.NextOffset(),
                                    kExitAnimationEndOffset, exit_canvas.Width, exit_canvas.Height);
    writer.AddFor(&DataFileHeader::ExitAnimation, exit_flc);
    if (cover_cut_short) writer.Point(&DataFileHeader::CoverBlockOffset, writer.Add(cover_bytes));
    issue.DataFile = writer.Build();

    std::map<std::string, long> measured;
    measured["file"] = static_cast<long>(issue.DataFile.size());
    measured["animation:info"] = static_cast<long>(info_flc.size());
    measured["animation:exit"] = static_cast<long>(exit_flc.size());
    measured["animations"] = static_cast<long>(info_flc.size() + exit_flc.size());
    measured["sections"] = static_cast<long>(cover_bytes.size());
    // A shared resource counts once in the totals, and as its own size for every name.
    const auto measure = [&](int k, const char* kind, const char* total,
                             const std::map<std::string, std::uint16_t>& numbers,
                             const std::map<std::string, std::vector<std::uint8_t>>& resources) {
      for (const auto& [name, bytes] : resources)
        measured[total] += static_cast<long>(bytes.size());
      for (const auto& [name, number] : numbers) {
        measured[std::string(kind) + ":" + name] =
            static_cast<long>(resources.at(source_of(k, name)).size());
      }
    };
    measure(1, "section", "sections", sections_, section_blocks);
    measure(2, "list", "lists", lists_, compressed_lists);
    measure(0, "article", "articles", articles_, compressed_articles);
    for (std::size_t i = 0; i < compressed_pictures.size(); ++i) {
      measured[std::string("picture:") + kPictureKeys[i]] =
          static_cast<long>(compressed_pictures[i].size());
      measured["pictures"] += static_cast<long>(compressed_pictures[i].size());
    }
    std::map<std::string, std::vector<std::uint8_t>> relisted;
    for (const auto& [name, bytes] : lists)
      relisted[name] = CompileList(name, measured).Serialize();
    if (relisted == lists) break;
    if (pass == 8)
      throw SourceError("lists", 0,
                        "computed values do not settle; chart fewer sizes of the lists themselves");
    lists = std::move(relisted);
  }
  issue.Warnings = std::move(warnings_);
  return issue;
}

}  // namespace

CompiledIssue CompileIssue(const std::filesystem::path& source_dir) {
  return Compiler(source_dir).Run();
}

}  // namespace zemrak

/*
 * Builds the data file in one pass, from the manifest to the final layout. The manifest and the
 * names are read first because the later steps look resources up through them, and a resource gets
 * back any extra bytes the manifest keeps for it. Sections, lists, pictures and articles are
 * gathered in an IssueParts, while a name that shares another's source is skipped. Pictures and
 * articles are compressed together before LayOutIssue turns the parts into bytes.
 */
#include "issue_build/issue_compiler.h"

#include "issue_build/article_compiler.h"
#include "issue_build/best_compression.h"
#include "issue_build/issue_layout.h"
#include "issue_build/issue_manifest.h"
#include "issue_build/issue_names.h"
#include "issue_build/list_compiler.h"
#include "issue_build/section_compiler.h"

namespace zemrak {

CompiledIssue CompileIssue(const std::filesystem::path& source_dir) {
  // Each part is read and checked in turn; the slow part, compression, comes last.
  const IssueManifest manifest(source_dir);
  const IssueNames names(source_dir, manifest.SameNames(), kManifestName);
  IssueParts parts;
  std::string info_name;
  const KeptBytes kept = manifest.Kept(names);
  parts.InfoArticle = kept.InfoArticleField(manifest.InfoArticle(names, info_name));
  const std::string info_source = names.SourceOf(ResourceKind::Article, info_name);

  for (const auto& [name, number] : names.Numbers(ResourceKind::Section)) {
    if (!names.Shares(ResourceKind::Section, name)) {
      CompileSection(source_dir, names, name).AppendTo(parts.Sections[name]);
    }
  }
  const CoverSource cover = manifest.Cover(names);
  // The parts hold plain pointers to this local and to animations below, so both must stay alive
  // until LayOutIssue returns.
  parts.Cover = &cover;
  std::vector<HeaderPicture> pictures = manifest.Pictures(cover);
  for (HeaderPicture& p : pictures) p.Bytes = kept.WithTail("pictures", p.SizeName, p.Bytes);

  const ListCompiler compile_list = [&](const std::string& name, const IssueSizes& sizes) {
    return kept.WithTail("lists", name, CompileList(source_dir, names, name, sizes).Serialize());
  };
  // Lists are compiled here with default sizes; LayOutIssue receives the same function and can
  // call it again with other sizes.
  for (const auto& [name, number] : names.Numbers(ResourceKind::List)) {
    if (!names.Shares(ResourceKind::List, name)) parts.Lists[name] = compile_list(name, {});
  }
  CompiledIssue issue;
  ResourcesByName articles;
  for (const auto& [name, number] : names.Numbers(ResourceKind::Article)) {
    if (!names.Shares(ResourceKind::Article, name)) {
      articles[name] = kept.WithTail(
          "articles", name,
          CompileArticle(source_dir, names, name, name == info_source, issue.Warnings)
              .Serialize());
    }
  }
  const IssueAnimations animations = manifest.Animations();
  parts.Animations = &animations;
  issue.Music = manifest.Music();

  // Pictures go in first, then articles in map order, and next hands the results back in that same
  // order. With 9 pictures, the first article takes result 9, counting from 0, so neither
  // container may change in between.
  std::vector<const std::vector<std::uint8_t>*> resources;
  for (const HeaderPicture& picture : pictures) resources.push_back(&picture.Bytes);
  for (const auto& [name, bytes] : articles) resources.push_back(&bytes);
  std::vector<std::vector<std::uint8_t>> compressed = CompressBest(resources);
  auto next = compressed.begin();
  for (HeaderPicture& picture : pictures) picture.Bytes = std::move(*next++);
  for (const auto& [name, bytes] : articles) parts.Articles[name] = std::move(*next++);
  parts.Pictures = std::move(pictures);

  issue.DataFile = LayOutIssue(names, std::move(parts), compile_list);
  return issue;
}

}  // namespace zemrak

// The manual as it is built: the pattern commands and the wave effects as the program's tables
// have them, the file types, the help of both programs, a picture for each screen, and every link
// and image pointing at something that exists.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "files/file_types.h"
#include "model/effect_types.h"
#include "model/pattern_commands.h"

namespace sonimox {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::string& Manual() {
  static const std::string page = ReadAll(SONIMOX_MANUAL);
  return page;
}

// The text of the table with the given id.
std::string Table(const std::string& id) {
  const std::string& page = Manual();
  const size_t start = page.find("<table id=\"" + id + "\">");
  if (start == std::string::npos) return {};
  return page.substr(start, page.find("</table>", start) - start);
}

// The cells of each row of a table but its heading row, in order.
std::vector<std::vector<std::string>> Rows(const std::string& table) {
  std::vector<std::vector<std::string>> rows;
  static const std::regex kRow("<tr>(.*?)</tr>");
  static const std::regex kCell("<td[^>]*>(.*?)</td>");
  for (auto r = std::sregex_iterator(table.begin(), table.end(), kRow); r != std::sregex_iterator(); ++r) {
    const std::string row = (*r)[1];
    std::vector<std::string> cells;
    for (auto c = std::sregex_iterator(row.begin(), row.end(), kCell); c != std::sregex_iterator(); ++c)
      cells.push_back((*c)[1]);
    if (!cells.empty()) rows.push_back(cells);
  }
  return rows;
}

std::string Code(std::string_view name) {
  return "<code>" + std::string(name) + "</code>";
}

TEST(Manual, ListsEveryPatternCommandInOrder) {
  const auto rows = Rows(Table("command-table"));
  ASSERT_EQ(rows.size(), size_t(kPatternCommandCount));
  for (int n = 0; n < kPatternCommandCount; ++n) {
    const PatternCommandInfo& c = kPatternCommands[size_t(n)];
    SCOPED_TRACE(std::string(c.name));
    ASSERT_EQ(rows[size_t(n)].size(), size_t(4));
    EXPECT_EQ(rows[size_t(n)][0], std::to_string(n));
    EXPECT_EQ(rows[size_t(n)][1], Code(c.name));
    EXPECT_FALSE(rows[size_t(n)][2].empty());  // what the parameter does
    EXPECT_EQ(rows[size_t(n)][3], std::to_string(c.limit >= 0 ? c.limit : 255));
  }
}

TEST(Manual, ListsEveryWaveEffectWithItsTwoVariables) {
  const auto rows = Rows(Table("effect-table"));
  ASSERT_EQ(rows.size(), size_t(kWaveEffectTypeCount - 1));  // all but NONE
  ASSERT_EQ(rows.size(), size_t(17));
  for (int n = 1; n < kWaveEffectTypeCount; ++n) {
    const WaveEffectTypeInfo& t = kWaveEffectTypes[size_t(n)];
    const auto& row = rows[size_t(n - 1)];
    SCOPED_TRACE(std::string(t.name));
    ASSERT_EQ(row.size(), size_t(5));
    EXPECT_EQ(row[0], std::to_string(n));
    EXPECT_EQ(row[1], Code(t.name));
    EXPECT_FALSE(row[2].empty());
    EXPECT_EQ(row[3], t.variable1 == "Not Used" ? "&mdash;" : std::string(t.variable1));
    EXPECT_EQ(row[4], t.variable2 == "Not Used" ? "&mdash;" : std::string(t.variable2));
  }
}

TEST(Manual, ListsEveryFileTypeAndTheNoteKeys) {
  const auto files = Rows(Table("file-type-table"));
  ASSERT_EQ(files.size(), kFileTypes.size());
  for (size_t i = 0; i < kFileTypes.size(); ++i) EXPECT_EQ(files[i][0], Code(kFileTypes[i].extension));
  // Two and a half octaves from Z up; the lowest key plays the base note.
  const auto keys = Rows(Table("note-key-table"));
  ASSERT_GE(keys.size(), size_t(30));
  EXPECT_EQ(keys[0][0], "<kbd>Z</kbd>");
  EXPECT_EQ(keys[0][2], "0");
  EXPECT_EQ(keys[12][0], "<kbd>Q</kbd> <kbd>,</kbd>");  // the two rows of keys overlap
}

TEST(Manual, ShowsTheHelpOfBothProgramsAndItsVersion) {
  const std::string& page = Manual();
  for (const char* invocation :
       {"sonimox --help", "sonimox-cli --help", "sonimox-cli render --help", "sonimox-cli info --help",
        "sonimox-cli play --help", "sonimox-cli import --help"})
    EXPECT_NE(page.find(std::string("<h3><code>") + invocation + "</code></h3>"), std::string::npos)
        << invocation;
  EXPECT_NE(page.find("Usage: sonimox [OPTIONS] [FILE]"), std::string::npos);
  EXPECT_NE(page.find(std::string("belongs to Sonimox ") + SONIMOX_VERSION + "."), std::string::npos);
  EXPECT_EQ(page.find("<!--@"), std::string::npos);  // every part filled in
}

TEST(Manual, EveryScreenHasItsSectionWithAPicture) {
  const std::string& page = Manual();
  for (const char* id : {"songeditor", "patterns", "instrumenteditor", "sampleeditor", "midimodule"}) {
    const size_t start = page.find(std::string("<h2 id=\"") + id + "\">");
    ASSERT_NE(start, std::string::npos) << id;
    const size_t end = page.find("<h2", start + 1);
    EXPECT_NE(page.substr(start, end - start).find("<img class=\"screen\" src=\"images/"), std::string::npos)
        << id;
  }
}

TEST(Manual, EveryLinkAndImageResolves) {
  const std::string& page = Manual();
  const std::filesystem::path dir = std::filesystem::path(SONIMOX_MANUAL).parent_path();
  std::set<std::string> ids;
  static const std::regex kId("\\bid=\"([^\"]+)\"");
  for (auto m = std::sregex_iterator(page.begin(), page.end(), kId); m != std::sregex_iterator(); ++m)
    EXPECT_TRUE(ids.insert((*m)[1]).second) << "id given twice: " << (*m)[1];
  static const std::regex kLink("\\b(href|src)=\"([^\"]*)\"");
  int links = 0, images = 0;
  for (auto m = std::sregex_iterator(page.begin(), page.end(), kLink); m != std::sregex_iterator(); ++m) {
    const std::string target = (*m)[2];
    SCOPED_TRACE(target);
    ASSERT_FALSE(target.empty());
    ASSERT_EQ(target.find("://"), std::string::npos);  // the manual works without a network
    if (target[0] == '#') {
      EXPECT_TRUE(ids.count(target.substr(1)));
      ++links;
    } else {
      EXPECT_TRUE(std::filesystem::is_regular_file(dir / target));
      if ((*m)[1] == "src") ++images;
    }
  }
  EXPECT_GE(links, 17);  // the contents
  EXPECT_GE(images, 7);  // five screens, the preferences and the about box
}

}  // namespace
}  // namespace sonimox

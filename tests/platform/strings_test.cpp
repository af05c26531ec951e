#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "platform/folders.h"
#include "platform/strings.h"
#include "support/temp_dir.h"

using namespace lintel::platform;
using lintel::testing::TempDir;

TEST(StringsTable, ParsesCommentsEscapesAndUnicode) {
  auto t = parseStringsTable(
      "\xEF\xBB\xBF/* login */\n\"loginBtn\" = \"登录\";\n// note\n\"q\" = \"a \\\"b\\\"\\n\";  \"x\"=\"y\";");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->at("loginBtn"), "登录");
  EXPECT_EQ(t->at("q"), "a \"b\"\n");
  EXPECT_EQ(t->at("x"), "y");
}

TEST(StringsTable, RefusesMalformedTablesWithTheLine) {
  for (const char* bad : {"\"a\" = \"b\"", "\"a\" \"b\";", "\"a\" = \"b", "/* open", "a = \"b\";"}) {
    std::string error;
    EXPECT_FALSE(parseStringsTable(std::string("\n") + bad, &error)) << bad;
    EXPECT_NE(error.find("line"), std::string::npos) << error;
  }
}

TEST(StringsTable, LooksUpTheBundleTableAndFallsBackToTheKey) {
  TempDir dir;
  std::filesystem::create_directories(dir.file("strings/zh-Hans"));
  std::ofstream(dir.file("strings/zh-Hans/a.strings")) << "\"connectFailed\" = \"连接失败\";";
  ::setenv("LINTEL_RESOURCES", dir.path().c_str(), 1);
  setLanguage("zh-Hans");
  EXPECT_EQ(localizedString("connectFailed"), "连接失败");
  EXPECT_EQ(localizedString("no such key"), "no such key");
  EXPECT_EQ(resourcePath("strings/zh-Hans/a.strings"), dir.file("strings/zh-Hans/a.strings"));
  ::unsetenv("LINTEL_RESOURCES");
  setLanguage("zh-Hans");
}

// A language named as systems name it reads the table of its language: LINTEL_LANG=zh is
// Chinese, not every text's key; a language without a table still shows the keys.
TEST(StringsTable, ALanguageNameReadsTheTableOfItsLanguage) {
  TempDir dir;
  for (const char* table : {"zh-Hans", "en"}) std::filesystem::create_directories(dir.file(std::string("strings/") + table));
  std::ofstream(dir.file("strings/zh-Hans/a.strings")) << "\"login\" = \"登录\";";
  std::ofstream(dir.file("strings/en/a.strings")) << "\"login\" = \"Log in\";";
  ::setenv("LINTEL_RESOURCES", dir.path().c_str(), 1);
  const char* had = std::getenv("LINTEL_LANG");
  const std::string before = had ? had : "";
  struct Case {
    const char* asked;
    const char* text;
  };
  for (const Case& c : {Case{"zh", "登录"}, Case{"zh-CN", "登录"}, Case{"zh_CN.UTF-8", "登录"}, Case{"zh-Hans", "登录"},
                        Case{"en", "Log in"}, Case{"en_US.UTF-8", "Log in"}, Case{"EN-gb", "Log in"}, Case{"xx", "login"}}) {
    SCOPED_TRACE(c.asked);
    setLanguage(c.asked);
    EXPECT_EQ(localizedString("login"), c.text);
    EXPECT_EQ(currentLanguage(), c.asked);  // the language asked for stays what it is
    // The same name from the environment.
    ::setenv("LINTEL_LANG", c.asked, 1);
    setLanguage("");
    EXPECT_EQ(localizedString("login"), c.text);
    EXPECT_EQ(currentLanguage(), c.asked);
  }
  if (had) ::setenv("LINTEL_LANG", before.c_str(), 1);
  else ::unsetenv("LINTEL_LANG");
  ::unsetenv("LINTEL_RESOURCES");
  setLanguage("zh-Hans");
}

TEST(StringsTable, ShippedTablesParse) {
  setLanguage("zh-Hans");
  EXPECT_EQ(localizedString("sure"), "确定");
}

namespace {

// Each file of a shipped language, parsed, by file name.
std::map<std::string, std::map<std::string, std::string>> shippedFiles(const std::string& language) {
  std::map<std::string, std::map<std::string, std::string>> files;
  const std::filesystem::path dir = resourcePath("strings/" + language);
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".strings") continue;
    std::ifstream in(entry.path());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    const auto parsed = parseStringsTable(text, &error);
    EXPECT_TRUE(parsed) << entry.path() << ": " << error;
    if (parsed) files[entry.path().filename().string()] = *parsed;
  }
  return files;
}

// Every file of a shipped language, merged (the way the application loads them).
std::map<std::string, std::string> shippedTable(const std::string& language) {
  std::map<std::string, std::string> table;
  for (const auto& [name, file] : shippedFiles(language)) table.insert(file.begin(), file.end());
  return table;
}

// The printf conversions of a text, in order ("%%" included: it is one in a format).
std::vector<std::string> conversions(const std::string& text) {
  static const std::regex kConversion(R"(%(?:\d+\$)?[-+ #0]*\d*(?:\.\d+)?(?:hh|h|ll|l|q|L|z|t|j)?[@dDiuUxXoOfFeEgGcCsSp%])");
  std::vector<std::string> out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kConversion); it != std::sregex_iterator(); ++it)
    out.push_back(it->str());
  return out;
}

}  // namespace

TEST(StringsTable, TheEnglishTableHasEveryKeyWithTheSameConversions) {
  // The helper itself, on the kinds of formats the tables hold.
  EXPECT_EQ(conversions("湿度：%0.1f%%"), (std::vector<std::string>{"%0.1f", "%%"}));
  EXPECT_EQ(conversions("%@:%@ %d %2$s"), (std::vector<std::string>{"%@", "%@", "%d", "%2$s"}));

  const auto chinese = shippedTable("zh-Hans");
  const auto english = shippedTable("en");
  ASSERT_FALSE(chinese.empty());
  for (const auto& [key, text] : chinese) {
    const auto found = english.find(key);
    if (found == english.end()) {
      ADD_FAILURE() << "\"" << key << "\" has no English text";
      continue;
    }
    EXPECT_FALSE(found->second.empty()) << key;
    // The key's own conversions (format keys) and the value's must agree in both languages.
    EXPECT_EQ(conversions(found->second), conversions(text)) << key << ": \"" << text << "\" / \"" << found->second << "\"";
  }
  for (const auto& [key, text] : english) EXPECT_TRUE(chinese.contains(key)) << "\"" << key << "\" is only in English";
}

// The application merges a language's files into one table, so a key two files both hold
// shows one text on every screen: the files must agree on it, or one screen shows another's.
TEST(StringsTable, AKeyHeldByTwoFilesOfALanguageHasOneText) {
  for (const char* language : {"zh-Hans", "en"}) {
    SCOPED_TRACE(language);
    std::map<std::string, std::pair<std::string, std::string>> first;  // key: file, text
    for (const auto& [name, file] : shippedFiles(language))
      for (const auto& [key, text] : file) {
        const auto [it, added] = first.emplace(key, std::make_pair(name, text));
        EXPECT_TRUE(added || it->second.second == text)
            << "\"" << key << "\": \"" << it->second.second << "\" in " << it->second.first << ", \"" << text
            << "\" in " << name;
      }
  }
}

// A text the code looks up by a literal key is in the tables: a key shown raw is never right.
TEST(StringsTable, EveryKeyTheCodeLooksUpHasAText) {
  static const std::regex kLookUp(R"re(\b(?:text|localizedString|localized)\("([A-Za-z_][A-Za-z0-9_]*)"\))re");
  // The helper itself.
  const std::string sample = R"(x(text("a"), localizedString("b_1"), context("c"), text(key)))";
  std::vector<std::string> found;
  for (auto it = std::sregex_iterator(sample.begin(), sample.end(), kLookUp); it != std::sregex_iterator(); ++it)
    found.push_back((*it)[1]);
  EXPECT_EQ(found, (std::vector<std::string>{"a", "b_1"}));

  const auto chinese = shippedTable("zh-Hans");
  const auto english = shippedTable("en");
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(LINTEL_SOURCE_DIR "/src")) {
    const auto ext = entry.path().extension();
    if (ext != ".cpp" && ext != ".h") continue;
    ++files;
    std::ifstream in(entry.path());
    const std::string code((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (auto it = std::sregex_iterator(code.begin(), code.end(), kLookUp); it != std::sregex_iterator(); ++it) {
      const std::string key = (*it)[1];
      EXPECT_TRUE(chinese.contains(key)) << "\"" << key << "\" (" << entry.path().filename() << ") has no Chinese text";
      EXPECT_TRUE(english.contains(key)) << "\"" << key << "\" (" << entry.path().filename() << ") has no English text";
    }
  }
  EXPECT_GT(files, 100);
}

TEST(StringsTable, AnEnglishFormatKeyFillsWithItsValue) {
  // A sub-zero history reading (-500 hundredths) in English reads as the row shows it.
  setLanguage("en");
  char row[64];
  std::snprintf(row, sizeof row, localizedString("temperatureRecord%0.1f").c_str(), -500 / 100.0);
  EXPECT_STREQ(row, "Temperature: -5.0 °C");
  setLanguage("zh-Hans");
}

// Words then a value: a space after words of a language that spaces its words (past a closing
// colon too), none after Chinese, Japanese or Korean words or full-width punctuation, nor after
// words that end in a space or an opening bracket.
TEST(StringsTable, WordsThenAValueKeepASpaceWhereTheirLanguageSpacesWords) {
  const struct {
    const char *words, *value, *joined;
  } cases[] = {
      {"Humidity below", "60%", "Humidity below 60%"},
      {"Temperature above:", "25.00℃", "Temperature above: 25.00℃"},
      {"Température", "3", "Température 3"},
      {"湿度低于", "60%", "湿度低于60%"},
      {"温度低于:", "10.00℃", "温度低于:10.00℃"},
      {"光照强度：", "120", "光照强度：120"},
      {"温度かな", "5", "温度かな5"},
      {"온도", "5", "온도5"},
      {"PM2.5 below ", "80", "PM2.5 below 80"},
      {"(", "5", "(5"},
      {"", "5", "5"},
      {"Humidity", "", "Humidity"},
  };
  for (const auto& c : cases) EXPECT_EQ(lintel::platform::wordsThenValue(c.words, c.value), c.joined) << c.words;
}

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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

TEST(StringsTable, ShippedTablesParse) {
  setLanguage("zh-Hans");
  EXPECT_EQ(localizedString("sure"), "确定");
}

// The settings file of the README's example, as a user copies it: the viewer kit reads its
// distribution server from the two keys the README names, and every key of the example has the
// type the README's table gives.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "platform/plist_file.h"
#include "platform/user_defaults.h"
#include "support/temp_dir.h"
#include "viewer/WebSocket/OstraCloudConfig.h"

using lintel::platform::UserDefaults;

TEST(ReadmeSettings, TheDistributionServerComesFromTheSettingsFileTheReadmeShows) {
  std::ifstream readme(LINTEL_README);
  ASSERT_TRUE(readme) << LINTEL_README;
  std::string line, example;
  bool inside = false;
  while (std::getline(readme, line)) {
    if (!inside && line == "```xml") {
      inside = true;
    } else if (inside && line == "```") {
      break;
    } else if (inside) {
      example += line + "\n";
    }
  }
  ASSERT_FALSE(example.empty()) << "no example settings file in the README";
  lintel::testing::TempDir home;
  const std::string file = home.path() + "/lintel.plist";
  std::ofstream(file) << example;
  const auto settings = lintel::platform::readPlistFile(file);
  ASSERT_TRUE(settings && settings->isDictionary());
  auto& defaults = UserDefaults::standardUserDefaults();
  std::map<std::string, lintel::platform::Value> before;
  for (const auto& [key, value] : settings->dictionary()) {
    if (auto old = defaults.objectForKey(key); !old.isNull()) before.emplace(key, old);
    defaults.setObject(value, key);
  }
  EXPECT_EQ(lintel::viewer::distributionServer().toStdString(), "distribute.example.net:8443");
  for (const auto& [key, value] : settings->dictionary()) {
    const bool port = key.ends_with("Port");
    EXPECT_EQ(value.isInteger(), port) << key;
    EXPECT_EQ(value.isString(), !port) << key;
  }
  for (const auto& [key, value] : settings->dictionary()) {
    auto it = before.find(key);
    if (it != before.end())
      defaults.setObject(it->second, key);
    else
      defaults.removeObjectForKey(key);
  }
}

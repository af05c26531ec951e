// The door-viewer state model's login step: the push tags of every saved account are
// registered once per login, 2 s later while the push client has not signed in, and only
// when remote push is set up.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <fstream>
#include <string>

#include "MainInterface/DetailViewControllers/Divirad/YKDiviradModel.h"
#include "fakes/fake_push_service.h"
#include "platform/manual_loop.h"
#include "platform/plist_file.h"
#include "platform/user_defaults.h"
#include "support/temp_dir.h"

using namespace lintel::platform;

namespace {

class DiviradModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    loop.install();
    model.resetForTests();
    setPushService(push);
    auto& defaults = UserDefaults::standardUserDefaults();
    // The kit's lookup goes to a closed loopback port.
    defaults.setObject(Value("127.0.0.1"), "ViewerCloudDistributionHost");
    defaults.setInteger(1, "ViewerCloudDistributionPort");
    defaults.setObject(Value("YES"), "AppRemotePushSetted");
    defaults.setObject(Value(Array{Value(Dictionary{{"usernamekey", Value("bob")}, {"userpasskey", Value("pw")}}),
                                   Value(Dictionary{{"usernamekey", Value("amy")}, {"userpasskey", Value("x")}})}),
                       "usernameandpassworduserdefaults");
  }
  void TearDown() override {
    model.resetForTests();
    setPushService(nullptr);
  }
  ManualLoop loop;
  YKDiviradModel& model = YKDiviradModel::sharedIndtanced();
  std::shared_ptr<lintel::fakes::RecordingPushService> push = std::make_shared<lintel::fakes::RecordingPushService>();
};

TEST_F(DiviradModelTest, TagsOfEverySavedAccountOncePerLogin) {
  const std::set<std::string> expected{"amy", "amy__DBAlarm", "amy__DBCall", "bob", "bob__DBAlarm", "bob__DBCall"};
  model.ykDiviradLoginWithUserName("bob");
  EXPECT_EQ(model.userName(), "bob");
  EXPECT_TRUE(push->tags.empty());  // not signed in: 2 s later
  loop.advance(Millis(2000));
  ASSERT_EQ(push->tags.size(), 1u);
  EXPECT_EQ(push->tags[0], expected);

  push->signedIn = true;
  model.ykDiviradLoginWithUserName("bob");
  EXPECT_EQ(push->tags.size(), 1u);  // once per login
  model.ykDiviradExit();
  model.ykDiviradLoginWithUserName("bob");
  EXPECT_EQ(push->tags.size(), 2u);  // signed in: at once
}

TEST_F(DiviradModelTest, NoTagsWithoutRemotePushOrName) {
  UserDefaults::standardUserDefaults().setObject(Value("NO"), "AppRemotePushSetted");
  push->signedIn = true;
  model.ykDiviradLoginWithUserName("bob");
  model.ykDiviradLoginWithUserName(QString());
  loop.advance(Millis(3000));
  EXPECT_TRUE(push->tags.empty());
  // An exit before the delayed step cancels it.
  UserDefaults::standardUserDefaults().setObject(Value("YES"), "AppRemotePushSetted");
  push->signedIn = false;
  model.ykDiviradExit();
  model.ykDiviradLoginWithUserName("bob");
  model.ykDiviradExit();
  loop.advance(Millis(3000));
  EXPECT_TRUE(push->tags.empty());
}

TEST_F(DiviradModelTest, ForegroundFlagAndViewerPushes) {
  EXPECT_FALSE(model.isForeground());
  model.setIsForeground(true);
  EXPECT_TRUE(model.isForeground());
  model.dealMeaagaeFromNudgerWithDic({{"vendor", Value("Ostra")}, {"From", Value("bob__DBCall")}});
  EXPECT_EQ(model.lastPushPayload().at("From").toString(), "bob__DBCall");
}

}  // namespace

#include "support/qt_test_main.h"

// The settings file of the README's example, as a user copies it: the model reads the kit's
// distribution server from the two keys the README names.
TEST_F(DiviradModelTest, TheDistributionServerComesFromTheSettingsFileTheReadmeShows) {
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
  const auto settings = readPlistFile(file);
  ASSERT_TRUE(settings && settings->isDictionary());
  auto& defaults = UserDefaults::standardUserDefaults();
  for (const auto& [key, value] : settings->dictionary()) defaults.setObject(value, key);
  EXPECT_EQ(YKDiviradModel::distributionEndpoint(), "distribute.example.net:8443");
  // Every key of the example is one the README's table explains, with the type it gives.
  for (const auto& [key, value] : settings->dictionary()) {
    const bool port = key.ends_with("Port");
    EXPECT_EQ(value.isInteger(), port) << key;
    EXPECT_EQ(value.isString(), !port) << key;
  }
  for (const auto& [key, value] : settings->dictionary()) defaults.removeObjectForKey(key);
  defaults.setObject(Value("127.0.0.1"), "ViewerCloudDistributionHost");
  defaults.setInteger(1, "ViewerCloudDistributionPort");
}

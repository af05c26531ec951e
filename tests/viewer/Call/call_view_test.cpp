// The display view of a call in the live view: made at the view's size when the call opens,
// its surface handed on as the call's drawing surface, gone after the hang-up.
#define LINTEL_UI_TEST_MAIN
#include "support/ui_test.h"

#include <QWidget>

#include "platform/user_defaults.h"
#include "viewer/Call/Call.h"
#include "viewer/Call/CallEngineMedia.h"
#include "viewer/Call/transportapi/ZOVovizizoRuzeveziz.h"
#include "viewer/WebSocket/Tools.h"
#include "viewer/display/qt/IOSDisplayView.h"

namespace lintel::testing {
namespace {

class CallView : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    platform::UserDefaults::standardUserDefaults().setObject(platform::Value("U"), viewer::kOstraUidKey);
    Call::setMedia(viewer::makeEngineCallMedia());
    Call::setSender([this](const QString& text) { sent_.append(text); });
  }
  void TearDown() override {
    Call::hangup(std::nullopt);
    Call::setMedia(nullptr);
    Call::setSender(nullptr);
    UiTest::TearDown();
  }
  QStringList sent_;
};

TEST_F(CallView, DisplayViewFillsTheLiveViewUntilTheHangUp) {
  QWidget live;
  live.resize(375, 300);
  ZOVovizizoRuzeveziz::ostraOpenCall(QStringLiteral("V1"), &live, true);
  settle();
  const auto views = live.findChildren<IOSDisplayView*>();
  ASSERT_EQ(views.size(), 1);
  EXPECT_EQ(views[0]->geometry(), QRect(0, 0, 375, 300));
  EXPECT_TRUE(Call::status().hasNativeWindow);
  ZOVovizizoRuzeveziz::ostraCloseCall(QString());
  settle();
  EXPECT_TRUE(live.findChildren<IOSDisplayView*>().isEmpty());
  EXPECT_FALSE(Call::status().hasNativeWindow);
  EXPECT_TRUE(sent_.last().contains(QStringLiteral("\"state\":\"close\"")));
}

TEST_F(CallView, WithoutAViewThereIsNoSurface) {
  ZOVovizizoRuzeveziz::ostraOpenCall(QStringLiteral("V1"), nullptr, true);
  settle();
  EXPECT_FALSE(Call::status().hasNativeWindow);
}

}  // namespace
}  // namespace lintel::testing

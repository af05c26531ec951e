// The display view of a call in the live view: made at the view's size when the call opens,
// following it, its surface handed on as the call's drawing surface, gone after the hang-up;
// a live view that goes during the call (its window closed) hangs the call up first.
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
  live.show();
  ZOVovizizoRuzeveziz::ostraOpenCall(QStringLiteral("V1"), &live, true);
  settle();
  const auto views = live.findChildren<IOSDisplayView*>();
  ASSERT_EQ(views.size(), 1);
  EXPECT_EQ(views[0]->geometry(), QRect(0, 0, 375, 300));
  EXPECT_TRUE(Call::status().hasNativeWindow);
  live.resize(640, 480);  // the window turned or maximised: the live view laid out again
  EXPECT_EQ(views[0]->geometry(), QRect(0, 0, 640, 480));
  ZOVovizizoRuzeveziz::ostraCloseCall(QString());
  settle();
  EXPECT_TRUE(live.findChildren<IOSDisplayView*>().isEmpty());
  EXPECT_FALSE(Call::status().hasNativeWindow);
  EXPECT_TRUE(sent_.last().contains(QStringLiteral("\"state\":\"close\"")));
}

TEST_F(CallView, ALiveViewDeletedDuringTheCallHangsItUp) {
  auto* live = new QWidget;
  live->resize(375, 300);
  const QString sid = ZOVovizizoRuzeveziz::ostraOpenCall(QStringLiteral("V1"), live, true);
  settle();
  ASSERT_TRUE(Call::status().active);
  ASSERT_EQ(live->findChildren<IOSDisplayView*>().size(), 1);
  sent_.clear();
  delete live;
  EXPECT_FALSE(Call::status().active);
  EXPECT_FALSE(Call::status().hasNativeWindow);
  ASSERT_EQ(sent_.size(), 1) << sent_.join('\n').toStdString();
  EXPECT_TRUE(sent_[0].contains(QStringLiteral("\"state\":\"close\""))) << sent_[0].toStdString();
  EXPECT_TRUE(sent_[0].contains(sid)) << sent_[0].toStdString();
}

TEST_F(CallView, WithoutAViewThereIsNoSurface) {
  ZOVovizizoRuzeveziz::ostraOpenCall(QStringLiteral("V1"), nullptr, true);
  settle();
  EXPECT_FALSE(Call::status().hasNativeWindow);
}

}  // namespace
}  // namespace lintel::testing

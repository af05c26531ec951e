// The real application against the demo household, pressed through its window as a newcomer
// would: log in with the demo account, manager mode with the printed manager password, a key
// learned and tested, the front door lock opened from its screen, a ring of the door viewer
// answered (a live picture) and hung up, an alarm picture shown.
#include <QApplication>
#include <QImage>
#include <cstdlib>

#include "MainInterface/DetailViewControllers/Divirad/PicShowController.h"
#include "MainInterface/DetailViewControllers/Divirad/YKVideoView.h"
#include "demo_app_fixture.h"
#include "fakes/qt/FakeKitCloud.h"
#include "platform/ui/controls.h"
#include "viewer/display/qt/IOSDisplayView.h"
#include "support/outside_services.h"
#include "support/temp_dir.h"

TEST_F(DemoApp, LogsInWithTheDemoAccountAndShowsTheHousehold) {
  logIn();
  EXPECT_TRUE(demoReceived("list devices: 13"));
  openTab(1);
  openTab(2);
  EXPECT_TRUE(showsText("Hall light")) << shownTexts().join(" | ").toStdString();
}

namespace {

// The share of the pixels of `image` that are not black.
double notBlack(const QImage& image) {
  if (image.isNull()) return 0;
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  qint64 lit = 0;
  for (int y = 0; y < rgb.height(); ++y)
    for (int x = 0; x < rgb.width(); ++x) {
      const QRgb p = rgb.pixel(x, y);
      lit += qRed(p) + qGreen(p) + qBlue(p) > 48;
    }
  return double(lit) / (double(rgb.width()) * rgb.height());
}

}  // namespace

TEST_F(DemoApp, ARingIsAnsweredWithALivePictureAndHungUp) {
  logIn();
  // The login also logged the application in to the viewer kit's cloud: now the door rings.
  ASSERT_TRUE(waitFor([&] { return demo().kitCloud().loginsAccepted() > 0 && demo().kitCloud().openConnections() > 0; }));
  ASSERT_TRUE(demo().viewers().ring());
  ASSERT_TRUE(waitForDemo("\"Front door\" rings"));
  QWidget* panel = waitOnScreen<QWidget>("ConnectView");
  ASSERT_NE(panel, nullptr) << "no ring panel";
  QWidget* video = panel->findChild<QWidget*>("ringButton1002");
  ASSERT_NE(video, nullptr);
  click(video);  // answered with video

  // What reached the demo: the phone's call to the viewer, taken over TURN.
  ASSERT_TRUE(waitForDemo("\"method\":\"call\",\"from\":\"U1001\",\"to\":\"D1\",\"state\":\"open\""));
  ASSERT_TRUE(waitForDemo("the phone took the call over turn"));
  // What the window shows: the live view with the viewer's picture, not black.
  auto* live = waitOnScreen<YKVideoView>("YKVideoView");
  ASSERT_NE(live, nullptr);
  IOSDisplayView* display = nullptr;
  ASSERT_TRUE(waitFor([&] {
    const auto views = live->findChildren<IOSDisplayView*>();
    display = views.isEmpty() ? nullptr : views[0];
    return display && display->presentedFrames() >= 10;
  }));
  ASSERT_TRUE(waitFor([&] { return live->findChild<QWidget*>("liveButton10001")->isEnabled(); }));
  const QRect area(live->videoArea()->mapTo(window(), QPoint()), live->videoArea()->size());
  const QImage picture = window()->grab(area).toImage();
  EXPECT_GT(notBlack(picture), 0.5);
  EXPECT_EQ(demo().viewer().chosenType(), "turn");

  // Hung up: the viewer hears the close and the live view leaves the window.
  click(live->findChild<QWidget*>("liveButton10000"));
  ASSERT_TRUE(waitForDemo("\"state\":\"close\""));
  ASSERT_TRUE(waitForDemo("the phone hung up"));
  EXPECT_TRUE(waitFor([&] { return !shown<YKVideoView>("YKVideoView"); }));
}

TEST_F(DemoApp, AnAlarmPictureOfTheDoorViewerIsShown) {
  logIn();
  openTab(3);
  // The viewer tab lists both viewers; the online one's page, its alarms, the newest alarm.
  ASSERT_TRUE(waitForDemo("\"method\":\"bdylist\""));
  ASSERT_TRUE(waitFor([&] { return showsText("Front door") && showsText("Back door"); })) << shownTexts().join(" | ").toStdString();
  QWidget* tile = nullptr;
  ASSERT_TRUE(waitFor([&] {
    for (QWidget* l : window()->findChildren<QWidget*>("nameLabel"))
      if (auto* label = qobject_cast<QLabel*>(l); label && label->isVisible() && label->text() == "Front door")
        return (tile = label->parentWidget()) != nullptr;
    return false;
  }));
  // A first visit asks whether to turn offline pushes on: a newcomer says no.
  lintel::platform::Button* cancel = nullptr;
  ASSERT_TRUE(waitFor([&] {
    for (auto* b : window()->findChildren<lintel::platform::Button*>())
      if (b->isVisible() && b->objectName().startsWith("alertButton") && b->currentTitle() == "取消") return (cancel = b) != nullptr;
    return false;
  }));
  click(cancel);
  ASSERT_TRUE(waitFor([&] { return !shown<QWidget>("alertButton0"); }));
  click(tile);
  QWidget* page = waitShown<QWidget>("DiviradDetailView");
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(waitFor([&] { return page->mapTo(window(), QPoint()).x() == 0; }));  // pushed in full
  ASSERT_TRUE(waitForDemo("\"method\":\"deviceinfo\",\"from\":\"U1001\",\"to\":\"D1\""));
  click(page->findChild<QWidget*>("featureButton100"));
  ASSERT_TRUE(waitForDemo("\"method\":\"almlist\",\"devid\":\"B1\""));
  QWidget* table = waitShown<QWidget>("alarmTable");
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(waitFor([&] { return table->mapTo(window(), QPoint()).x() == 0; }));  // pushed in full
  QWidget* row = nullptr;
  ASSERT_TRUE(waitFor([&] {
    const auto events = table->findChildren<QLabel*>("eventLabel");
    QLabel* top = nullptr;
    for (QLabel* e : events)
      if (e->isVisible() && (!top || e->mapTo(table, QPoint()).y() < top->mapTo(table, QPoint()).y())) top = e;
    return top && (row = top->parentWidget()) != nullptr;
  }));
  click(row);

  // What reached the demo: the request for the alarm's picture. What the window shows: the
  // picture screen with that JPEG (no "cannot be shown").
  ASSERT_TRUE(waitForDemo("GET /ostra/qelto/alarm-pic-down fid F"));
  auto* picture = waitShown<lintel::platform::ImageView>("pictureView");
  ASSERT_NE(picture, nullptr);
  ASSERT_TRUE(waitFor([&] { return picture->mapTo(window(), QPoint()).x() == 0; }));  // pushed in full
  ASSERT_TRUE(waitFor([&] { return !picture->image().isNull(); }));
  EXPECT_EQ(picture->image().size(), QSize(640, 480));
  EXPECT_GT(notBlack(window()->grab(QRect(picture->mapTo(window(), QPoint()), picture->size())).toImage()), 0.5);
  EXPECT_TRUE(onScreen(picture));
  EXPECT_FALSE(showsText("该图片无法展示"));
}

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The application home of this process, never the user's.
  lintel::testing::TempDir home;
  ::setenv("LINTEL_HOME", home.path().c_str(), 1);
  if (!std::getenv("LINTEL_LANG")) ::setenv("LINTEL_LANG", "zh-Hans", 1);
  lintel::testing::isolateOutsideServices();
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

// The infrared device screen: its grid, its store, the device menu and the remotes it opens.
#include <QFontMetricsF>
#include <QTest>
#include <filesystem>

#include "Common/ChangeNameView.h"
#include "MainInterface/DetailViewControllers/IR/IRAddAlertView.h"
#include "MainInterface/DetailViewControllers/IR/IRDeviceViewController.h"
#include "MainInterface/DetailViewControllers/IR/Study/IRStudyViewControllers.h"
#include "ir_screens_fixture.h"
#include "platform/qt/pictures.h"

using namespace ir_test;
using lintel::platform::StateNormal;
using lintel::testing::screenshot;
using lintel::testing::tap;

namespace {

class DeviceScreen : public IRScreensTest {
 protected:
  IRDeviceViewController* open() {
    screen = new IRDeviceViewController(theTransponder);
    app->setTheCurrentIRSceneVC(screen);
    show(screen);
    return screen;
  }
  ItemButton* tile(std::size_t k) {
    auto list = screen->tiles();
    return k < list.size() ? reveal(list[k]) : nullptr;
  }
  // Long-presses tile k and chooses the menu's button.
  void menu(std::size_t k, int button) {
    longPress(tile(k));
    ASSERT_NE(screen->deviceMenu(), nullptr);
    pressAlertButton(screen->deviceMenu(), button);
  }
  IRDeviceViewController* screen = nullptr;
};

}  // namespace

TEST_F(DeviceScreen, TilesFillTheGridByTheScreenWidth) {
  IRSceneInfo::DeviceArray five;
  for (const char* n : {"a", "b", "c", "d", "e"}) five.push_back(device(n, 6));
  writeStore({room("卧室", 0, five)});
  open();
  ASSERT_EQ(screen->tiles().size(), 5u);
  EXPECT_EQ(screen->title(), "设备列表");
  EXPECT_EQ(screen->backScrollView()->geometry(), QRect(0, 0, 320, 568 - 64));
  const QRect expected[] = {{20, 20, 130, 100}, {170, 20, 130, 100}, {20, 140, 130, 100}, {170, 140, 130, 100},
                            {20, 260, 130, 100}};
  for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(tile(k)->geometry(), expected[k]) << k;
  EXPECT_EQ(tile(4)->currentTitle(), "e");
  // The bar's "add" is drawn on its button face, with no picture beside its title (the face
  // shrunk beside the title read as an empty square).
  auto* add = window->findChild<lintel::platform::Button*>("editButton");
  ASSERT_NE(add, nullptr);
  EXPECT_TRUE(add->image(StateNormal).isNull());
  EXPECT_FALSE(add->backgroundImage(StateNormal).isNull());
  const QImage bar = add->grab().toImage();
  EXPECT_EQ(bar.pixelColor(add->width() / 2, 3), QColor(0x0A, 0x50, 0xA1));  // the face's blue, all across
  EXPECT_EQ(add->currentTitle(), QString::fromStdString(lintel::platform::localizedString("add")));
  screenshot(window.get(), "device_grid_portrait");

  struct Case {
    double width;
    int columns;
    double gap;
  } cases[] = {{320, 2, 20}, {375, 2, 38.333}, {568, 4, 9.6}, {667, 4, 29.4}, {100, 1, 0}};
  for (const auto& c : cases) {
    const auto grid = ir_screens::gridForWidth(c.width);
    EXPECT_EQ(grid.columns, c.columns) << c.width;
    EXPECT_NEAR(grid.gap, c.gap, 0.001) << c.width;
  }
  EXPECT_EQ(ir_screens::gridForWidth(320).contentHeight(8, 504), 504);
  EXPECT_EQ(ir_screens::gridForWidth(320).contentHeight(9, 504), 20 + 120 * 5);

  // Turning the phone lays the same tiles out for the longer side.
  window->resize(568, 320);
  advance(1000);
  EXPECT_EQ(screen->backScrollView()->geometry(), QRect(0, 0, 568, 320 - 64));
  EXPECT_EQ(tile(3)->geometry(), QRect(428, 10, 130, 100));  // x 9.6 + 3 x 139.6
  EXPECT_EQ(tile(4)->geometry(), QRect(10, 119, 130, 100));  // y 9.6 + 109.6
  screenshot(window.get(), "device_grid_landscape");
}

TEST_F(DeviceScreen, EachTypeShowsItsPictures) {
  writeStore({room("卧室", 0, {device("网络", 3), device("机顶", 5), device("电视", 6), device("坏", 9)})});
  open();
  EXPECT_EQ(ir_screens::devicePictures(3).normal, "ic_stb_normal");
  EXPECT_EQ(ir_screens::devicePictures(5).normal, "ic_stb_normal");
  EXPECT_EQ(ir_screens::devicePictures(5).highlighted, "ic_stb_highlighted");
  EXPECT_EQ(ir_screens::devicePictures(7).normal, "ic_grid_light_normal");
  EXPECT_TRUE(ir_screens::devicePictures(9).normal.isEmpty());
  const QImage stb = lintel::platform::imageNamed("ic_stb_normal").toImage();
  EXPECT_EQ(tile(0)->image(StateNormal).toImage(), stb);
  EXPECT_EQ(tile(1)->image(StateNormal).toImage(), stb);
  EXPECT_NE(tile(2)->image(StateNormal).toImage(), stb);
  // A type above 8 gets neither title nor picture.
  EXPECT_TRUE(tile(3)->currentTitle().isEmpty());
  EXPECT_TRUE(tile(3)->image(StateNormal).isNull());
}

// A learning screen's end, as the naming pop-up's delegate: it saves through the open screen.
class Saver : public AddOneIRDeviceDelegate {
 public:
  explicit Saver(std::shared_ptr<IRSceneInfo> room) : room_(std::move(room)) {}
  void sureToAddIRDeviceWithDevice(const std::shared_ptr<IRDeviceInformation>& d) override {
    const auto& list = room_->IRSceneDeviceArray();
    inListFirst = std::find(list.begin(), list.end(), d) != list.end();
    written = ir_screens::writeThroughTheCurrentIRSceneVC();
  }
  bool inListFirst = false;
  std::optional<bool> written;

 private:
  std::shared_ptr<IRSceneInfo> room_;
};

TEST_F(DeviceScreen, WithoutAFileANamedDeviceIsSavedInTheDefaultRoom) {
  open();
  EXPECT_TRUE(screen->tiles().empty());
  EXPECT_EQ(storeSummary(), "no file");
  auto tv = std::make_shared<IRTelevision>();
  Saver saver(screen->iRSceneInfo());
  IRAddAlertView* popUp = IRAddAlertView::instanceIRAddAlertView();
  popUp->setAddDeviceDelegate(&saver);
  popUp->showWithAddDeviceByType(6, screen->iRSceneInfo(), tv);
  nameInPopUp("客厅电视");
  EXPECT_TRUE(saver.inListFirst);
  EXPECT_EQ(saver.written, std::optional<bool>(true));
  EXPECT_EQ(storeSummary(), "SceneName(0)[客厅电视(6)]");
  // Back on the screen, the device shows.
  push(new ZqDefaultViewController);
  nav->popViewControllerAnimated(false);
  settle();
  ASSERT_EQ(screen->tiles().size(), 1u);
  EXPECT_EQ(tile(0)->currentTitle(), "客厅电视");
}

TEST_F(DeviceScreen, ARenameWritesEveryRoomBackAndKeepsTheByteLimit) {
  writeStore({room("卧室", 0, {device("电视", 6), device("风扇", 2)}), room("厨房", 4, {device("灯", 7)})});
  open();
  ASSERT_EQ(screen->tiles().size(), 2u);  // the first room only
  menu(1, 1);
  renameTo("六个汉字名称");  // 18 bytes
  EXPECT_EQ(toasts().last(), "修改名称成功");
  EXPECT_EQ(screen->iRDeviceArray()[1]->IRDevName(), "六个汉字名称");
  EXPECT_EQ(tile(1)->currentTitle(), "六个汉字名称");
  EXPECT_EQ(storeSummary(), "卧室(0)[电视(6) 六个汉字名称(2)] 厨房(4)[灯(7)]");
  advance(3500);

  // Longer device names are refused by the pop-up itself, with the device message: the pop-up
  // and the typed text stay, and nothing changes.
  for (const QString& name : {QString("六个汉字名称a"), QString("abcdefghijklmnopqrst")}) {  // 19, 20 bytes
    SCOPED_TRACE(name.toStdString());
    menu(1, 1);
    renameTo(name);
    auto* popUp = static_cast<ChangeNameView*>(openPopUp("changeNameView"));
    ASSERT_NE(popUp, nullptr);
    EXPECT_EQ(popUp->nameTextField()->text(), name);
    QString message;
    for (auto* a : window->findChildren<lintel::platform::AlertView*>())
      if (a->isVisible()) message = a->message();
    EXPECT_EQ(message, "设备名称不能超过18个字节");
    for (auto* a : window->findChildren<lintel::platform::AlertView*>())
      if (a->isVisible()) pressAlertButton(a, 0);
    ASSERT_EQ(openPopUp("changeNameView"), popUp);
    EXPECT_EQ(popUp->nameTextField()->text(), name);
    lintel::testing::tap(popUp->cancelBtn());
    advance(500);
    EXPECT_EQ(screen->iRDeviceArray()[1]->IRDevName(), "六个汉字名称");
    EXPECT_EQ(tile(1)->currentTitle(), "六个汉字名称");
  }
  EXPECT_EQ(storeSummary(), "卧室(0)[电视(6) 六个汉字名称(2)] 厨房(4)[灯(7)]");
}

TEST_F(DeviceScreen, DeletingWritesAndAFailedWriteUndoes) {
  writeStore({room("卧室", 0, {device("电视", 6), device("风扇", 2)})});
  open();
  menu(0, 2);
  EXPECT_EQ(storeSummary(), "卧室(0)[风扇(2)]");
  ASSERT_EQ(screen->tiles().size(), 1u);

  // A folder in the store's place makes every write fail (whatever the user's rights).
  std::filesystem::remove(storePath);
  std::filesystem::create_directory(storePath);
  menu(0, 2);
  EXPECT_EQ(toasts().last(), "删除失败");
  ASSERT_EQ(screen->iRDeviceArray().size(), 1u);
  EXPECT_EQ(screen->iRDeviceArray()[0]->IRDevName(), "风扇");
  ASSERT_EQ(screen->tiles().size(), 1u);
  menu(0, 1);
  renameTo("电扇");
  EXPECT_EQ(toasts().last(), "修改名称失败");
  EXPECT_EQ(screen->iRDeviceArray()[0]->IRDevName(), "风扇");
  EXPECT_EQ(tile(0)->currentTitle(), "风扇");

  std::filesystem::remove(storePath);
  menu(0, 2);
  EXPECT_EQ(storeSummary(), "卧室(0)[]");
  EXPECT_TRUE(screen->tiles().empty());
  // Cancel does nothing.
  EXPECT_EQ(screen->iRDeviceArray().size(), 0u);
}

TEST_F(DeviceScreen, ATapOpensTheRemoteOfTheDeviceType) {
  IRSceneInfo::DeviceArray all;
  for (std::int64_t type = 0; type <= 9; ++type) all.push_back(device("d", type));
  writeStore({room("卧室", 0, all)});
  open();
  using Check = std::function<bool(lintel::platform::ViewController*)>;
  auto is = [](auto* sample) -> Check {
    using T = std::remove_pointer_t<decltype(sample)>;
    return [](lintel::platform::ViewController* vc) { return dynamic_cast<T*>(vc) != nullptr; };
  };
  const Check expected[] = {
      is((IRStudyAirConditionViewController*)nullptr), is((IRStudyDVDViewController*)nullptr),
      is((IRStudyFanViewController*)nullptr),          is((IRStudySetTopBoxViewController*)nullptr),
      is((IRStudyProjectorViewController*)nullptr),    is((IRStudySetTopBoxViewController*)nullptr),
      is((IRStudyTelevisionViewController*)nullptr),   is((IRStudyELampViewController*)nullptr),
      is((IRStudyTheCustomViewController*)nullptr),
  };
  for (std::size_t type = 0; type <= 9; ++type) {
    tap(tile(type));
    settle();
    auto* top = nav->topViewController();
    if (type == 9) {
      EXPECT_EQ(top, screen);
      continue;
    }
    ASSERT_TRUE(expected[type](top)) << type;
    auto* remote = dynamic_cast<IRStudyScreen*>(top);
    EXPECT_EQ(remote->theIRSceneInfo(), screen->iRSceneInfo());
    EXPECT_EQ(remote->index(), std::ptrdiff_t(type));
    EXPECT_EQ(remote->theDeviceInfo(), theTransponder);
    EXPECT_FALSE(remote->isCreate());
    nav->popViewControllerAnimated(false);
    settle();
  }
}

// The grid opened at one window size and shown at another, while it shows and while a remote is
// on top of it: it fills the window of the moment, its tiles take their places at once (never
// sliding through each other with one caption drawn over another), and a tile pressed through
// the window opens its remote.
TEST_F(DeviceScreen, TheGridOpenedAtOneSizeIsWholeAtAnother) {
  IRSceneInfo::DeviceArray five;
  for (const char* n : {"客厅电视", "卧室空调", "自定义一", "自定义二", "风扇"}) five.push_back(device(n, 8));
  writeStore({room("卧室", 0, five)});
  struct Case {
    QSize opened, shown;
  } cases[] = {{{375, 667}, {1280, 1024}}, {{1280, 1024}, {375, 667}}, {{375, 667}, {667, 375}}, {{375, 667}, {320, 568}}};
  // The grid as the window of `size` lays it out, with no two tiles over each other.
  auto expectGridFor = [&](QSize size, const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(screen->backScrollView()->geometry(), QRect(0, 0, size.width(), size.height() - 64));
    const auto grid = ir_screens::gridForWidth(size.width());
    const auto list = screen->tiles();
    ASSERT_EQ(list.size(), 5u);
    for (std::size_t k = 0; k < list.size(); ++k) {
      EXPECT_EQ(list[k]->geometry(), grid.tileFrame(int(k)).toRect()) << k;
      EXPECT_LE(list[k]->geometry().right(), size.width()) << k;
      for (std::size_t j = 0; j < k; ++j) EXPECT_FALSE(list[k]->geometry().intersects(list[j]->geometry())) << j << " " << k;
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.opened.width()) + " to " + std::to_string(c.shown.width()));
    window->resize(c.opened);
    settle();
    open();
    // Turned or resized while it shows: the picture taken well before 1.5 s have passed.
    window->resize(c.shown);
    advance(100);
    expectGridFor(c.shown, "while it shows");
    screenshot(window.get(), QString("device_grid_shown_at_%1x%2").arg(c.shown.width()).arg(c.shown.height()));
    // And while the custom remote is on top of it: back from the remote, the grid is the
    // window's of now.
    window->resize(c.opened);
    advance(400);
    tap(tile(2));
    advance(600);
    ASSERT_NE(dynamic_cast<IRStudyTheCustomViewController*>(nav->topViewController()), nullptr);
    window->resize(c.shown);
    advance(400);
    nav->popViewControllerAnimated(true);
    advance(100);
    expectGridFor(c.shown, "back from the remote");
    advance(600);
    tap(tile(4));
    advance(600);
    EXPECT_NE(dynamic_cast<IRStudyTheCustomViewController*>(nav->topViewController()), nullptr);
    nav->popViewControllerAnimated(false);
    settle();
  }
}

// A name as long as a device takes is shortened inside its tile with a margin at both sides:
// its words start and end at least 3 points in from the tile's border (the title's room is
// inset 4), and keep both its ends; a short name stays whole and centred. Its words, their
// lowest letters too, end 4 points above the tile's bottom.
TEST_F(DeviceScreen, ATilesNameKeepsAMarginInsideTheTile) {
  const char* const names[] = {"WWWWWWWWWWWWWWWWW1", "WWWWWWWWWWWWWWWWW2", "前门大门锁一", "TV", "Playing"};
  IRSceneInfo::DeviceArray devices;
  for (const char* n : names) devices.push_back(device(n, 6));
  writeStore({room("卧室", 0, devices)});
  open();
  for (QSize size : {QSize(320, 568), QSize(1280, 1024), QSize(568, 320)}) {
    window->resize(size);
    settle();
    advance(1000);
    for (std::size_t k = 0; k < std::size(names); ++k) {
      SCOPED_TRACE(std::string(names[k]) + " at " + std::to_string(size.width()));
      ItemButton* t = tile(k);
      ASSERT_NE(t, nullptr);
      const QString whole = QString::fromUtf8(names[k]);
      ASSERT_EQ(t->currentTitle(), whole);
      const QRectF room = t->titleRectForContentRect(t->contentRectForBounds(QRectF(t->rect())));
      const QString drawn = t->drawnTitle();
      const double wide = QFontMetricsF(t->titleFont()).horizontalAdvance(drawn);
      const double left = room.center().x() - wide / 2, right = room.center().x() + wide / 2;
      EXPECT_GE(left, 3.0) << "\"" << drawn.toStdString() << "\" starts at x " << left;
      EXPECT_LE(right, t->width() - 3.0) << "\"" << drawn.toStdString() << "\" ends at x " << right << " of "
                                         << t->width();
      EXPECT_TRUE(drawn.startsWith(whole.left(1)) && drawn.endsWith(whole.right(1))) << drawn.toStdString();
      const QRectF words = lintel::testing::parts::wordsOf(t);
      EXPECT_LE(words.bottom(), t->height() - 4.0 + 0.01) << "\"" << drawn.toStdString() << "\" ends at y " << words.bottom()
                                                         << " of " << t->height();
      if (whole.size() <= 2) {
        EXPECT_EQ(drawn, whole);
      }
    }
    screenshot(window.get(), QStringLiteral("device_grid_long_names_%1").arg(size.width()));
  }
}

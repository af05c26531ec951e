// The naming pop-up in its three modes.
#include <QPointer>

#include "MainInterface/DetailViewControllers/IR/IRAddAlertView.h"
#include "MainInterface/DetailViewControllers/IR/IRDeviceViewController.h"
#include "ir_screens_fixture.h"

using namespace ir_test;
using lintel::testing::screenshot;

namespace {

class Recorder : public QObject, public AddOneIRDeviceDelegate, public AddOneBtnDelegate, public GoBackIRSceneDelegate {
 public:
  void sureToAddIRDeviceWithDevice(const std::shared_ptr<IRDeviceInformation>& d) override { devices.push_back(d); }
  void beSureToAddOneBtnWithTitle(const QString& title) override { titles << title; }
  void goBackToIRScene() override { ++goBacks; }
  std::vector<std::shared_ptr<IRDeviceInformation>> devices;
  QStringList titles;
  int goBacks = 0;
};

class NamingPopUp : public IRScreensTest {
 protected:
  void SetUp() override {
    IRScreensTest::SetUp();
    show(new ZqDefaultViewController);
  }
  IRAddAlertView* deviceMode(const std::shared_ptr<IRSceneInfo>& r, const std::shared_ptr<IRDeviceInformation>& d,
                             std::int64_t type = 6) {
    IRAddAlertView* p = IRAddAlertView::instanceIRAddAlertView();
    p->setAddDeviceDelegate(&recorder);
    p->showWithAddDeviceByType(type, r, d);
    settle();
    return p;
  }
  Recorder recorder;
};

}  // namespace

TEST_F(NamingPopUp, DeviceNamesAreOneToTwentyBytesAndUniqueInTheirRoom) {
  auto bedroom = room("卧室", 0, {device("电视", 6), device("风扇", 2)});
  auto kitchen = room("厨房", 4, {device("冰箱电视", 6)});
  auto tv = std::make_shared<IRTelevision>();
  QPointer<IRAddAlertView> p = deviceMode(bedroom, tv);
  EXPECT_EQ(p->titleLabel()->text(), "添加红外设备:电视");
  EXPECT_EQ(p->nameTextFiled()->placeholderText(), "电视");
  EXPECT_EQ(p->modelView()->size(), QSize(320, 568));
  EXPECT_EQ(p->size(), QSize(300, 188));
  screenshot(window.get(), "naming_popup");

  struct Case {
    QString name;
    const char* toast;  // nullptr: accepted
  } refused[] = {
      {"", "名称不能为空"},
      {"七个汉字的名称a", "设备名称不能超过20个字节"},  // 22 bytes
      {"abcdefghijklmnopqrstu", "设备名称不能超过20个字节"},  // 21 bytes
      {QString::fromStdString(bedroom->IRSceneDeviceArray()[0]->IRDevName()), "已有同名的设备"},
  };
  for (const auto& c : refused) {
    nameInPopUp(c.name);
    EXPECT_EQ(toasts().last(), c.toast) << c.name.toStdString();
    ASSERT_TRUE(p && p->isShown());
    EXPECT_EQ(p->nameTextFiled()->text(), c.name);  // the typed text stays to be mended
    EXPECT_EQ(bedroom->IRSceneDeviceArray().size(), 2u);
  }
  EXPECT_TRUE(recorder.devices.empty());
  // Cancel closes it, and nothing is added.
  lintel::testing::tap(p->cancelButton());
  advance(500);
  EXPECT_FALSE(p);
  EXPECT_EQ(bedroom->IRSceneDeviceArray().size(), 2u);

  // Accepted: 20 bytes, a trailing space, spaces only, a name another room uses.
  const QString accepted[] = {"abcdefghijklmnopqrst", "电视 ", "   ", "冰箱电视"};
  for (const auto& name : accepted) {
    auto d = std::make_shared<IRTelevision>();
    deviceMode(bedroom, d);
    nameInPopUp(name);
    ASSERT_FALSE(recorder.devices.empty());
    EXPECT_EQ(recorder.devices.back(), d);
    EXPECT_EQ(bedroom->IRSceneDeviceArray().back(), d);
    EXPECT_EQ(QString::fromStdString(d->IRDevName()), name);
  }
  EXPECT_EQ(bedroom->IRSceneDeviceArray().size(), 6u);
  EXPECT_EQ(kitchen->IRSceneDeviceArray().size(), 1u);
  EXPECT_EQ(openPopUp("IRAddAlertView"), nullptr);
}

TEST_F(NamingPopUp, ADeviceNamedAgainIsRenamedInPlace) {
  auto bedroom = room("卧室", 0, {device("电视", 6)});
  auto fan = std::make_shared<IRFan>();
  deviceMode(bedroom, fan, 2);
  nameInPopUp("风扇");
  deviceMode(bedroom, fan, 2);
  nameInPopUp("风扇");  // its own name is no duplicate
  deviceMode(bedroom, fan, 2);
  nameInPopUp("吊扇");
  ASSERT_EQ(bedroom->IRSceneDeviceArray().size(), 2u);
  EXPECT_EQ(bedroom->IRSceneDeviceArray()[1]->IRDevName(), "吊扇");
  EXPECT_EQ(recorder.devices.size(), 3u);
}

TEST_F(NamingPopUp, ButtonModeNeedsADelegate) {
  // The pop-up goes once it has faded out: held weakly.
  QPointer<IRAddAlertView> p = IRAddAlertView::instanceIRAddAlertView();
  p->showWithAddOneButton();
  EXPECT_EQ(p->titleLabel()->text(), "添加按键");
  nameInPopUp("开关");
  EXPECT_TRUE(p->isShown());
  p->setAddOneBtnDelegate(&recorder);
  // A key's name is an infrared name: its own message, and the pop-up keeps the text.
  nameInPopUp("abcdefghijklmnopqrstu");
  EXPECT_EQ(toasts().last(), "红外码名称不能超过20个字节");
  ASSERT_TRUE(p && p->isShown());
  EXPECT_EQ(p->nameTextFiled()->text(), "abcdefghijklmnopqrstu");
  nameInPopUp("开关");
  EXPECT_TRUE(!p || !p->isShown());
  EXPECT_EQ(recorder.titles, QStringList{"开关"});
  EXPECT_EQ(toasts().size(), 1);
}

TEST_F(NamingPopUp, RoomModeAddsTheRoomAndSavesThroughTheOpenScreen) {
  auto rooms = std::make_shared<IRSceneList>(IRSceneList{room("卧室", 0)});
  // Without a screen to save through: added in memory, no toast, no going back.
  // The pop-up goes once it has faded out: held weakly.
  QPointer<IRAddAlertView> p = IRAddAlertView::instanceIRAddAlertView();
  p->setGoBackDelegate(&recorder);
  p->showWithAddSceneByType(4, rooms);
  EXPECT_EQ(p->titleLabel()->text(), "添加房间:厨房");
  // The name as the room list shows it.
  nameInPopUp(QString::fromStdString(rooms->front()->IRSceneName()));
  ASSERT_EQ(toasts().size(), 1);
  EXPECT_EQ(toasts().last(), "已有同名的房间");
  nameInPopUp("厨房");
  EXPECT_TRUE(!p || !p->isShown());
  ASSERT_EQ(rooms->size(), 2u);
  EXPECT_NE(dynamic_cast<IRSceneKitchenRoom*>(rooms->back().get()), nullptr);
  EXPECT_EQ(rooms->back()->IRSceneName(), "厨房");
  EXPECT_EQ(recorder.goBacks, 0);
  EXPECT_EQ(toasts().size(), 1);
  EXPECT_EQ(storeSummary(), "no file");

  // With a device screen recorded, its list is written (here the same list).
  auto* screen = new IRDeviceViewController(theTransponder, rooms, 0);
  app->setTheCurrentIRSceneVC(screen);
  p = IRAddAlertView::instanceIRAddAlertView();
  p->setGoBackDelegate(&recorder);
  p->showWithAddSceneByType(7, rooms);
  nameInPopUp("书房");
  EXPECT_EQ(toasts().last(), "添加成功");
  EXPECT_EQ(recorder.goBacks, 1);
  EXPECT_EQ(storeSummary(), "卧室(0)[] 厨房(4)[] 书房(7)[]");
  delete screen;
}

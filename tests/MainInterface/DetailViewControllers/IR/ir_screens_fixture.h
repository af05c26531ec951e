// The stage of the infrared screen tests: a 320 x 568 phone window, key, an application
// delegate (for theCurrentIRSceneVC and its toast), the transponder with uid 70196 (endpoint 1,
// short address 0x1234) without a store file, the toasts shown, and the store read back with
// Python's plistlib.
#pragma once

#include <QScrollArea>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <filesystem>
#include <memory>

#include "support/long_names.h"
#include "MainInterface/DetailViewControllers/IR/Data/learned_code_fixture.h"
#include "MainInterface/DetailViewControllers/IR/IRDeviceViewController.h"
#include "MainInterface/DetailViewControllers/IR/IRScreenKit.h"
#include "MainInterface/DetailViewControllers/IR/Study/IRStudySuccessViewController.h"
#include "app/AppDelegate.h"
#include "platform/folders.h"
#include "platform/queues.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "support/gateway_stage.h"
#include "support/plist_reader.h"
#include "support/ui_test.h"

namespace ir_test {

inline std::shared_ptr<DeviceInfo> transponder() {
  auto d = std::make_shared<DeviceInfo>();
  d->setDeviceId(0x0161);
  d->setShortAdr(0x1234);
  d->setEndPoint(1);
  d->setUId(70196);
  d->setDeviceName(std::string("红外转发器"));
  return d;
}

template <class T = IRDeviceInformation>
std::shared_ptr<IRDeviceInformation> device(const char* name, std::int64_t type) {
  auto d = std::make_shared<T>();
  d->setIRDevName(lintel::testing::longName(name, lintel::testing::kLongInfraredDeviceBytes));
  d->setIRDevType(type);
  return d;
}

inline std::shared_ptr<IRSceneInfo> room(const char* name, std::int64_t type,
                                         IRSceneInfo::DeviceArray devices = {}) {
  auto r = std::make_shared<IRSceneInfo>();
  r->setIRSceneName(lintel::testing::longName(name, lintel::testing::kLongRoomBytes, lintel::testing::LimitUnit::Bytes,
                                              lintel::testing::kLongRoomCharacters));
  r->setIRSceneType(type);
  r->setIRSceneDeviceArray(std::move(devices));
  return r;
}

class IRScreensTest : public lintel::testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The gateway stage presets the process's link to its fake relay, which only works
    // before anything (the hub, an application delegate) has made that link: make it first,
    // whichever test of the program runs first.
    lintel::testing::GatewayStage::shared();
    app = std::make_unique<AppDelegate>();
    storePath = lintel::platform::documentsDirectory() + "/IR70196.plist";
    std::filesystem::remove_all(storePath);
    window = std::make_unique<lintel::platform::Window>();
    window->resize(320, 568);
    theTransponder = transponder();
  }
  void TearDown() override {
    std::filesystem::remove_all(storePath);
    window.reset();
    app.reset();
    UiTest::TearDown();
  }
  void show(lintel::platform::ViewController* root) {
    nav = new lintel::platform::NavigationController(root);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    settle();
  }
  // Pushes a screen as a person's tap would, and lets the push end.
  void push(lintel::platform::ViewController* screen) {
    nav->pushViewController(screen, false);
    settle();
  }
  void writeStore(const IRSceneList& rooms) {
    ASSERT_TRUE(IRTransponderStore("IR70196").writeDatasToLocal(rooms));
  }
  // The toasts shown so far, oldest first.
  QStringList toasts() {
    settle();
    QStringList out;
    for (auto* l : window->findChildren<QLabel*>("toastLabel")) out << l->text();
    return out;
  }
  // The store as plistlib reads it, in short: "room(type)[device(type) ...]" per room, or
  // "no file".
  std::string storeSummary() const {
    if (!std::filesystem::exists(storePath)) return "no file";
    const auto json = QJsonDocument::fromJson(QByteArray::fromStdString(lintel::testing::plistAsJsonByPython(storePath)));
    std::string out;
    for (const auto& r : json.object()["array"].toArray()) {
      const auto d = r.toObject()["dict"].toObject();
      if (!out.empty()) out += " ";
      out += d["IRScenename"].toObject()["string"].toString().toStdString() + "(" +
             std::to_string(d["IRSceneType"].toObject()["int"].toInt()) + ")[";
      bool first = true;
      for (const auto& v : d["IRSceneDev"].toObject()["array"].toArray()) {
        const auto dd = v.toObject()["dict"].toObject();
        out += (first ? "" : " ") + dd["deviceName"].toObject()["string"].toString().toStdString() + "(" +
               std::to_string(dd["deviceType"].toObject()["int"].toInt()) + ")";
        first = false;
      }
      out += "]";
    }
    return out.empty() ? "[]" : out;
  }
  // The pop-up of that object name that is open now (shown, not fading), or null.
  QWidget* openPopUp(const char* name) {
    settle();
    QWidget* found = nullptr;
    for (auto* w : window->findChildren<QWidget*>(name))
      if (w->isVisible() && w->isEnabled()) found = w;
    return found;
  }
  // Types a name into the open pop-up's field and presses its confirm button.
  void typeAndConfirm(const char* popUp, const char* fieldName, const QString& name) {
    QWidget* p = openPopUp(popUp);
    ASSERT_NE(p, nullptr) << popUp;
    auto* field = p->findChild<QLineEdit*>(fieldName);
    ASSERT_NE(field, nullptr);
    field->setText(name);
    lintel::testing::tap(p->findChild<QWidget*>("sureBtn"));
    settle();
    advance(400);  // the pop-up fades out before the screen under it can be touched
  }
  void renameTo(const QString& name) { typeAndConfirm("changeNameView", "nameTextField", name); }
  void nameInPopUp(const QString& name) { typeAndConfirm("IRAddAlertView", "nameTextFiled", name); }
  // The visible control of that name on the navigation bar.
  QWidget* barButton(const char* name) {
    settle();
    for (auto* w : nav->navigationBar()->findChildren<QWidget*>(name))
      if (w->isVisible()) return w;
    return nullptr;
  }
  // Presses button `index` of an alert.
  void pressAlertButton(QWidget* alert, int index) {
    ASSERT_NE(alert, nullptr);
    lintel::testing::tap(alert->findChild<QWidget*>(QStringLiteral("alertButton%1").arg(index)));
    advance(500);
  }
  // Scrolls the scroll area that holds `w` until `w` shows, as a person does before touching
  // it; returns `w`.
  template <class W>
  W* reveal(W* w) {
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
      if (auto* area = qobject_cast<QScrollArea*>(p)) {
        area->ensureWidgetVisible(w, 0, 0);
        break;
      }
    return w;
  }
  // A long press on `w` (0.5 s, in virtual time).
  void longPress(QWidget* w) {
    UiTest::longPress(w, 600);
  }

  std::unique_ptr<AppDelegate> app;
  std::unique_ptr<lintel::platform::Window> window;
  lintel::platform::NavigationController* nav = nullptr;
  std::shared_ptr<DeviceInfo> theTransponder;
  std::string storePath;
};

// Within the rounding of a widget's geometry to whole points.
inline void expectPlaced(QWidget* w, QRectF want, const std::string& what) {
  ASSERT_NE(w, nullptr) << what;
  const QRect got = w->geometry();
  EXPECT_NEAR(got.x(), want.x(), 1.0) << what;
  EXPECT_NEAR(got.y(), want.y(), 1.0) << what;
  EXPECT_NEAR(got.width(), want.width(), 1.0) << what;
  EXPECT_NEAR(got.height(), want.height(), 1.0) << what;
}

// The learning remotes' stage: a connected relay and a fresh hub for every test, the queues
// drained before the stage goes, and the device screen the remotes are opened from.
class LearningRemotesTest : public IRScreensTest {
 protected:
  void SetUp() override {
    IRScreensTest::SetUp();
    ASSERT_TRUE(stage.connected());
    lintel::testing::GatewayStage::freshHub();
  }
  void TearDown() override {
    lintel::platform::drainGlobalQueues();
    settle();
    IRScreensTest::TearDown();
  }
  IRDeviceViewController* deviceScreen() {
    auto* devices = new IRDeviceViewController(theTransponder);
    app->setTheCurrentIRSceneVC(devices);
    show(devices);
    return devices;
  }
  // The gateway reports the worked example's 112 bytes as a learned code, in two chunks (piece 0
  // carries 64 bytes, piece 1 the other 48).
  void reportLearnedCode() {
    const auto code = learned_code::workedExample();
    std::vector<std::uint8_t> piece0{0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 112, 0};
    piece0.insert(piece0.end(), code.begin(), code.begin() + 64);
    std::vector<std::uint8_t> piece1{0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 112, 1};
    piece1.insert(piece1.end(), code.begin() + 64, code.end());
    stage.report(38, piece0);
    stage.report(38, piece1);
  }
  // Waits (5 s at most) for the learning result screen on top; false if it never came.
  bool waitForResultScreen(IRStudySuccessViewController*& result) {
    result = nullptr;
    return stage.relay().waitFor(
        [&] {
          settle();
          result = dynamic_cast<IRStudySuccessViewController*>(nav->topViewController());
          return result != nullptr;
        },
        std::chrono::milliseconds(5000)) &&
           (advance(400), true);  // it slides in before it can be touched
  }
  lintel::testing::GatewayStage& stage = lintel::testing::GatewayStage::shared();
};

}  // namespace ir_test

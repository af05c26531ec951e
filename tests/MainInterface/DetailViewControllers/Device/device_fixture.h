// The stage of the device-control screen tests: a 320 x 568 phone window, key, with a base
// screen inside a navigation controller, and the main queue on a manual loop.
#pragma once

#include <QResizeEvent>
#include <functional>
#include <memory>

#include "Common/LYHudView.h"
#include "MainInterface/DetailViewControllers/Device/ModeCell.h"
#include "app/ZqDefaultViewController.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "support/ui_test.h"

class DeviceStageScreen : public ZqDefaultViewController {
 public:
  void viewDidLoad() override {
    ZqDefaultViewController::viewDidLoad();
    setTitle("设备");
  }
};

class DeviceUiTest : public lintel::testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    LYHudView::defaultHudView()->resetForTests();
    window = std::make_unique<lintel::platform::Window>();
    window->resize(320, 568);
    screen = new DeviceStageScreen;
    nav = new lintel::platform::NavigationController(screen);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    settle();
  }
  void TearDown() override {
    LYHudView::defaultHudView()->resetForTests();
    window.reset();
    UiTest::TearDown();
  }
  std::unique_ptr<lintel::platform::Window> window;
  DeviceStageScreen* screen = nullptr;
  lintel::platform::NavigationController* nav = nullptr;
};

namespace device_test {

// A row of home tiles that a test fills by hand stands for a row of the device tab's table:
// as wide as the window, and filled again for the window's new width at each change of its
// size, as the tab's table fills its rows again then (`fill` fills it as the test last did).
// Lives as long as the row.
class TileRowFollowsWindow : public QObject {
 public:
  TileRowFollowsWindow(ModeCell* row, QWidget* window, std::function<void()> fill)
      : QObject(row), row_(row), window_(window), fill_(std::move(fill)) {
    row->setRowWidth(window->width());
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == window_ && e->type() == QEvent::Resize) {
      const int width = static_cast<QResizeEvent*>(e)->size().width();
      row_->setGeometry(row_->x(), row_->y(), width, row_->height());
      row_->setRowWidth(width);
      fill_();
    }
    return false;
  }

 private:
  ModeCell* row_;
  QWidget* window_;
  std::function<void()> fill_;
};

}  // namespace device_test

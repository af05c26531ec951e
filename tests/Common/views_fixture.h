// A 320 x 568 phone window, key, with a base screen inside a navigation controller: the
// stage of the shared-view tests.
#pragma once

#include <memory>

#include "Common/LYHudView.h"
#include "Common/MyStatusBarTipsWindow.h"
#include "app/ZqDefaultViewController.h"
#include "platform/strings.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "support/ui_test.h"

class Screen : public ZqDefaultViewController {
 public:
  void viewDidLoad() override {
    ZqDefaultViewController::viewDidLoad();
    // The tab's own title (from the string table) over a line of content (a room the user named).
    setTitle(QString::fromStdString(lintel::platform::localizedString("device")));
    setStatusBarColor(Qt::black);
    auto* label = new lintel::platform::Label(QString::fromUtf8("阁楼 · 3"), view());
    label->setGeometry(20, 20, 280, 30);
    label->setTextColor(QColor(0x55, 0x55, 0x5A));
  }
};

class ViewsTest : public lintel::testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    LYHudView::defaultHudView()->resetForTests();
    MyStatusBarTipsWindow::resetForTests();
    window = std::make_unique<lintel::platform::Window>();
    window->resize(320, 568);
    screen = new Screen;
    nav = new lintel::platform::NavigationController(screen);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
  }
  void TearDown() override {
    LYHudView::defaultHudView()->resetForTests();
    MyStatusBarTipsWindow::resetForTests();
    window.reset();
    UiTest::TearDown();
  }
  // Widgets of `name` that are direct children of the window.
  int countInWindow(const char* name) {
    return int(window->findChildren<QWidget*>(name, Qt::FindDirectChildrenOnly).size());
  }
  std::unique_ptr<lintel::platform::Window> window;
  Screen* screen = nullptr;
  lintel::platform::NavigationController* nav = nullptr;
};

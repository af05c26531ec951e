// The kit's backdrop (platform/ui/backdrop.h) and the screenshots' check that a backdrop covers
// the whole window (support/backdrops.h).
#include <QPointer>

#include "platform/ui/backdrop.h"
#include "platform/ui/controls.h"
#include "platform/ui/window.h"
#include "support/backdrops.h"
#include "support/ui_test.h"

using namespace lintel::platform;
using lintel::testing::backdropsCoverTheWindow;
using lintel::testing::UiTest;

namespace {

class BackdropTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window = std::make_unique<Window>();
    window->resize(375, 667);
    window->makeKeyAndVisible();
    // A view that holds part of the window, as a call's upper panel does above its talk bar.
    part = new View;
    part->setObjectName(QStringLiteral("upperPart"));
    part->setBackgroundColor(Qt::white);
    part->setGeometry(0, 20, 375, 577);
    window->addSubview(part);
    settle();
  }
  void TearDown() override {
    window.reset();
    UiTest::TearDown();
  }
  std::unique_ptr<Window> window;
  View* part = nullptr;
};

// Asked for by a view that holds only part of the window, the backdrop covers the whole window
// above that view, at every size the window takes, and tells where the view lies in it.
TEST_F(BackdropTest, CoversTheWholeWindowWhateverViewAsksForIt) {
  auto* back = new Backdrop(part);
  int followed = 0;
  QObject::connect(back, &Backdrop::followed, [&] { ++followed; });
  EXPECT_EQ(back->parentWidget(), window.get());
  EXPECT_EQ(back->geometry(), window->rect());
  EXPECT_EQ(back->placeOf(part), QRect(0, 20, 375, 577));
  QWidget* under = window->childAt(10, 640);  // below the part: the window's foot
  EXPECT_EQ(under, back);
  for (QSize size : {QSize(1280, 400), QSize(568, 320), QSize(1280, 1024)}) {
    part->setGeometry(0, 20, size.width(), size.height() - 90);
    window->resize(size);
    settle();
    EXPECT_EQ(back->geometry(), window->rect());
    EXPECT_EQ(back->placeOf(part), QRect(0, 20, size.width(), size.height() - 90));
  }
  EXPECT_EQ(followed, 3);
  EXPECT_TRUE(backdropsCoverTheWindow(window.get(), QStringLiteral("backdrop")));
}

// The check fails a backdrop over part of the window and lets pass what is none: a dark box
// with its own text, a shade over a small part, a backdrop over all of it.
TEST_F(BackdropTest, TheCheckFailsABackdropThatLeavesPartOfTheWindowBright) {
  const struct {
    const char* what;
    QRect frame;
    QColor ground;
    bool withText;
    bool passes;
  } cases[] = {
      {"over the whole window", {0, 0, 375, 667}, Backdrop::dimmed(), false, true},
      {"down to a talk bar 70 high", {0, 0, 375, 597}, Backdrop::dimmed(), false, false},
      {"below the status bar", {0, 20, 375, 647}, Backdrop::dimmed(), false, false},
      {"a shade over a picture", {20, 100, 150, 120}, Backdrop::dimmed(), false, true},
      {"a dark box holding its text", {0, 0, 375, 597}, QColor(0, 0, 0, 160), true, true},
      {"a light ground", {0, 0, 375, 597}, QColor(255, 255, 255, 102), false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QPointer<View> v = new View;
    v->setBackgroundColor(c.ground);
    v->setGeometry(c.frame);
    if (c.withText) {
      auto* l = new Label(QStringLiteral("Door opened"), v);
      l->setTextColor(Qt::white);
      l->setGeometry(10, 10, 200, 30);
    }
    window->addSubview(v);
    settle();
    const ::testing::AssertionResult r = backdropsCoverTheWindow(window.get(), QString::fromLatin1(c.what));
    EXPECT_EQ(bool(r), c.passes) << r.message();
    delete v;
  }
}

}  // namespace

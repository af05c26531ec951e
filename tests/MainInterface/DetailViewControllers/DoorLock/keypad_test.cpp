// The password keypad on a 375 x 667 window: the shuffled digit keys, at most six digits,
// delete, confirm and close, the refused empty entry, a delegate without the operation, and
// the backdrop that takes taps without closing. Keys are pressed with mouse events on the window.
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <set>

#include "MainInterface/DetailViewControllers/DoorLock/KeyBoardView.h"
#include "platform/ui/window.h"
#include "support/ui_test.h"

namespace {

using lintel::testing::windowClick;

struct RecordingDelegate : KeyBoardViewDelegate {
  bool responds = true;
  QStringList received;
  bool respondsToPassValueWithText() const override { return responds; }
  void passValueWithText(const QString& text) override { received << text; }
};

class KeypadTest : public lintel::testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window = std::make_unique<lintel::platform::Window>();
    window->resize(375, 667);
    window->makeKeyAndVisible();
    settle();
  }
  void TearDown() override {
    window.reset();
    settle();
    UiTest::TearDown();
  }
  // A keypad as the lock screen shows it: at the bottom of the window, over the whole window.
  KeyBoardView* show() {
    auto* k = new KeyBoardView(QRectF(0, 667 - 312.5, 375, 312.5));
    k->setDelegate(&delegate);
    k->showInViewController(nullptr);
    settle();
    return k;
  }
  void type(KeyBoardView* k, const QString& digits) {
    for (QChar c : digits) windowClick(k->digitButton(QString(c)));
  }
  QStringList toasts() const {
    QStringList out;
    for (auto* l : window->findChildren<QLabel*>("toastLabel")) out << l->text();
    return out;
  }

  std::unique_ptr<lintel::platform::Window> window;
  RecordingDelegate delegate;
};

TEST_F(KeypadTest, TenShuffledDigitsAroundFixedConfirmAndCloseKeys) {
  std::set<QStringList> orders;
  for (int n = 0; n < 5; ++n) {
    KeyBoardView* k = show();
    EXPECT_EQ(k->modelView()->geometry(), QRect(0, 0, 375, 667));
    EXPECT_EQ(k->geometry(), QRect(0, 355, 375, 312));
    EXPECT_EQ(k->keyboardTextField()->geometry(), QRect(0, 0, 313, 62));
    EXPECT_EQ(k->deleteButton()->geometry(), QRect(313, 0, 62, 62));
    EXPECT_EQ(k->button(KeyBoardView::kConfirmTag)->title(), "确定");
    EXPECT_EQ(k->button(KeyBoardView::kConfirmTag)->geometry(), QRect(250, 187, 125, 63));
    EXPECT_EQ(k->button(KeyBoardView::kCloseTag)->title(), "关闭");
    EXPECT_EQ(k->button(KeyBoardView::kCloseTag)->geometry(), QRect(250, 250, 125, 62));
    ASSERT_EQ(k->nuberButtonArray().size(), 10);
    QStringList order;
    for (auto* key : k->nuberButtonArray()) order << key->title();
    QStringList sorted = order;
    sorted.sort();
    EXPECT_EQ(sorted, (QStringList{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));
    orders.insert(order);
    windowClick(k->button(KeyBoardView::kCloseTag));
    settle();
  }
  EXPECT_GT(orders.size(), 1u);  // five keypads in one order: about 1 in 10^26
  EXPECT_TRUE(delegate.received.isEmpty());  // close tells nobody
}

TEST_F(KeypadTest, SixDigitsAtMostDeleteAndConfirm) {
  KeyBoardView* k = show();
  EXPECT_EQ(k->keyboardTextField()->echoMode(), QLineEdit::Password);
  EXPECT_EQ(k->keyboardTextField()->placeholderText(), "请输入门锁密码");
  type(k, "1234567");
  EXPECT_EQ(k->keyboardTextField()->text(), "123456");
  windowClick(k->deleteButton());
  type(k, "9");
  EXPECT_EQ(k->keyboardTextField()->text(), "123459");
  // The backdrop takes taps and does nothing.
  windowClick(k->modelView(), QPoint(100, 100));
  ASSERT_TRUE(k->isVisible());
  QPointer<KeyBoardView> guard(k);
  windowClick(k->button(KeyBoardView::kConfirmTag));
  settle();
  EXPECT_EQ(delegate.received, QStringList{"123459"});
  EXPECT_FALSE(guard);
}

TEST_F(KeypadTest, AnEmptyEntryOrADelegateWithoutTheOperationKeepsTheKeypad) {
  KeyBoardView* k = show();
  windowClick(k->deleteButton());  // empty stays empty
  windowClick(k->button(KeyBoardView::kConfirmTag));
  settle();
  EXPECT_EQ(toasts(), QStringList{"请输入密码"});
  EXPECT_TRUE(k->isVisible());
  delegate.responds = false;
  type(k, "12");
  windowClick(k->button(KeyBoardView::kConfirmTag));
  settle();
  EXPECT_TRUE(k->isVisible());
  EXPECT_EQ(k->keyboardTextField()->text(), "12");
  EXPECT_TRUE(delegate.received.isEmpty());
  windowClick(k->button(KeyBoardView::kCloseTag));
}

TEST_F(KeypadTest, InLandscapeTheBackdropCoversTheWholeWindowAndNothingBesideTheKeypadIsReached) {
  window->resize(667, 375);
  settle();
  // A control of the screen below, in the strip left of the keypad.
  auto* below = new lintel::platform::Button(window.get());
  below->setGeometry(10, 150, 100, 60);
  below->show();
  int reached = 0;
  QObject::connect(below, &lintel::platform::Button::touchDown, [&] { ++reached; });
  QObject::connect(below, &lintel::platform::Button::touchUpInside, [&] { ++reached; });
  // As the lock screen places it in landscape: at the bottom of the window.
  auto* k = new KeyBoardView(QRectF(0, (667 + 375) / 2.0 - 312.5, 375, 312.5));
  k->setDelegate(&delegate);
  k->showInViewController(nullptr);
  settle();
  ASSERT_NE(k->modelView(), nullptr);
  EXPECT_EQ(k->modelView()->geometry(), window->rect());
  EXPECT_EQ(QRect(k->mapTo(window.get(), QPoint(0, 0)), k->size()), QRect(146, 63, 375, 312));

  QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, QPoint(60, 180));
  QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, QPoint(60, 180));
  settle();
  EXPECT_EQ(reached, 0);
  EXPECT_TRUE(k->isVisible());

  // Turned upright while it is up, the backdrop still covers the window.
  window->resize(375, 667);
  settle();
  EXPECT_EQ(k->modelView()->geometry(), window->rect());
  windowClick(k->button(KeyBoardView::kCloseTag));
  settle();
  windowClick(below);
  EXPECT_EQ(reached, 2);  // with the keypad gone the control is reached again
}

// Frames with edges between pixels: every part lies inside the keypad, rows meet edge to edge,
// and the last row ends on the keypad's bottom edge.
TEST_F(KeypadTest, ThePartsMeetTheKeypadsRoundedEdges) {
  for (const QRectF& frame : {QRectF(0, 667 - 312.5, 375, 312.5), QRectF(0, 208.5, 375, 312.5),
                              QRectF(0, 100.3, 320, 320 * 5 / 6.0)}) {
    SCOPED_TRACE(testing::PrintToString(std::vector<double>{frame.y(), frame.width()}));
    KeyBoardView k(frame);
    EXPECT_EQ(k.keyboardTextField()->geometry().top(), 0);
    EXPECT_EQ(k.deleteButton()->geometry().right(), k.width() - 1);
    for (int row = 0; row < 4; ++row) {
      QWidget* key = k.button(1000 + 3 * row);
      QWidget* above = row == 0 ? static_cast<QWidget*>(k.keyboardTextField()) : k.button(1000 + 3 * (row - 1));
      EXPECT_EQ(key->geometry().top(), above->geometry().bottom() + 1) << row;
      for (int c = 0; c < 3; ++c) EXPECT_TRUE(k.rect().contains(k.button(1000 + 3 * row + c)->geometry())) << row << c;
    }
    EXPECT_EQ(k.button(KeyBoardView::kCloseTag)->geometry().bottom(), k.height() - 1);
    EXPECT_EQ(k.button(KeyBoardView::kCloseTag)->geometry().right(), k.width() - 1);
  }
}

}  // namespace

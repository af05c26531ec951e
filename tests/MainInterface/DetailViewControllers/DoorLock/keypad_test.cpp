// The password keypad on a 375 x 667 window: the shuffled digit keys, at most six digits,
// delete, confirm and close, the refused empty entry, a delegate without the operation, and
// the backdrop that takes taps without closing. Keys are pressed with mouse events on the window.
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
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
    EXPECT_EQ(k->keyboardTextField()->geometry(), QRect(0, 0, 313, 63));
    EXPECT_EQ(k->deleteButton()->geometry(), QRect(313, 0, 62, 63));
    EXPECT_EQ(k->button(KeyBoardView::kConfirmTag)->title(), "确定");
    EXPECT_EQ(k->button(KeyBoardView::kConfirmTag)->geometry(), QRect(250, 188, 125, 62));
    EXPECT_EQ(k->button(KeyBoardView::kCloseTag)->title(), "关闭");
    EXPECT_EQ(k->button(KeyBoardView::kCloseTag)->geometry(), QRect(250, 250, 125, 63));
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

}  // namespace

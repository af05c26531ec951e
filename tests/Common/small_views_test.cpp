// The block alert, the sound player, the welcome background and the random reader.
#include <QPointer>
#include <array>

#include "Common/BackgroundView.h"
#include "Common/MsgPlaySound.h"
#include "Common/RKAlertView.h"
#include "Common/RandomBytes.h"
#include "platform/strings.h"
#include "platform/ui/system_sound.h"
#include "views_fixture.h"

using namespace lintel::platform;
using lintel::testing::screenshot;
using lintel::testing::tap;

class SmallViewsTest : public ViewsTest {};

namespace {
// The application's texts by key (the picture reads in the table's language).
QString t(const char* key) { return QString::fromStdString(localizedString(key)); }
}  // namespace

TEST_F(SmallViewsTest, OneButtonAlertRunsTheConfirmBlock) {
  RKAlertView* seen = nullptr;
  QPointer<RKAlertView> alert =
      RKAlertView::showNoCancelBtnAlertWithTitle(t("alert"), t("nameNotNull"), t("sure"), [&](RKAlertView* a) { seen = a; });
  EXPECT_EQ(alert->numberOfButtons(), 1);
  // The only button has index 0 and counts as the cancel button too, yet tapping it runs the
  // confirm block.
  EXPECT_EQ(alert->cancelButtonIndex(), 0);
  advance(200);
  screenshot(window.get(), "rk_alert_one_button");
  // Saved before the tap because the QPointer turns null once the alert is deleted; afterwards the
  // address is only compared.
  RKAlertView* raw = alert;
  tap(alert->findChild<QWidget*>("alertButton0"));
  EXPECT_EQ(seen, raw);
  advance(200);
  settle();
  EXPECT_TRUE(alert.isNull());
}

// Button 0 cancels and button 1 confirms. The first alert adds a confirm, the second a cancel and
// the third nothing, so the totals of 1 and 1 also show that no tap ran the other button's block.
TEST_F(SmallViewsTest, TwoButtonAlertSplitsConfirmAndCancel) {
  int confirms = 0, cancels = 0;
  auto* a = RKAlertView::showAlertWithTitle("退出登录", "确定要退出吗？", "取消", "确定",
                                            [&](RKAlertView*) { ++confirms; }, [&] { ++cancels; });
  tap(a->findChild<QWidget*>("alertButton1"));
  advance(200);
  auto* b = RKAlertView::showAlertWithTitle("", "删除?", "取消", "确定", nullptr, [&] { ++cancels; });
  tap(b->findChild<QWidget*>("alertButton0"));
  advance(200);
  auto* c = RKAlertView::showAlertPlainTextWithTitle("名称", "", "取消", "确定", AlertView::PlainTextInput, nullptr,
                                                     nullptr);
  ASSERT_NE(c->textFieldAtIndex(0), nullptr);
  tap(c->findChild<QWidget*>("alertButton1"));  // no blocks: nothing runs, nothing breaks
  advance(200);
  EXPECT_EQ(confirms, 1);
  EXPECT_EQ(cancels, 1);
}

TEST_F(SmallViewsTest, SoundsWithoutAFileKeepIdZero) {
  EXPECT_EQ(MsgPlaySound::initSystemShake().soundID(), 4095u);
  MsgPlaySound missing = MsgPlaySound::initSystemSoundWithName("no-such-sound", "caf");
  EXPECT_EQ(missing.soundID(), 0u);
  // Only differences from this value are checked, so earlier plays don't matter.
  int before = systemSoundPlayCount();
  missing.play();
  EXPECT_EQ(systemSoundPlayCount(), before);
  MsgPlaySound::initSystemShake().play();
  EXPECT_EQ(systemSoundPlayCount(), before + 1);
}

TEST_F(SmallViewsTest, BackgroundViewKeepsItsLayersTheSizeOfItsFrame) {
  BackgroundView bg(QRect(0, 0, 320, 568));
  // The picture may reach past the frame, so this asks only that it covers it, while the effect
  // view has to match the frame exactly.
  EXPECT_TRUE(bg.bgImageView()->geometry().contains(QRect(0, 0, 320, 568)));
  EXPECT_FALSE(bg.bgImageView()->image().isNull());
  bg.setFrame(QRect(0, 0, 568, 320));
  EXPECT_EQ(bg.effectView()->geometry(), QRect(0, 0, 568, 320));
  bg.setFrame(QRect(0, 0, 320, 568));
  screenshot(&bg, "background_view");
}

// Both arrays start as zeros, so a reader that reports 32 bytes without writing them leaves a
// equal to b and fails; two truly random fills agree with a chance of 1 in 2^256. A zero size or a
// null buffer gives 0.
TEST_F(SmallViewsTest, RandomReaderFillsTheBuffer) {
  std::array<unsigned char, 32> a{}, b{};
  EXPECT_EQ(readRandomBytes(a.data(), a.size()), a.size());
  EXPECT_EQ(readRandomBytes(b.data(), b.size()), b.size());
  EXPECT_NE(a, b);
  EXPECT_EQ(readRandomBytes(a.data(), 0), 0u);
  EXPECT_EQ(readRandomBytes(nullptr, 8), 0u);
}

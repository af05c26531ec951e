// The settings pop-up menu and the rename pop-up.
#include <QPainter>
#include <cmath>
#include <QPointer>

#include "Common/ChangeNameView.h"
#include "Common/ZqSettingAlertView.h"
#include "platform/strings.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/application.h"
#include "views_fixture.h"

using namespace lintel::platform;
using lintel::testing::screenshot;
using lintel::testing::tap;

namespace {

// A small round icon for the menu items of the screenshots.
QPixmap icon(QColor c) {
  QPixmap p(48, 48);
  // A new QPixmap has undefined contents, so it is cleared before the circle is drawn.
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setBrush(c);
  g.setPen(Qt::NoPen);
  g.drawEllipse(QRectF(8, 8, 32, 32));
  return p;
}

struct MenuDelegate : ZqSettingAlertViewDelegate {
  // Keeps the reported indexes in order, so comparing the whole list also notices a pick reported
  // twice.
  std::vector<int> picked;
  void settingAlertView(ZqSettingAlertView*, int index) override { picked.push_back(index); }
};

class MenuTest : public ViewsTest {
 protected:
  // Builds a four-item menu that reports to the fixture's delegate. A scale of 0 leaves the width
  // unset, which gives 256 in the 320-point window where 0.9 gives 288. The menu is deleted some
  // time after it hides, so tests hold it in a QPointer and don't delete it themselves.
  ZqSettingAlertView* makeMenu(double scale) {
    auto* menu = ZqSettingAlertView::alertView();
    for (const char* t : {"全部设备", "灯光", "插座", "传感器"})
      menu->addButtonForTheAlertViewWithTitle(t, icon(QColor(0x3A, 0x7C, 0xA5)));
    if (scale > 0) menu->setWidthScale(scale);
    menu->setDelegate(&delegate);
    return menu;
  }
  MenuDelegate delegate;
};

}  // namespace

TEST_F(MenuTest, GeometryWithAndWithoutAScale) {
  QPointer<ZqSettingAlertView> menu = makeMenu(0.9);
  EXPECT_EQ(menu->count(), 4);
  EXPECT_DOUBLE_EQ(menu->height(), 160);
  menu->showInViewController(screen);
  EXPECT_EQ(menu->size(), QSize(288, 160));
  EXPECT_EQ(menu->modelView()->geometry(), QRect(0, 0, 320, 568));
  EXPECT_EQ(center(menu), QPointF(160, 284));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(menu->buttonAt(i)->geometry(), QRect(0, 40 * i, 288, 40));
  screenshot(window.get(), "setting_menu");
  // The menu goes at once; the dimmed backing fades for 0.4 s before it leaves the window.
  QPointer<View> backing = menu->modelView();
  menu->hide();
  settle();
  EXPECT_TRUE(menu->isHidden());
  ASSERT_FALSE(backing.isNull());
  EXPECT_EQ(backing->parentWidget(), window.get());
  EXPECT_TRUE(backing->isVisible());
  advance(200);
  EXPECT_FALSE(backing.isNull());
  EXPECT_LT(alpha(backing), 0.9);
  menu->hide();  // a second hide during the fade changes nothing
  // 200 + 199 = 399 ms since the first hide, so the backing must still be there; 2 ms more pass
  // the 400. Had the second hide started the fade again, it would last until 600.
  advance(199);
  EXPECT_FALSE(backing.isNull());
  advance(2);
  EXPECT_TRUE(backing.isNull());
  EXPECT_TRUE(menu.isNull());

  // Without a scale the menu is 256 wide but its buttons only 160, which leaves a strip of 96
  // points to their right; the tap at x = 200 lands there.
  QPointer<ZqSettingAlertView> plain = makeMenu(0);
  plain->showInViewController(screen);
  EXPECT_EQ(plain->size(), QSize(256, 160));
  EXPECT_EQ(plain->buttonAt(3)->geometry(), QRect(0, 120, 160, 40));
  // The menu beside its buttons takes the tap and stays open.
  tap(plain, QPoint(200, 20));
  EXPECT_FALSE(plain->isHidden());
  // The dimmed backing beside the menu closes it without telling the delegate.
  tap(plain->modelView(), QPoint(5, 5));
  advance(400);
  EXPECT_TRUE(plain.isNull());
  EXPECT_TRUE(delegate.picked.empty());
}

// Each item's picture stands one gap from its title's first letter, in both languages: the
// picture fills its frame to the edge, and the title's ink starts no nearer than the gap.
TEST_F(MenuTest, EachPictureStandsOneGapFromItsTitle) {
  // A picture with no transparent border, unlike icon(), whose circle stands 8 pixels in from each
  // side. Such a border would widen the gap seen in the drawn pixels.
  QPixmap square(30, 30);
  square.fill(QColor(0x3A, 0x7C, 0xA5));
  for (const QString& title : {QString::fromUtf8("全部设备"), QString("Refresh")}) {
    SCOPED_TRACE(title.toStdString());
    QPointer<ZqSettingAlertView> menu = ZqSettingAlertView::alertView();
    menu->addButtonForTheAlertViewWithTitle(title, square);
    menu->setWidthScale(0.9);
    menu->setDelegate(&delegate);
    menu->showInViewController(screen);
    settle();
    Button* item = menu->buttonAt(0);
    const QRectF content = item->contentRectForBounds(item->rect());
    const QRectF picture = item->imageRectForContentRect(content);
    const QRectF words = item->titleRectForContentRect(content);
    ASSERT_FALSE(picture.isEmpty());
    EXPECT_GE(picture.left(), 0);
    EXPECT_NEAR(words.left() - picture.right(), ZqSettingAlertView::kIconGap, 0.5);
    // The drawn ink: the first dark column right of the picture.
    const QImage shot = item->grab().toImage();
    const int from = int(std::ceil(picture.right()));
    int ink = -1;
    // Goes column by column to the first pixel darker than 100. The break leaves just the inner
    // loop; ink no longer being negative ends the outer one. The picture's own colour has a qGray
    // of (58 * 11 + 124 * 16 + 165 * 5) / 32 = 107, so at full strength it doesn't count as ink.
    for (int x = from; x < shot.width() && ink < 0; ++x)
      for (int y = 0; y < shot.height(); ++y)
        if (qGray(shot.pixel(x, y)) < 100) {
          ink = x;
          break;
        }
    // Still -1 means that no dark pixel was found and there is no gap to measure.
    ASSERT_GE(ink, 0);
    EXPECT_GE(ink - from, ZqSettingAlertView::kIconGap);
    if (title == "Refresh") screenshot(window.get(), "setting_menu_icon_gap");
    menu->hide();
    advance(400);
  }
}

// The press is followed as it moves: blue inside the item, grey once the pointer is 80 points down
// in an item 40 high, then back inside before the release. The release reports index 2 once and
// closes the menu, with no call to hide().
TEST_F(MenuTest, PressColoursAndReleaseReportsTheIndex) {
  QPointer<ZqSettingAlertView> menu = makeMenu(0.9);
  menu->showInViewController(screen);
  Button* item = menu->buttonAt(2);
  QPoint mid = item->rect().center();
  lintel::testing::windowPress(item, mid);
  EXPECT_EQ(item->backgroundColor(), QColor(78, 159, 250));
  lintel::testing::windowMove(item, QPoint(mid.x(), 80));
  EXPECT_EQ(item->backgroundColor(), QColor(170, 170, 170));
  lintel::testing::windowMove(item, mid);
  lintel::testing::windowRelease(item, mid);
  advance(400);
  EXPECT_EQ(delegate.picked, std::vector<int>{2});
  EXPECT_TRUE(menu.isNull());
}

namespace {

struct NameDelegate : ChangeNameDelegate {
  std::vector<QString> names;
  void changeNameWithName(const QString& name) override { names.push_back(name); }
};

class RenameTest : public ViewsTest {
 protected:
  // The message of the alert on screen, if any (and dismisses it).
  std::optional<QString> takeAlert() {
    // Looks only among the window's own children. The message is copied before the dismissal, and
    // the alert has to go so that the next case doesn't find it again.
    auto* alert = window->findChild<AlertView*>("alertView", Qt::FindDirectChildrenOnly);
    if (!alert) return std::nullopt;
    QString m = alert->message();
    alert->dismissWithClickedButtonIndex(0, false);
    settle();
    return m;
  }
  static QString text(const char* key) { return QString::fromStdString(localizedString(key)); }
};

}  // namespace

// Each kind gets names that pass and names that don't. In UTF-8 the six Chinese characters take 6
// * 3 = 18 bytes and the seven take 21, while letters take one each: 20 pass and 21 fail for
// IRData, 18 and 19 for Camera. Kind 7 takes 200 letters, but an empty name is refused there too.
// Spaces around a name are kept and reported as typed.
TEST_F(RenameTest, ByteLimitsPerKind) {
  struct Case {
    quint8 kind;
    QString name;
    bool accepted;
    const char* key;  // the message when refused
  };
  const QString six = "客厅吊灯开关", seven = "客厅吊灯开关一";
  const Case cases[] = {
      {ChangeNameView::Scene, six, true, nullptr},
      {ChangeNameView::Scene, seven, false, "sceneNameLen"},
      {ChangeNameView::Device, six, true, nullptr},
      {ChangeNameView::Device, seven, false, "deviceNameLen"},
      {ChangeNameView::IRData, QString(20, 'a'), true, nullptr},
      {ChangeNameView::IRData, QString(21, 'a'), false, "irDataNameLen"},
      {ChangeNameView::Camera, QString(18, 'c'), true, nullptr},
      {ChangeNameView::Camera, QString(19, 'c'), false, "cameraNameLen"},
      {7, QString(200, 'x'), true, nullptr},
      {7, "", false, "nameNotNull"},
      {ChangeNameView::Device, "", false, "nameNotNull"},
      {ChangeNameView::Device, "  门口  ", true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString("kind %1 name \"%2\"").arg(c.kind).arg(c.name).toStdString());
    // Made anew in each round, so a case starts with an empty list. The view has to close before
    // the round ends, because it points to this delegate.
    NameDelegate names;
    QPointer<ChangeNameView> view = ChangeNameView::instanceChangeNameView();
    view->setChangeNameDelegate(&names);
    view->showInViewController(screen, c.kind);
    view->nameTextField()->insert(c.name);  // typed through the input method
    tap(view->sureBtn());
    auto alert = takeAlert();
    if (c.accepted) {
      EXPECT_FALSE(alert.has_value());
      EXPECT_EQ(names.names, std::vector<QString>{c.name});
      advance(400);
      EXPECT_TRUE(view.isNull());
    } else {
      // Reading *alert is undefined on an empty optional, so the test stops here without one.
      ASSERT_TRUE(alert.has_value());
      QString expected = text(c.key);
      // A %d in the message stands for the limit, which is 20 for IRData. A negative limit means
      // the kind has none, and the text is compared as it is.
      if (ChangeNameView::byteLimit(c.kind) >= 0)
        expected.replace("%d", QString::number(ChangeNameView::byteLimit(c.kind)));
      EXPECT_EQ(*alert, expected);
      EXPECT_TRUE(names.names.empty());
      // A refusal leaves the pop-up open and reports nothing, so the test has to cancel it.
      EXPECT_FALSE(view.isNull());
      view->cancelBtnClick();
      advance(400);
      EXPECT_TRUE(view.isNull());
    }
  }
}

TEST_F(RenameTest, ShowsOverABackdropAndClosesOnATapBeside) {
  NameDelegate names;
  QPointer<ChangeNameView> view = ChangeNameView::instanceChangeNameView();
  view->setChangeNameDelegate(&names);
  view->showInViewController(screen, ChangeNameView::Device);
  EXPECT_EQ(view->alertLabel()->text(), text("alert"));
  EXPECT_EQ(view->sureBtn()->title(), text("sure"));
  EXPECT_EQ(view->nameTextField()->placeholderText(), text("inputNewName"));
  EXPECT_EQ(view->backdrop()->geometry(), QRect(0, 0, 320, 568));
  EXPECT_EQ(center(view), QPointF(160, 284));
  view->nameTextField()->insert("走廊灯");
  screenshot(window.get(), "rename_popup");
  tap(view->sureBtn());  // an alert over the pop-up when the name is refused is shown above
  EXPECT_EQ(names.names, std::vector<QString>{"走廊灯"});
  advance(400);

  QPointer<ChangeNameView> other = ChangeNameView::instanceChangeNameView();
  other->showInViewController(screen, ChangeNameView::Scene);
  tap(other->backdrop(), QPoint(10, 10));
  advance(400);
  EXPECT_TRUE(other.isNull());
}

TEST_F(RenameTest, MovesAboveTheKeyboardAndFollowsTheScreensOrientation) {
  QPointer<ChangeNameView> view = ChangeNameView::instanceChangeNameView();
  view->showInViewController(screen, ChangeNameView::Device);
  // The test posts the keyboard's notice itself, with a frame whose top is at 568 - 260 = 308.
  NotificationCenter::defaultCenter().post(kKeyboardDidShowNotification,
                                           {{kKeyboardFrameUserInfoKey, QRect(0, 568 - 260, 320, 260)}});
  // QRect::bottom() is top + height - 1, hence the + 1 in the check: the pop-up's lower edge must
  // be at 308 - 5 = 303.
  advance(500);
  // Its bottom 5 points above the keyboard.
  EXPECT_EQ(view->geometry().bottom() + 1, 568 - 260 - 5);
  // A tap beside it first puts the keyboard away and the pop-up back.
  tap(view->backdrop(), QPoint(10, 10));
  advance(400);
  // In ShowsOverABackdropAndClosesOnATapBeside the same tap closes the pop-up; with the keyboard
  // up, the first one must not.
  EXPECT_FALSE(view.isNull());
  EXPECT_EQ(center(view), QPointF(160, 284));

  window->resize(568, 320);
  screen->setCurrentOrientation(3);
  advance(300);
  EXPECT_EQ(view->backdrop()->geometry(), QRect(0, 0, 568, 320));
  EXPECT_EQ(center(view), QPointF(284, 160));
  view->hide();
  advance(400);
}

// Toast, message tips, the status-bar tips window and the activity indicator.
#include <QPointer>
#include <cmath>
#include <thread>

#include "Common/MessageTips.h"
#include "Common/MyStatusBarTipsWindow.h"
#include "Common/Toast.h"
#include "Common/ZqActivityIndicatorview.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/tip_room.h"
#include "views_fixture.h"

using namespace lintel::platform;
using lintel::testing::screenshot;
using lintel::testing::tap;

class TipsTest : public ViewsTest {};

TEST_F(TipsTest, ToastRisesHoldsAndLeavesAfterThreeSeconds) {
  QPointer<Label> toast = Toast::alertWithMSG("连接失败", Qt::white, Qt::black);
  ASSERT_TRUE(toast);
  EXPECT_EQ(toast->size(), QSize(160, 40));
  EXPECT_EQ(center(toast), QPointF(160, 588));
  EXPECT_DOUBLE_EQ(alpha(toast), 0.0);
  advance(300);
  EXPECT_EQ(center(toast), QPointF(160, 426));
  EXPECT_DOUBLE_EQ(alpha(toast), 0.9);
  advance(1000);
  screenshot(window.get(), "toast");
  advance(1699);
  ASSERT_TRUE(toast);
  EXPECT_EQ(toast->parentWidget(), window.get());
  advance(1);
  EXPECT_TRUE(toast.isNull());
}

// The window changed while a toast shows: the toast keeps to its resting place in the new
// window, half as wide as its shorter side; one still rising from below the old foot
// (transparent) arrives there at once.
TEST_F(TipsTest, AToastFollowsTheWindowsSize) {
  struct Case {
    const char* what;
    int risenMs;
    QSize to;
    QSize from = {320, 568};
  } cases[] = {{"rising, the window taller", 0, {375, 667}},
               {"risen, the window shorter", 300, {320, 480}},
               {"risen, the window turned", 300, {568, 320}},
               {"risen, the window restored from maximised", 300, {375, 667}, {1280, 1024}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    window->resize(c.from);
    settle();
    QPointer<Label> toast = Toast::alertWithMSG("连接失败", Qt::white, Qt::black);
    ASSERT_TRUE(toast);
    advance(c.risenMs);
    window->resize(c.to);
    const QPointF resting(c.to.width() / 2.0, 0.75 * c.to.height());
    auto atRest = [&] {  // to the whole pixel
      return std::abs(center(toast).x() - resting.x()) <= 0.5 && std::abs(center(toast).y() - resting.y()) <= 0.5;
    };
    EXPECT_TRUE(atRest()) << center(toast).x() << "," << center(toast).y();
    EXPECT_EQ(toast->width(), std::min(c.to.width(), c.to.height()) / 2);
    EXPECT_DOUBLE_EQ(alpha(toast), 0.9);
    advance(300);  // no slide left to take it elsewhere
    EXPECT_TRUE(atRest()) << center(toast).x() << "," << center(toast).y();
    advance(3000);
    EXPECT_TRUE(toast.isNull());
  }
  window->resize(320, 568);
  settle();
}

// A toast lies over the screen and takes no touches: a press where it shows reaches the
// control beneath, through the window as for a finger.
TEST_F(TipsTest, AControlUnderAShowingToastTakesTheTap) {
  auto* logOut = new Button(screen->view());
  logOut->setObjectName("logOutButton");
  logOut->setTitle(QString::fromStdString(localizedString("exitLogin")));
  logOut->setBackgroundColor(Qt::white);
  logOut->show();
  int taps = 0;
  QObject::connect(logOut, &Button::touchUpInside, [&] { ++taps; });
  QPointer<Label> toast = Toast::alertWithMSG(QString::fromStdString(localizedString("connectFailed")), Qt::white, Qt::black);
  ASSERT_TRUE(toast);
  advance(300);  // risen and held
  // The button spans the toast's place and more, wherever the window's size puts the toast.
  auto underTheToast = [&, logOut] {
    if (!toast) return;
    const QRect under = toast->geometry().adjusted(-20, -10, 20, 10);
    logOut->setGeometry(QRect(screen->view()->mapFrom(window.get(), under.topLeft()), under.size()));
  };
  underTheToast();
  QObject::connect(window.get(), &Window::laidOut, logOut, underTheToast);
  ASSERT_TRUE(toast->isVisible());
  lintel::testing::windowClick(toast);
  EXPECT_EQ(taps, 1);
  ASSERT_TRUE(toast);
  EXPECT_TRUE(toast->isVisible());  // the toast goes on by its own timer
  screenshot(window.get(), "toast_over_a_button");
}

// The wrong-password toast on a 375-wide phone, in both tables: one line, or lines broken
// between words, and never a character alone on a line.
TEST_F(TipsTest, AToastFitsOneLineOrBreaksBetweenWords) {
  window->resize(375, 667);
  settle();
  const std::string before = currentLanguage();
  struct Case {
    const char* language;
    const char* key;
  } cases[] = {{"zh-Hans", "connectFailedNameOrPassErr"}, {"en", "connectFailedNameOrPassErr"},
               {"zh-Hans", "connectOutoffTime"},          {"en", "connectFailed"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + c.key);
    setLanguage(c.language);
    const QString message = QString::fromStdString(localizedString(c.key));
    QPointer<Label> toast = Toast::alertWithMSG(message, Qt::white, Qt::black);
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->width(), 375 / 2);
    const QFont font = toast->fittedFont();
    EXPECT_GE(font.pixelSize(), 12);
    const auto lines = Toast::wrappedLines(message, font, toast->contentsRect().width());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_GT(lines[i].trimmed().size(), 1) << lines[i].toStdString();
      if (i + 1 < lines.size()) {
        EXPECT_TRUE(lines[i].endsWith(' ')) << lines[i].toStdString();
      }
    }
    // What is drawn fits the box.
    EXPECT_LE(int(lines.size()) * QFontMetrics(font).lineSpacing(), toast->contentsRect().height());
    advance(1300);
    screenshot(window.get(), QString("toast_%1_%2").arg(c.language, c.key));
    advance(3000);
  }
  setLanguage(before);
}

TEST_F(TipsTest, ToastsOverlapOnTheirOwnTimersAndComeFromAnyThread) {
  QPointer<Label> first = Toast::alertWithMSG("一", Qt::white, Qt::black);
  advance(1000);
  std::thread([] { Toast::alertWithDefaultColorMSG("密码错误"); }).join();
  settle();
  QPointer<Label> second;
  for (auto* l : window->findChildren<Label*>("toastLabel"))
    if (l != first) second = l;
  ASSERT_TRUE(second);
  EXPECT_EQ(second->text(), "密码错误");
  advance(2000);
  EXPECT_TRUE(first.isNull());
  EXPECT_FALSE(second.isNull());
  advance(1000);
  EXPECT_TRUE(second.isNull());
}

TEST_F(TipsTest, ToastInLandscapeUsesTheLongerSideAcross) {
  window->resize(568, 320);
  QPointer<Label> toast = Toast::alertWithMSG("横屏", Qt::white, Qt::black);
  EXPECT_EQ(toast->size(), QSize(160, 40));
  EXPECT_EQ(center(toast), QPointF(284, 340));
  advance(300);
  EXPECT_EQ(center(toast), QPointF(284, 240));
}

TEST_F(TipsTest, MessageTipBoxFitsItsText) {
  auto* tip = presentMessageTips(screen, "已保存");
  QSize need = MessageTipView::boundingRectWithSize(QSize(160, 10000), "已保存", tip->tipLabel()->font());
  EXPECT_EQ(tip->tipView()->height(), 60);  // one line still gets 40 + 20
  EXPECT_EQ(tip->tipView()->width(), need.width() + 20);
  // It covers the screen's view, below the navigation bar (568 - 64 high), 20 points below its middle.
  EXPECT_EQ(tip->size(), QSize(320, 568 - 64));
  EXPECT_EQ(tip->tipView()->x(), (320 - need.width() - 20) / 2);
  EXPECT_EQ(tip->tipView()->y(), (568 - 64 - 40) / 2 + 20);

  QString longText = "网关连接已断开，请检查网络设置后重新登录，或者稍后再试一次";
  auto* wrapped = presentMessageTips(screen, longText);
  EXPECT_LE(wrapped->tipLabel()->width(), 160);
  EXPECT_GT(wrapped->tipLabel()->height(), 40);
  screenshot(window.get(), "message_tip");
}

// A tip shown at one window size and still showing after a turn, a maximise or a narrowing
// covers what it is shown in (the screen's view, the window) as it is now and keeps its box
// where that cover's middle is, its text inside.
TEST_F(TipsTest, MessageTipsFollowTheWindowsSize) {
  for (QSize to : {QSize(568, 320), QSize(1280, 1024), QSize(320, 480)}) {
    SCOPED_TRACE(to.width());
    window->resize(375, 667);
    settle();
    QPointer<MessageTipView> onScreen = presentMessageTips(screen, "已保存");
    QPointer<MessageTipView> onWindow = presentMessageTips("两秒");
    QPointer<LoadMessageView> loading = presentLoadViewTips(screen, "正在加载");
    window->resize(to);
    settle();
    for (MessageTipView* tip : {onScreen.data(), onWindow.data(), static_cast<MessageTipView*>(loading.data())}) {
      ASSERT_NE(tip, nullptr);
      EXPECT_EQ(tip->size(), tip->parentWidget()->size());
      const QRect box = tip->tipView()->geometry();
      EXPECT_NEAR(box.center().x(), to.width() / 2.0, 1.0);
      EXPECT_TRUE(tip->rect().contains(box));
      const QRect label(tip->tipLabel()->mapTo(window.get(), QPoint(0, 0)), tip->tipLabel()->size());
      EXPECT_TRUE(window->rect().contains(label)) << label.x() << "," << label.y();
    }
    EXPECT_EQ(onScreen->size(), QSize(to.width(), to.height() - 64));
    EXPECT_EQ(onWindow->size(), to);
    EXPECT_EQ(onScreen->tipView()->y(), (to.height() - 64 - 40) / 2 + 20);
    dismissTips(screen);
    advance(3000);
  }
  window->resize(320, 568);
  settle();
}

TEST_F(TipsTest, MessageTipsLeaveAfterTheirTimeOrATap) {
  QPointer<MessageTipView> onScreen = presentMessageTips(screen, "三秒");
  QPointer<MessageTipView> onWindow = presentMessageTips("两秒");
  EXPECT_EQ(onScreen->parentWidget(), screen->view());
  EXPECT_EQ(onWindow->parentWidget(), window.get());
  advance(2000);
  EXPECT_TRUE(onWindow.isNull());
  EXPECT_FALSE(onScreen.isNull());
  advance(1000);
  EXPECT_TRUE(onScreen.isNull());

  QPointer<MessageTipView> tapped = presentMessageTips(screen, "点一下");
  tap(tapped);
  settle();
  EXPECT_TRUE(tapped.isNull());
}

TEST_F(TipsTest, DismissTipsRemovesOneLoadingTip) {
  QPointer<LoadMessageView> a = presentLoadViewTips(screen, "正在加载");
  QPointer<LoadMessageView> b = presentLoadViewTips(screen, "正在加载");
  EXPECT_TRUE(a->activityIndicator()->isAnimating());
  EXPECT_EQ(a->tipView()->height(), 40 + 60);
  screenshot(window.get(), "load_tip");
  dismissTips(screen);
  settle();
  EXPECT_NE(a.isNull(), b.isNull());
  dismissTips(screen);
  settle();
  EXPECT_TRUE(a.isNull() && b.isNull());
  advance(10000);  // loading tips have no timer
}

// A tip or the activity indicator shown at one window size and then the window turned, grown
// or maximised, and back: the dimmed cover takes the window's size each time and its box, with
// its text, stays whole in the window's middle across.
TEST_F(TipsTest, TipsAndTheIndicatorFollowEveryChangeOfTheWindowsSize) {
  auto inWindow = [&](QWidget* w) { return QRect(w->mapTo(window.get(), QPoint(0, 0)), w->size()); };
  struct Shown {
    const char* what;
    QWidget* cover;
    QWidget* box;
    QWidget* text;
  };
  QPointer<MessageTipView> onScreen = presentMessageTips(screen, "网关连接已断开，请检查网络设置后重新登录，或者稍后再试一次");
  QPointer<MessageTipView> onWindow = presentMessageTips("两秒");
  QPointer<LoadMessageView> loading = presentLoadViewTips(screen, "正在加载");
  auto indicator = ZqActivityIndicatorview::activityIndicatorview();
  indicator->setMessage("正在登录...");
  indicator->startAnimating();
  ASSERT_TRUE(onScreen && onWindow && loading && indicator->backdrop());
  const std::vector<Shown> shown = {
      {"message tip on the screen", onScreen, onScreen->tipView(), onScreen->tipLabel()},
      {"message tip on the window", onWindow, onWindow->tipView(), onWindow->tipLabel()},
      {"loading tip", loading, loading->tipView(), loading->tipLabel()},
      {"activity indicator", indicator->backdrop(), indicator->box(), indicator->messageLabel()}};
  for (QSize size : {QSize(568, 320), QSize(1280, 1024), QSize(375, 667), QSize(320, 568)}) {
    window->resize(size);
    settle();
    for (const Shown& s : shown) {
      SCOPED_TRACE(std::string(s.what) + " at " + std::to_string(size.width()) + " x " + std::to_string(size.height()));
      EXPECT_EQ(s.cover->size(), s.cover->parentWidget()->size());
      const QRect box = inWindow(s.box);
      EXPECT_TRUE(window->rect().contains(box)) << box.x() << "," << box.y() << " " << box.width() << " x " << box.height();
      EXPECT_LE(std::abs(box.center().x() - size.width() / 2), 1);
      EXPECT_TRUE(box.contains(inWindow(s.text)));
    }
  }
  screenshot(window.get(), "tips_after_the_window_changed");
}

// In a window low enough that three quarters of its height lie near or under a tab bar, or
// with a long text over a low screen, a toast, a message tip (on the screen, on the window), a
// loading tip and the activity indicator's box lie in the room between the navigation bar and
// the tab bar, inside the window; at 320 x 568 the toast keeps its place three quarters down.
TEST_F(TipsTest, TipsAndToastsLieBetweenTheBars) {
  auto* tabs = new TabBarController;
  auto* tabScreen = new Screen;
  auto* tabNav = new NavigationController(tabScreen);
  tabs->setViewControllers({tabNav});
  window->setRootViewController(tabs);
  settle();
  auto inWindow = [&](const QWidget* w) { return QRect(w->mapTo(window.get(), QPoint(0, 0)), w->size()); };
  const QString longText = QString::fromUtf8("网关连接已断开，请检查网络设置后重新登录，或者稍后再试一次，网关连接已断开，请检查网络设置");
  for (QSize size : {QSize(320, 568), QSize(568, 280), QSize(568, 320), QSize(1280, 400), QSize(900, 260)}) {
    SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
    window->resize(size);
    settle();
    QPointer<Label> toast = Toast::alertWithMSG("连接失败", Qt::white, Qt::black);
    QPointer<MessageTipView> onScreen = presentMessageTips(tabScreen, longText);
    QPointer<MessageTipView> onWindow = presentMessageTips("两秒");
    QPointer<LoadMessageView> loading = presentLoadViewTips(tabScreen, "正在加载");
    auto indicator = ZqActivityIndicatorview::activityIndicatorview();
    indicator->startAnimating();
    advance(300);
    ASSERT_TRUE(toast && onScreen && onWindow && loading);
    const QRect navBar = inWindow(tabNav->navigationBar()), tabBar = inWindow(tabs->tabBar());
    for (const QWidget* box : std::vector<const QWidget*>{toast.data(), onScreen->tipView(), onWindow->tipView(),
                                                          loading->tipView(), indicator->box()}) {
      SCOPED_TRACE(box->objectName().toStdString());
      const QRect at = inWindow(box);
      EXPECT_TRUE(window->rect().contains(at));
      EXPECT_GT(at.top(), navBar.bottom());
      EXPECT_LT(at.bottom(), tabBar.top()) << "the box's foot " << at.bottom() << ", the tab bar's top " << tabBar.top();
    }
    if (size == QSize(320, 568)) {
      EXPECT_EQ(center(toast), QPointF(160, 426));
    }
    EXPECT_TRUE(lintel::testing::tipsLieBetweenTheBars(window.get(), QStringLiteral("tips")));
    if (size == QSize(568, 280)) screenshot(window.get(), "tips_between_the_bars");
    indicator->stopAnimating();
    dismissTips(tabScreen);
    advance(3500);
  }
}

namespace {
// A screen that shows a message tip as its view loads and a loading tip as it appears: both
// before its navigation controller has given its view the window's room.
class TippedScreen : public Screen {
 public:
  void viewDidLoad() override {
    Screen::viewDidLoad();
    message = presentMessageTips(this, QString::fromUtf8("正在获取报警图片..."));
  }
  void viewWillAppear(bool animated) override {
    Screen::viewWillAppear(animated);
    if (!loading) loading = presentLoadViewTips(this, QString::fromUtf8("正在获取报警图片..."));
  }
  QPointer<MessageTipView> message;
  QPointer<LoadMessageView> loading;
};
}  // namespace

// Tips shown by a pushed screen before its view took its size cover that view once it has it,
// their boxes centred on it between the bars; so pushed with and without the slide, at each
// window size, and after the window was resized while they show.
TEST_F(TipsTest, TipsShownAsAScreenLoadsCoverItOnceItIsPushed) {
  auto inWindow = [&](const QWidget* w) { return QRect(w->mapTo(window.get(), QPoint(0, 0)), w->size()); };
  for (QSize size : {QSize(320, 568), QSize(375, 667), QSize(568, 280), QSize(1280, 400)})
    for (const bool animated : {false, true}) {
      window->resize(size);
      settle();
      auto* pushed = new TippedScreen;
      nav->pushViewController(pushed, animated);
      settle();
      advance(400);  // the slide
      settle();
      for (QSize now : {size, QSize(375, 667)}) {
        SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()) +
                     (animated ? ", slid in" : ", pushed") + ", shown at " + std::to_string(now.width()) + " x " +
                     std::to_string(now.height()));
        window->resize(now);
        settle();
        ASSERT_TRUE(pushed->message && pushed->loading);
        const QRect screenAt = inWindow(pushed->view());
        for (MessageTipView* tip : std::vector<MessageTipView*>{pushed->message, pushed->loading}) {
          SCOPED_TRACE(tip->objectName().toStdString());
          EXPECT_EQ(tip->geometry(), pushed->view()->rect());
          const QRect box = inWindow(tip->tipView());
          EXPECT_TRUE(tipRoomInWindow(tip).contains(box)) << box.x() << "," << box.y() << " " << box.width() << " x "
                                                          << box.height();
          EXPECT_LE(std::abs(box.center().x() - screenAt.center().x()), 1);
          EXPECT_TRUE(box.contains(inWindow(tip->tipLabel())));
        }
        EXPECT_TRUE(lintel::testing::tipsLieBetweenTheBars(window.get(), QStringLiteral("pushed screen's tips")));
      }
      nav->popViewControllerAnimated(false);
      settle();
    }
}

namespace {
struct TapCounter : StatusBarTapDelegate {
  int taps = 0;
  void tapWithWindow(MyStatusBarTipsWindow*) override { ++taps; }
};
}  // namespace

TEST_F(TipsTest, StatusBarTipSlidesInAndHidesAfterItsDelay) {
  auto* tips = MyStatusBarTipsWindow::shareTipsWindow();
  tips->showTipsWithImage(imageNamed("HUD_NO", QSize(40, 40)), "客厅门磁报警", 3);
  EXPECT_EQ(tips->geometry(), QRect(0, 0, 320, 20));
  EXPECT_EQ(center(tips->label()).y(), -10);
  EXPECT_EQ(tips->label()->text(), "  客厅门磁报警");
  advance(200);
  EXPECT_EQ(center(tips->label()).y(), 10);
  EXPECT_EQ(center(tips->imageView()), QPointF(10, 10));
  EXPECT_TRUE(tips->isVisible());
  screenshot(window.get(), "status_bar_tip");
  advance(2000);
  // A second notice within the 3 s replaces the text and starts the 3 s again.
  tips->showTipsWithImage(imageNamed("HUD_NO", QSize(40, 40)), "卧室烟感报警", 3);
  advance(1500);
  EXPECT_TRUE(tips->isShown());
  EXPECT_EQ(tips->tipsMessage(), "卧室烟感报警");
  advance(1500);
  advance(200);
  EXPECT_FALSE(tips->isShown());
  EXPECT_FALSE(tips->isVisible());
}

TEST_F(TipsTest, StatusBarTipTellsItsTapDelegate) {
  auto* tips = MyStatusBarTipsWindow::shareTipsWindow();
  TapCounter counter;
  tips->showTips("有新消息", &counter);
  advance(200);
  tap(tips);
  EXPECT_EQ(counter.taps, 1);
  tips->hideTips();
  EXPECT_EQ(tips->statusBarTapDelegate(), nullptr);
  advance(200);
  EXPECT_FALSE(tips->isVisible());
  // A show during the hide's slide keeps the window.
  tips->showTips("一");
  tips->hideTips();
  advance(100);
  tips->showTips("二");
  advance(200);
  EXPECT_TRUE(tips->isVisible());
}

TEST_F(TipsTest, ActivityIndicatorCoversTheWindowAndStopsOnATouch) {
  auto indicator = ZqActivityIndicatorview::activityIndicatorview();
  indicator->setMessage("正在登录...");
  indicator->startAnimating();
  ASSERT_NE(indicator->backdrop(), nullptr);
  EXPECT_EQ(indicator->backdrop()->geometry(), window->rect());
  auto inWindow = [&](QWidget* w) { return QRect(w->mapTo(window.get(), QPoint(0, 0)), w->size()); };
  EXPECT_EQ(inWindow(indicator->indicatorView()).center(), QRect(0, 0, 320, 568).center());
  EXPECT_TRUE(indicator->messageLabel()->isVisible());
  // Spinner and message lie inside the dark box, the message's lines inside its label.
  const QRect box = inWindow(indicator->box());
  EXPECT_TRUE(box.contains(inWindow(indicator->indicatorView())));
  EXPECT_TRUE(box.contains(inWindow(indicator->messageLabel())));
  EXPECT_GE(indicator->box()->backgroundColor().alphaF(), 0.9);
  Label* message = indicator->messageLabel();
  EXPECT_LE(QFontMetrics(message->fittedFont())
                .boundingRect(message->contentsRect(), Qt::TextWordWrap | Qt::AlignCenter, message->text())
                .height(),
            message->height());
  screenshot(window.get(), "activity_indicator");
  // A second start reuses the backdrop.
  indicator->startAnimating();
  EXPECT_EQ(countInWindow("activityBackdrop"), 1);
  tap(indicator->backdrop());
  settle();
  EXPECT_EQ(countInWindow("activityBackdrop"), 0);
  EXPECT_EQ(indicator->backdrop(), nullptr);
  // The message stays for the next start; an empty one hides it.
  indicator->startAnimating();
  EXPECT_EQ(indicator->messageLabel()->text(), "正在登录...");
  indicator->setMessage("");
  EXPECT_FALSE(indicator->messageLabel()->isVisible());
  indicator->stopAnimating();
  settle();
  EXPECT_EQ(countInWindow("activityBackdrop"), 0);
}

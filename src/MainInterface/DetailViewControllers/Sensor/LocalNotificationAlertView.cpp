/*
 * Shows the stored notices as a list over a dimming backdrop that covers the key window. One
 * pop-up exists at a time and is a child of its backdrop, so both are shown, faded and deleted
 * together. The notices and the way to clear them come from functions given to setNoticeSource,
 * and the table reads the list again whenever it needs it. show() lays the pop-up out and fills
 * the list after a delay; orientation notices and window size changes then lay it out again until
 * hide() ends the watching.
 */
#include "MainInterface/DetailViewControllers/Sensor/LocalNotificationAlertView.h"

#include <QResizeEvent>

#include <algorithm>
#include <any>

#include "Common/NoticeText.h"
#include "platform/qt/pictures.h"
#include "platform/queues.h"
#include "platform/strings.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/text_style.h"
#include "platform/ui/window.h"

using namespace lintel::platform;

namespace {

// The QPointer turns null when the view is deleted, for instance along with its window, and the
// next request then creates a new one.
QPointer<LocalNotificationAlertView>& instance() {
  static QPointer<LocalNotificationAlertView> view;
  return view;
}
LocalNotificationAlertView::Notices& noticeSource() {
  static LocalNotificationAlertView::Notices notices;
  return notices;
}
LocalNotificationAlertView::Clear& clearSource() {
  static LocalNotificationAlertView::Clear clear;
  return clear;
}

constexpr Millis kFillDelay{500};
constexpr double kHideSeconds = 0.4;
// The list lies below the window's status strip, which shows the dimmed screen and the bar's
// clock, name and battery over it; its header is at its top.
constexpr int kListTop = Window::kStatusBarHeight;
constexpr int kHeaderTop = 0;
// Offsets within the pop-up: the header parts are 40 high, the line is one pixel at 44, and the
// table starts right below it at 45.
constexpr int kLineY = 44;
constexpr int kTableTop = 45;

}  // namespace

// --- NotiCell ---------------------------------------------------------------------------------

NotiCell::NotiCell(CellStyle style, const QString& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier), recordStyle_(style) {
  typeLabel_ = new Label(contentView());
  typeLabel_->setObjectName("typeLabel");
  typeLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  typeLabel_->setFontSize(12);
  typeLabel_->setTextColor(textLabel()->palette().color(QPalette::WindowText));
}

void NotiCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const QRect r = contentView()->rect();
  // The base class has already laid the cell out; this places its parts anew. In a 320 by 44 cell
  // with a picture, the picture is a 44-pixel square and the labels start at x 50, 264 wide;
  // without one they start at 6, 308 wide. Each label takes half the height, the lower one the odd
  // pixel.
  const bool picture = recordStyle_ != StyleValue2 && !imageView()->isHidden() && !imageView()->image().isNull();
  const int s = picture ? std::min(r.width(), r.height()) : 0;
  if (picture) imageView()->setGeometry(5, (r.height() - s) / 2, s, s);
  const int x = s + 6;
  const int w = std::max(0, r.width() - x - 6);
  textLabel()->setGeometry(x, 0, w, r.height() / 2);
  typeLabel_->setGeometry(x, r.height() / 2, w, r.height() - r.height() / 2);
  detailTextLabel()->hide();
}

// --- LocalNotificationAlertView ---------------------------------------------------------------

LocalNotificationAlertView* LocalNotificationAlertView::instanceLocalNotificationAlertView() {
  if (!instance()) instance() = new LocalNotificationAlertView;
  return instance();
}

bool LocalNotificationAlertView::exists() { return !instance().isNull(); }

void LocalNotificationAlertView::setNoticeSource(Notices notices, Clear clear) {
  // Either function may be empty: without a source the list has no rows, and without a clear
  // function closing only resets the badge and hides.
  noticeSource() = std::move(notices);
  clearSource() = std::move(clear);
}

void LocalNotificationAlertView::resetForTests() {
  if (LocalNotificationAlertView* v = instance()) {
    // A fill still waiting in the queue is withdrawn before its view goes.
    if (v->pendingFill_) mainQueue().cancel(*v->pendingFill_);
    // The backdrop holds the pop-up and takes it along.
    if (v->modelView_) delete v->modelView_.data();
    else delete v;
  }
  instance() = nullptr;
}

std::optional<QString> LocalNotificationAlertView::typeStringWithType(std::int64_t type) {
  static const char* const kKeys[] = {"deviceStateChangeRep", "deviceTamperRep", "deviceLowEnergyRep",
                                      "deviceLinkRep",        "deviceStateRep",  "deviceAlarmRep"};
  // The check keeps the index within the six keys: 5 gives "deviceAlarmRep", 6 gives nothing.
  if (type < 0 || type > 5) return std::nullopt;
  return QString::fromLatin1(kKeys[type]);
}

LocalNotificationAlertView::LocalNotificationAlertView() {
  setObjectName("localNotificationAlertView");
  setBackgroundColor(Qt::white);
  modelView_ = new View;
  modelView_->setObjectName("localNotificationBackdrop");
  modelView_->setBackgroundColor(QColor(0, 0, 0, 102));
  // From here on the backdrop is the widget that is put into the window, hidden and faded; the
  // pop-up follows it as its child.
  setParent(modelView_);

  iconView_ = new ImageView(this);
  iconView_->setObjectName("iconView");
  iconView_->setImageNamed("ic_alarm");
  titleLabel_ = new Label(QString::fromStdString(localizedString("alertList")), this);
  titleLabel_->setObjectName("titleLabel");
  titleLabel_->setTextColor(Qt::blue);
  titleLabel_->setFontSize(18);
  titleLabel_->setAlignment(Qt::AlignCenter);
  titleLabel_->setAdjustsFontSizeToFitWidth(true);
  closeBtn_ = new Button(this);
  closeBtn_->setObjectName("closeBtn");
  closeBtn_->setImage(imageNamed("tag_delete_normal", QSize(40, 40)));
  closeBtn_->setImage(imageNamed("tag_delete_pressed", QSize(40, 40)), StateHighlighted);
  connect(closeBtn_, &QAbstractButton::clicked, this, [this] { closeBtnClick(); });
  lineView_ = new View(this);
  lineView_->setObjectName("lineView");
  lineView_->setBackgroundColor(Qt::black);
  tableView_ = new TableView(TableViewStyle::Plain, this);
  tableView_->setObjectName("tableView");
  tableView_->setSeparatorStyleNone(true);
  tableView_->setDataSource(this);
  tableView_->setDelegate(this);

  const QSize screen = Application::sharedApplication().mainScreenSize();
  // The first layout is upright, with the screen's shorter side as the width; show() replaces it
  // with the window's own size.
  layoutFor(std::min(screen.width(), screen.height()), std::max(screen.width(), screen.height()));
  // Without a key window yet, the backdrop stays without a parent until show() finds one.
  if (Window* w = Application::sharedApplication().keyWindow()) w->addSubview(modelView_);
  modelView_->hide();
}

Array LocalNotificationAlertView::notices() const { return noticeSource() ? noticeSource()() : Array(); }

void LocalNotificationAlertView::show() {
  // Tells the end of a fade-out still running from an earlier hide() that the pop-up is wanted
  // again, so it does not hide the backdrop.
  nowHidden_ = false;
  Window* w = Application::sharedApplication().keyWindow();
  if (w && modelView_ && modelView_->parentWidget() != w) w->addSubview(modelView_);
  if (modelView_) {
    // It covers the window as it is now (made upright, it may be shown in a wide window).
    if (QWidget* window = modelView_->parentWidget()) layoutFor(window->width(), window->height());
    // An earlier fade-out may have left the backdrop partly transparent, so full opacity is
    // restored before it is shown.
    modelView_->setWindowOpacity(1.0);
    animateAlpha(modelView_, 1.0).apply(1.0);
    // Over what the window holds over its screens, below its status bar.
    if (w && modelView_->parentWidget() == w)
      w->addSubview(modelView_);
    else
      modelView_->raise();
    modelView_->show();
  }
  QWidget::show();
  // Showing again while a fill is waiting starts the delay afresh, so that only one fill is ever
  // pending.
  if (pendingFill_) mainQueue().cancel(*pendingFill_);
  QPointer<LocalNotificationAlertView> self(this);
  pendingFill_ = mainQueue().postAfter(kFillDelay, [self] {
    if (!self) return;
    self->pendingFill_.reset();
    self->reloadNotifications();
    self->resetTheContent();
  });
  orientationObserver_ = ScopedObserver(kWillChangeStatusBarOrientationNotification, [self](const Notification& n) {
    if (!self) return;
    auto it = n.userInfo.find(kStatusBarOrientationUserInfoKey);
    const int* o = it == n.userInfo.end() ? nullptr : std::any_cast<int>(&it->second);
    // The orientation is taken from the notification, which is sent ahead of the change; one that
    // carries no int is ignored.
    if (o) self->resetTheContent(*o);
  });
  // Every change of the window's size, turned or not, once the window has taken it.
  if (w) {
    // Dropping the earlier connection first keeps repeated calls of show() from laying out several
    // times per resize.
    disconnect(laidOut_);
    laidOut_ = connect(w, &Window::laidOut, this, [this] { layoutInWindow(); });
  }
}

void LocalNotificationAlertView::hide() {
  // The flag, the observers and the waiting fill are dealt with before the visibility check, so
  // that they are settled even when there is nothing to fade.
  nowHidden_ = true;
  orientationObserver_.reset();
  disconnect(laidOut_);
  if (pendingFill_) mainQueue().cancel(*pendingFill_);
  pendingFill_.reset();
  if (!modelView_ || !modelView_->isVisible()) return;
  QPointer<LocalNotificationAlertView> self(this);
  animate(kHideSeconds, {animateAlpha(modelView_, 0.0)}, [self] {
    // The fade ends later, when show() may have been called again; only a pop-up still meant to be
    // hidden is hidden. The alpha then goes back to 1 for the next time.
    if (self && self->nowHidden_ && self->modelView_) {
      self->modelView_->hide();
      animateAlpha(self->modelView_, 1.0).apply(1.0);
    }
  });
}

void LocalNotificationAlertView::reloadNotifications() { tableView_->reloadData(); }

void LocalNotificationAlertView::closeBtnClick() {
  if (clearSource()) clearSource()();
  // The badge passes through 1 and ends at 0, whatever it showed before.
  Application::sharedApplication().setApplicationIconBadgeNumber(1);
  Application::sharedApplication().setApplicationIconBadgeNumber(0);
  hide();
}

void LocalNotificationAlertView::resetTheContent() {
  resetTheContent(Application::sharedApplication().statusBarOrientation());
}

void LocalNotificationAlertView::resetTheContent(int orientation) {
  // Values outside the range from portrait to landscape left keep the present layout. The test
  // relies on the four orientations being numbered in one run.
  if (orientation < OrientationPortrait || orientation > OrientationLandscapeLeft) return;
  isPortrait_ = orientation == OrientationPortrait || orientation == OrientationPortraitUpsideDown;
  const QSize screen = Application::sharedApplication().mainScreenSize();
  const int shorter = std::min(screen.width(), screen.height()), longer = std::max(screen.width(), screen.height());
  // The size comes from the screen, turned to fit the orientation: a 1920 by 1080 screen gives
  // 1080 by 1920 when upright.
  layoutFor(isPortrait_ ? shorter : longer, isPortrait_ ? longer : shorter);
  placeInWindow();
}

// Once the window has laid out a new size: the pop-up takes the window's size as it is now (a
// desktop window is wide or upright by its own shape, whatever orientation was last told).
void LocalNotificationAlertView::layoutInWindow() {
  QWidget* window = modelView_ ? modelView_->parentWidget() : nullptr;
  if (!window) return;
  // A square window counts as portrait.
  isPortrait_ = window->height() >= window->width();
  layoutFor(window->width(), window->height());
  placeInWindow();
}

void LocalNotificationAlertView::placeInWindow() {
  tableView_->reloadData();
  // A new layout keeps the stacking: what came up over the list meanwhile (a door's ring
  // panel) stays over it.
  if (modelView_) {
    // The backdrop is centred on the window, which matters when it was sized from the screen: 600
    // wide in a window 1000 wide, it moves to x 200. One of the window's own size lands at 0, 0.
    if (QWidget* w = modelView_->parentWidget()) modelView_->move(w->rect().center() - modelView_->rect().center());
  }
  update();
}

void LocalNotificationAlertView::resizeEvent(QResizeEvent* e) {
  View::resizeEvent(e);
  layoutParts();
}

void LocalNotificationAlertView::layoutFor(int width, int height) {
  if (modelView_) modelView_->setGeometry(0, 0, width, height);
  setGeometry(0, kListTop, width, std::max(0, height - kListTop));
  // Called directly because Qt sends no resize event when the size stays the same, and holds it
  // back while the widget is hidden.
  layoutParts();
}

void LocalNotificationAlertView::layoutParts() {
  const int width = this->width(), height = this->height();
  iconView_->setGeometry(5, kHeaderTop, 40, 40);
  // The title leaves 50 pixels free on each side for the icon and the close button. At a width of
  // 400 it runs from 50 to 350 and the button from 355 to 395.
  titleLabel_->setGeometry(50, kHeaderTop, std::max(0, width - 100), 40);
  closeBtn_->setGeometry(width - 45, kHeaderTop, 40, 40);
  lineView_->setGeometry(0, kLineY, width, 1);
  tableView_->setGeometry(0, kTableTop, width, std::max(0, height - kTableTop));
}

int LocalNotificationAlertView::tableViewNumberOfRowsInSection(TableView*, int) {
  return static_cast<int>(notices().size());
}

TableViewCell* LocalNotificationAlertView::tableViewCellForRowAtIndexPath(TableView* tv, IndexPath ip) {
  auto* cell = qobject_cast<NotiCell*>(tv->dequeueReusableCellWithIdentifier(kCellIdentifier));
  // The queue yields no cell until one can be reused, so new ones are made under the same
  // identifier.
  if (!cell) cell = new NotiCell(TableViewCell::StyleValue1, kCellIdentifier);
  const Array list = notices();
  const auto index = static_cast<std::size_t>(ip.row);
  // The list is fetched anew for every row and may have shrunk since the rows were counted; a row
  // beyond its end gets the cell without new text.
  if (index >= list.size()) return cell;
  // The source list is read from its end: with three notices, row 0 shows the one at index 2 and
  // row 2 the one at index 0.
  const Value& record = list[list.size() - 1 - index];  // newest first
  cell->textLabel()->setText(noticeText(QString::fromStdString(record["localNotiBody"].toString())));
  cell->typeLabel()->setText(QString::fromStdString(record["localNotiTime"].toString()));
  // Alarms in red: a deep red that reads on the white rows (pure red does not: 4:1).
  const QColor colour = record["localNotiType"].toInteger() == 5 ? lintel::platform::kDestructiveColor : QColor(Qt::black);
  // Set for black rows too, because a reused cell still has the colour of the notice it showed
  // before.
  cell->textLabel()->setTextColor(colour);
  cell->typeLabel()->setTextColor(colour);
  return cell;
}

void LocalNotificationAlertView::tableViewDidSelectRowAtIndexPath(TableView* tv, IndexPath ip) {
  tv->deselectRowAtIndexPath(ip, true);
  // Choosing any row acts like the close button: it clears all notices, not just the chosen one,
  // and hides the pop-up.
  closeBtnClick();
}

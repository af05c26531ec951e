/*
 * Turns pull distances into a four-state machine and shows the current state as a text, a spinner
 * and an optional date line. pulled() and released() choose the state while the user drags, and
 * beginRefreshing() and endRefreshing() bracket the refresh itself. State changes go through
 * setState(), which sets the spinner and then refreshes texts and layout. The host, either a table
 * or a callback, is told only when refreshing starts or ends.
 */
#include "platform/ui/refresh_control.h"
#include "platform/ui/text_style.h"

#include <QDateTime>
#include <chrono>

#include "platform/strings.h"
#include "platform/user_defaults.h"
#include "platform/ui/table_view.h"

namespace lintel::platform {
namespace {
QString localText(const char* key) { return QString::fromStdString(localizedString(key)); }
}  // namespace

RefreshControl::RefreshControl(Position position, TableView* table) : position_(position), table_(table) {
  setObjectName(position == Header ? "refreshHeader" : "refreshFooter");
  resize(320, kHeight);
  label_ = new Label(this);
  label_->setObjectName("refreshText");
  label_->setFontSize(13);
  label_->setTextColor(kGroupedTextColor);
  label_->setAlignment(Qt::AlignCenter);
  date_ = new Label(this);
  date_->setObjectName("refreshDate");
  date_->setFontSize(11);
  date_->setTextColor(kGroupedTextColor);
  date_->setAlignment(Qt::AlignCenter);
  date_->hide();
  spinner_ = new ActivityIndicatorView(ActivityIndicatorView::Gray, this);
  // Must follow the creation of both labels and the spinner, because setTexts() ends in layOut(),
  // which uses all three.
  setTexts(localText(position == Header ? "refreshPullDown" : "refreshPullUp"), localText("refreshRelease"), localText("refreshing"));
  hide();
}

RefreshControl::RefreshControl(Position position, std::function<void(RefreshControl*)> changed)
    : RefreshControl(position, static_cast<TableView*>(nullptr)) {
  changed_ = std::move(changed);
}

void RefreshControl::setTexts(const QString& pull, const QString& release, const QString& refreshing) {
  pull_ = pull;
  release_ = release;
  refreshing_ = refreshing;
  updateTexts();
}

void RefreshControl::setDateKey(const QString& key) {
  dateKey_ = key;
  updateTexts();
}

QString RefreshControl::text() const { return label_->text(); }

void RefreshControl::updateTexts() {
  label_->setText(state_ == Refreshing ? refreshing_ : state_ == WillRefresh ? release_ : pull_);
  bool dated = !dateKey_.isEmpty();
  if (dated) {
    double at = UserDefaults::standardUserDefaults().doubleForKey(dateKey_.toStdString());
    // A stored time of zero or less shows as "--" in place of a date.
    QString when = at > 0 ? QDateTime::fromSecsSinceEpoch(qint64(at)).toString("MM-dd HH:mm") : QString("--");
    date_->setText(localText("refreshLastUpdated") + " " + when);
  }
  date_->setVisible(dated);
  layOut();
}

void RefreshControl::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  layOut();
}

void RefreshControl::layOut() {
  const bool dated = !dateKey_.isEmpty();
  int w = width();
  label_->setGeometry(0, dated ? 12 : 0, w, dated ? 20 : height());
  date_->setGeometry(0, 34, w, 16);
  QFontMetrics fm(label_->font());
  int textW = fm.horizontalAdvance(label_->text());
  // The spinner's centre sits 22 points left of the centred text: at width 320 with a text 60
  // wide, x is 160 - 30 - 22 = 108. With a date, y 22 is the middle of the label's 12 to 32 band.
  setCenter(spinner_, QPointF(w / 2.0 - textW / 2.0 - 22, dated ? 22 : height() / 2.0));
}

void RefreshControl::setState(State s) {
  if (s == state_) return;
  state_ = s;
  if (s == Refreshing)
    spinner_->startAnimating();
  else
    spinner_->stopAnimating();
  updateTexts();
}

void RefreshControl::pulled(double distance) {
  if (state_ == Refreshing) return;
  // With kHeight 60, a distance of 60 gives WillRefresh, 59 gives Pulling, and 0 or less gives
  // Idle.
  setState(distance >= kHeight ? WillRefresh : distance > 0 ? Pulling : Idle);
}

void RefreshControl::released() {
  if (state_ == WillRefresh)
    beginRefreshing();
  else if (state_ != Refreshing)
    setState(Idle);
}

void RefreshControl::beginRefreshing() {
  if (state_ == Refreshing) return;
  setState(Refreshing);
  // The state is already Refreshing here, so the host sees it, and an action that calls
  // endRefreshing() at once still ends properly.
  if (table_) table_->refreshControlChanged(this);
  else if (changed_) changed_(this);
  if (action_) action_();
}

void RefreshControl::endRefreshing() {
  if (state_ != Refreshing) return;
  // Stored before setState(Idle), whose updateTexts() reads the time back to show it.
  if (!dateKey_.isEmpty()) {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    UserDefaults::standardUserDefaults().setDouble(double(std::chrono::duration_cast<std::chrono::seconds>(now).count()),
                                                   dateKey_.toStdString());
  }
  setState(Idle);
  if (table_) table_->refreshControlChanged(this);
  else if (changed_) changed_(this);
}

}  // namespace lintel::platform

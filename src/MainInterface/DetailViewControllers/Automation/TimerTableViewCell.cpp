#include "MainInterface/DetailViewControllers/Automation/TimerTableViewCell.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "platform/qt/localized_text.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"
#include "platform/ui/text_style.h"

using namespace lintel::platform;

namespace {

// The time boxes' figures, and the room each box keeps on either side of them.
constexpr int kTimeFontSize = 13;
constexpr int kTimeMargin = 3;
// The time boxes keep this much of the row above and below them, so that the boxes of two rows
// stand apart (a box as high as its row ran into the next row's); the name ends this far from
// the row's end (at 2 points it lay on the window's edge).
constexpr int kBoxInset = 3;
constexpr int kRowEnd = 4;

}  // namespace

QStringList TimerTableViewCell::dayTitles() {
  QStringList out;
  for (const char* key : {"yi", "er", "san", "si", "wu", "liu", "qi"}) out << text(key);
  return out;
}

TimerTableViewCell::TimerTableViewCell(const QString& reuseIdentifier)
    : TableViewCell(StyleDefault, reuseIdentifier) {
  setObjectName("timerTableViewCell");
  setBackgroundColor(Qt::white);
}

void TimerTableViewCell::paintEvent(QPaintEvent* e) {
  TableViewCell::paintEvent(e);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor::fromRgbF(0.9375, 0.9375, 0.9375), 0.5));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 2, 2);
}

void TimerTableViewCell::fillCellWithTimerInfo(const std::shared_ptr<TimerInfo>& timer, bool isPortrait, QObject*,
                                               const std::shared_ptr<DeviceInfo>& theDevice) {
  currentTimerType_ = DeviceTimer;
  currentTimerInfo_ = timer;
  currentTaskTimer_.reset();
  currentDevice_ = theDevice;
  currentGroup_.reset();
  currentSceneInfo_.reset();
  resetTheViews(isPortrait);
}

void TimerTableViewCell::fillCellWithTimerInfo(const std::shared_ptr<TimerInfo>& timer, bool isPortrait, QObject*,
                                               const std::shared_ptr<GroupInfo>& theGroup) {
  currentTimerType_ = GroupTimer;
  currentTimerInfo_ = timer;
  currentTaskTimer_.reset();
  currentDevice_.reset();
  currentGroup_ = theGroup;
  currentSceneInfo_.reset();
  resetTheViews(isPortrait);
}

void TimerTableViewCell::fillCellWithTaskTimerAction(const std::shared_ptr<TaskTimerAction>& task, bool isPortrait,
                                                     QObject*, const std::shared_ptr<SenceInfo>& theScene) {
  currentTimerType_ = SceneTask;
  currentTimerInfo_.reset();
  currentTaskTimer_ = task;
  currentDevice_.reset();
  currentGroup_.reset();
  currentSceneInfo_ = theScene;
  resetTheViews(isPortrait);
}

void TimerTableViewCell::resetTheViews(bool isPortrait) {
  // The row lays itself out from its own width (layoutSubviews), whatever the orientation.
  (void)isPortrait;
  // Everything of the previous fill goes.
  for (QWidget* w : contentView()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (w == textLabel() || w == detailTextLabel() || w == imageView()) continue;
    w->hide();
    w->deleteLater();
  }
  // The content view at the row's width of now (a row filled before it shows has had no
  // resize event yet).
  TableViewCell::layoutSubviews();
  QWidget* content = contentView();

  hour_ = minute_ = second_ = workmode_ = 0;
  if (currentTimerType_ == SceneTask && currentTaskTimer_) {
    hour_ = currentTaskTimer_->hour();
    minute_ = currentTaskTimer_->minute();
    second_ = currentTaskTimer_->second();
    workmode_ = currentTaskTimer_->workMode();
  } else if (currentTimerInfo_) {
    hour_ = currentTimerInfo_->h();
    minute_ = currentTimerInfo_->m();
    second_ = currentTimerInfo_->s();
    workmode_ = currentTimerInfo_->workMode();
  }

  iconImageView_ = new ImageView(content);
  iconImageView_->setObjectName("iconImageView");
  iconImageView_->setGeometry(2, 1, 40, 40);
  iconImageView_->show();

  auto two = [](int v) { return QString("%1").arg(v, 2, 10, QChar('0')); };
  hmsSegment_ = new SegmentedControl("hmsSegment", {two(hour_), two(minute_), two(second_)}, content);
  hmsSegment_->setBackgroundImages("bg_button_normal", "bg_button_normal");
  // Grey edges part hours, minutes and seconds: white ones vanish on the near-white picture
  // and the row would read "073000".
  for (int i = 0; i < hmsSegment_->numberOfSegments(); ++i) {
    hmsSegment_->segment(i)->setBorder(1, QColor(0xA0, 0xA4, 0xAB));
    hmsSegment_->segment(i)->setFontSize(kTimeFontSize);
  }
  hmsSegment_->setAttribute(Qt::WA_TransparentForMouseEvents);
  hmsSegment_->show();

  const Frames f = frames(content->width());
  workModeSegment_ = new LYSegmentView(f.days, dayTitles(), true, content);
  workModeSegment_->setObjectName("workModeSegment");
  workModeSegment_->setAttribute(Qt::WA_TransparentForMouseEvents);
  workModeSegment_->setTheMode(workmode_);
  workModeSegment_->show();

  titleLabel_ = new Label(content);
  titleLabel_->setObjectName("titleLabel");
  titleLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  titleLabel_->setAdjustsFontSizeToFitWidth(true);
  nameSize_ = QFontInfo(titleLabel_->font()).pixelSize();
  if (currentTimerType_ == SceneTask && currentTaskTimer_)
    titleLabel_->setText(QString::fromStdString(currentTaskTimer_->taskName().value_or("")));
  titleLabel_->show();

  iconName_.clear();
  if (currentTimerType_ == DeviceTimer) {
    switch (currentTimerInfo_ ? currentTimerInfo_->taskType() : 0) {
      case 1: iconName_ = "icon_device_plug_online"; break;
      case 2: iconName_ = "icon_device_level_online"; break;
      case 4: iconName_ = "icon_device_hue_online"; break;
      case 16: iconName_ = "icon_device_hue_offline"; break;
      default: iconName_ = "icon_device_unkown"; break;
    }
  } else if (currentTimerType_ == GroupTimer) {
    if (currentTimerInfo_ && currentTimerInfo_->taskType() == 3) iconName_ = "icon_scene";
  } else {
    iconName_ = "icon_scene";
  }
  if (!iconName_.isEmpty()) iconImageView_->setImage(imageNamed(iconName_, QSize(40, 40)));
  placeViews();
}

bool TimerTableViewCell::showsName() const {
  return currentTimerType_ == SceneTask && currentTaskTimer_ && !currentTaskTimer_->taskName().value_or("").empty();
}

TimerTableViewCell::Frames TimerTableViewCell::frames(int W) const {
  // W is the row's own width: the list's less its scroll bar where one shows. A row sized from
  // the window's side ran its name's last characters under the bar of a list that scrolls.
  const int S = int(std::min(W * 0.18125, 120.0));
  // The widths of the time boxes, the days and the name, bounded by the room: the three boxes
  // take at least what "00" needs at a readable size with a margin on each side (a narrow
  // window's 58 points ran "06 45 00" together as "064500"), at the cost of the name's room at
  // the row's end; where the room allows they are the ones given above.
  QFont digits = font();
  digits.setPixelSize(kTimeFontSize);
  const int hms = std::max(S, 3 * (QFontMetrics(digits).horizontalAdvance(QStringLiteral("00")) + 2 * kTimeMargin));
  // The days take the row's room up to its end where no name shows (a device's or a group's
  // timer: a fixed share left an empty band after Sunday while the days ran into their
  // dividers). Beside a scene task's name they keep their share of the row.
  const int daysX = hms + 46;
  const int room = std::max(0, W - kRowEnd - daysX);
  const int days = showsName() ? std::min(room, int(W * 0.48125)) : room;
  const int titleX = daysX + days + 2;
  Frames f;
  f.hms = QRect(44, kBoxInset, hms, 42 - 2 * kBoxInset);
  f.days = QRect(daysX, 1, days, 40);
  f.title = QRect(titleX, 1, std::max(0, W - kRowEnd - titleX), 40);
  return f;
}

void TimerTableViewCell::placeViews() {
  const Frames f = frames(contentView()->width());
  if (hmsSegment_) hmsSegment_->setGeometry(f.hms);
  if (workModeSegment_ && workModeSegment_->geometry() != f.days) workModeSegment_->resetSelfFrame(f.days);
  if (titleLabel_) {
    titleLabel_->setGeometry(f.title);
    fitTitle();
  }
}

void TimerTableViewCell::fitTitle() {
  // The name's place is narrow beside the days but as high as the row: a name that one line
  // shows only shrunk (or shortened) takes two lines, broken between its words, where they
  // hold it whole at a larger size; else one line, shrunk down to the least size and then
  // short in its middle.
  Label* l = titleLabel_;
  l->setNumberOfLines(1);
  l->setAdjustsFontSizeToFitWidth(true);
  QFont f = l->font();
  f.setPixelSize(nameSize_);
  l->setFont(f);
  const QString name = l->text();
  if (name.isEmpty()) return;
  const QRect box = l->contentsRect();
  const QFont oneLine = l->fittedFont();
  const int onePx = oneLine.pixelSize();
  const bool oneLineWhole = QFontMetrics(oneLine).horizontalAdvance(name) <= box.width();
  if (oneLineWhole && onePx == nameSize_) return;
  const int lowest = oneLineWhole ? onePx + 1 : std::max(onePx, kLeastFontSize);
  for (int px = nameSize_; px >= lowest; --px) {
    f.setPixelSize(px);
    const QFontMetrics fm(f);
    const QRect r = fm.boundingRect(QRect(0, 0, box.width(), 1 << 20), Qt::TextWordWrap, name);
    if (r.width() <= box.width() && r.height() <= box.height() && r.height() <= 2 * fm.lineSpacing()) {
      l->setAdjustsFontSizeToFitWidth(false);
      l->setFont(f);
      l->setNumberOfLines(2);
      return;
    }
  }
}

void TimerTableViewCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  placeViews();
}

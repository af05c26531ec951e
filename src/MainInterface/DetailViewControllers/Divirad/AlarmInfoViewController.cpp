/*
 * Shows the alarm messages of one viewer device in a table, opens a tapped alarm as video or
 * picture, and lets the user select several to mark read or delete. List requests go out through
 * ZOVovizizoRuzeveziz; the replies come back through the alarmList callback on the shared
 * YKDiviradModel, and onReply takes them into mDataArray_. Read marks are alarm ids in mReadArr_,
 * backed by a plist file for the device, and are put on an alarm when its row is drawn. The
 * selection is kept in the alarms themselves, so the bottom bar's counts are worked out from
 * mDataArray_.
 */
#include "MainInterface/DetailViewControllers/Divirad/AlarmInfoViewController.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLocale>

#include "Common/MessageTips.h"
#include "MainInterface/DetailViewControllers/Divirad/ImageDownloadCache.h"
#include "MainInterface/DetailViewControllers/Divirad/PicShowController.h"
#include "MainInterface/DetailViewControllers/Divirad/VideoPlayViewController.h"
#include "MainInterface/DetailViewControllers/Divirad/ViewerBackButton.h"
#include "MainInterface/DetailViewControllers/Divirad/ViewerListPages.h"
#include "MainInterface/DetailViewControllers/Divirad/YKDiviradModel.h"
#include "app/ViewExtensions.h"
#include "platform/folders.h"
#include "platform/log.h"
#include "platform/plist_file.h"
#include "platform/qt/composed_text.h"
#include "platform/qt/localized_text.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/text_style.h"
#include "viewer/Call/transportapi/ZOVovizizoRuzeveziz.h"

using namespace lintel::platform;

namespace {
constexpr const char* kTag = "alarms";
const QColor kBarGrey(202, 202, 202);
}  // namespace

// ---- the row ------------------------------------------------------------------------------------

AlarmInfoCell::AlarmInfoCell(const QString& reuseIdentifier) : TableViewCell(StyleDefault, reuseIdentifier) {
  deleImgView_ = new ImageView(contentView());
  deleImgView_->setObjectName(QStringLiteral("deleImgView"));
  // Hidden until the table shows the row in editing mode; layoutSubviews takes the row's left
  // margin from this.
  deleImgView_->hide();
  picImgView_ = new ImageView(contentView());
  picImgView_->setObjectName(QStringLiteral("picImgView"));
  picImgView_->setContentMode(ImageView::ScaleAspectFill);
  eventLabel_ = new Label(contentView());
  eventLabel_->setObjectName(QStringLiteral("eventLabel"));
  eventLabel_->setFontSize(15);
  eventLabel_->setNumberOfLines(2);
  timeLabel_ = new Label(contentView());
  timeLabel_->setObjectName(QStringLiteral("timeLabel"));
  timeLabel_->setFontSize(13);
  timeLabel_->setTextColor(kSecondaryTextColor);
  unreadImg_ = new ImageView(contentView());
  unreadImg_->setObjectName(QStringLiteral("unreadImg"));
  unreadImg_->setImageNamed(QStringLiteral("icon_unread"));
}

void AlarmInfoCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const int w = contentView()->width();
  // Room for the selection mark whenever it is to show: asked of the mark itself, not of
  // whether it is on screen yet (a row laid out before the table shows is not).
  const int x = deleImgView_->isHidden() ? 10 : 40;
  deleImgView_->setGeometry(10, 28, 24, 24);
  picImgView_->setGeometry(x, 10, 80, 60);
  // The event (the viewer's name in a sentence) takes two lines where one is too narrow (a
  // narrow phone in editing mode), the time below it.
  // The unread mark's place, when it is hidden, is the texts' too.
  const int end = unreadImg_->isHidden() ? w - 10 : w - 30;
  // In a 320 wide row with both marks showing, x is 40 and end is 290, so the texts start at 130
  // and are 160 wide; with the unread mark hidden they get 180.
  eventLabel_->setGeometry(x + 90, 6, end - x - 90, 40);
  timeLabel_->setGeometry(x + 90, 48, end - x - 90, 20);
  unreadImg_->setGeometry(w - 24, 34, 12, 12);
}

// Fills the row from the alarm. The alarm's read and selected flags must be up to date before the
// call, since both marks are drawn from them here.
void AlarmInfoCell::setData(const std::shared_ptr<Alarms>& alarm) {
  data_ = alarm;
  if (!alarm) return;
  // An alarm may have no picture ids at all or an empty list of them; the thumbnail URL is then
  // asked for with an empty id.
  const QString pvid = alarm->pvid() && !alarm->pvid()->isEmpty() ? alarm->pvid()->first() : QString();
  ImageDownloadCache::shared().setImage(picImgView_, ZOVovizizoRuzeveziz::ostraGetThumbUrl(alarm->bid(), pvid), QString());
  // The alarm's time is in milliseconds, and Qt is given whole seconds.
  timeLabel_->setText(QLocale(QStringLiteral("zh_CN"))
                          .toString(QDateTime::fromSecsSinceEpoch(alarm->time() / 1000), QStringLiteral("yyyy-MM-dd HH:mm:ss")));
  selectionImage_ = alarm->isSelceted() ? QStringLiteral("icon_ Select_all") : QStringLiteral("icon_ Select_all_1");
  deleImgView_->setImageNamed(selectionImage_);
  unreadImg_->setVisible(!alarm->isRead());
  // The unread mark may just have been shown or hidden, which changes the width left for the
  // texts.
  layoutSubviews();
}

// ---- the screen ---------------------------------------------------------------------------------

AlarmInfoViewController::AlarmInfoViewController(QObject* parent) : ZqDefaultViewController(parent) {}

void AlarmInfoViewController::viewDidLoad() {
  ZqDefaultViewController::viewDidLoad();
  setTitle(text("alarmInfomation"));
  setViewerGround(view(), QStringLiteral("white"));
  mTableView_ = new TableView(TableViewStyle::Plain, view());
  mTableView_->setObjectName(QStringLiteral("alarmTable"));
  mTableView_->setGeometry(view()->rect());
  mTableView_->setBackgroundColor(Qt::white);
  mTableView_->setTableFooterView(lintel::viewer::emptyTableFooter());
  mTableView_->setDataSource(this);
  mTableView_->setDelegate(this);
  mTableView_->addHeaderRefresh([this] { updateData(); });
  mTableView_->addFooterRefresh([this] { loadMoreData(); });
  // readMarkPath prefers this copy, so the read-mark file stays the one of the id the screen was
  // loaded with.
  bidPath_ = deviceBid_;

  auto* back = viewerBackButton(QStringLiteral("alarmBackButton"));
  connect(back, &Button::touchUpInside, this, [this] { comeBack(); });
  navigationItem()->setLeftBarButtonItem(new BarButtonItem(back));
  auto* edit = viewerEditButton("complete");
  connect(edit, &Button::touchUpInside, this, [this] { editBtnClick(); });
  editBtn_ = edit;
  navigationItem()->setRightBarButtonItem(new BarButtonItem(edit));
  buildBottomView();

  // The screen may be closed within the half second, so the delayed request holds only a weak
  // pointer to it. The reply is taken by the callback that loadData sets when the screen appears.
  QPointer<AlarmInfoViewController> self(this);
  mainQueue().postAfter(Millis(500), [self] {
    if (self) ZOVovizizoRuzeveziz::ostraGetAlarmMessageList(self->deviceBid_, 0, 0, kPageSize);
  });
}

// showBottomView places the table as well as the bar, so calling it with the present mode refits
// both to a new size without entering or leaving editing. The check covers a layout pass that
// comes before viewDidLoad has made them.
void AlarmInfoViewController::viewDidLayoutSubviews() {
  ZqDefaultViewController::viewDidLayoutSubviews();
  if (mTableView_ && bottomView_) showBottomView(isEditing_);
}

// The file's marks replace those in memory on each appearance, so a mark that was not written is
// lost here. The reload then draws the rows with the marks just read.
void AlarmInfoViewController::viewWillAppear(bool animated) {
  ZqDefaultViewController::viewWillAppear(animated);
  mReadArr_ = readReadArrPlist();
  if (mTableView_) mTableView_->reloadData();
  loadData();
}

// Sends no request; it only makes this screen the receiver of list replies. The model is shared
// and holds one callback, so setting it replaces the previous receiver. The callback can outlive
// the screen, hence the weak pointer.
void AlarmInfoViewController::loadData() {
  QPointer<AlarmInfoViewController> self(this);
  YKDiviradModel::sharedIndtanced().alarmList = [self](std::shared_ptr<AlarmList> list) {
    if (self && list) self->onReply(list);
  };
}

void AlarmInfoViewController::updateData() {
  // onReply passes this flag on with the page that arrives, so it has to be set before the request
  // goes out.
  isHeadRefresh_ = true;
  ZOVovizizoRuzeveziz::ostraGetAlarmMessageList(deviceBid_, 0, 0, kPageSize);
}

void AlarmInfoViewController::loadMoreData() {
  isHeadRefresh_ = false;
  if (mDataArray_.isEmpty()) {
    // With no row loaded there is no time to page back from. No request is sent, so no reply would
    // end the footer's refresh and it is ended here.
    if (mTableView_ && mTableView_->refreshFooter()) mTableView_->refreshFooter()->endRefreshing();
    return;
  }
  // The last row is taken as the oldest one loaded. The window ends one millisecond before it, so
  // that row is not fetched again: a last time of 5000 asks for alarms up to 4999, starting
  // kWindowMs before 5000.
  const std::int64_t t = mDataArray_.last()->time();
  ZOVovizizoRuzeveziz::ostraGetAlarmMessageList(deviceBid_, t - kWindowMs, t - 1, kPageSize);
}

void AlarmInfoViewController::onReply(const std::shared_ptr<AlarmList>& list) {
  // A reply without an alarm list is handled as an empty page.
  lintel::viewer::takeListPage(this, mTableView_, isHeadRefresh_, mDataArray_,
                               list->alarms().value_or(QList<std::shared_ptr<Alarms>>{}));
  // While select-all is on, rows that a new page brings join the selection. With 20 rows held and
  // 20 more added, the delete title's count becomes 40, which can need a wider button.
  if (allSelectBtn_ && allSelectBtn_->isSelected()) {
    for (const auto& a : mDataArray_) a->setIsSelceted(true);
    deleteBtn_->setTitle(QStringLiteral("%1(%2)").arg(text("delete")).arg(mDataArray_.size()), StateSelected);
    layoutBottomButtons();
  }
  mTableView_->reloadData();
}

// ---- the read-mark file -------------------------------------------------------------------------

QString AlarmInfoViewController::readMarkPath() const {
  // Before viewDidLoad has set bidPath_, the device id itself is used.
  const QString bid = bidPath_.isEmpty() ? deviceBid_ : bidPath_;
  // The id becomes a file name in the documents directory, so one that isSafeUid refuses gets an
  // empty path. Callers must take an empty path as "no file" and neither read, write nor remove.
  if (!YKDiviradModel::isSafeUid(bid)) return {};
  return QDir(QString::fromStdString(documentsDirectory())).filePath(bid);
}

QStringList AlarmInfoViewController::readReadArrPlist() {
  const QString path = readMarkPath();
  if (path.isEmpty()) {
    LINTEL_LOGW(kTag, "the viewer id \"%s\" names no read-mark file", deviceBid_.toUtf8().constData());
    return {};
  }
  QStringList out;
  // No file simply means nothing has been marked read yet, so this is not logged.
  if (!QFile::exists(path)) return out;
  // A file that does not parse is moved aside with a log line before the next write.
  const auto value = loadPlistStore(path.toStdString());
  // Content other than an array gives an empty list, and array entries that are not strings are
  // skipped.
  if (!value || !value->isArray()) return out;
  for (const Value& v : value->array())
    if (v.isString()) out << QString::fromStdString(v.string());
  return out;
}

// Stores the whole list it is given, so callers pass all of mReadArr_ and not just the new ids. A
// failed write is only logged; the marks then last in memory until the screen next appears.
void AlarmInfoViewController::writeReadArrPlistWithDataArr(const QStringList& list) {
  const QString path = readMarkPath();
  if (path.isEmpty()) {
    LINTEL_LOGW(kTag, "read marks of the viewer id \"%s\" are not written", deviceBid_.toUtf8().constData());
    return;
  }
  Array array;
  for (const QString& aid : list) array.push_back(Value(aid.toStdString()));
  const bool ok = writePlistFile(path.toStdString(), Value(array));
  LINTEL_LOGI(kTag, "read marks written to %s: %s", path.toUtf8().constData(), ok ? "yes" : "no");
}

void AlarmInfoViewController::deleteReadArrPlist() {
  const QString path = readMarkPath();
  if (!path.isEmpty()) QFile::remove(path);
}

// Changes only the list in memory and keeps each id once. The caller writes the file afterwards,
// so marking many alarms costs one write.
void AlarmInfoViewController::markRead(const QString& aid) {
  if (!mReadArr_.contains(aid)) mReadArr_.append(aid);
}

// ---- the table ----------------------------------------------------------------------------------

int AlarmInfoViewController::tableViewNumberOfRowsInSection(TableView*, int) { return int(mDataArray_.size()); }

// Matches the fixed frames of AlarmInfoCell: the picture starts at 10 and is 60 high, which leaves
// 10 below it.
double AlarmInfoViewController::tableViewHeightForRowAtIndexPath(TableView*, IndexPath) { return 80; }

TableViewCell* AlarmInfoViewController::tableViewCellForRowAtIndexPath(TableView* tv, IndexPath ip) {
  auto* cell = qobject_cast<AlarmInfoCell*>(tv->dequeueReusableCellWithIdentifier(QStringLiteral("AlarmInfoCell")));
  if (!cell) cell = new AlarmInfoCell;
  // A row beyond the end of the list gives a null alarm, and the cell is returned unfilled.
  const auto alarm = mDataArray_.value(ip.row);
  if (!alarm) return cell;
  // Has to come before setData, which reads the flag to show or hide the unread mark. It only ever
  // sets the flag: an id missing from the list leaves the alarm's own state as it is.
  if (mReadArr_.contains(alarm->aid())) alarm->setIsRead(true);
  // The table's sentence wraps at its spaces; a sentence with the viewer's name is the kit's
  // composed text: its words whole and the name shortened only in its middle, on two lines
  // (the name over the words) where one is too short.
  cell->eventLabel()->setNumberOfLines(deviceName_.isEmpty() ? 2 : 1);
  cell->eventLabel()->setText(deviceName_.isEmpty() ? text("alarmMotionEventViewer")
                                                    : composedText("alarmMotionEvent%1", deviceName_));
  // Set before setData, whose layout pass asks this mark how far to the right the picture and
  // texts start.
  cell->deleImgView()->setVisible(isEditing_);
  cell->setData(alarm);
  cell->layoutSubviews();
  return cell;
}

// While editing, a tap toggles the row's selection and opens nothing. Otherwise it marks the alarm
// read and opens it.
void AlarmInfoViewController::tableViewDidSelectRowAtIndexPath(TableView* tv, IndexPath ip) {
  tv->deselectRowAtIndexPath(ip, false);
  const auto alarm = mDataArray_.value(ip.row);
  if (!alarm) return;
  if (isEditing_) {
    alarm->setIsSelceted(!alarm->isSelceted());
    countSelection();
    tv->reloadData();
    return;
  }
  markRead(alarm->aid());
  // Written before the next screen is pushed, because viewWillAppear reads the file again on the
  // way back and would otherwise drop the new mark.
  writeReadArrPlistWithDataArr(mReadArr_);
  NavigationController* nav = navigationController();
  if (nav) {
    // Type 5 opens the video player; other types open the picture screen.
    if (alarm->type() == 5) {
      auto* video = new VideoPlayViewController;
      video->setList(alarm);
      nav->pushViewController(video, true);
    } else {
      nav->pushViewController(PicShowController::withAlarm(alarm), true);
    }
  }
  tv->reloadData();
}

// ---- editing ------------------------------------------------------------------------------------

void AlarmInfoViewController::buildBottomView() {
  if (bottomView_) return;
  // The view may have no width yet. The frames made from this are provisional, as
  // layoutBottomButtons places the buttons again whenever the bar is laid out.
  const int w = view()->width() > 0 ? view()->width() : Application::sharedApplication().mainScreenShorterSide();
  auto* bar = new View(view());
  bar->setObjectName(QStringLiteral("bottomView"));
  bar->setBackgroundColor(kBarGrey);
  bar->hide();
  auto make = [bar](const char* name, QRect frame, const QString& title, const char* normal, const char* selected) {
    auto* b = new Button(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(frame);
    b->setTitle(title);
    b->setFontSize(13);
    b->setTitleColor(Qt::black);
    b->setImage(imageNamed(QString::fromLatin1(normal), QSize(20, 20)));
    b->setImage(imageNamed(QString::fromLatin1(selected), QSize(20, 20)), StateSelected);
    return b;
  };
  allSelectBtn_ = make("allSelectBtn", QRect(8, 10, 80, 30), text("selectAll"), "icon_ Select_all_1", "icon_ Select_all");
  markBtn_ = make("markBtn", QRect(w / 2 - 60, 10, 100, 30), text("markRead"), "icon_mark_press", "icon_mark");
  deleteBtn_ = make("deleteBtn", QRect(w - 100, 10, 80, 30), text("delete"), "icon_alarm_delete_press", "icon_alarm_delete");
  connect(allSelectBtn_, &Button::touchUpInside, this, [this] { allSelectAct(); });
  connect(markBtn_, &Button::touchUpInside, this, [this] { markAct(); });
  connect(deleteBtn_, &Button::touchUpInside, this, [this] { deleteAct(); });
  bottomView_ = bar;
}

void AlarmInfoViewController::showBottomView(bool shown) {
  // The table fills the screen's view (which starts under the bar), less the bar while editing:
  // the "loading more" row at its foot stays on the screen.
  const QRect area = view()->rect();
  // A view 600 high gives the table 550 while editing, with the bar from 550 to 600. A view lower
  // than the bar gives the table height 0 instead of a negative one.
  mTableView_->setGeometry(0, 0, area.width(), std::max(0, shown ? area.height() - 50 : area.height()));
  bottomView_->setGeometry(0, area.height() - 50, area.width(), 50);
  layoutBottomButtons();
  bottomView_->setVisible(shown);
  if (shown) bottomView_->raise();
}

void AlarmInfoViewController::layoutBottomButtons() {
  // Select-all at the left, mark-read in the middle and delete at the right of the view's width
  // as it is now (the bar may have been built before the view had its size). A title longer
  // than its place (an English one, a large count) widens its button: select-all to the
  // right, delete to the left, mark-read about its middle.
  const int w = view()->width();
  auto needed = [](Button* b, int least) {
    const QFontMetrics metrics(b->titleFont());
    int text = 0;
    // Both titles are measured, because delete carries its count only in the selected state; the
    // button then keeps its width when the state changes.
    for (ControlState state : {StateNormal, StateSelected}) text = std::max(text, metrics.horizontalAdvance(b->title(state)));
    // A title 70 wide needs 102 and widens an 80 button, while one 40 wide needs 72 and leaves it
    // at 80.
    return std::max(least, text + 20 + 12);  // picture, title, a little air
  };
  const int all = needed(allSelectBtn_, 80), mark = needed(markBtn_, 100), del = needed(deleteBtn_, 80);
  allSelectBtn_->setGeometry(8, 10, all, 30);
  // The button is centred 10 to the left of the view's middle: in a 320 wide view a 100 wide one
  // runs from 100 to 200, the same place buildBottomView gives it.
  markBtn_->setGeometry(w / 2 - 10 - mark / 2, 10, mark, 30);
  deleteBtn_->setGeometry(w - 20 - del, 10, del, 30);
}

void AlarmInfoViewController::editBtnClick() {
  if (!isEditing_) {
    isEditing_ = true;
    editBtn_->setSelected(true);
    showBottomView(true);
  } else {
    leaveEditing();
  }
  // The rows take their selection marks from isEditing_ when they are drawn, so a change of mode
  // shows only after a reload.
  mTableView_->reloadData();
}

// Clears the selection of every loaded alarm, so an action on the selected ones must use it before
// calling this. The table is not reloaded here; the callers do that.
void AlarmInfoViewController::leaveEditing() {
  isEditing_ = false;
  for (const auto& a : mDataArray_) a->setIsSelceted(false);
  editBtn_->setSelected(false);
  allSelectBtn_->setSelected(false);
  deleteBtn_->setSelected(false);
  markBtn_->setSelected(false);
  deleteBtn_->setEnabled(false);
  markBtn_->setEnabled(false);
  hideBottomView();
}

void AlarmInfoViewController::hideBottomView() { showBottomView(false); }

// Brings the bar in line with the selection after single changes. With 2 of 3 rows selected,
// select-all is off, mark-read and delete are enabled and delete's title ends in "(2)".
void AlarmInfoViewController::countSelection() {
  qsizetype n = 0;
  for (const auto& a : mDataArray_) n += a->isSelceted();
  // Also true for an empty list, where both sides are 0.
  allSelectBtn_->setSelected(n == mDataArray_.size());
  deleteBtn_->setSelected(n > 0);
  deleteBtn_->setEnabled(n > 0);
  markBtn_->setSelected(n > 0);
  markBtn_->setEnabled(n > 0);
  deleteBtn_->setTitle(QStringLiteral("%1(%2)").arg(text("delete")).arg(n), StateSelected);
  layoutBottomButtons();
}

// Sets all loaded rows to the new state, so n ends as either the number of rows or 0. With no
// rows, mark-read and delete are disabled even though select-all turns on.
void AlarmInfoViewController::allSelectAct() {
  const bool on = !allSelectBtn_->isSelected();
  allSelectBtn_->setSelected(on);
  qsizetype n = 0;
  for (const auto& a : mDataArray_) {
    a->setIsSelceted(on);
    n += on;
  }
  deleteBtn_->setSelected(n > 0);
  deleteBtn_->setEnabled(n > 0);
  markBtn_->setSelected(n > 0);
  markBtn_->setEnabled(n > 0);
  deleteBtn_->setTitle(n > 0 ? QStringLiteral("%1(%2)").arg(text("delete")).arg(n) : text("delete"), StateSelected);
  layoutBottomButtons();
  mTableView_->reloadData();
}

void AlarmInfoViewController::markAct() {
  for (const auto& a : mDataArray_) {
    if (!a->isSelceted()) continue;
    a->setIsRead(true);
    markRead(a->aid());
  }
  // Comes after the loop, since it clears the selection the loop goes by.
  leaveEditing();
  writeReadArrPlistWithDataArr(mReadArr_);
  mTableView_->reloadData();
}

// Removes the selected rows and their read marks at once, without waiting for an answer to the
// delete request. What follows depends on whether any row was selected; with rows present but none
// selected, nothing more happens.
void AlarmInfoViewController::deleteAct() {
  QStringList ids;
  for (auto it = mDataArray_.begin(); it != mDataArray_.end();) {
    if ((*it)->isSelceted()) {
      ids << (*it)->aid();
      mReadArr_.removeAll((*it)->aid());
      // erase returns the position of the next alarm, so the iterator moves on by itself only when
      // a row is kept.
      it = mDataArray_.erase(it);
    } else {
      ++it;
    }
  }
  mTableView_->reloadData();
  if (!ids.isEmpty()) {
    // The last argument is 0 together with a list of ids; sendDeleteAll passes 2 with an empty
    // list.
    ZOVovizizoRuzeveziz::ostraDelAlarmMessageWithBid(deviceBid_, ids, 0);
    writeReadArrPlistWithDataArr(mReadArr_);
    // Disables delete, as nothing is selected any more, so the line that enables it again has to
    // stay after this call.
    countSelection();
    // Editing goes on with delete still enabled: pressed on an emptied list, it offers to
    // delete every alarm of the viewer.
    deleteBtn_->setEnabled(true);
  } else if (mDataArray_.isEmpty()) {
    // Deleting every alarm of the viewer, loaded or not, is asked first.
    QPointer<AlarmInfoViewController> self(this);
    auto* alert = new AlertView(text("sureToRemove"), QString(), nullptr, text("cancel"), {text("sure")});
    alert->setObjectName(QStringLiteral("deleteAllAlert"));
    // The actions follow the order of the buttons: none for cancel, the delete for sure. The
    // screen may be gone by the time the user answers, so it is checked first.
    alert->setDelegate(new AlertButtonActions(alert, {{}, [self] {
                                                        if (self) self->sendDeleteAll();
                                                      }}));
    alert->show();
  }
}

// Reached only from the confirmed alert. No alarm is left for a read mark to refer to, so the
// marks are cleared and their file is removed instead of being written empty.
void AlarmInfoViewController::sendDeleteAll() {
  ZOVovizizoRuzeveziz::ostraDelAlarmMessageWithBid(deviceBid_, {}, 2);
  mReadArr_.clear();
  deleteReadArrPlist();
}

void AlarmInfoViewController::comeBack() {
  if (NavigationController* nav = navigationController()) nav->popViewControllerAnimated(true);
}

/*
 * Shows the stored records of one device, chiefly a door lock, in pages under a list of time
 * ranges. Cloud answers do not go straight to the table: regetHistoryInfo fetches them on
 * background queues, the answers are decoded, sorted and merged into the local store, and the
 * screen then reads the store again. On the way to the screen, readFileInRange keeps the records
 * of the chosen range, refreshTheTableview counts the pages, and the table's row count call cuts
 * out the current page, from which the cells are filled. The hub is told while the screen is up,
 * and its refresh calls lead to the same re-reading.
 */
#include "MainInterface/DetailViewControllers/DoorLock/DoorLockHistoryViewController.h"

#include <QFontMetrics>
#include <QJsonArray>
#include <algorithm>
#include <cmath>

#include "Common/Toast.h"
#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/DetailViewControllers/Device/DeviceHistoryCell.h"
#include "MainInterface/DetailViewControllers/Device/HistoryLists.h"
#include "MainInterface/DetailViewControllers/Device/HistoryText.h"
#include "MainInterface/DetailViewControllers/DoorLock/DoorLockModel.h"
#include "MainInterface/DetailViewControllers/DoorLock/DoorLockTools.h"
#include "MainInterface/DetailViewControllers/DoorLock/DoorLockUserManagerViewController.h"
#include "MainInterface/DetailViewControllers/DoorLock/LockAnswerFields.h"
#include "MainInterface/DetailViewControllers/DoorLock/LockBarButtons.h"
#include "MainInterface/DetailViewControllers/DoorLock/LockRecordText.h"
#include "MainInterface/DetailViewControllers/DoorLock/LockRecordsHub.h"
#include "MainInterface/DetailViewControllers/Sensor/LYHistoryManager.h"
#include "app/NaviTitleButton.h"
#include "app/ViewExtensions.h"
#include "gateway/GatewayModels.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/log.h"
#include "platform/qt/pictures.h"
#include "platform/queues.h"
#include "platform/strings.h"
#include "platform/ui/drop_down.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"

using namespace lintel::platform;
using lintel::history::kListRowHeight;
using lintel::history::text;

namespace {

// The page buttons stand flush against both sides of the centred label, so this width places them
// too: in a view 400 wide the label spans 100 to 300, the previous button starts at 68 and the
// next at 300.
constexpr int kPageLabelWidth = 200;
// The type button keeps this much from the window's right edge.
constexpr int kEdgeInset = 4;
constexpr int kPageButtonSide = 32;
// Counted from the moment the decoded records were handed to the store. Both requests start their
// own delay, so one fetch can reload the list twice.
constexpr Millis kReloadAfterMerge{500};
// A device with this id gets the lock's form of the screen: no type button, and the lock's own
// event type selected from the start.
constexpr std::uint16_t kDoorLockDeviceId = 10;
// An alarm row of this cluster becomes the low-voltage text whatever its value is; rows of
// clusters other than this and the next one are dropped.
constexpr std::int64_t kClusterPower = 1;
constexpr std::int64_t kClusterLockEvents = 257;

// A record without a usable time counts as 0, so it sorts behind the dated ones and is among the
// first to be cut by the cap.
std::int64_t timeOf(const Value& record) { return record["time"].toInteger(0); }

// Newest first (stable for equal times), at most the store's 1000.
void newestFirstCapped(Array& records) {
  std::stable_sort(records.begin(), records.end(),
                   [](const Value& a, const Value& b) { return timeOf(a) > timeOf(b); });
  // The cut must follow the sort, since it drops the tail: of 1003 records the three oldest go.
  if (records.size() > DoorLockTools::kMaxRecords) records.resize(DoorLockTools::kMaxRecords);
}

Button* filterButton(const char* name, QWidget* parent) {
  auto* b = new Button(parent);
  b->setObjectName(name);
  b->setBackgroundImage(imageNamed("bg_button_normal"), StateNormal);
  b->setBackgroundImage(imageNamed("bg_button_gray"), StateSelected);
  b->setBorder(0.5, Qt::transparent);
  b->setCornerRadius(5);
  b->setTitleColor(Qt::black);
  b->setFontSize(lintel::history::kFilterFontSize);
  return b;
}

}  // namespace

// A null device is replaced by an empty DeviceInfo, so the rest of the class can use
// currentDeviceInfo_ without testing it.
DoorLockHistoryViewController::DoorLockHistoryViewController(std::shared_ptr<DeviceInfo> device, QObject* parent)
    : ZqDefaultViewController(parent), currentDeviceInfo_(device ? std::move(device) : std::make_shared<DeviceInfo>()) {
  typeDatasource_ =
      DeviceHistoryViewController::typeListForDevice(currentDeviceInfo_->deviceId(), currentDeviceInfo_->zoneType());
  // The keys are kept untranslated; the words are looked up when a cell or a title is made.
  for (const char* key : kTimeKeys) timeDatasource_.append(QString::fromLatin1(key));
  // A lock starts on its event type whatever its type list holds. Other devices take the first
  // entry, and the test for an empty list must come before front().
  if (currentDeviceInfo_->deviceId() == kDoorLockDeviceId)
    selectedHisType_ = LYHistoryManager::kDoorLock;
  else
    selectedHisType_ = typeDatasource_.empty() ? 0 : typeDatasource_.front().num;
}

// marksHub_ is true from viewWillAppear to viewDidDisappear, so the hub's mark is cleared here
// only when this screen set it and has not yet taken it back.
DoorLockHistoryViewController::~DoorLockHistoryViewController() {
  // A screen that goes without disappearing (its window closed) leaves alarm notices free.
  if (marksHub_)
    if (DetailTabBarViewController* hub = lockRecordsHub()) hub->setIsNowInHistoryViewController(false);
}

DoorLockHistoryViewController* DoorLockHistoryViewController::initWithDevice(std::shared_ptr<DeviceInfo> device) {
  return new DoorLockHistoryViewController(std::move(device));
}

// Gives the start of a range as text in seconds since the epoch, or nothing for an index outside 0
// to 4. Index 4 stands for all records and has a fixed start, so it is answered before any
// calendar work.
std::optional<QString> DoorLockHistoryViewController::timeWithSelectedType(std::int64_t index, const QDateTime& now) {
  if (index == 4) return QString::number(kAllRecordsStart);
  // Day starts are calendar midnights in local time (right also on days the clock changes).
  const auto start = calculateDate(index, now);
  if (!start || index < 0 || index > 4) return std::nullopt;
  return QString::number(start->toSecsSinceEpoch());
}

// The static form takes the present moment as an argument, so its result depends on its arguments
// alone; this one supplies the clock.
std::optional<QString> DoorLockHistoryViewController::timeWithSelectedType(std::int64_t index) const {
  return timeWithSelectedType(index, QDateTime::currentDateTime());
}

// --- life cycle -----------------------------------------------------------------------------------

void DoorLockHistoryViewController::viewDidLoad() {
  ZqDefaultViewController::viewDidLoad();
  if (DetailTabBarViewController* hub = lockRecordsHub()) hub->setDoorLockRefreshDelegate(this);
  // A device without a name gives a title of just the word for record. Choosing a time range later
  // replaces this title with the range's words.
  naviTitle_ = QString::fromStdString(currentDeviceInfo_->deviceName().value_or(std::string())) + text("record");
  QWidget* v = view();
  v->setAutoFillBackground(true);
  QPalette p = v->palette();
  p.setColor(QPalette::Window, Qt::white);
  v->setPalette(p);
  isGoingToPortrait_ = isPortrait(interfaceOrientation());
  setStatusBarColor(Qt::black);
  // The views are made before the request goes out. Until an answer is merged, the list shows what
  // the store already holds, read by viewWillAppear.
  addSubViews();
  regetHistoryInfo();
}

void DoorLockHistoryViewController::viewWillAppear(bool animated) {
  ZqDefaultViewController::viewWillAppear(animated);
  // The orientation is read again because the device may have been turned while another screen lay
  // over this one; resetViewFrame below relies on it.
  isGoingToPortrait_ = isPortrait(interfaceOrientation());
  if (DetailTabBarViewController* hub = lockRecordsHub()) hub->setIsNowInHistoryViewController(true);
  marksHub_ = true;
  setTheNavigationView();
  resetViewFrame(0);
  // Reads the store without a toast, so returning from the lock's user screen also shows records
  // that were merged in the meantime.
  refreshTheTableview();
}

void DoorLockHistoryViewController::viewDidAppear(bool animated) {
  ZqDefaultViewController::viewDidAppear(animated);
  // The bar holds this screen's buttons only now: the title takes the room they leave it.
  layoutTitleView();
}

void DoorLockHistoryViewController::viewDidDisappear(bool animated) {
  ZqDefaultViewController::viewDidDisappear(animated);
  if (DetailTabBarViewController* hub = lockRecordsHub()) hub->setIsNowInHistoryViewController(false);
  // Tells the destructor that the hub's mark has been taken back and needs no second clearing.
  marksHub_ = false;
}

void DoorLockHistoryViewController::viewDidLayoutSubviews() {
  ZqDefaultViewController::viewDidLayoutSubviews();
  layoutTitleView();
  resetViewFrame(rotationDuration_);
  // The duration serves one layout pass. Without the reset, every later pass would animate the
  // views as if the screen were turning again.
  rotationDuration_ = 0;
}

void DoorLockHistoryViewController::resetViewBoundsToAdaptToNewOrientationWithOrientation(InterfaceOrientation o,
                                                                                          double duration) {
  ZqDefaultViewController::resetViewBoundsToAdaptToNewOrientationWithOrientation(o, duration);
  isGoingToPortrait_ = isPortrait(o);
  // The views move once the screen has its new size, over the rotation's duration.
  rotationDuration_ = duration;
}

// --- views ----------------------------------------------------------------------------------------

void DoorLockHistoryViewController::addSubViews() {
  QWidget* v = view();
  const bool isLock = currentDeviceInfo_->deviceId() == kDoorLockDeviceId;
  tableview_ = new TableView(TableViewStyle::Plain, v);
  tableview_->setObjectName("tableview");
  tableview_->setSeparatorStyleNone(true);
  tableview_->setAllowsSelection(false);
  // Rows cannot be tapped; the list scrolls where ten rows of their least height are more than
  // it shows.
  tableview_->setDataSource(this);
  // This object serves three tables, the records and the two drop-down lists, so the table
  // callbacks compare the table they are given with the members to tell which one is asking.
  tableview_->setDelegate(this);

  startTimeButton_ = filterButton("startTimeButton", v);
  startTimeButton_->setTitle(isLock ? text("doorlockHis") : text(kTimeKeys[std::size_t(selectedTimeIndex_)]));
  connect(startTimeButton_, &Button::touchUpInside, this, [this] { startTimeButtonClick(); });
  startTimeButton_->hide();  // the navigation title opens the time list
  typeButton_ = filterButton("typeButton", v);
  // A device with an empty type list leaves the button without words; front() may not be called on
  // an empty list.
  if (!typeDatasource_.empty()) typeButton_->setTitle(text(typeDatasource_.front().type));
  connect(typeButton_, &Button::touchUpInside, this, [this] { typeButtonClick(); });
  typeButton_->setHidden(isLock);

  pageView_ = new View(v);
  pageView_->setObjectName("pageView");
  pageDividerView_ = new View(pageView_);
  pageDividerView_->setObjectName("pageDividerView");
  pageDividerView_->setBackgroundColor(QColor(211, 210, 211));
  previousPageButton_ = new Button(pageView_);
  previousPageButton_->setObjectName("previousPageButton");
  previousPageButton_->setImage(imageNamed("previous_page", QSize(kPageButtonSide, kPageButtonSide)), StateNormal);
  previousPageButton_->setImage(imageNamed("previous_page_selected", QSize(kPageButtonSide, kPageButtonSide)),
                                StateSelected);
  // Both page buttons stay disabled until refreshTheTableview has counted the pages.
  previousPageButton_->setEnabled(false);
  connect(previousPageButton_, &Button::touchUpInside, this, [this] { previousPage(); });
  pageNumLabel_ = new Label(pageView_);
  pageNumLabel_->setObjectName("pageNumLabel");
  pageNumLabel_->setAlignment(Qt::AlignCenter);
  pageNumLabel_->setText(QStringLiteral("%1/%2").arg(currentPage_).arg(totalPage_));
  pageNumLabel_->setHidden(totalPage_ == 0);
  nextPageButton_ = new Button(pageView_);
  nextPageButton_->setObjectName("nextPageButton");
  nextPageButton_->setImage(imageNamed("next_page", QSize(kPageButtonSide, kPageButtonSide)), StateNormal);
  nextPageButton_->setImage(imageNamed("next_page", QSize(kPageButtonSide, kPageButtonSide)), StateSelected);
  nextPageButton_->setEnabled(false);
  connect(nextPageButton_, &Button::touchUpInside, this, [this] { nextPage(); });

  // The lists lie over everything else.
  timeTabbleView_ = lintel::history::dropDownList("timeTabbleView", v, this, this);
  typeTabbleView_ = lintel::history::dropDownList("typeTabbleView", v, this, this);
}

// Builds a new title view and new bar buttons at each call, when the screen appears and when a
// time range is chosen, because the title's words may have changed.
void DoorLockHistoryViewController::setTheNavigationView() {
  NavigationItem* item = navigationItem();
  QFont font;
  font.setPixelSize(20);
  const QFontMetrics metrics(font);
  const int textWidth = metrics.horizontalAdvance(naviTitle_);
  const int textHeight = metrics.height();
  auto* titleView = new QWidget;
  titleView->setObjectName("historyTitleView");
  // Room for the words, a square arrow as high as the text and 10 points to spare: words 120 wide
  // and 24 high give a view of 154 by 24.
  titleView->resize(textWidth + textHeight + 10, textHeight);
  auto* button = new NaviTitleButton(titleView);
  button->setObjectName("naviTitleButton");
  button->setTitle(naviTitle_);
  button->setTitleColor(Qt::white);
  button->setFontSize(20);
  button->setImage(imageNamed("icon_arrow_record", QSize(textHeight, textHeight)));
  connect(button, &Button::touchUpInside, this, [this] { startTimeButtonClick(); });
  // Must be set before layoutTitleView is called, which returns at once without a title button.
  naviTitleButton_ = button;
  item->setTitleView(titleView);
  // The bar buttons of this screen are not set yet, so this width is provisional; viewDidAppear
  // lays the title out again.
  layoutTitleView();
  // The left button below takes the place of the bar's own back button and leads to comeBack.
  item->setHidesBackButton(true);
  Button* back = lintel::doorlock::lockBarButton("comeBackButton", "icon_back_normal", "icon_back_pressed", "goback");
  connect(back, &Button::touchUpInside, this, [this] { comeBack(); });
  item->setLeftBarButtonItem(new BarButtonItem(back));
  Button* user = barButtonOnPicture("userButton", "icon_setting_normal", "icon_setting_pressed", text("user"));
  connect(user, &Button::touchUpInside, this, [this] { userButtonClick(); });
  item->setRightBarButtonItem(new BarButtonItem(user));
}

void DoorLockHistoryViewController::layoutTitleView() {
  // A layout pass can come before viewWillAppear has built the title.
  if (!naviTitleButton_) return;
  QWidget* titleView = naviTitleButton_->parentWidget();
  QFont font;
  font.setPixelSize(20);
  const QFontMetrics metrics(font);
  const int textHeight = metrics.height();
  int textWidth = metrics.horizontalAdvance(naviTitle_);
  // The name before "record" may be long: the words take the bar's room less the arrow, and
  // the button shortens the name's middle where they need more.
  NavigationController* nav = navigationController();
  NavigationBar* bar = nav ? nav->navigationBar() : nullptr;
  // The bar's room is this screen's to use only while it is on top; otherwise the full width of
  // the words is kept. With words 300 wide, a text height of 24 and a room of 200, the words get
  // 200 - 24 - 10 = 166. In a very narrow bar they still keep a width equal to the text height.
  if (bar && nav->topViewController() == this)
    textWidth = std::max(textHeight, std::min(textWidth, bar->titleRoom().width() - textHeight - 10));
  titleView->resize(textWidth + textHeight + 10, textHeight);
  naviTitleButton_->setGeometry(titleView->rect());
  // The words take the first textWidth points, and the arrow takes the square right after them.
  naviTitleButton_->setTitleEdgeInsets({0, 0, double(textWidth), double(textHeight)});
  naviTitleButton_->setImageEdgeInsets({double(textWidth), 0, double(textHeight), double(textHeight)});
  // The bar places the view again at its new width.
  if (bar && nav->topViewController() == this) navigationItem()->setTitleView(titleView);
}

void DoorLockHistoryViewController::resetViewFrame(double duration) {
  // Layout passes may arrive before addSubViews has made the views.
  if (!tableview_) return;
  // The screen lies under the navigation bar: its height is the D of the layout.
  const int W = view()->width();
  const int D = view()->height();
  const QSize screen = Application::sharedApplication().mainScreenSize();
  // Taken from the orientation being turned to, not from which side the screen now reports as its
  // height: a screen of 800 by 1280 gives 1280 for portrait and 800 for landscape, in whatever
  // order the sides come.
  const int H = isGoingToPortrait_ ? std::max(screen.width(), screen.height()) : std::min(screen.width(), screen.height());
  const bool isLock = currentDeviceInfo_->deviceId() == kDoorLockDeviceId;
  const int buttonWidth = isLock ? W : W / 2;
  // The type button holds its words whole at their size (5 % of a low window cut their tops).
  const int buttonHeight = lintel::history::filterBarHeight(H);
  // The page bar holds its 32-point buttons whole where 0.08 of the table is lower than they
  // are (a phone turned wide); the table then ends where the bar begins.
  const int barHeight = std::max(kPageButtonSide, int(0.08 * 0.92 * D));
  // With D = 600 the bar is 44 high and the table min(552, 556) = 552. With D = 300 the bar is
  // held at 32 and the table is min(276, 268) = 268, so the two do not overlap. A view lower than
  // the bar gives 0 instead of a negative height.
  const int tableHeight = std::max(0, std::min(int(0.92 * D), D - barHeight));
  // The filter buttons take their frames at once: the type list follows its button by the kit's
  // rule (showDropDown), and a button that slid past the screen for a moment would close it.
  lintel::history::placeFrames({{startTimeButton_, QRect(0, 0, buttonWidth, buttonHeight)},
                                {typeButton_, QRect(W / 2, 0, W - W / 2 - kEdgeInset, buttonHeight)}},
                               0, this);
  // An open time list has to follow the new width; for a hidden one the call does nothing.
  placeTimeList();
  std::vector<std::pair<QWidget*, QRect>> frames = {
      {tableview_, QRect(0, 0, W, tableHeight)},
      {pageView_, QRect(0, D - barHeight, W, barHeight)},
      {pageDividerView_, QRect(0, 0, W, 1)},
      {pageNumLabel_, QRect((W - kPageLabelWidth) / 2, (barHeight - 32) / 2, kPageLabelWidth, 32)},
      {previousPageButton_, QRect((W - kPageLabelWidth) / 2 - kPageButtonSide, (barHeight - kPageButtonSide) / 2,
                                  kPageButtonSide, kPageButtonSide)},
      {nextPageButton_, QRect((W + kPageLabelWidth) / 2, (barHeight - kPageButtonSide) / 2, kPageButtonSide,
                              kPageButtonSide)},
  };
  lintel::history::placeFrames(frames, duration, this);
}

void DoorLockHistoryViewController::placeTimeList() {
  // The time list hangs from the navigation bar whose title opens it, across the screen, in the
  // kit's room for a drop-down (4 points from the window's edges), as high as its rows where
  // the room takes them.
  if (!timeTabbleView_ || timeTabbleView_->isHidden()) return;
  // The view begins at the bar's lower edge, so an anchor of no height at its top makes the list
  // hang directly from the bar.
  const int W = view()->width();
  timeTabbleView_->setGeometry(dropDownFrame(QRect(0, 0, W, 0),
                                             lintel::history::dropDownListHeight(int(kTimeKeys.size())),
                                             dropDownRoom(view())));
  timeTabbleView_->raise();
}

// --- the cloud ------------------------------------------------------------------------------------

Array DoorLockHistoryViewController::decodeLockEventAnswer(const QJsonObject& answer, const DeviceInfo& device) {
  Array records = DoorLockModel::sharedInstanced().decodeLockRows(answer, &device);
  newestFirstCapped(records);
  return records;
}

// Time, Value and ClusterID are parallel arrays: entry i of all three describes one alarm, and
// Time sets how many there are. An answer without Time gives no records.
Array DoorLockHistoryViewController::decodeLockAlarmAnswer(const QJsonObject& answer) {
  const QJsonArray times = answer.value("Time").toArray();
  const QJsonArray values = answer.value("Value").toArray();
  const QJsonArray clusters = answer.value("ClusterID").toArray();
  auto& tools = DoorLockTools::defaultTools();
  Array records;
  // Walks from the last entry to the first. As the later sort is stable, alarms with equal times
  // end up with the later entry of the answer on top. The index is signed, so an empty array
  // starts at -1 and the loop is skipped.
  for (qsizetype i = times.size() - 1; i >= 0; --i) {
    const std::int64_t cluster = lintel::doorlock::answerInteger(clusters.at(i));
    const std::int64_t code = lintel::doorlock::answerInteger(values.at(i));
    // Stays unset for rows that are not to be shown. The name hides the text() helper inside this
    // loop, which is why the localized string is fetched by its full name.
    std::optional<std::string> text;
    if (cluster == kClusterPower) {
      text = lintel::platform::localizedString("LowVoltageAlarm");
    } else if (cluster == kClusterLockEvents && code != 133 && code != 135) {
      // The lock's alarm table without its two door-closed codes.
      text = lintel::doorlock::lockAlarmText(code);
    }
    // Drops the rows without words: code 133 of the lock cluster leaves the text unset and ends
    // here, while the same code under the power cluster has become the low-voltage text.
    if (!text || text->empty()) continue;
    records.emplace_back(tools.setDictForDoorLockAlarmHistoryRecordWithAlarmType(*text, lintel::doorlock::answerText(times.at(i))));
  }
  newestFirstCapped(records);
  return records;
}

void DoorLockHistoryViewController::regetHistoryInfo() {
  DetailTabBarViewController* hub = lockRecordsHub();
  const QString user = hub ? hub->userName() : QString();
  const QString pass = hub ? hub->passWord() : QString();
  // Without both the user name and the password no cloud request is made. The gateway is asked for
  // its information instead, and the stored records stay on show.
  if (user.isEmpty() || pass.isEmpty()) {
    Toast::alertWithDefaultColorMSG(text("nouserpassCallback"));
    if (hub) {
      JNI_iOS_SDK* link = &hub->gatewayLink();
      dispatchGlobal(QueuePriority::Low, [link] { link->getGateWayInfo(); });
    }
    return;
  }
  // The answer handler holds its own share of the device, as it may run after the screen and its
  // member are gone.
  const std::shared_ptr<DeviceInfo> device = currentDeviceInfo_;
  QPointer<DoorLockHistoryViewController> self(this);
  // The fetched records are merged into the file even when the screen has gone; only the
  // reload needs the screen.
  auto answered = [device, self](const std::optional<lintel::sensor::GatewayCloudError>& error, int type,
                                 const std::optional<std::vector<ZqHistoryRecord>>&,
                                 const std::optional<QJsonValue>& answer) {
    // A failed request leaves the store and the list as they are; the other request goes on by
    // itself.
    if (error) {
      LINTEL_LOGW("doorlock", "history type %d of %u failed: %s", type, device->uId(), qPrintable(error->message));
      return;
    }
    if (!answer || !answer->isObject()) return;
    // The two request types answer in different shapes, so the type passed back with the answer
    // chooses the decoder.
    const Array records = type == LYHistoryManager::kDoorLock ? decodeLockEventAnswer(answer->toObject(), *device)
                                                              : decodeLockAlarmAnswer(answer->toObject());
    DoorLockTools::defaultTools().saveDoorLockHistoryFromRemoteData(records, *device);
    // The screen is touched on the main queue alone. The pointer is tested inside the posted step
    // because the screen may close during the delay.
    mainQueue().postAfter(kReloadAfterMerge, [self] {
      if (self) self->reloadTable();
    });
  };
  const std::uint32_t uid = device->uId();
  // Events and alarms are separate requests, and each merges its answer by itself, so neither
  // waits for the other.
  for (int type : {int(LYHistoryManager::kDoorLock), int(LYHistoryManager::kDoorLockAlarm)}) {
    dispatchGlobal(QueuePriority::Default, [uid, type, user, pass, answered] {
      // Asks from the date of index 4, the index that stands for all records, up to now, whatever
      // range is on show. That is why choosing another range needs no new request, just another
      // reading of the store.
      LYHistoryManager::defaultHistoryManager().getHistoryForDevice(
          uid, type, user, pass, *calculateDate(4, QDateTime::currentDateTime()), QDateTime::currentDateTimeUtc(),
          answered);
    });
  }
}

// --- pages ----------------------------------------------------------------------------------------

void DoorLockHistoryViewController::readFileInRange() {
  // Cleared first, so that a device with nothing stored leaves an empty list and not the rows of
  // an earlier reading.
  historyRecordDatasource_.clear();
  const auto stored = DoorLockTools::defaultTools().getLocalHistoryDataWithDeviceInfo(*currentDeviceInfo_);
  if (!stored) return;
  // Should there be no start for the index, 0 is used, which lets in every record with a time of 0
  // or later.
  const std::int64_t start = timeWithSelectedType(selectedTimeIndex_).value_or(QStringLiteral("0")).toLongLong();
  // The start itself belongs to the range, so a record at exactly midnight counts to the day it
  // opens. The order of the store is kept.
  for (const Value& record : *stored)
    if (timeOf(record) >= start) historyRecordDatasource_.push_back(record);
}

// Page 1 of 0 makes nextPage and previousPage return at once, and the next refresh that finds
// records begins on the first page.
void DoorLockHistoryViewController::showNothing() {
  totalPage_ = 0;
  currentPage_ = 1;
  if (pageNumLabel_) pageNumLabel_->hide();
  if (previousPageButton_) previousPageButton_->setEnabled(false);
  if (nextPageButton_) nextPageButton_->setEnabled(false);
  if (tableview_) tableview_->reloadData();
}

void DoorLockHistoryViewController::refreshTheTableview() {
  readFileInRange();
  if (historyRecordDatasource_.empty()) {
    showNothing();
    return;
  }
  const std::size_t n = std::min<std::size_t>(historyRecordDatasource_.size(), 0x7ffffff0);
  // Rounds up, so a last page that is partly filled counts too: at ten a page, 23 records give (23
  // + 9) / 10 = 3 pages, and 20 give 2.
  totalPage_ = int((n + kRecordsPerPage - 1) / kRecordsPerPage);
  // The page is kept across a refresh where it still exists: page 5 becomes 3 when three pages are
  // left. The empty list was dealt with above, so the upper bound is at least 1, as clamp
  // requires.
  currentPage_ = std::clamp(currentPage_, 1, totalPage_);
  setPageWithTotalPage(totalPage_, currentPage_);
  // setPageWithTotalPage sets the label and the next button but not this one.
  if (previousPageButton_) previousPageButton_->setEnabled(currentPage_ > 1);
  if (tableview_) tableview_->reloadData();
}

// Used after a cloud answer and after a choice of range, where an empty list needs a word to the
// user. The hub's refresh and the screen's appearing call refreshTheTableview and stay silent.
void DoorLockHistoryViewController::reloadTable() {
  refreshTheTableview();
  if (historyRecordDatasource_.empty()) Toast::alertWithDefaultColorMSG(text("noRelatedRecord"));
}

void DoorLockHistoryViewController::setPageWithTotalPage(int totalPage, int currentPage) {
  // The page views are made together in addSubViews, so this one test also covers the next button
  // below.
  if (!pageNumLabel_) return;
  pageNumLabel_->setText(QStringLiteral("%1/%2").arg(currentPage).arg(totalPage));
  pageNumLabel_->setHidden(totalPage == 0);
  // Enabled at 2/3, disabled at 3/3 and at 1/1.
  nextPageButton_->setEnabled(totalPage >= 2 && totalPage != currentPage);
}

Array DoorLockHistoryViewController::getCurrentDataSourceWithDataSource(const Array& records) const {
  return lintel::history::recordsOfPage(records, currentPage_, kRecordsPerPage);
}

// Turning a page does not read the store again: reloading the table makes it ask for its row
// count, and that call cuts the new page out of the records already held.
void DoorLockHistoryViewController::nextPage() {
  if (currentPage_ >= totalPage_) return;
  previousPageButton_->setEnabled(true);
  ++currentPage_;
  setPageWithTotalPage(totalPage_, currentPage_);
  tableview_->reloadData();
  if (currentPage_ == totalPage_) nextPageButton_->setEnabled(false);
}

void DoorLockHistoryViewController::previousPage() {
  if (currentPage_ <= 1) return;
  nextPageButton_->setEnabled(true);
  --currentPage_;
  setPageWithTotalPage(totalPage_, currentPage_);
  tableview_->reloadData();
  if (currentPage_ == 1) previousPageButton_->setEnabled(false);
}

// --- lists and buttons ----------------------------------------------------------------------------

void DoorLockHistoryViewController::startTimeButtonClick() {
  // The same tap target opens and closes the list. The rows are reloaded before it is shown.
  if (timeTabbleView_->isHidden()) {
    timeTabbleView_->reloadData();
    // Makes the list take taps again in case it was left letting them through.
    timeTabbleView_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    timeTabbleView_->show();
    // Must come after show(), because placeTimeList skips a hidden list.
    placeTimeList();
  } else {
    timeTabbleView_->hide();
  }
}

void DoorLockHistoryViewController::typeButtonClick() { lintel::history::toggleDropDownList(typeTabbleView_, typeButton_); }

void DoorLockHistoryViewController::userButtonClick() {
  if (!navigationController()) return;
  auto* users = new DoorLockUserManagerViewController;
  // The user screen shares this DeviceInfo and must have it before it is pushed.
  users->setCurrentDeviceInfo(currentDeviceInfo_);
  navigationController()->pushViewController(users, true);
}

void DoorLockHistoryViewController::comeBack() {
  if (navigationController()) navigationController()->popViewControllerAnimated(true);
}

// The lock's number is not compared: a refresh reads the records of this screen's own device
// again. Page and time range are kept as far as the records allow.
void DoorLockHistoryViewController::doorLock(std::uint32_t, bool isRefresh) {
  if (isRefresh) refreshTheTableview();
}

// --- tables ---------------------------------------------------------------------------------------

int DoorLockHistoryViewController::tableViewNumberOfRowsInSection(TableView* tv, int) {
  if (tv == timeTabbleView_) return int(timeDatasource_.size());
  if (tv == typeTabbleView_) return int(typeDatasource_.size());
  // The page is cut here, when the table asks for its row count, and the cells are then filled
  // from this copy. Whatever changes the page or the records must therefore reload the table.
  currentDataSource_ = getCurrentDataSourceWithDataSource(historyRecordDatasource_);
  // A page of ten rows fills the table down to the page bar and needs no line there; a shorter
  // one, say of seven, shows it.
  pageDividerView_->setHidden(currentDataSource_.size() == std::size_t(kRecordsPerPage));
  return int(currentDataSource_.size());
}

TableViewCell* DoorLockHistoryViewController::tableViewCellForRowAtIndexPath(TableView* tv, IndexPath ip) {
  if (tv == tableview_) {
    auto* cell =
        qobject_cast<DeviceHistoryCell*>(tv->dequeueReusableCellWithIdentifier(DeviceHistoryCell::kReuseIdentifier));
    // With no cell of this kind to reuse, a new one is made.
    if (!cell) cell = new DeviceHistoryCell;
    cell->setDeviceInfo(currentDeviceInfo_);
    // A row beyond the current page gets a cell that is not filled from any record.
    if (ip.row >= 0 && std::size_t(ip.row) < currentDataSource_.size())
      cell->fillWithDict(currentDataSource_[std::size_t(ip.row)].dictionary());
    return cell;
  }
  QString title;
  // The row is held within the time keys. A type row outside its list gives a cell without words.
  if (tv == timeTabbleView_)
    title = text(kTimeKeys[std::size_t(std::clamp(ip.row, 0, int(kTimeKeys.size()) - 1))]);
  else if (ip.row >= 0 && std::size_t(ip.row) < typeDatasource_.size())
    title = text(typeDatasource_[std::size_t(ip.row)].type);
  return lintel::history::dropDownListCell(tv, title);
}

double DoorLockHistoryViewController::tableViewHeightForRowAtIndexPath(TableView* tv, IndexPath) {
  if (tv == tableview_) return DeviceHistoryCell::heightInList(tv->height(), kRecordsPerPage);  // ten fill the table, or scroll
  return kListRowHeight;
}

void DoorLockHistoryViewController::tableViewDidSelectRowAtIndexPath(TableView* tv, IndexPath ip) {
  tv->deselectRowAtIndexPath(ip, true);
  if (tv == timeTabbleView_ && ip.row >= 0 && ip.row < int(kTimeKeys.size())) {
    // readFileInRange takes the range from this index, so it has to be set before reloadTable
    // below.
    selectedTimeIndex_ = ip.row;
    startTimeButton_->setTitle(text(kTimeKeys[std::size_t(ip.row)]));
    naviTitle_ = text(kTimeKeys[std::size_t(ip.row)]);
    // The bar's title shows the chosen range from now on, so the title view is built anew for the
    // new words.
    setTheNavigationView();
    // A new range starts on its first page.
    currentPage_ = 1;
    reloadTable();
    timeTabbleView_->hide();
  } else if (tv == typeTabbleView_ && ip.row >= 0 && std::size_t(ip.row) < typeDatasource_.size()) {
    const TypeEntry& entry = typeDatasource_[std::size_t(ip.row)];
    typeButton_->setTitle(text(entry.type));
    selectedHisType_ = entry.num;
    // A choice of type asks the cloud again, unlike a choice of time, which reads the store alone.
    regetHistoryInfo();
    typeTabbleView_->hide();
  }
}

/*
 * Shows a device's history as pages of records fetched from the cloud, filtered by a start time
 * and a history type. The device id and zone type fix which history types can be chosen; picking a
 * type or a time in a drop-down list sends a new request through regetHistoryInfo. Its answer goes
 * to showRecordsOrNothing, which stores the records in reverse order and works out the pages;
 * paging then works on the stored list without asking the cloud again. Three tables share this
 * object as data source and delegate, so the table callbacks first check which table is asking.
 * The views must be built before a request is sent or an answer shown.
 */
#include "MainInterface/DetailViewControllers/Device/DeviceHistoryViewController.h"

#include <algorithm>
#include <cmath>

#include "Common/LYHudView.h"
#include "Common/Toast.h"
#include "MainInterface/DetailViewControllers/Device/DeviceHistoryCell.h"
#include "MainInterface/DetailViewControllers/Device/HistoryLists.h"
#include "MainInterface/DetailViewControllers/Device/HistoryText.h"
#include "MainInterface/DetailViewControllers/Sensor/LYHistoryManager.h"
#include "app/ViewExtensions.h"
#include "platform/log.h"
#include "platform/qt/pictures.h"
#include "platform/queues.h"
#include "platform/ui/drop_down.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"

using namespace lintel::platform;
using lintel::history::kListRowHeight;
using lintel::history::text;

namespace {

constexpr int kPageBarHeight = 40;
constexpr int kPageLabelWidth = 200;
constexpr int kPageButtonSide = 32;

// A function-local static, built on first use and shared by every instance of this screen. It
// starts out empty, and rightButtonClick tests for that before calling it.
DeviceHistoryViewController::LockUserScreenMaker& lockUserScreenMaker() {
  static DeviceHistoryViewController::LockUserScreenMaker maker;
  return maker;
}

// `title` is a key that goes through text(), while the picture names are used as given. The button
// gets no parent here; the caller wraps it in a BarButtonItem.
Button* barButton(const char* name, const char* normal, const char* pressed, const char* title) {
  auto* b = new Button;
  b->setObjectName(name);
  b->setImage(imageNamed(normal, QSize(22, 22)), StateNormal);
  b->setImage(imageNamed(pressed, QSize(22, 22)), StateHighlighted);
  b->setTitle(text(title));
  b->setTitleColor(Qt::white);
  b->setFontSize(15);
  b->resize(70, 44);
  return b;
}

// Leaves the title unset, because buildViews sets it from the current selection. Frames come later
// from layoutViews.
Button* filterButton(const char* name, QWidget* parent) {
  auto* b = new Button(parent);
  b->setObjectName(name);
  b->setBackgroundImage(imageNamed("bg_button_normal"), StateNormal);
  b->setBackgroundImage(imageNamed("bg_button_gray"), StateHighlighted);
  b->setCornerRadius(5);
  b->setBorder(0.5, Qt::gray);
  b->setTitleColor(Qt::black);
  b->setFontSize(lintel::history::kFilterFontSize);
  return b;
}

}  // namespace

// A null device is replaced by an empty DeviceInfo, so the rest of the class dereferences
// currentDeviceInfo_ without a check. The type list is computed from currentDeviceInfo_, and
// members are initialised in the order of their declaration, so currentDeviceInfo_ has to stay
// declared before typeDatasource_.
DeviceHistoryViewController::DeviceHistoryViewController(std::shared_ptr<DeviceInfo> device, HistoryAccount account,
                                                         QObject* parent)
    : ZqDefaultViewController(parent),
      currentDeviceInfo_(device ? std::move(device) : std::make_shared<DeviceInfo>()),
      account_(std::move(account)),
      typeDatasource_(typeListForDevice(currentDeviceInfo_->deviceId(), currentDeviceInfo_->zoneType())) {
  // The first entry is the initial choice, matching the title buildViews gives the type button.
  // With an empty list selectedHisType_ keeps its initial value.
  if (!typeDatasource_.empty()) selectedHisType_ = typeDatasource_.front().num;
  // Holds the untranslated keys; text() is applied when a row or the button title is drawn.
  for (const char* key : kTimeKeys) timeDatasource_.append(QString::fromLatin1(key));
}

DeviceHistoryViewController::~DeviceHistoryViewController() = default;

void DeviceHistoryViewController::setLockUserScreenMaker(LockUserScreenMaker maker) {
  lockUserScreenMaker() = std::move(maker);
}

// The order of each list matters: its front is the type requested when the screen opens, and a row
// of the type list is an index into it. `num` goes into the request, `type` is the key of the
// shown words. For 0x000A the list starts with battery, so the first request asks for type 4, not
// for lock type 8.
std::vector<DeviceHistoryViewController::TypeEntry> DeviceHistoryViewController::typeListForDevice(
    std::uint16_t deviceId, std::uint16_t zoneType) {
  const TypeEntry temperature{1, "temperatureHis"}, humidity{2, "humidityHis"}, zone{3, "CIEHis"},
      battery{4, "BatteryHis"}, batteryAlarm{5, "BatteryAlarmHis"}, lock{8, "doorlockHis"};
  switch (deviceId) {
    case 0x0301: return {temperature, humidity};
    case 0x0302: return {temperature, humidity, zone, battery, batteryAlarm};
    case 0x0060:
    case 0x0106:
    case 0x0107:
    case 0x0308:
    case 0x0309:
    case 0x0310: return {zone, battery, batteryAlarm};
    // This id alone also depends on the zone type: zone type 13 gives zone, battery and battery
    // alarm, while a zone type not listed here gives an empty list.
    case 0x0402:
      switch (zoneType) {
        case 13:
        case 21:
        case 40:
        case 42:
        case 43:
        case 44:
        case 45:
        case 271:
        case 277:
        case 541:
        case 0x8000: return {zone, battery, batteryAlarm};
        default: return {};
      }
    case 0x0403: return {batteryAlarm};
    case 0x000A: return {battery, batteryAlarm, lock};
    default: return {};
  }
}

// Turns a row of the time list into the start of the requested period; the end is the moment of
// the request. With `now` at 10:30 on the 15th, index 0 gives 09:30, 1 gives midnight of the 15th,
// 2 midnight of the 14th (so yesterday and today together) and 3 midnight of the 1st. Index 4
// reaches back to 1970, and other values give nullopt.
std::optional<QDateTime> DeviceHistoryViewController::calculateDate(std::int64_t index, const QDateTime& now) {
  // Day starts are calendar midnights in local time, right also on days when the clock
  // changes; an hour ago is 3600 s ago.
  const QDate today = now.toLocalTime().date();
  switch (index) {
    case 0: return now.addSecs(-3600);
    case 1: return QDateTime(today, QTime(0, 0), Qt::LocalTime);
    case 2: return QDateTime(today.addDays(-1), QTime(0, 0), Qt::LocalTime);
    case 3: return QDateTime(QDate(today.year(), today.month(), 1), QTime(0, 0), Qt::LocalTime);
    case 4: return QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    default: return std::nullopt;
  }
}

std::optional<QDateTime> DeviceHistoryViewController::calculateDate(std::int64_t index) const {
  return calculateDate(index, QDateTime::currentDateTime());
}

// buildViews comes before regetHistoryInfo, because the answer handler uses the page label, the
// page buttons and the table without checking them.
void DeviceHistoryViewController::viewDidLoad() {
  ZqDefaultViewController::viewDidLoad();
  auto* v = view();
  v->setAutoFillBackground(true);
  QPalette p = v->palette();
  p.setColor(QPalette::Window, Qt::white);
  v->setPalette(p);
  buildViews();
  regetHistoryInfo();
}

// Runs at each appearance, so the navigation buttons are created anew each time. The reload
// follows the layout because row heights are derived from the table's height.
void DeviceHistoryViewController::viewWillAppear(bool animated) {
  ZqDefaultViewController::viewWillAppear(animated);
  setNavigationItems();
  layoutViews(0);
  historyTableView_->reloadData();
}

void DeviceHistoryViewController::viewDidLayoutSubviews() {
  ZqDefaultViewController::viewDidLayoutSubviews();
  layoutViews(rotationDuration_);
  // The duration serves one layout pass only; without the reset, later passes that have nothing to
  // do with a rotation would be animated too.
  rotationDuration_ = 0;
}

void DeviceHistoryViewController::resetViewBoundsToAdaptToNewOrientationWithOrientation(InterfaceOrientation o,
                                                                                        double duration) {
  ZqDefaultViewController::resetViewBoundsToAdaptToNewOrientationWithOrientation(o, duration);
  // The views move once the screen has its new size (viewDidLayoutSubviews), over the
  // rotation's duration.
  rotationDuration_ = duration;
}

// Creates the views without frames, which layoutViews sets. Creation order is also stacking order:
// later siblings lie above earlier ones, so the two drop-down lists must stay last.
void DeviceHistoryViewController::buildViews() {
  QWidget* v = view();
  topBar_ = new View(v);
  topBar_->setObjectName("topBar");
  startTimeButton_ = filterButton("startTimeButton", topBar_);
  startTimeButton_->setTitle(text(kTimeKeys[static_cast<std::size_t>(selectedTimeIndex_)]));
  connect(startTimeButton_, &Button::touchUpInside, this, [this] { startTimeButtonClick(); });
  typeButton_ = filterButton("typeButton", topBar_);
  // A device without history types leaves this button without a title, and its list has no rows.
  if (!typeDatasource_.empty()) typeButton_->setTitle(text(typeDatasource_.front().type));
  connect(typeButton_, &Button::touchUpInside, this, [this] { typeButtonClick(); });

  historyTableView_ = new TableView(TableViewStyle::Plain, v);
  historyTableView_->setObjectName("historyTableView");
  // Rows take no selection; the list scrolls (wheel and drag) where ten rows of their least
  // height are more than it shows.
  historyTableView_->setAllowsSelection(false);
  historyTableView_->setDataSource(this);
  historyTableView_->setDelegate(this);

  pageBar_ = new View(v);
  pageBar_->setObjectName("pageBar");
  lineView_ = new View(pageBar_);
  lineView_->setObjectName("lineView");
  lineView_->setBackgroundColor(QColor(0xC8, 0xC8, 0xCC));
  pageLabel_ = new Label(pageBar_);
  pageLabel_->setObjectName("pageLabel");
  pageLabel_->setAlignment(Qt::AlignCenter);
  pageLabel_->hide();
  previousPageButton_ = new Button(pageBar_);
  previousPageButton_->setObjectName("previousPageButton");
  previousPageButton_->setImage(imageNamed("previous_page", QSize(kPageButtonSide, kPageButtonSide)), StateNormal);
  previousPageButton_->setImage(imageNamed("previous_page_selected", QSize(kPageButtonSide, kPageButtonSide)),
                                StateHighlighted);
  // Both page buttons stay disabled until an answer with records reaches setPageWithTotalPage.
  previousPageButton_->setEnabled(false);
  connect(previousPageButton_, &Button::touchUpInside, this, [this] { previousPage(); });
  nextPageButton_ = new Button(pageBar_);
  nextPageButton_->setObjectName("nextPageButton");
  nextPageButton_->setImage(imageNamed("next_page", QSize(kPageButtonSide, kPageButtonSide)), StateNormal);
  nextPageButton_->setEnabled(false);
  connect(nextPageButton_, &Button::touchUpInside, this, [this] { nextPage(); });

  // The drop-down lists lie over everything else.
  timeTableView_ = lintel::history::dropDownList("timeTableView", v, this, this);
  typeTableView_ = lintel::history::dropDownList("typeTableView", v, this, this);
}

// Hides the built-in back button and puts its own in place, which leads to comeBack.
void DeviceHistoryViewController::setNavigationItems() {
  NavigationItem* item = navigationItem();
  item->setTitle(text("deviceHistory"));
  item->setHidesBackButton(true);
  Button* back = barButton("comeBackButton", "icon_back_normal", "icon_back_pressed", "goback");
  connect(back, &Button::touchUpInside, this, [this] { comeBack(); });
  item->setLeftBarButtonItem(new BarButtonItem(back));
  Button* user = barButtonOnPicture("rightButton", "icon_setting_normal", "icon_setting_pressed", text("user"));
  connect(user, &Button::touchUpInside, this, [this] { rightButtonClick(); });
  item->setRightBarButtonItem(new BarButtonItem(user));
}

void DeviceHistoryViewController::layoutViews(double duration) {
  // The layout callbacks can only place views that exist, so a call before buildViews does
  // nothing.
  if (!topBar_) return;
  const QSize size = view()->size();
  const int W = size.width();
  const int H = size.height();
  // The filter bar holds its words whole at their size (5 % of a low window cut their tops).
  const int topH = lintel::history::filterBarHeight(Application::sharedApplication().mainScreenSize().height());
  // With an odd width the spare pixel goes to the type button: W = 401 gives 200 for the time
  // button and 201 for the type button, with no gap between them.
  const int half = W / 2;
  // The filter bar takes its frames at once: the drop-down lists follow their buttons by the
  // kit's rule (showDropDown), and a button that slid past its bar for a moment would close its
  // list.
  lintel::history::placeFrames({{topBar_, QRect(0, 0, W, topH)},
                                {startTimeButton_, QRect(0, 0, half, topH)},
                                {typeButton_, QRect(half, 0, W - half, topH)}},
                               0, this);
  // The records begin 4 points below the filter buttons: a low row's first line lies near its
  // top, and it keeps that gap from the buttons' faces.
  constexpr int kBelowFilters = 4;
  // The page label is centred and the buttons touch its sides: at W = 400 the label spans 100 to
  // 300, the previous button starts at 68 and the next button at 300. The table gets what the two
  // bars leave: with H = 600 and topH = 44 it starts at 48 and is 512 high. The max keeps that
  // height from going negative in a very low window. Frames of the label, line and buttons are
  // relative to pageBar_.
  std::vector<std::pair<QWidget*, QRect>> frames = {
      {historyTableView_, QRect(0, topH + kBelowFilters, W, std::max(0, H - topH - kBelowFilters - kPageBarHeight))},
      {pageBar_, QRect(0, H - kPageBarHeight, W, kPageBarHeight)},
      {lineView_, QRect(0, 0, W, 1)},
      {pageLabel_, QRect((W - kPageLabelWidth) / 2, (kPageBarHeight - 30) / 2, kPageLabelWidth, 30)},
      {previousPageButton_, QRect((W - kPageLabelWidth) / 2 - kPageButtonSide, (kPageBarHeight - kPageButtonSide) / 2,
                                  kPageButtonSide, kPageButtonSide)},
      {nextPageButton_, QRect((W + kPageLabelWidth) / 2, (kPageBarHeight - kPageButtonSide) / 2, kPageButtonSide,
                              kPageButtonSide)},
  };
  lintel::history::placeFrames(frames, duration, this);
}

// Asks for the records of the selected type and time. The account is read afresh on each call. If
// either half is empty, or there is no account source, the user gets a message, the gateway info
// is requested in the background and no history request is sent; the shown records stay.
void DeviceHistoryViewController::regetHistoryInfo() {
  if (historyTableView_) historyTableView_->reloadData();
  const QPair<QString, QString> account = account_.current ? account_.current() : QPair<QString, QString>();
  if (account.first.isEmpty() || account.second.isEmpty()) {
    Toast::alertWithDefaultColorMSG(text("nouserpassCallback"));
    if (account_.requestGatewayInfo) dispatchGlobal(QueuePriority::Low, account_.requestGatewayInfo);
    return;
  }
  LYHudView::defaultHudView()->showHUDWithText(text("pleWait"), LYHudView::Loading, false, Qt::black);
  // Each request takes the next number, and only the answer carrying the latest one is used. If
  // request 5 asks for temperature and the user then picks humidity as request 6, a late answer to
  // 5 is dropped instead of replacing the humidity rows.
  const std::uint64_t serial = ++requestSerial_;
  // The answer may arrive after this screen is gone; a QPointer turns null when its object is
  // deleted, which the handler checks first.
  QPointer<DeviceHistoryViewController> self(this);
  // The start date is dereferenced without a check, so selectedTimeIndex_ must stay within 0 to 4,
  // the range calculateDate knows.
  LYHistoryManager::defaultHistoryManager().getHistoryForDevice(
      currentDeviceInfo_->uId(), selectedHisType_, account.first, account.second, *calculateDate(selectedTimeIndex_),
      QDateTime::currentDateTime(),
      [self, serial](const std::optional<lintel::sensor::GatewayCloudError>& error, int type,
                     const std::optional<std::vector<ZqHistoryRecord>>& records, const std::optional<QJsonValue>&) {
        if (!self) return;
        if (serial != self->requestSerial_) {
          LINTEL_LOGI("history", "an older answer (type %d) came after a newer request: dropped", type);
          return;
        }
        // Comes after the serial check, so that a dropped answer does not take away the waiting
        // message of the newer request.
        LYHudView::defaultHudView()->showHUDWithText(QString(), LYHudView::Dismiss, false, Qt::transparent);
        if (error) {
          // The list stays as it was; the user learns that the cloud was not reached.
          Toast::alertWithDefaultColorMSG(text("historyRequestFailed"));
          return;
        }
        self->showRecordsOrNothing(type, records);
      });
}

// Replaces the stored records with those of an accepted answer and redraws the table. A missing
// and an empty list are treated alike.
void DeviceHistoryViewController::showRecordsOrNothing(int type,
                                                       const std::optional<std::vector<ZqHistoryRecord>>& records) {
  if (!records || records->empty()) {
    // Nothing to show: the list empties, so that no rows of an earlier type stay under the
    // newly chosen one.
    Toast::alertWithDefaultColorMSG(text("noRelatedRecord"));
    historyRecordDatasource_.clear();
    // The same state as before a first answer: with 0 pages and page 1, nextPage and previousPage
    // both return at once.
    totalPage_ = 0;
    currentPage_ = 1;
    pageLabel_->hide();
    previousPageButton_->setEnabled(false);
    nextPageButton_->setEnabled(false);
    historyTableView_->reloadData();
    return;
  }
  // Reversed copy: the last record of the answer becomes the first row of page 1.
  historyRecordDatasource_.assign(records->rbegin(), records->rend());
  // The cap keeps the rounding up below from overflowing an int. With ten records to a page, 23
  // records give (23 + 9) / 10 = 3 pages and 20 give 2.
  const int n = int(std::min<std::size_t>(historyRecordDatasource_.size(), 0x7fffffff - 9));
  totalPage_ = (n + kRecordsPerPage - 1) / kRecordsPerPage;
  // Only an answer of another type goes back to page 1. A refresh, or a new time with the same
  // type, keeps the user's page.
  if (type != currentHistoryType_) {
    currentHistoryType_ = static_cast<std::uint8_t>(type);
    currentPage_ = 1;
  }
  // A kept page may no longer exist: page 5 becomes page 2 when the new answer fills only two. The
  // list is not empty here, so totalPage_ is at least 1 and the clamp range is valid.
  currentPage_ = std::clamp(currentPage_, 1, totalPage_);
  setPageWithTotalPage(totalPage_, currentPage_);
  historyTableView_->reloadData();
}

std::vector<ZqHistoryRecord> DeviceHistoryViewController::getCurrentDataSourceWithDataSource(
    const std::vector<ZqHistoryRecord>& records) const {
  return lintel::history::recordsOfPage(records, currentPage_, kRecordsPerPage);
}

// Only updates the page bar; callers change currentPage_ themselves and reload the table. Page 2
// of 3 enables both buttons, page 1 of 1 neither.
void DeviceHistoryViewController::setPageWithTotalPage(int totalPage, int currentPage) {
  pageLabel_->setText(QStringLiteral("%1/%2").arg(currentPage).arg(totalPage));
  pageLabel_->setVisible(totalPage != 0);
  nextPageButton_->setEnabled(totalPage >= 2 && currentPage < totalPage);
  previousPageButton_->setEnabled(currentPage > 1);
}

// Moves within the stored records. The check repeats the button's enabled state, so currentPage_
// cannot pass totalPage_ even if this is called directly.
void DeviceHistoryViewController::nextPage() {
  if (currentPage_ >= totalPage_) return;
  ++currentPage_;
  setPageWithTotalPage(totalPage_, currentPage_);
  historyTableView_->reloadData();
}

void DeviceHistoryViewController::previousPage() {
  if (currentPage_ <= 1) return;
  --currentPage_;
  setPageWithTotalPage(totalPage_, currentPage_);
  historyTableView_->reloadData();
}

void DeviceHistoryViewController::startTimeButtonClick() {
  lintel::history::toggleDropDownList(timeTableView_, startTimeButton_);
}

void DeviceHistoryViewController::typeButtonClick() { lintel::history::toggleDropDownList(typeTableView_, typeButton_); }

// The maker is looked up at each press, so one set after this screen was created still counts.
// Without a maker, or if it returns null, the press is only logged.
void DeviceHistoryViewController::rightButtonClick() {
  const LockUserScreenMaker& maker = lockUserScreenMaker();
  ViewController* screen = maker ? maker(currentDeviceInfo_) : nullptr;
  if (!screen || !navigationController()) {
    LINTEL_LOGW("history", "no lock-user list to open for %u", currentDeviceInfo_->uId());
    return;
  }
  navigationController()->pushViewController(screen, true);
}

void DeviceHistoryViewController::comeBack() {
  if (navigationController()) navigationController()->popViewControllerAnimated(true);
}

// The first argument is ignored. A refresh asks again with the current type and time.
void DeviceHistoryViewController::doorLock(std::uint32_t, bool isRefresh) {
  if (isRefresh) regetHistoryInfo();
}

int DeviceHistoryViewController::tableViewNumberOfRowsInSection(TableView* tv, int) {
  if (tv == timeTableView_) return int(timeDatasource_.size());
  if (tv == typeTableView_) return int(typeDatasource_.size());
  // Cuts out the current page here, and the cells are then filled from this copy. After a change
  // of page or records the table must therefore be reloaded, so that rows are counted again before
  // cells are made.
  currentDataSource_ = getCurrentDataSourceWithDataSource(historyRecordDatasource_);
  // The line at the top of the page bar shows only under a page that is not full; ten rows hide
  // it, three rows show it.
  lineView_->setHidden(currentDataSource_.size() == kRecordsPerPage);
  return int(currentDataSource_.size());
}

TableViewCell* DeviceHistoryViewController::tableViewCellForRowAtIndexPath(TableView* tv, IndexPath ip) {
  if (tv == historyTableView_) {
    // The cast gives null both when no cell is waiting for reuse and when the cell is of another
    // class; a new one is made in either case.
    auto* cell = qobject_cast<DeviceHistoryCell*>(tv->dequeueReusableCellWithIdentifier(DeviceHistoryCell::kReuseIdentifier));
    if (!cell) cell = new DeviceHistoryCell;
    cell->setDeviceInfo(currentDeviceInfo_);
    if (ip.row >= 0 && std::size_t(ip.row) < currentDataSource_.size())
      // Rows are drawn with the type of the answer that brought them.
      cell->fillWithUID(currentDeviceInfo_->uId(), currentDeviceInfo_->deviceId(), currentDeviceInfo_->zoneType(),
                        currentDataSource_[std::size_t(ip.row)], currentHistoryType_);
    return cell;
  }
  // The clamp keeps the row inside the time keys. The type list uses at(), which throws on a row
  // outside the list, so its row count must match typeDatasource_.
  return lintel::history::dropDownListCell(tv, tv == timeTableView_
                                                   ? text(kTimeKeys[std::size_t(std::clamp(ip.row, 0, 4))])
                                                   : text(typeDatasource_.at(std::size_t(ip.row)).type));
}

double DeviceHistoryViewController::tableViewHeightForRowAtIndexPath(TableView* tv, IndexPath) {
  // A table 512 high gives rows of 51; one 300 high would give 30, so the least height of 50
  // applies and the list scrolls.
  if (tv == historyTableView_) return DeviceHistoryCell::heightInList(tv->height(), kRecordsPerPage);  // ten fill the table, or scroll
  return kListRowHeight;
}

// The selection is stored before regetHistoryInfo, which reads it. currentHistoryType_ is left
// alone: until the answer arrives the old rows stay and must be drawn with their own type. Picking
// the entry already selected sends the request again.
void DeviceHistoryViewController::tableViewDidSelectRowAtIndexPath(TableView* tv, IndexPath ip) {
  if (tv == timeTableView_ && ip.row >= 0 && ip.row < int(kTimeKeys.size())) {
    selectedTimeIndex_ = ip.row;
    startTimeButton_->setTitle(text(kTimeKeys[std::size_t(ip.row)]));
    regetHistoryInfo();
    timeTableView_->hide();
  } else if (tv == typeTableView_ && ip.row >= 0 && std::size_t(ip.row) < typeDatasource_.size()) {
    const TypeEntry& entry = typeDatasource_[std::size_t(ip.row)];
    typeButton_->setTitle(text(entry.type));
    selectedHisType_ = entry.num;
    regetHistoryInfo();
    typeTableView_->hide();
  }
  tv->deselectRowAtIndexPath(ip, false);
}

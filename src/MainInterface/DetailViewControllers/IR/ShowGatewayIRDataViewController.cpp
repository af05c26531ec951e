/*
 * Shows the hub's infrared codes as a table and acts on a tap according to currentType_: Select
 * builds a scene step for the delegate and leaves, Manage asks and then deletes. The rows are read
 * straight from the hub's array, so a change to that array has to be followed by reload(). A pull
 * sends its request from a background queue, and new data is announced through
 * updateTheGatewayData(). Work on the list and the screen comes back to the main queue, where a
 * QPointer tells whether the controller still exists.
 */
#include "MainInterface/DetailViewControllers/IR/ShowGatewayIRDataViewController.h"

#include <algorithm>

#include "MainInterface/DefaultHub.h"
#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/DetailViewControllers/IR/ShowIRDevicesViewController.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/log.h"
#include "platform/qt/pictures.h"
#include "platform/queues.h"
#include "platform/ui/navigation_controller.h"

using namespace lintel::platform;
using ir_screens::text;

// Adjusts what the base layout has placed, so that has to run first. In a row 320 wide and 44 high
// the picture takes x 5 to 49 and the words start at 55; a number at x 240 leaves the name 240 - 8
// - 55 = 177 of width.
void GatewayIRCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const int h = height();
  const int s = std::min(width(), h);
  const int textX = textLabel()->x();
  imageView()->setGeometry(5, (h - s) / 2, s, s);
  // The words start one gap right of the picture's edge (the picture fills its square).
  const int wordsX = 5 + s + kWordsGap;
  // Whether the number shows, not whether it is on screen now: the first layout of a row comes
  // before the row is shown.
  const bool detailBeside = !detailTextLabel()->isHidden() && detailTextLabel()->x() != textX;
  // A number with the same x as the name is not beside it, so it moves along to the new left edge.
  // textX was read before anything moved, which keeps this comparison valid.
  if (!detailBeside && detailTextLabel()->x() == textX) detailTextLabel()->move(wordsX, detailTextLabel()->y());
  // The name takes the room up to its number (or the row's margin), not only its first place's.
  const int right = detailBeside ? detailTextLabel()->x() - 8 : contentView()->width() - 15;
  textLabel()->setGeometry(wordsX, textLabel()->y(), std::max(0, right - wordsX), textLabel()->height());
}

ShowGatewayIRDataViewController::ShowGatewayIRDataViewController(std::uint8_t type, SelectIRDataIDDelegate* delegate,
                                                                 QObject* parent)
    : IRListViewController(parent), currentType_(type) {
  delegate_.set(delegate);
  setTitle(text("gatewayIRDataList"));
}

ShowGatewayIRDataViewController::~ShowGatewayIRDataViewController() {
  // The back button gives the role back already; this covers a controller that ends in another
  // way, so that the hub does not keep a deleted delegate.
  hub()->giveBackGatewayIRDataDelegate(this);
}

// Returns the hub's own array, not a copy, so an index or reference into it holds only until the
// hub's list changes.
std::vector<std::shared_ptr<IRDataInfo>>& ShowGatewayIRDataViewController::theDatasourceArray() const {
  return hub()->allTheIRDataArray();
}

void ShowGatewayIRDataViewController::viewDidLoad() {
  IRListViewController::viewDidLoad();
  if (currentType_ == Manage) {
    setEditBarButton("添加红外数据", [this] { editButtonClidk(); });
  }
  TableView* table = loadTheTableView();
  table->setDataSource(this);
  table->setDelegate(this);
  table->reloadData();
  RefreshControl* header = table->addHeaderRefresh([this] { regetGatewayIRData(); });
  header->setDateKey("theTableViewDevice");
  header->setTexts(text("pullToRefreshGTIR"), text("releaseToRefresh"), text("isRefreshing"));
  hub()->setGatewayIRDataDelegate(this);
}

void ShowGatewayIRDataViewController::viewWillAppear(bool animated) {
  IRListViewController::viewWillAppear(animated);
  reload();
}

bool ShowGatewayIRDataViewController::navigationShouldPopOnBackButton() {
  hub()->giveBackGatewayIRDataDelegate(this);
  return true;
}

void ShowGatewayIRDataViewController::reload() {
  if (tableView()) tableView()->reloadData();
  emit gatewayDataReloaded();
}

void ShowGatewayIRDataViewController::updateTheGatewayData() { reload(); }

void ShowGatewayIRDataViewController::editButtonClidk() {
  if (auto* nav = navigationController()) nav->pushViewController(new ShowIRDevicesViewController(this), true);
}

// Sends a request unless pacing_ is still set from the last one. The header stops after 2 s
// whether or not an answer has come, since the rows are reloaded separately by
// updateTheGatewayData().
void ShowGatewayIRDataViewController::regetGatewayIRData() {
  RefreshControl* header = tableView() ? tableView()->refreshHeader() : nullptr;
  if (pacing_) {
    // Asked too soon after the last request: nothing is sent, and the header stops at once.
    if (header) header->endRefreshing();
    return;
  }
  pacing_ = true;
  timerCount_ = 0;
  // Gives this chain of ticks its own number; a tick that carries an older one ends at the first
  // test in timerTick().
  const std::uint64_t generation = ++timerGeneration_;
  QPointer<ShowGatewayIRDataViewController> self(this);
  mainQueue().postAfter(Millis(1000), [self, generation] {
    if (self) self->timerTick(generation);
  });
  dispatchGlobal([] { JNI_iOS_SDK::defaultJNI_iOS_SDK().getAllIRDataName(); });
  mainQueue().postAfter(Millis(2000), [self] {
    if (self && self->tableView() && self->tableView()->refreshHeader()) self->tableView()->refreshHeader()->endRefreshing();
  });
}

// Books its own next tick for as long as pacing_ holds. The count is 0 at the first tick and 10 at
// the eleventh, which is above 9 and lets pulls through again. The increment then leaves 1, and
// the next accepted pull sets it back to 0.
void ShowGatewayIRDataViewController::timerTick(std::uint64_t generation) {
  if (generation != timerGeneration_ || !pacing_) return;
  if (timerCount_ > 9) {
    timerCount_ = 0;
    pacing_ = false;
  }
  ++timerCount_;
  if (!pacing_) return;
  QPointer<ShowGatewayIRDataViewController> self(this);
  mainQueue().postAfter(Millis(1000), [self, generation] {
    if (self) self->timerTick(generation);
  });
}

int ShowGatewayIRDataViewController::tableViewNumberOfRowsInSection(TableView*, int) {
  return int(theDatasourceArray().size());
}

TableViewCell* ShowGatewayIRDataViewController::tableViewCellForRowAtIndexPath(TableView* tv, IndexPath ip) {
  auto* cell = tv->dequeueReusableCellWithIdentifier("showGWIRDevCellid");
  if (!cell) {
    cell = new GatewayIRCell(TableViewCell::StyleValue1, "showGWIRDevCellid");
    ir_screens::showsAName(cell->textLabel());
  }
  const auto& list = theDatasourceArray();
  if (ip.row < 0 || std::size_t(ip.row) >= list.size() || !list[std::size_t(ip.row)]) return cell;
  const auto& code = list[std::size_t(ip.row)];
  cell->imageView()->setImageNamed("gateway_IR_data_image");
  cell->textLabel()->setText(QString::fromStdString(code->IRDataName().value_or("")));
  cell->detailTextLabel()->setText(ir_screens::formatted("irdataNum", {QString::number(code->IRDataID())}));
  // A reused row keeps its size: its name and number are placed again for their new texts.
  cell->layoutSubviews();
  return cell;
}

void ShowGatewayIRDataViewController::tableViewDidSelectRowAtIndexPath(TableView* tv, IndexPath ip) {
  tv->deselectRowAtIndexPath(ip, true);
  const auto& list = theDatasourceArray();
  if (ip.row < 0 || std::size_t(ip.row) >= list.size() || !list[std::size_t(ip.row)]) return;
  // Copies the shared pointer, so the entry stays alive if the hub's array changes while the tap
  // is handled.
  const auto code = list[std::size_t(ip.row)];
  if (currentType_ == Select) {
    auto* d = delegate_.get();
    if (!d) return;
    // One code per visit: the chooser is leaving after the first (a double click adds no second).
    if (NavigationController* nav = navigationController(); nav && nav->topViewController() != this) return;
    auto step = std::make_shared<SenceData>();
    // 0x0161 is the same number by which ShowIRDevicesViewController picks out transponders; the
    // step names the device by its UID and the code by its id.
    step->setSenceDataByUID(code->deviceUID(), 0x0161, 0, 0, 0, 0, code->IRDataID(), 0);
    d->sureToChooseIRData(step);
    if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
    return;
  }
  if (currentType_ != Manage) return;
  // Keeps the entry rather than its row number, because the rows may shift before the user
  // answers.
  selectedEntry_ = code;
  auto* alert = new AlertView(text("sureToDelete"), QString(), this, text("cancel"), {text("delete")});
  deleteAlert_ = alert;
  alert->show();
}

// Empties selectedEntry_ whatever the answer, so one tap can lead to one deletion at most. Button
// 1 is delete; cancel ends here.
void ShowGatewayIRDataViewController::alertViewClickedButtonAtIndex(AlertView*, int buttonIndex) {
  auto code = std::move(selectedEntry_);
  selectedEntry_.reset();
  if (buttonIndex != 1 || !code) return;
  QPointer<ShowGatewayIRDataViewController> self(this);
  dispatchGlobal([self, code] {
    // Runs off the main queue so that the screen does not wait for it; a result of 0 or less
    // counts as failure and leaves the list alone.
    const int result = JNI_iOS_SDK::defaultJNI_iOS_SDK().removeIRDataByIRDataInfo(*code);
    mainQueue().post([self, code, result] {
      if (result <= 0) {
        ir_screens::toast(text("deleteFailed"));
        return;
      }
      ir_screens::toast(text("deleteSuccess"));
      auto& list = hub()->allTheIRDataArray();
      // Compares pointers, so nothing is erased if the hub has meanwhile replaced the entry with a
      // new object. This comes before the test of self because the hub's list must lose the code
      // even when the screen is gone.
      list.erase(std::remove(list.begin(), list.end(), code), list.end());
      if (!self) return;
      if (list.empty()) {
        if (auto* nav = self->navigationController()) nav->popViewControllerAnimated(true);
      } else {
        self->reload();
      }
    });
  });
}

/*
 * Shows a saved device's keys as table rows and turns a tap on a row into a gateway store. The key
 * names are read once, when the view loads, and that list sets the row count; whether a key can be
 * stored is asked of the device again for each row drawn and each tap. Rows count from 0 and key
 * tags from 1, so row 0 is tag 1. The device and transponder are held weakly and locked at each
 * use, so either may go away while the screen is open. A tap runs its checks here, then hands the
 * gateway call to a background queue.
 */
#include "MainInterface/DetailViewControllers/IR/SceneIRBtnViewController.h"

#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/DetailViewControllers/IR/IRGatewayCodeRules.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/log.h"
#include "platform/qt/pictures.h"
#include "platform/queues.h"
#include "platform/ui/navigation_controller.h"

using namespace lintel::platform;
using ir_screens::text;

namespace {

// A key of the pad: its picture stretched over the row and its name centred on it.
class IRKeyCell : public TableViewCell {
 public:
  using TableViewCell::TableViewCell;
  void layoutSubviews() override {
    // The base class lays out first, so that the frames set below replace its own.
    TableViewCell::layoutSubviews();
    const QRect whole = contentView()->rect();
    imageView()->setGeometry(whole.adjusted(8, 2, -8, -2));
    // The picture covers nearly the whole row and must lie beneath the key's label.
    imageView()->lower();
    for (auto* label : contentView()->findChildren<Label*>("keyLabel", Qt::FindDirectChildrenOnly))
      label->setGeometry(whole.left(), 0, whole.width(), 40);
    textLabel()->hide();
  }
};

}  // namespace

SceneIRBtnViewController::SceneIRBtnViewController(const std::shared_ptr<IRDeviceInformation>& device,
                                                   const std::shared_ptr<DeviceInfo>& transponder,
                                                   ZqDefaultViewController* theViewController)
    : theIRDeviceInfo_(device), theDeviceInfo_(transponder), theViewController_(theViewController) {
  setTitle(text("IRbtnList"));
}

void SceneIRBtnViewController::viewDidLoad() {
  IRListViewController::viewDidLoad();
  loadTheBtnName();
  TableView* table = loadTheTableView();
  table->setDataSource(this);
  table->setDelegate(this);
  // Comes after the names are loaded and the data source is set, since the row count is taken from
  // the names.
  table->reloadData();
}

void SceneIRBtnViewController::loadTheBtnName() {
  // Cleared before the device is checked: a repeated call adds no duplicates, and a device that is
  // gone leaves an empty list.
  nameDataSource_.clear();
  auto device = theIRDeviceInfo_.lock();
  if (!device) return;
  // A looked-up name is a key into the app's texts; any other is shown as it stands.
  for (const auto& name : ir_codes::keyNames(*device))
    nameDataSource_ << (name.lookedUp ? text(name.text.c_str()) : QString::fromStdString(name.text));
}

bool SceneIRBtnViewController::isStuided(IndexPath ip) const {
  auto device = theIRDeviceInfo_.lock();
  return device && ir_codes::isStuided(*device, ip.row + 1);
}

// Gathers the ids in use, passing over null entries, and leaves the choice to the code rules. The
// result can exceed the gateway's highest id, so the caller must check it.
std::uint32_t SceneIRBtnViewController::createIRID() {
  std::vector<std::uint16_t> ids;
  for (const auto& code : DetailTabBarViewController::defaultDetailTabBarViewController()->allTheIRDataArray())
    if (code) ids.push_back(code->IRDataID());
  return ir_codes::createIRID(ids);
}

int SceneIRBtnViewController::tableViewNumberOfRowsInSection(TableView*, int) { return int(nameDataSource_.size()); }

TableViewCell* SceneIRBtnViewController::tableViewCellForRowAtIndexPath(TableView* tv, IndexPath ip) {
  auto* cell = tv->dequeueReusableCellWithIdentifier("sceneirbtncellid");
  if (!cell) {
    cell = new IRKeyCell(TableViewCell::StyleValue1, "sceneirbtncellid");
    ir_screens::showsAName(cell->textLabel());
  }
  // A reused cell drops its previous key label.
  for (auto* old : cell->contentView()->findChildren<Label*>("keyLabel", Qt::FindDirectChildrenOnly)) delete old;
  const bool storable = isStuided(ip);
  cell->setSelectionStyle(storable ? TableViewCell::SelectionDefault : TableViewCell::SelectionNone);
  cell->imageView()->setImageNamed(storable ? "btn_studied" : "btn_highlighted");
  auto device = theIRDeviceInfo_.lock();
  cell->textLabel()->setText(device ? QString::fromStdString(device->IRDevName()) : QString());
  auto* label = new Label(cell->contentView());
  label->setObjectName("keyLabel");
  label->setAlignment(Qt::AlignCenter);
  label->setTextColor(storable ? Qt::white : Qt::black);
  label->setText(ip.row >= 0 && ip.row < nameDataSource_.size() ? nameDataSource_[ip.row] : QString());
  label->setGeometry(0, 0, cell->contentView()->width(), 40);
  // Lets taps pass through the label to the row beneath.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  label->show();
  // Laid out at once, because the label was added after any earlier layout of a reused cell.
  cell->layoutSubviews();
  return cell;
}

void SceneIRBtnViewController::tableViewDidSelectRowAtIndexPath(TableView* tv, IndexPath ip) {
  tv->deselectRowAtIndexPath(ip, true);
  auto device = theIRDeviceInfo_.lock();
  if (!device || !isStuided(ip) || ip.row < 0 || ip.row >= nameDataSource_.size()) return;
  const int tag = ip.row + 1;
  const std::string name = device->IRDevName() + "-" + nameDataSource_[ip.row].toStdString();
  std::vector<std::uint8_t> code = ir_codes::keyCode(*device, tag);
  if (code.empty()) {
    // A key counted as storable without a code (never learned, or no code set): nothing to store.
    LINTEL_LOGW("ir", "key %d of \"%s\" has no code to store", tag, device->IRDevName().c_str());
    ir_screens::toast(text("operaFail"));
    return;
  }
  const std::uint32_t id = createIRID();
  // Tested at full width, before the id is narrowed to 16 bits below.
  if (id > ir_codes::kMaxGatewayCodeId) {
    ir_screens::toast(ir_screens::formatted("gatewayIRItemCount", {QString::number(ir_codes::kMaxGatewayCodeId)}));
    return;
  }
  QString bytes;
  for (std::uint8_t b : code) bytes += QString::asprintf(" %02x", b);
  LINTEL_LOGI("ir", "\n保存红外数据:%s", bytes.toUtf8().constData());
  auto transponder = theDeviceInfo_.lock();
  auto info = std::make_shared<IRDataInfo>(transponder ? transponder->uId() : 0, std::uint16_t(id), name);
  const QString failed = text("operaFail");
  // Captures copies and a shared pointer, never the screen itself, which may be gone before the
  // queue runs this.
  dispatchGlobal([info, code, failed] {
    JNI_iOS_SDK& link = JNI_iOS_SDK::defaultJNI_iOS_SDK();
    if (link.saveIRDataToGatewayByIRDataInfo(*info, code) >= 1) link.getAllIRDataName();
    else ir_screens::toast(failed);  // shown over the screen returned to
  });
  // Goes back without waiting for the gateway's answer.
  if (theViewController_) {
    if (auto* nav = navigationController()) nav->popToViewController(theViewController_, true);
  }
}

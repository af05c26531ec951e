/*
 * Shows the brands of one device type, with the chosen brand's models beside them for some types,
 * and turns the choice into a matching screen pushed on the navigation stack. Loading fills two
 * arrays that the tables then read: the sorted brands and the model index of the whole type;
 * choosing a brand filters that index into the array behind the model table. One object serves
 * both tables as data source and delegate, so the callbacks tell them apart by comparing pointers.
 * Taps store a row index, and the alert callback then opens the screen from that stored index,
 * with the alert's tag selecting the brand or model path. Lists must be loaded before the tables
 * are built, because building them preselects the first brand.
 */
#include "MainInterface/DetailViewControllers/IR/Match/IRMatchTrademarkViewController.h"

#include <QHBoxLayout>
#include <algorithm>

#include "MainInterface/DetailViewControllers/IR/Data/IRGetDataInfo.h"
#include "MainInterface/DetailViewControllers/IR/IRScreenKit.h"
#include "MainInterface/DetailViewControllers/IR/Match/Core/IRMatchCore.h"
#include "MainInterface/DetailViewControllers/IR/Match/IRMatchAirConditionViewController.h"
#include "MainInterface/DetailViewControllers/IR/Match/IRMatchRemoteViewController.h"
#include "MainInterface/DetailViewControllers/IR/Study/IRStudyKit.h"
#include "app/ViewExtensions.h"
#include "platform/log.h"
#include "platform/qt/pictures.h"
#include "platform/ui/animation.h"
#include "platform/ui/navigation_controller.h"

using namespace lintel::platform;
using ir_screens::text;

namespace {

// The header picture with a black 1-point border, corner radius 2.
ImageView* headerBack() {
  auto* v = new ImageView;
  // The style sheet below selects by this object name, which keeps the border off the label or
  // button placed inside the header. Change both together or the border is lost.
  v->setObjectName("headerBack");
  v->setImageNamed("cell_backImage_header");
  v->setStyleSheet(QStringLiteral("#headerBack { border: 1px solid black; border-radius: 2px; }"));
  return v;
}

// A brand or model row over the "cell_backImage" picture. The picture steps aside while the row
// is chosen or pressed, so that the chosen brand shows highlighted. Names of one brand's models
// often differ only at their end ("…-100", "…-110"): a name that does not fit its half of the
// screen shrinks, and one still too long loses its middle, never its ends.
class TrademarkCell : public TableViewCell {
 public:
  explicit TrademarkCell(const QString& id) : TableViewCell(StyleValue1, id) {
    textLabel()->setAdjustsFontSizeToFitWidth(true);
    textLabel()->setLineBreakMode(Qt::ElideMiddle);
    back_ = new ImageView(this);
    back_->setObjectName("cellBack");
    back_->setImageNamed("cell_backImage");
    // Puts the picture behind the row's other child widgets, so the name is drawn over it.
    back_->lower();
    back_->setGeometry(rect());
  }
  void setSelected(bool selected, bool animated) override {
    TableViewCell::setSelected(selected, animated);
    showPicture();
  }
  void setHighlighted(bool highlighted, bool animated) override {
    TableViewCell::setHighlighted(highlighted, animated);
    showPicture();
  }
  void layoutSubviews() override {
    TableViewCell::layoutSubviews();
    // back_ is null until the constructor body has created the picture, hence the check here and
    // in showPicture().
    if (back_) back_->setGeometry(rect());
    // No detail text: the name takes the room up to the row's right margin.
    Label* name = textLabel();
    // Runs after the base layout so that its x, y and height can be kept and the width alone
    // replaced. With a row 300 wide and the name at x 15, the name gets 300 - 15 - 15 = 270. The
    // lower bound of 0 covers a row narrower than its margins.
    name->setGeometry(name->x(), name->y(), std::max(0, width() - 15 - name->x()), name->height());
  }

 private:
  void showPicture() {
    // Selection and highlight are separate states, and either one hides the picture. Both setters
    // call this after their base version, so the states read here are already the new ones.
    if (back_) back_->setVisible(!isSelected() && !isHighlighted());
  }
  ImageView* back_ = nullptr;
};

Label* headerLabel(QWidget* parent, const QString& s) {
  auto* l = new Label(s, parent);
  l->setObjectName("headerLabel");
  l->setAlignment(Qt::AlignCenter);
  l->setTextColor(Qt::black);
  l->setBackgroundColor(Qt::transparent);
  l->setAttribute(Qt::WA_TransparentForMouseEvents);
  return l;
}

// Makes `child` fill `header` at every size, whatever size its own content asks for (a button
// would keep its own height, centred in a band of the header's colour).
void fill(QWidget* header, QWidget* child) {
  child->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  // Constructing the layout with the header as parent installs it there. A Qt widget holds one
  // layout, so call this once per header.
  auto* layout = new QHBoxLayout(header);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(child);
}

}  // namespace

// The transponder is kept as a weak pointer: this screen does not keep it alive, and
// theDeviceInfo() returns null once it is gone. The room is held as a shared owner.
IRMatchTrademarkViewController::IRMatchTrademarkViewController(std::int64_t type, std::shared_ptr<IRSceneInfo> room,
                                                               const std::shared_ptr<DeviceInfo>& transponder)
    : type_(type), room_(std::move(room)), transponder_(transponder) {
  static const char* const kTitles[] = {"airConditionList", "dvdList", "fanList", "ipsetList",
                                        "proList",          "setList", "telList"};
  // The type is the index into kTitles, so the order of that table matters: type 2 gives
  // "fanList". The range check keeps other values from reading past its seven entries.
  if (type >= 0 && type <= 6) setTitle(text(kTitles[type]));
  isGoingToPortrait_ = isPortrait(interfaceOrientation());
}

// Decides the screen's whole shape: whether the second table exists, and whether a brand tap lists
// models or opens the matching screen at once. The types named here must stay the ones for which
// loadTheDatas() fetches a model index.
bool IRMatchTrademarkViewController::hasModels(std::int64_t type) {
  return type == kIRDeviceAirCondition || type == kIRDeviceDvd || type == kIRDeviceIPSetTopBox ||
         type == kIRDeviceTelevision;
}

void IRMatchTrademarkViewController::loadTheDatas() {
  IRGetDataInfo& library = IRGetDataInfo::defaultObject();
  IRGetDataInfo::List brands, models;
  switch (type_) {
    case kIRDeviceAirCondition:
      brands = library.getSmartLibAirCondition();
      models = library.getAirConditionIndexArray();
      break;
    case kIRDeviceDvd:
      brands = library.getSmartLibDVD();
      models = library.getDVDIndexArray();
      break;
    case kIRDeviceFan: brands = library.getSmartLibFan(); break;
    case kIRDeviceIPSetTopBox:
      brands = library.getSmartLibIPSetTopBox();
      models = library.getIPSetTopBoxIndexArray();
      break;
    case kIRDeviceProjector: brands = library.getSmartLibProjector(); break;
    case kIRDeviceSetTopBox: brands = library.getSmartLibSetTopBox(); break;
    case kIRDeviceTelevision:
      brands = library.getSmartLibTelevision();
      models = library.getTelevisionIndexArray();
      break;
    default: break;
  }
  // A missing brand list is logged and then treated as empty, so the screen still opens, with no
  // brand rows.
  if (!brands) LINTEL_LOGW("irmatch", "no brand list for type %lld", static_cast<long long>(type_));
  theTradeTypeArray_ = models ? std::move(*models) : Array{};
  // Row numbers used from here on count in this sorted order, not in the library's own order. The
  // matching screen receives this same array, so a stored row still points at the brand that was
  // tapped.
  theTrademarkArray_ = lintel::ir::sortedBrands(brands ? *brands : Array{}, ir_screens::libraryNameKey());
}

void IRMatchTrademarkViewController::viewDidLoad() {
  ZqDefaultViewController::viewDidLoad();
  view()->setObjectName("IRMatchTrademarkView");
  ir_study::setBackgroundColor(view());
  loadTheDatas();
  addTheTradeTableView();
}

TableView* IRMatchTrademarkViewController::makeTable(const char* name) {
  auto* t = new TableView(TableViewStyle::Plain, view());
  t->setObjectName(name);
  t->setDataSource(this);
  t->setDelegate(this);
  t->setSeparatorStyleNone(true);
  t->setBackgroundColor(Qt::transparent);
  t->setTableFooterView(new QWidget);
  t->show();
  return t;
}

void IRMatchTrademarkViewController::addTheTradeTableView() {
  if (!theTrademarkTabelView_) {
    theTrademarkTabelView_ = makeTable("theTrademarkTabelView");
    theTrademarkTabelView_->setStyleSheet(QStringLiteral("QScrollArea#theTrademarkTabelView { border: 1px solid black; border-radius: 2px; }"));
  }
  // Without a model index the brand table takes the full width and no brand is preselected;
  // theTrademarkRow_ stays empty until a tap.
  if (!hasModels(type_)) {
    resetTheTableViewFrame(isGoingToPortrait_, 0);
    return;
  }
  // addTheDevTypeTableView
  if (theTypeTableView_) {
    theTypeTableView_->reloadData();
    return;
  }
  theTypeTableView_ = makeTable("theTypeTableView");
  // The second table has to exist by now, since its presence is what makes
  // resetTheTableViewFrame() split the width.
  resetTheTableViewFrame(isGoingToPortrait_, 0);
  // Brand row 0 is chosen at first (when there is one).
  if (!theTrademarkArray_.empty()) {
    // The row and its models are set here directly, so the first state does not depend on the
    // selection call reporting back to the delegate.
    theTrademarkRow_ = 0;
    theTrademarkTabelView_->selectRowAtIndexPath(IndexPath{0, 0}, true, ScrollPosition::Middle);
    buildTheModels(0);
  }
  // The model rows were built after the table was created, so it has to ask for them again.
  theTypeTableView_->reloadData();
}

void IRMatchTrademarkViewController::buildTheModels(int brandRow) {
  // Clearing first means that a row outside the brand list leaves no models, rather than those of
  // the brand chosen before.
  theTypeArray_.clear();
  if (brandRow >= 0 && std::size_t(brandRow) < theTrademarkArray_.size())
    theTypeArray_ = lintel::ir::modelsOfBrand(theTradeTypeArray_, theTrademarkArray_[std::size_t(brandRow)]);
}

void IRMatchTrademarkViewController::viewWillAppear(bool animated) {
  ZqDefaultViewController::viewWillAppear(animated);
  // The device may have been turned while another screen was on top, so the orientation is read
  // again before the tables are placed.
  isGoingToPortrait_ = isPortrait(interfaceOrientation());
  setStatusBarColor(Qt::black);
  setTheNavigationView();
  resetTheTableViewFrame(isGoingToPortrait_, 0);
}

void IRMatchTrademarkViewController::resetViewBoundsToAdaptToNewOrientationWithOrientation(InterfaceOrientation o,
                                                                                          double duration) {
  ZqDefaultViewController::resetViewBoundsToAdaptToNewOrientationWithOrientation(o, duration);
  setDuration(duration);
  setCurrentOrientation(o);
  isGoingToPortrait_ = isPortrait(o);
  resetTheTableViewFrame(isGoingToPortrait_, duration);
}

// Places the tables in the area below the bars, at once when the duration is 0, otherwise as
// animations that are gathered first and started together.
void IRMatchTrademarkViewController::resetTheTableViewFrame(bool portrait, double duration) {
  const QSizeF area = ir_study::belowTheBars(portrait);
  const double W = area.width();
  const double H = area.height();
  std::vector<AnimationTrack> tracks;
  auto place = [&](QWidget* w, const QRectF& r) {
    // A table that has not been created yet is skipped, so a layout call may come before the
    // tables exist.
    if (!w) return;
    if (duration > 0) tracks.push_back(animateGeometry(w, r.toRect()));
    else w->setGeometry(r.toRect());
  };
  if (theTypeTableView_) {
    // The halves leave a 1-point gap: with W = 400 the brands cover 0 to 200, and the models start
    // at 201 with width 199, ending at 400.
    place(theTrademarkTabelView_, QRectF(0, 0, W / 2, H));
    place(theTypeTableView_, QRectF(W / 2 + 1, 0, W / 2 - 1, H));
  } else {
    place(theTrademarkTabelView_, QRectF(0, 0, W, H));
  }
  if (!tracks.empty()) animate(duration, std::move(tracks), {}, this);
}

void IRMatchTrademarkViewController::setTheNavigationView() {
  NavigationItem* item = navigationItem();
  item->setHidesBackButton(true);
  auto* back = ir_screens::goBackButton(StateHighlighted);
  connect(back, &Button::touchUpInside, this, [this] { comeBack(); });
  leftBarButton_ = back;
  item->setLeftBarButtonItem(new BarButtonItem(back));
}

void IRMatchTrademarkViewController::comeBack() {
  if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
}

// --- tables --------------------------------------------------------------------------------------

int IRMatchTrademarkViewController::numberOfSectionsInTableView(TableView* tv) {
  // The model table's section 0 has no rows and exists for its header, which carries the
  // "autoMatch" button. The models are in section 1.
  return tv == theTypeTableView_ ? 2 : 1;
}

int IRMatchTrademarkViewController::tableViewNumberOfRowsInSection(TableView* tv, int section) {
  if (tv == theTypeTableView_) return section == 1 ? int(theTypeArray_.size()) : 0;
  return int(theTrademarkArray_.size());
}

TableViewCell* IRMatchTrademarkViewController::tableViewCellForRowAtIndexPath(TableView* tv, IndexPath ip) {
  const bool models = tv == theTypeTableView_;
  // Separate identifiers keep the reusable cells of the two tables apart.
  const QString id = models ? QStringLiteral("irdevcellType") : QStringLiteral("irdevcellTrade");
  TableViewCell* cell = tv->dequeueReusableCellWithIdentifier(id);
  if (!cell) cell = new TrademarkCell(id);
  const std::size_t row = std::size_t(ip.row);
  // Starts empty and is set on the cell even when the row is out of range, so a reused cell cannot
  // keep the name of its former row.
  QString s;
  if (models && row < theTypeArray_.size()) s = QString::fromStdString(theTypeArray_[row]["type"].toString());
  if (!models && row < theTrademarkArray_.size())
    s = QString::fromStdString(theTrademarkArray_[row][ir_screens::libraryNameKey()].toString());
  cell->textLabel()->setText(s);
  return cell;
}

double IRMatchTrademarkViewController::tableViewHeightForRowAtIndexPath(TableView* tv, IndexPath) {
  return tv == theTypeTableView_ ? 40 : 44;
}

double IRMatchTrademarkViewController::tableViewHeightForHeaderInSection(TableView*, int) { return 40; }

QWidget* IRMatchTrademarkViewController::tableViewViewForHeaderInSection(TableView* tv, int section) {
  ImageView* header = headerBack();
  if (tv == theTypeTableView_ && section == 0) {
    auto* b = new Button(header);
    b->setObjectName("autoMatchBtn");
    b->setTitle(text("autoMatch"));
    b->setTitleColor(Qt::black);
    // Greyed when there is nothing to match, yet still read on the button's light face.
    b->setTitleColor(QColor(0x80, 0x80, 0x85), StateDisabled);
    b->setBackgroundImage(imageNamed("bg_button_normal"), StateNormal);
    b->setBackgroundImage(imageNamed("bg_button_pressed"), StateHighlighted);
    connect(b, &Button::touchUpInside, this, [this] { smartMatchBtnClick(); });
    // Without a brand (the library's lists missing) there is nothing to match: the button is
    // drawn disabled rather than asking a question whose "sure" opens nothing.
    b->setEnabled(!theTrademarkArray_.empty());
    // Refers to the button built last. The QPointer turns null by itself when the table destroys
    // the header that owns the button.
    autoMatchBtn_ = b;
    fill(header, b);
    return header;
  }
  const bool models = tv == theTypeTableView_;
  // The count follows the title in brackets, so twelve brands end in "[12]". It is read while the
  // header is built, so it is refreshed when the table asks for its headers again.
  const QString s = QStringLiteral("%1[%2]").arg(text(models ? "typeList" : "TrademarkList"))
                        .arg(models ? theTypeArray_.size() : theTrademarkArray_.size());
  fill(header, headerLabel(header, s));
  header->setAttribute(Qt::WA_TransparentForMouseEvents);
  return header;
}

void IRMatchTrademarkViewController::tableViewDidSelectRowAtIndexPath(TableView* tv, IndexPath ip) {
  if (tv == theTypeTableView_) {
    if (ip.section != 1) return;
    auto* alert = new AlertView(text("sureToUseThisType"), QString(), this, text("cancel"), {text("sure")});
    // Tag 1 leads to the model path in alertViewClickedButtonAtIndex(), tag 0 to the brand path.
    alert->setTag(1);
    confirmAlert_ = alert;
    // Stored before the alert is shown, because the confirmation carries no row and
    // openTheMatchScreen() reads this one. The table's own selection is then dropped. After a
    // cancel the value remains, but the next model tap overwrites it before asking again.
    theTypeRow_ = ip.row;
    tv->deselectRowAtIndexPath(ip, true);
    alert->show();
    return;
  }
  theTrademarkRow_ = ip.row;
  if (hasModels(type_)) {
    // The model table follows the brand at once; the matching screen waits for a model or for
    // "autoMatch".
    buildTheModels(ip.row);
    if (theTypeTableView_) theTypeTableView_->reloadData();
    return;
  }
  // Fan, projector, set-top box: the brand path at once, as if confirmed.
  AlertView alert(text("sureToUseSmartMatch"), QString(), this, text("cancel"), {text("sure")});
  // This alert is never shown. It carries tag 0 into the shared handler, with button 1 standing
  // for "sure".
  alert.setTag(0);
  alertViewClickedButtonAtIndex(&alert, 1);
}

void IRMatchTrademarkViewController::smartMatchBtnClick() {
  auto* alert = new AlertView(text("sureToUseSmartMatch"), QString(), this, text("cancel"), {text("sure")});
  // The brand is not stored here: the confirmation uses theTrademarkRow_, set by the preselection
  // or the latest brand tap.
  alert->setTag(0);
  confirmAlert_ = alert;
  alert->show();
}

void IRMatchTrademarkViewController::alertViewClickedButtonAtIndex(AlertView* alert, int buttonIndex) {
  // Button 1 is "sure"; any other index, such as cancel, opens nothing and leaves the choice as it
  // was.
  if (!alert || buttonIndex != 1) return;
  openTheMatchScreen(alert->tag() == 0);
}

void IRMatchTrademarkViewController::openTheMatchScreen(bool byBrand) {
  // Null if the transponder has been released in the meantime; it is handed on as it is.
  const std::shared_ptr<DeviceInfo> transponder = theDeviceInfo();
  ViewController* screen = nullptr;
  if (byBrand) {
    // An empty list has no brand to step through.
    if (!theTrademarkRow_ || std::size_t(*theTrademarkRow_) >= theTrademarkArray_.size()) return;
    const Array& list = theTrademarkArray_;
    const std::size_t row = std::size_t(*theTrademarkRow_);
    switch (type_) {
      case kIRDeviceDvd: screen = new IRMatchDvdViewController(IRMatchByBrand{}, list, row, room_, transponder); break;
      case kIRDeviceFan: screen = new IRMatchFanViewController(IRMatchByBrand{}, list, row, room_, transponder); break;
      case kIRDeviceIPSetTopBox:
        screen = new IRMatchIPSetViewController(IRMatchByBrand{}, list, row, room_, transponder);
        break;
      case kIRDeviceProjector: screen = new IRMatchProViewController(IRMatchByBrand{}, list, row, room_, transponder); break;
      case kIRDeviceSetTopBox: screen = new IRMatchSetViewController(IRMatchByBrand{}, list, row, room_, transponder); break;
      case kIRDeviceTelevision: screen = new IRMatchTelViewController(IRMatchByBrand{}, list, row, room_, transponder); break;
      case kIRDeviceAirCondition:
        screen = new IRMatchAirConditionViewController(IRMatchByBrand{}, list, row, room_, transponder);
        break;
      default: break;
    }
  } else {
    // The row counts within the chosen brand's models, not the index of the whole type, so that
    // filtered list is what the screen receives. The bounds check also covers a list rebuilt
    // shorter than the stored row.
    if (!theTypeRow_ || std::size_t(*theTypeRow_) >= theTypeArray_.size()) return;
    const Array& list = theTypeArray_;
    const std::size_t row = std::size_t(*theTypeRow_);
    switch (type_) {
      case kIRDeviceAirCondition:
        screen = new IRMatchAirConditionViewController(IRMatchByModel{}, list, row, room_, transponder);
        break;
      case kIRDeviceDvd: screen = new IRMatchDvdViewController(IRMatchByModel{}, list, row, room_, transponder); break;
      case kIRDeviceIPSetTopBox:
        screen = new IRMatchIPSetViewController(IRMatchByModel{}, list, row, room_, transponder);
        break;
      case kIRDeviceTelevision: screen = new IRMatchTelViewController(IRMatchByModel{}, list, row, room_, transponder); break;
      default: break;
    }
  }
  if (!screen) return;
  // Without a navigation controller nothing takes over the new screen, so it is deleted here
  // instead of leaking.
  if (auto* nav = navigationController()) nav->pushViewController(screen, true);
  else delete screen;
}

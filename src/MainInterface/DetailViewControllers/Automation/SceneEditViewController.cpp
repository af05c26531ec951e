/*
 * Drives an editor for one scene that sorts the hub's devices into scene members and devices still
 * to add, and sends create, rename and remove commands to the gateway. Each appearance rebuilds
 * the lists first, then the title and button, then the frames. A command is checked on the main
 * thread, runs on a background queue and posts its result back to the main queue, where the shared
 * scene entry and the lists change. The scene pointer steers most of it: while it is null the
 * button creates a scene and a tapped row only shows a hint; once set, the button renames and rows
 * open further screens.
 */
#include "MainInterface/DetailViewControllers/Automation/SceneEditViewController.h"

#include <algorithm>

#include "Common/ComeBackButton.h"
#include "Common/Toast.h"
#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/DetailViewControllers/Automation/AddDeviceToSceneViewController.h"
#include "MainInterface/DetailViewControllers/Automation/AutomationLink.h"
#include "MainInterface/DetailViewControllers/Automation/EditorBand.h"
#include "MainInterface/DetailViewControllers/Device/EquipListCell.h"
#include "MainInterface/DetailViewControllers/IR/EditSceneIRDeviceBtnViewController.h"
#include "app/ViewExtensions.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/log.h"
#include "platform/qt/composed_text.h"
#include "platform/qt/localized_text.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"
#include "platform/ui/gestures.h"
#include "platform/ui/navigation_controller.h"

using namespace lintel::platform;

namespace {

void toast(const char* key) { Toast::alertWithDefaultColorMSG(text(key)); }
const QColor kLightGrey(0xD3, 0xD3, 0xD3);
constexpr std::uint16_t kTransponder = 0x0161;
constexpr std::uint16_t kSceneSwitch = 0x0004;
// The band takes y 0 to 75, with its line on the last pixel row, and the table starts at 76.
constexpr int kBandHeight = 76;

// A device without a name gives an empty string, so callers need no check of their own.
QString nameOf(const DeviceInfo& d) { return QString::fromStdString(d.deviceName().value_or("")); }

}  // namespace

SceneEditViewController::SceneEditViewController(std::shared_ptr<SenceInfo> sceneInfo, bool isCreateNewScene,
                                                 QObject* parent)
    : ZqDefaultViewController(parent), sceneInformation_(std::move(sceneInfo)), isCreateNewScene_(isCreateNewScene) {}

// Headers and footers that the table has put under a parent are deleted by that parent, so only
// the parentless ones are deleted here. The list holds QPointers, which turn null when a view is
// destroyed elsewhere, so none is deleted twice.
SceneEditViewController::~SceneEditViewController() {
  for (auto& v : sectionViews_)
    if (v && !v->parent()) delete v;
}

// Passing here only gets a device listed. Two of the kinds are then treated apart: rows of 0x0004
// do not open, and 0x0161 opens its own editor and cannot be swiped out of the scene.
bool SceneEditViewController::isSceneDeviceKind(std::uint16_t id) {
  switch (id) {
    case 0x0000: case 0x0002: case 0x0004: case 0x0009: case 0x0101: case 0x0102:
    case 0x0105: case 0x0210: case 0x0110: case 0x0220: case 0x0202: case 0x0161: return true;
    default: return false;
  }
}

void SceneEditViewController::viewDidLoad() {
  ZqDefaultViewController::viewDidLoad();
  view()->setObjectName("sceneEditView");
  // The rule is tied to the object name, so the white ground applies to this view and is not
  // inherited by the widgets inside it.
  view()->setStyleSheet("#sceneEditView { background-color: white; }");
  const auto band = lintel::automation::makeEditorBand(view(), "icon_scene", this, this);
  theIconImageView_ = band.icon;
  selectAndAllCountLabel_ = band.countLabel;
  textField_ = band.textField;
  lineView_ = band.line;
  theTableView_ = band.table;
  changeNameBtn_ = new Button(view());
  changeNameBtn_->setObjectName("changeNameBtn");
  changeNameBtn_->setBackgroundImage(imageNamed("bg_button_normal", QSize(80, 30)));
  changeNameBtn_->setTitleColor(QColor(0x33, 0x33, 0x33));
  changeNameBtn_->setTitleAdjustsFontSizeToFitWidth(true);
  connect(changeNameBtn_, &Button::touchUpInside, this, [this] { changeSceneName(); });
  // The rename button comes right after the name field when tabbing.
  QWidget::setTabOrder(textField_, changeNameBtn_);
  new TapGestureRecognizer(view(), [this](QPoint) { viewTapGesture(); });
}

void SceneEditViewController::viewWillAppear(bool animated) {
  ZqDefaultViewController::viewWillAppear(animated);
  isGoingToPortrait_ = isPortrait(interfaceOrientation()) || interfaceOrientation() == OrientationUnknown;
  reloadTheDatas();
  resetTheNavgationAndBtn();
  resetViewFrame();
}

void SceneEditViewController::viewDidAppear(bool animated) {
  ZqDefaultViewController::viewDidAppear(animated);
  // The screen that slid away hides at the end of the push (or the pop back here), and a focus
  // it held passes along the chain to the name field with the whole name selected: the name
  // would show as a selection, not as the scene's name. The field is focused by the user alone.
  if (textField_ && textField_->hasFocus()) {
    textField_->deselect();
    textField_->clearFocus();
  }
}

void SceneEditViewController::viewDidLayoutSubviews() { resetViewFrame(); }

void SceneEditViewController::resetViewBoundsToAdaptToNewOrientationWithOrientation(InterfaceOrientation o,
                                                                                   double duration) {
  ZqDefaultViewController::resetViewBoundsToAdaptToNewOrientationWithOrientation(o, duration);
  isGoingToPortrait_ = isPortrait(o);
  std::weak_ptr<int> alive = alive_;
  // The layout is put off to a later turn of the main queue instead of running inside the rotation
  // call. By then the controller may be gone; the weak pointer expires with it, and the block then
  // does nothing.
  mainQueue().post([this, alive] {
    if (!alive.expired()) resetViewFrame();
  });
}

// The two section lists split the eligible devices between them: each device lands in exactly one,
// in the hub's order. A member whose device the hub does not list, or whose kind is not eligible,
// gets no row and is not counted.
void SceneEditViewController::reloadTheDatas() {
  canEditDeviceArray_.clear();
  for (const auto& d : DetailTabBarViewController::defaultDetailTabBarViewController()->allTheDevicesArray())
    if (d && d->hasSensor() == 0 && isSceneDeviceKind(d->deviceId())) canEditDeviceArray_.push_back(d);
  canBeAddedDeviceArray_.clear();
  sceneDatasDeviceArray_.clear();
  const auto* members = sceneInformation_ ? &sceneInformation_->senceDatas() : nullptr;
  for (const auto& d : canEditDeviceArray_) {
    // Members are matched to devices by uID. Without a scene there are no members, so every
    // eligible device falls into the second section.
    const bool member = members && std::any_of(members->begin(), members->end(),
                                                [&](const auto& m) { return m && m->uID() == d->uId(); });
    (member ? sceneDatasDeviceArray_ : canBeAddedDeviceArray_).push_back(d);
  }
  // The level is tested once up front so that the three lists are not walked when debug logging is
  // off.
  if (logThreshold() <= LogLevel::Debug) {
    for (const auto& d : canEditDeviceArray_)
      LINTEL_LOGD("scene", "ALL %s %u %u", nameOf(*d).toUtf8().constData(), d->uId(), d->deviceId());
    for (const auto& d : canBeAddedDeviceArray_)
      LINTEL_LOGD("scene", "Can %s %u %u", nameOf(*d).toUtf8().constData(), d->uId(), d->deviceId());
    for (const auto& d : sceneDatasDeviceArray_)
      LINTEL_LOGD("scene", "Have %s %u %u", nameOf(*d).toUtf8().constData(), d->uId(), d->deviceId());
  }
  updateCountLabel();
  if (theTableView_) theTableView_->reloadData();
}

// Shows members over all eligible devices: 2 members among 5 eligible devices read "2/5". Removing
// a member leaves the second number as it is, since the device only changes section.
void SceneEditViewController::updateCountLabel() {
  if (selectAndAllCountLabel_)
    selectAndAllCountLabel_->setText(
        QString("%1/%2").arg(sceneDatasDeviceArray_.size()).arg(canEditDeviceArray_.size()));
}

void SceneEditViewController::resetTheNavgationAndBtn() {
  // Without a scene the name field is left alone, so a name being typed survives a return to this
  // screen. With a scene the field is overwritten by the stored name, and unsaved typing is lost.
  if (!sceneInformation_) {
    setTitle(text("createScene"));
    if (changeNameBtn_) changeNameBtn_->setTitle(text("createScene"));
  } else {
    const QString name = QString::fromStdString(sceneInformation_->senceName().value_or(""));
    setTitle(composedText("sceneInfo", name));
    if (changeNameBtn_) changeNameBtn_->setTitle(text("changeSceneName"));
    if (textField_) textField_->setText(name);
  }
  installComeBackButton(this, [this] { comeBack(); }, true);
}

void SceneEditViewController::resetViewFrame() {
  // A layout pass can come before viewDidLoad has made the table; it is then skipped.
  if (!isViewLoaded() || !theTableView_) return;
  const int w = view()->width();
  theIconImageView_->setGeometry(10, 8, 60, 60);
  selectAndAllCountLabel_->setGeometry(80, 6, 100, 26);
  // The field ends 5 pixels before the button: at width 375 it spans 80 to 280 and the button
  // starts at 285. Below a width of 235 it stops shrinking and stays 60 wide.
  textField_->setGeometry(80, 38, std::max(60, w - 175), 30);
  changeNameBtn_->setGeometry(w - 90, 38, 80, 30);
  lineView_->setGeometry(0, kBandHeight - 1, w, 1);
  theTableView_->setGeometry(0, kBandHeight, w, std::max(0, view()->height() - kBandHeight));
  // Section headers and footers take their width from the table when they are made, so a new width
  // needs a reload to rebuild them.
  theTableView_->reloadData();
}

void SceneEditViewController::comeBack() {
  if (NavigationController* nav = navigationController()) nav->popViewControllerAnimated(true);
}

void SceneEditViewController::viewTapGesture() {
  if (textField_ && textField_->hasFocus()) textField_->clearFocus();
}

// ---- create and rename --------------------------------------------------------------------------

void SceneEditViewController::changeSceneName() {
  // The flag is set only once a name has passed the checks below, so a refused name leaves the
  // button usable at once.
  if (naming_) return;
  const QString typed = textField_ ? textField_->text() : QString();
  const std::string name = typed.toUtf8().toStdString();
  const std::optional<std::string> current = sceneInformation_ ? sceneInformation_->senceName() : std::nullopt;
  for (const auto& s : DetailTabBarViewController::defaultDetailTabBarViewController()->allTheSencesArray()) {
    // Entries that are null or have no name cannot clash. The first equal name decides the
    // message: one for the scene's own present name, another for a name some other scene holds.
    if (!s || !s->senceName() || *s->senceName() != name) continue;
    toast(sceneInformation_ && current && *current == name ? "cantBeSameFormerly" : "hasSameNameScene");
    return;
  }
  if (name.empty()) {
    toast("inputSceneName");
    return;
  }
  // The limit counts UTF-8 bytes, not characters: six characters of three bytes each make 18 and
  // pass, while a seventh makes 21 and is refused.
  if (name.size() > kMaxNameBytes) {
    Toast::alertWithDefaultColorMSG(text("sceneNameLen").replace("%d", QString::number(kMaxNameBytes)));
    return;
  }
  JNI_iOS_SDK* link = &automationLink();
  // The editor can be closed while the command runs. The background block only carries this
  // pointer along; it is tested and used on the main queue, where the editor lives.
  QPointer<SceneEditViewController> self(this);
  naming_ = true;
  if (!sceneInformation_) {
    dispatchGlobal([link, name, self] {
      const int result = link->addANewSceneByName(name);
      mainQueue().post([result, name, self] {
        // Both naming commands count a result below 1 as failure. The message is shown even when
        // the editor is gone.
        if (result < 1) {
          if (self) self->naming_ = false;
          toast("addFailed");
          return;
        }
        // The naming flag stays set through this wait, so a further click cannot send a second
        // create before the new scene has been looked up.
        mainQueue().postAfter(kLookUpAfterCreate, [name, self] {
          if (self) self->naming_ = false;
          // The scene the gateway reported under the name that was sent.
          std::shared_ptr<SenceInfo> found;
          // No entry had this name when the click was checked, so a match now is taken to be the
          // new scene. If its report has not arrived by now, the create is shown as failed.
          for (const auto& s : DetailTabBarViewController::defaultDetailTabBarViewController()->allTheSencesArray())
            if (s && s->senceName() && *s->senceName() == name) {
              found = s;
              break;
            }
          if (!found) {
            toast("addFailed");
            return;
          }
          if (self) {
            // The scene must be set before the two calls below, which read it for the title, the
            // button and the member list. From here on the button renames.
            self->sceneInformation_ = found;
            self->resetTheNavgationAndBtn();
            self->reloadTheDatas();
          }
          toast("addSucces");
        });
      });
    });
    return;
  }
  // Held weakly so that the running command does not keep the entry alive; if neither the hub's
  // list nor an editor holds it any more, the new name is simply not stored.
  std::weak_ptr<SenceInfo> scene = sceneInformation_;
  const std::uint16_t id = sceneInformation_->senceID();
  dispatchGlobal([link, id, name, scene, self] {
    const int result = link->changeSceneNameBySenceID(id, name);
    mainQueue().post([result, name, scene, self] {
      if (self) self->naming_ = false;
      if (result < 1) {
        toast("changeNameFailed");
        return;
      }
      // The entry is shared with the hub's list, so the new name shows there too. It is written
      // before the title is refreshed, because the title is read from it.
      if (auto s = scene.lock()) s->setSenceName(name);
      if (self) self->resetTheNavgationAndBtn();
      toast("changeNameSuccess");
    });
  });
}

// ---- table ---------------------------------------------------------------------------------------

std::shared_ptr<DeviceInfo> SceneEditViewController::deviceAt(IndexPath ip) const {
  const auto& list = ip.section == 0 ? sceneDatasDeviceArray_ : canBeAddedDeviceArray_;
  // A row outside the list gives null rather than a bad access, and the callers that use the
  // device themselves test for it.
  return ip.row >= 0 && ip.row < int(list.size()) ? list[ip.row] : nullptr;
}

bool SceneEditViewController::canRespondsSelectWithIndexPath(IndexPath ip) const {
  auto d = deviceAt(ip);
  return d && d->deviceId() != kSceneSwitch;
}

int SceneEditViewController::numberOfSectionsInTableView(TableView*) { return 2; }

int SceneEditViewController::tableViewNumberOfRowsInSection(TableView*, int section) {
  return int(section == 0 ? sceneDatasDeviceArray_.size() : canBeAddedDeviceArray_.size());
}

TableViewCell* SceneEditViewController::tableViewCellForRowAtIndexPath(TableView* tv, IndexPath ip) {
  // The click is connected only when a cell is made, so a reused cell does not fire twice. A
  // reused cell moves between rows, so the handler asks the table for its current row instead of
  // remembering one.
  auto* cell = qobject_cast<EquipListCell*>(tv->dequeueReusableCellWithIdentifier(kCellIdentifier));
  if (!cell) {
    cell = new EquipListCell(kCellIdentifier);
    // The row's covering button carries the tap: it selects the row.
    QPointer<EquipListCell> guarded(cell);
    connect(cell->clickButton(), &Button::touchUpInside, this, [this, guarded] {
      if (!guarded || !theTableView_) return;
      if (auto at = theTableView_->indexPathForCell(guarded)) tableViewDidSelectRowAtIndexPath(theTableView_, *at);
    });
  }
  cell->setSelectionStyle(canRespondsSelectWithIndexPath(ip) ? TableViewCell::SelectionDefault
                                                             : TableViewCell::SelectionNone);
  cell->fillCellWithDeciceInfo(deviceAt(ip), ip, this, false, false);
  return cell;
}

bool SceneEditViewController::tableViewCanEditRowAtIndexPath(TableView*, IndexPath ip) {
  auto d = deviceAt(ip);
  return ip.section == 0 && d && d->deviceId() != kTransponder;
}

void SceneEditViewController::tableViewCommitEditingStyle(TableView*, EditingStyle style, IndexPath ip) {
  if (style != EditingStyle::Delete || ip.section != 0 || !sceneInformation_) return;
  auto d = deviceAt(ip);
  if (!d || d->deviceId() == kTransponder) return;
  // The uid is copied now because rows may shift before the result arrives; the lists are later
  // searched by uid, not by row.
  const std::uint32_t uid = d->uId();
  const lintel::gateway::Text name = sceneInformation_->senceName();
  std::weak_ptr<SenceInfo> scene = sceneInformation_;
  QPointer<SceneEditViewController> self(this);
  JNI_iOS_SDK* link = &automationLink();
  dispatchGlobal([link, name, uid, scene, self] {
    const int result = link->deleteSenceMemberFromSenceBySceneName(name, uid);
    mainQueue().post([result, uid, scene, self] {
      if (result < 1) {
        toast("deleteFailed");
        return;
      }
      // The member leaves the shared scene entry as well as this screen's list; otherwise the next
      // rebuild would show it as a member again. Null entries are dropped on the way.
      if (auto s = scene.lock())
        std::erase_if(s->senceDatas(), [uid](const std::shared_ptr<SenceData>& m) { return !m || m->uID() == uid; });
      if (self) {
        auto& members = self->sceneDatasDeviceArray_;
        for (auto it = members.begin(); it != members.end();) {
          if ((*it)->uId() == uid) {
            // The device is copied to the other list before the erase, which would invalidate the
            // iterator it is read through. It goes to the end for now and returns to the hub's
            // order at the next rebuild.
            self->canBeAddedDeviceArray_.push_back(*it);
            it = members.erase(it);
          } else {
            ++it;
          }
        }
        self->updateCountLabel();
        if (self->theTableView_) self->theTableView_->reloadData();
      }
      toast("deleteSuccess");
    });
  });
}

void SceneEditViewController::tableViewDidSelectRowAtIndexPath(TableView* tv, IndexPath ip) {
  // Deselecting comes first so that the row does not stay highlighted on the paths that return
  // early.
  tv->deselectRowAtIndexPath(ip, true);
  if (!sceneInformation_) {
    toast("createSceneFirst");
    return;
  }
  // This also rules out a null device, so the uses of d below need no test.
  if (!canRespondsSelectWithIndexPath(ip)) return;
  auto d = deviceAt(ip);
  NavigationController* nav = navigationController();
  if (!nav) return;
  if (d->deviceId() == kTransponder) {
    nav->pushViewController(new EditSceneIRDeviceBtnViewController(sceneInformation_, d), true);
  } else if (ip.section == 1) {
    nav->pushViewController(new AddDeviceToSceneViewController(sceneInformation_, d, 2), true);
  } else {
    const auto& members = sceneInformation_->senceDatas();
    // An existing member opens with its stored scene data, not with the device, so that data is
    // looked up by uid. If the entry has gone since the lists were built, nothing opens.
    auto it = std::find_if(members.begin(), members.end(), [&](const auto& m) { return m && m->uID() == d->uId(); });
    if (it != members.end()) nav->pushViewController(new AddDeviceToSceneViewController(sceneInformation_, *it, 1), true);
  }
}

double SceneEditViewController::tableViewHeightForRowAtIndexPath(TableView*, IndexPath) { return 62; }
double SceneEditViewController::tableViewHeightForHeaderInSection(TableView*, int) { return 44; }
// The 1 is the separator line under the members; the second section has no footer view and so no
// height.
double SceneEditViewController::tableViewHeightForFooterInSection(TableView*, int section) { return section == 0 ? 1 : 0; }

QWidget* SceneEditViewController::tableViewViewForHeaderInSection(TableView* tv, int section) {
  auto* header = new View;
  header->setObjectName(QString("sectionHeader%1").arg(section));
  const int w = tv->viewport()->width();
  header->resize(w, 44);
  auto* ground = new ImageView(header);
  ground->setGeometry(0, 0, w, 44);
  ground->setImage(imageNamed(section == 0 ? "bg_camera_bottom" : "bg_camera_alert", QSize(w, 44)));
  auto* label = new Label(header);
  label->setObjectName("headerLabel");
  label->setGeometry(0, 0, w, 44);
  label->setAlignment(Qt::AlignCenter);
  label->setTextColor(Qt::blue);
  label->setText(text(section == 0 ? "devicesInScene" : "devicesCanBeAddedToScene"));
  // Remembered so that the destructor can delete the view if it has no parent by then.
  sectionViews_.push_back(header);
  return header;
}

QWidget* SceneEditViewController::tableViewViewForFooterInSection(TableView* tv, int section) {
  if (section != 0) return nullptr;
  auto* line = new View;
  line->resize(tv->viewport()->width(), 1);
  line->setBackgroundColor(kLightGrey);
  sectionViews_.push_back(line);
  return line;
}

// The home tile's long-press menu: timers, renaming and deleting scenes, groups and devices,
// and custom icons from a picture file, the camera or the icon chooser.
#include <QDir>
#include <QFileInfo>

#include "Common/ChangeNameView.h"
#include "Common/LYHudView.h"
#include "Common/Toast.h"
#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/DetailViewControllers/Automation/SetDeviceTimerViewController.h"
#include "MainInterface/DetailViewControllers/Device/DeviceTabRules.h"
#include "MainInterface/DetailViewControllers/Device/LYChooseIconView.h"
#include "MainInterface/DetailViewControllers/Device/ModeItemView.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/folders.h"
#include "platform/log.h"
#include "MainInterface/DefaultHub.h"
#include "platform/qt/localized_text.h"
#include "platform/strings.h"
#include "platform/ui/navigation_controller.h"

using namespace lintel::platform;

namespace {

// The application's toast, through the hub, from any thread (shown from the main queue).
void toast(const QString& message) {
  // The hub is looked up inside the posted block, so its function is read on the main queue when
  // the message is shown, not on the caller's thread.
  mainQueue().post([message] {
    const auto& show = hub()->neighbours().alertWithDefaultColorMSG;
    // An empty hub entry falls back to the plain Toast, so a message is shown either way.
    if (show) {
      show(message);
    } else {
      Toast::alertWithDefaultColorMSG(message);
    }
  });
}

const QColor kMenuGrey(211, 211, 211);

// Sends a device's new name to the gateway by the device's address and, once the gateway took
// it, gives it to the hub's entry of that device (found again by its address: a reload may have
// replaced the entry the caller held) and reloads the tabs.
void renameDevice(JNI_iOS_SDK* link, std::shared_ptr<DeviceInfo> device, const QString& name) {
  // Without a device the call ends silently: no message, no command.
  if (!device) return;
  const std::string utf8 = name.toStdString();
  // The check is given the UTF-8 text that would be sent, in which a letter outside ASCII takes
  // two to four bytes. A refused name never reaches the gateway.
  if (lintel::device::deviceNameTooLong(utf8)) {
    toast(text("taskNameLen").replace("%d", QString::number(lintel::device::kDeviceNameMaxBytes)));
    return;
  }
  // The address is copied before the work leaves this thread, so the worker needs nothing from the
  // device object, which a reload may replace meanwhile.
  const std::uint16_t shortAdr = device->shortAdr();
  const std::uint8_t endPoint = device->endPoint();
  // Held weakly, so a command still under way does not keep a dropped device alive.
  std::weak_ptr<DeviceInfo> held = device;
  dispatchGlobal([link, held, shortAdr, endPoint, utf8] {
    const int result = link->ChangeDeviceNameByShortAddr(shortAdr, endPoint, utf8);
    // Only a negative result is a failure here, so 0 counts as success; the delete calls further
    // down need a result above 0.
    if (result < 0) {
      toast(text("operaFail"));
      return;
    }
    // The model is changed on the main queue, after the gateway's answer, so a failed rename
    // leaves the old name standing.
    mainQueue().post([held, shortAdr, endPoint, utf8] {
      // The entry held by the caller is only the fallback: a list entry with the same short
      // address and end point replaces it. If neither exists the name is dropped, but the tabs
      // still reload.
      std::shared_ptr<DeviceInfo> named = held.lock();
      for (const auto& d : hub()->allTheDevicesArray())
        if (d && d->shortAdr() == shortAdr && d->endPoint() == endPoint) named = d;
      if (named) named->setDeviceName(utf8);
      hub()->reloadTheDetailsTableView();
    });
  });
}

// The rename pop-up's delegate for a device tile: it holds the device, not the tile, since the
// device tab drops and makes its tiles again at every reload (a turn of the window reloads it
// while the pop-up shows). One at a time, kept by the pop-up.
class DeviceRenameDelegate : public QObject, public ChangeNameDelegate {
 public:
  // The pop-up is the QObject parent, so this delegate is destroyed with it at the latest.
  DeviceRenameDelegate(QObject* owner, std::shared_ptr<DeviceInfo> device, JNI_iOS_SDK* link)
      : QObject(owner), device_(std::move(device)), link_(link) {
    // changeName finds and removes earlier delegates by this object name, so the two strings must
    // stay the same.
    setObjectName("deviceRenameDelegate");
  }
  void changeNameWithName(const QString& name) override { renameDevice(link_, device_, name); }

 private:
  std::shared_ptr<DeviceInfo> device_;
  JNI_iOS_SDK* link_;
};

}  // namespace

// What a long press does is decided by tileMenu from the tile's kind, tag, device id and user
// mode: open the control screen, show a menu, or nothing when there are no buttons. The id is 0
// for a tile without a device.
void ModeItemView::btnLong() {
  restoreBackgroundAfter(500);
  const long long mode = hub()->theCurrentLoginMode();
  const std::uint16_t id = theDeviceInfo_ ? theDeviceInfo_->deviceId() : 0;
  const lintel::device::TileMenu menu = lintel::device::tileMenu(currentContentType_, theCurrentTag_, id, mode);
  if (menu.opensControlScreen) {
    openControlScreen();
    return;
  }
  if (menu.buttons.empty()) return;
  QStringList others;
  // The order of the keys matters: cancel takes index 0, so the first key is button 1, the second
  // 2 and the third 3, which is how alertViewClickedButtonAtIndex reads them.
  for (const char* key : menu.buttons) others << text(key);
  // A new press replaces the menu held before.
  if (longPressAlert_) longPressAlert_->dismissWithClickedButtonIndex(100, false);
  auto* alert = new AlertView(titleLabel_->text(), QString(), this, text("cancel"), others);
  alert->setObjectName("tileMenu");
  longPressAlert_ = alert;
  alert->show();
}

void ModeItemView::alertViewClickedButtonAtIndex(AlertView* alert, int buttonIndex) {
  // Alerts are told apart by pointer, so an answer from one the tile no longer holds is ignored.
  if (alert == deleteAlert_) {
    deleteAlert_ = nullptr;
    // This alert has no cancel title, so its own buttons count from 0: 0 is "sure" and 1 is
    // "cancel".
    if (buttonIndex == 0) confirmDelete();
    return;
  }
  if (alert != longPressAlert_) return;
  // Cleared before the action runs, so no action finds the answered menu still held as open.
  longPressAlert_ = nullptr;
  switch (buttonIndex) {
    case 3: setBackgroundImage(); break;
    case 2: deleteItem(); break;
    // The first entry means timers for scenes and groups, but renaming for devices.
    case 1:
      if (currentContentType_ == lintel::device::SceneTile) showSceneTimers();
      else if (currentContentType_ == lintel::device::GroupTile) showGroupTimers();
      else changeName();
      break;
    default: break;
  }
}

// ---- timers -----------------------------------------------------------------------------------

void ModeItemView::showSceneTimers() {
  // The weak reference is turned into a strong one, which the delayed blocks capture, so the scene
  // outlives a reload during the wait.
  std::shared_ptr<SenceInfo> scene = theSenseInfo();
  if (!scene) return;
  LYHudView::defaultHudView()->showHUDWithText(text("isGetSenceTime"), LYHudView::Loading, true, kMenuGrey);
  // The leading :: is needed: the local variable hides the function of the same name, even in its
  // own initialiser.
  DetailTabBarViewController* hub = ::hub();
  // The task list is emptied here, on the main thread, where the gateway's reports fill it.
  hub->alltheTasksArray().clear();
  JNI_iOS_SDK* link = &gatewayLink();
  dispatchGlobal([link] { link->getAllTheTasks(); });
  QPointer<ModeItemView> self(this);
  // The blocks depend on the owning screen, not on the tile, which a reload may drop during the
  // wait. The timer screen opens only if the owner still exists.
  QPointer<ZqDefaultViewController> owner = theViewController_;
  // 1.5 s for the task list, then each task's details 0.1 s apart, 1.5 s for the last
  // answers and 1.5 s more before the timer screen opens.
  mainQueue().postAfter(Millis(1500), [hub, link, scene, owner] {
    hub->setTaskDetailCallBackCount(0);
    std::vector<lintel::gateway::Text> names;
    // The names are copied, so the staggered requests do not depend on the list, which may change
    // before they run.
    for (const auto& task : hub->alltheTasksArray()) names.push_back(task->taskName());
    for (std::size_t i = 0; i < names.size(); ++i) {
      const lintel::gateway::Text name = names[i];
      mainQueue().postAfter(Millis(100 * static_cast<long long>(i)),
                            [link, name] { dispatchGlobal([link, name] { link->getATaskInfoByTaskName(name); }); });
    }
    // With 3 tasks the requests go out at 0, 100 and 200 ms and this block runs at 3300 ms, 4.8 s
    // after the menu choice. Without tasks it runs at 3000 ms, 4.5 s after it.
    mainQueue().postAfter(Millis(100 * static_cast<long long>(names.size()) + 3000), [scene, owner] {
      // The waiting display is dismissed before the owner is checked, so it goes away even when no
      // screen can be opened.
      LYHudView::defaultHudView()->showHUDWithText(QString(), LYHudView::Dismiss, true, Qt::transparent);
      const auto& open = ModeItemView::destinations().sceneTimers;
      if (owner && open) open(owner, scene);
    });
  });
}

void ModeItemView::showGroupTimers() {
  std::shared_ptr<GroupInfo> group = theGroupInfo();
  if (!group) return;
  // Emptied before the request, so timers from an earlier query do not mix with the new answers.
  group->groupTimerArray().clear();
  LYHudView::defaultHudView()->showHUDWithText(text("pleWait"), LYHudView::Loading, true, Qt::black);
  JNI_iOS_SDK* link = &gatewayLink();
  QPointer<ZqDefaultViewController> owner = theViewController_;
  mainQueue().postAfter(Millis(1500), [link] { dispatchGlobal([link] { link->getTimers(); }); });
  // Both delays count from now: the request goes out at 1.5 s and the screen opens at 4 s, which
  // leaves about 2.5 s for the answers. Nothing checks that they have arrived.
  mainQueue().postAfter(Millis(4000), [group, owner] {
    LYHudView::defaultHudView()->showHUDWithText(QString(), LYHudView::Dismiss, true, Qt::black);
    if (owner && owner->navigationController())
      owner->navigationController()->pushViewController(new SetDeviceTimerViewController(1, {}, group), true);
  });
}

// ---- rename -----------------------------------------------------------------------------------

void ModeItemView::changeName() {
  ChangeNameView* view = ChangeNameView::instanceChangeNameView();
  // Delegates left from earlier renames are removed with deleteLater, which waits for the event
  // loop, so one that is still inside a call is not destroyed under it. The pop-up gets its new
  // delegate just below.
  for (QObject* before : view->findChildren<QObject*>("deviceRenameDelegate", Qt::FindDirectChildrenOnly))
    before->deleteLater();
  if (currentContentType_ == lintel::device::DeviceTile && theDeviceInfo_)
    view->setChangeNameDelegate(new DeviceRenameDelegate(view, theDeviceInfo_, &gatewayLink()));
  else
    view->setChangeNameDelegate(this);
  renameView_ = view;
  view->showInViewController(theViewController_, ChangeNameView::Device);
}

// Reached when the tile itself is the pop-up's delegate, as after adoptPopUps. A name for a scene
// or group tile is ignored.
void ModeItemView::changeNameWithName(const QString& name) {
  if (currentContentType_ != lintel::device::DeviceTile) return;
  renameDevice(&gatewayLink(), theDeviceInfo_, name);
}

// ---- delete -----------------------------------------------------------------------------------

void ModeItemView::deleteItem() {
  QString what, name;
  switch (currentContentType_) {
    case lintel::device::SceneTile:
      what = text("sureToDeleteSen");
      // If the scene is already gone the name stays empty and the question is still asked;
      // confirmDelete then ends without a command.
      if (auto s = theSenseInfo()) name = QString::fromStdString(s->senceName().value_or(""));
      break;
    case lintel::device::GroupTile:
      what = text("sureToDeleteArea");
      if (auto g = theGroupInfo()) name = QString::fromStdString(g->groupName().value_or(""));
      break;
    default:
      what = text("sureToDeleteDev");
      if (theDeviceInfo_) name = QString::fromStdString(theDeviceInfo_->deviceName().value_or(""));
      break;
  }
  if (deleteAlert_) deleteAlert_->dismissWithClickedButtonIndex(100, false);
  // Both texts go into one arg call, which fills the places in a single pass, so a name that
  // itself contains "%1" is shown as it is.
  auto* alert = new AlertView(text("alert_a"), QString("%1%2?").arg(what, name), this, QString(),
                              {text("sure"), text("cancel")});
  alert->setObjectName("tileDeleteAlert");
  deleteAlert_ = alert;
  alert->show();
}

void ModeItemView::confirmDelete() {
  JNI_iOS_SDK* link = &gatewayLink();
  // Runs on the worker thread after the gateway's answer. On success the removal is posted to the
  // main queue; on failure the lists stay as they were. The two keys are kept as bare pointers, so
  // callers must pass string literals or other text that lives as long.
  auto finish = [](bool ok, const char* failure, const char* success, std::function<void()> remove) {
    if (!ok) {
      toast(text(failure));
      return;
    }
    mainQueue().post([success, remove] {
      toast(text(success));
      // The entry leaves the list before the reload, so the tiles are made again without it.
      remove();
      hub()->reloadTheDetailsTableView();
    });
  };
  if (currentContentType_ == lintel::device::SceneTile) {
    // The blocks capture the scene and the link, not the tile, since the reload that ends the
    // deletion drops the tiles.
    std::shared_ptr<SenceInfo> scene = theSenseInfo();
    if (!scene) return;
    dispatchGlobal([link, scene, finish] {
      finish(link->deleteSceneBySceneName(scene->senceName()) > 0, "deleteSenFai", "deleteSenSuc", [scene] {
        auto& list = hub()->allTheSencesArray();
        // The two built-in entries are not the gateway's scenes.
        for (std::size_t i = 2; i < list.size(); ++i)
          if (list[i]->senceID() == scene->senceID()) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            break;
          }
      });
    });
  } else if (currentContentType_ == lintel::device::GroupTile) {
    std::shared_ptr<GroupInfo> group = theGroupInfo();
    if (!group) return;
    dispatchGlobal([link, group, finish] {
      finish(link->deleteAGroupByGroupName(group->groupName()) > 0, "deleteAreaFai", "deleteAreaSuc", [group] {
        auto& list = hub()->allTheGroupsArray();
        for (auto it = list.begin(); it != list.end(); ++it)
          if ((*it)->groupID() == group->groupID()) {
            // Erasing invalidates the iterator, so the loop must end here; only the first match is
            // removed.
            list.erase(it);
            break;
          }
      });
    });
  } else if (std::shared_ptr<DeviceInfo> device = theDeviceInfo_) {
    dispatchGlobal([link, device, finish] {
      // The gateway is given the IEEE address, short address and end point, while the local entry
      // is found by its uId.
      const int result = link->deleteDeviceByIEEE(device->IEEE(), device->shortAdr(), device->endPoint());
      finish(result > 0, "deleteDevFai", "deleteDevSuc", [device] {
        auto& list = hub()->allTheDevicesArray();
        for (auto it = list.begin(); it != list.end(); ++it)
          if ((*it)->uId() == device->uId()) {
            list.erase(it);
            break;
          }
      });
    });
  }
}

// ---- custom icons -----------------------------------------------------------------------------

void ModeItemView::setBackgroundImage() {
  QStringList buttons;
  for (const char* key : lintel::device::iconSourceButtons(currentContentType_)) buttons << text(key);
  // The sheet has neither a cancel nor a destructive title, so the source buttons count from 0 in
  // the order iconSourceButtons gives them: camera, photo library, icon chooser.
  auto* sheet = new ActionSheet(QString(), this, QString(), QString(), buttons);
  sheet->setObjectName("tileIconSheet");
  changePhotoActionSheet_ = sheet;
  sheet->showInView(theViewController_ ? theViewController_->view() : nullptr);
}

void ModeItemView::actionSheetClickedButtonAtIndex(ActionSheet* sheet, int buttonIndex) {
  if (sheet != changePhotoActionSheet_) return;
  changePhotoActionSheet_ = nullptr;
  switch (buttonIndex) {
    case 0: getPhotoFromCamera(); break;
    case 1: LocalPhoto(); break;
    case 2:
      // Only scene and group tiles reach the chooser; index 2 on a device tile does nothing.
      if (currentContentType_ == lintel::device::SceneTile || currentContentType_ == lintel::device::GroupTile) {
        LYChooseIconView* chooser = LYChooseIconView::defaultChooseIconView();
        // The chooser is shared by the tiles, so it must be pointed at this one before it shows,
        // or the choice could go to the tile that used it last.
        chooser->setDelegate(this);
        chooser->showWithType(static_cast<int>(currentContentType_));
      }
      break;
    default: break;
  }
}

void ModeItemView::presentPicker(int source) {
  const auto kind = static_cast<PicturePicker::Source>(source);
  // The picker can outlive the tile. Once the tile is destroyed this pointer is null and the
  // picked picture is dropped.
  QPointer<ModeItemView> self(this);
  PicturePicker::shared().present(
      kind, theViewController_,
      [self](const PickedMedia& media) {
        if (self) self->imagePickerControllerDidFinishPickingMediaWithInfo(media);
      },
      [self] {
        if (self) self->imagePickerControllerDidCancel();
      });
}

void ModeItemView::getPhotoFromCamera() {
  // Without a camera the choice ends silently, while LocalPhoto shows an alert when its source is
  // missing.
  if (!PicturePicker::shared().isSourceTypeAvailable(PicturePicker::Source::Camera)) return;
  QPointer<ModeItemView> self(this);
  // Posting lets the action sheet's callback return before the picker is presented; the tile may
  // be gone by then, hence the check.
  mainQueue().post([self] {
    if (self) self->presentPicker(static_cast<int>(PicturePicker::Source::Camera));
  });
}

void ModeItemView::LocalPhoto() {
  if (!PicturePicker::shared().isSourceTypeAvailable(PicturePicker::Source::PhotoLibrary)) {
    auto* alert = new AlertView(QString(), "Error accessing photo library", nullptr, "Close");
    alert->setObjectName("photoLibraryAlert");
    alert->show();
    return;
  }
  QPointer<ModeItemView> self(this);
  mainQueue().post([self] {
    if (self) self->presentPicker(static_cast<int>(PicturePicker::Source::PhotoLibrary));
  });
}

void ModeItemView::imagePickerControllerDidFinishPickingMediaWithInfo(const PickedMedia& info) {
  if (info.mediaType != "public.image") return;  // the picker stays open
  // The picture is turned upright first, then made into the tile's picture; that result is both
  // shown and saved, so the file matches the tile.
  const QImage upright = image(info.originalImage, info.orientation);
  const QImage picture = tilePictureFromPhoto(upright);
  imageView_->setImage(QPixmap::fromImage(picture));
  saveTheIconToLocalWithData(encodeTileIcon(picture));
}

// Nothing needs undoing, since the tile changes only once a picture has been picked.
void ModeItemView::imagePickerControllerDidCancel() {}

QImage ModeItemView::image(const QImage& picture, ImageOrientation rotation) { return uprightImage(picture, rotation); }

void ModeItemView::selectOneIconImage(const QPixmap& image) {
  // A chooser icon is shown and encoded as it comes, without the turning and fitting that photos
  // go through.
  imageView_->setImage(image);
  saveTheIconToLocalWithData(encodeTileIcon(image.toImage()));
}

void ModeItemView::saveTheIconToLocalWithData(const QByteArray& data) {
  const QString path = getTheItemIconPath();
  // Kinds without a custom picture file give an empty path; the user is told of the failure and
  // nothing is written.
  if (path.isEmpty()) {
    toast(text("operatingFailed"));
    return;
  }
  LINTEL_LOGI("tile", "icon file %s", path.toUtf8().constData());
  const bool written = writeIconFile(path, data);
  // Changed only after a successful write, so shownPicture() does not name a file that could not
  // be saved.
  if (written) shownPicture_ = path;
  toast(text(written ? "operatingSuccess" : "operatingFailed"));
}

// Each pop-up that is still open replaces the tile's own of that kind. The tile's own is dismissed
// while the member still points to it, and only then is the member changed and the delegate
// redirected here, so later answers act on this tile.
void ModeItemView::adoptPopUps(TilePopUps& popUps) {
  if (popUps.menu) {
    if (longPressAlert_) longPressAlert_->dismissWithClickedButtonIndex(100, false);
    longPressAlert_ = popUps.menu;
    longPressAlert_->setDelegate(this);
  }
  if (popUps.deleteAlert) {
    if (deleteAlert_) deleteAlert_->dismissWithClickedButtonIndex(100, false);
    deleteAlert_ = popUps.deleteAlert;
    deleteAlert_->setDelegate(this);
  }
  if (popUps.iconSheet) {
    if (changePhotoActionSheet_) changePhotoActionSheet_->dismissWithClickedButtonIndex(100, false);
    changePhotoActionSheet_ = popUps.iconSheet;
    changePhotoActionSheet_->setDelegate(this);
  }
  if (popUps.rename) {
    renameView_ = popUps.rename;
    // From here the entered name arrives through this tile's changeNameWithName instead of the
    // delegate set before.
    renameView_->setChangeNameDelegate(this);
  }
  if (popUps.chooser) LYChooseIconView::defaultChooseIconView()->setDelegate(this);
  // Emptied after the handover, so open() turns false and a later close() cannot shut what this
  // tile now holds.
  popUps = TilePopUps{};
}

// The pointers turn null when their pop-ups are destroyed, so those no longer count as open; the
// chooser has only its flag.
bool TilePopUps::open() const { return menu || deleteAlert || iconSheet || rename || chooser; }

void TilePopUps::close() {
  // Index 100 matches no button in the tile's handlers, so a dismissal reported back with it
  // starts no action.
  if (iconSheet) iconSheet->dismissWithClickedButtonIndex(100, true);
  if (menu) menu->dismissWithClickedButtonIndex(100, true);
  if (deleteAlert) deleteAlert->dismissWithClickedButtonIndex(100, true);
  // The rename pop-up and the icon chooser stay: what they hand back goes nowhere.
  *this = TilePopUps{};
}

// Closes the menu, the confirmation and the icon sheet, and leaves the rename pop-up and the
// chooser alone. The members are cleared afterwards in any case, so a late answer from one of
// these matches nothing.
void ModeItemView::closePopUps() {
  if (changePhotoActionSheet_) changePhotoActionSheet_->dismissWithClickedButtonIndex(100, true);
  if (longPressAlert_) longPressAlert_->dismissWithClickedButtonIndex(100, true);
  if (deleteAlert_) deleteAlert_->dismissWithClickedButtonIndex(100, true);
  changePhotoActionSheet_ = nullptr;
  longPressAlert_ = nullptr;
  deleteAlert_ = nullptr;
}

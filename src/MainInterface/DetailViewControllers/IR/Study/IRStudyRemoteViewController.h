// The remote and key-learning screen of a keyed infrared device type: in use mode a key sends
// its stored code (and a learned device re-learns a key on a long press, kept with the save
// button); in create mode a key without a code is learned from the appliance's own remote, one
// with a code offers a test or learning again, and "complete" names the device and saves it.
// Each type is this screen with its key table and its row of the learning family.
#pragma once

#include <QPointer>
#include <memory>
#include <optional>
#include <vector>

#include "MainInterface/DetailViewControllers/IR/Data/IRStudyCore.h"
#include "MainInterface/DetailViewControllers/IR/IRAddAlertView.h"
#include "MainInterface/DetailViewControllers/IR/IRStudySuccessDelegate.h"
#include "MainInterface/DetailViewControllers/IR/Study/IRStudySuccessViewController.h"
#include "MainInterface/DetailViewControllers/IR/Study/IRAlertMsgView.h"
#include "MainInterface/DetailViewControllers/IR/Study/IRStudyScreen.h"
#include "platform/ui/alert_view.h"

using IRRemoteKey = lintel::ir::IRRemoteKey;

class IRStudyRemoteViewController : public IRStudyScreen,
                                    public IRStudyOneButtonSuccessAndSaveDataDelegate,
                                    public AddOneIRDeviceDelegate,
                                    public lintel::platform::AlertViewDelegate {
  Q_OBJECT
 public:
  std::shared_ptr<IRDeviceInformation> toCreateELamp() const { return device_; }
  const lintel::ir::IRKeyList& theNewCreateArray() const { return keys_; }
  const lintel::ir::IRKeyLearning& learning() const { return *learning_; }
  bool isNowCreate() const { return isCreate(); }
  virtual lintel::platform::Button* keyWithTag(int tag) const;
  lintel::platform::Button* saveBtn() const { return saveBtn_; }
  lintel::platform::Button* leftBarButton() const { return leftBarButton_; }
  const lintel::ir::IRStudyMember& member() const { return member_; }
  lintel::platform::AlertView* keyAlert() const { return keyAlert_; }
  IRAlertMsgView* theMSGView() const { return msgView_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void resetViewBoundsToAdaptToNewOrientationWithOrientation(lintel::platform::InterfaceOrientation o,
                                                             double duration) override;

  void keyTapped(int tag);
  void theButtonLongPress(int tag);
  void startStudy();
  virtual void restudyOnUseState();
  void alertViewClickedButtonAtIndex(lintel::platform::AlertView* alert, int buttonIndex) override;
  void studyOneIRButtonSuccessAndSaveDataWithBtnName(const QString& name, std::int64_t tag) override;
  // Whether the key with `tag` has a code (didTheBtnStudiedWithBtn:).
  virtual bool didTheBtnStudiedWithBtn(std::int64_t tag) const { return keys_.hasCode(tag); }
  void sureToAddIRDeviceWithDevice(const std::shared_ptr<IRDeviceInformation>& device) override;

  // Where the keys lie for a screen W wide whose key area (below the bars) is H high, in this
  // screen's mode.
  QRectF keyFrame(const IRRemoteKey& key, double W, double H) const;
  QRectF completeKeyFrame(double W, double H) const;
  void comeBack();
  // Leaving with keys learned (or added) and not saved asks first ("saveTheData": "noSave"
  // leaves and drops them, "save" saves them and leaves); otherwise the screen goes at once.
  bool navigationShouldPopOnBackButton() override;
  // Keys kept or added since the device was last written.
  bool hasUnsavedKeys() const { return unsavedKeys_; }
  lintel::platform::AlertView* leaveAlert() const { return leaveAlert_; }

 protected:
  IRStudyRemoteViewController(const lintel::ir::IRStudyMember& member, std::shared_ptr<IRSceneInfo> room, std::ptrdiff_t index,
                              const std::shared_ptr<DeviceInfo>& transponder, bool isCreate,
                              std::shared_ptr<IRDeviceInformation> newDevice);

  // A key: the family's look, the key action on a tap and re-learning on a long press.
  lintel::platform::Button* addBtn(const QString& title, int tag);
  lintel::ir::IRKeyList& workingKeys() { return keys_; }
  std::int64_t currentStudyBtnTag() const { return currentStudyBtnTag_; }
  bool isShowButNowRestudy() const { return isShowButNowRestudy_; }
  void setIsShowButNowRestudy(bool on) { isShowButNowRestudy_ = on; }
  // Places the keys for the orientation, animated over `duration`.
  virtual void layoutKeys(bool portrait, double duration);
  virtual void setTheNavigationView();
  // Use mode, "restudy" after a long press: the bar's save control shows.
  virtual void showTheSaveControls();
  // The key's name handed to the result screen, for its title: the key's own title.
  virtual QString keyName(std::int64_t tag) const;
  // Just before the result screen is pushed.
  virtual void willShowResult() {}
  // The working keys changed (a key kept or added): leaving asks until they are written.
  void keysChanged() { unsavedKeys_ = true; }
  // Create mode, "complete": a new device is named (the naming pop-up adds it to the room and
  // hands it back); a device named and saved before keeps its name and place, and only the keys
  // kept since are written. Nothing new: nothing to do.
  void completeTheDevice();

 private:
  // Writes the working keys to the device through the open device screen and says how it went
  // ("addSucces" or "addFailed"); nullopt when no device screen is open to write through.
  std::optional<bool> saveTheKeys();
  // Asks before leaving when keys would be dropped; true when it asked.
  bool askBeforeLeaving();
  void leave();
  bool isInTheRoom() const;
  class Learner;
  void setTheBtnsNormalBackImage();
  void setTheLeftBarButtonItem();
  void showResult(const lintel::platform::Data& record, std::int32_t count, std::int64_t tag);

  const lintel::ir::IRStudyMember& member_;
  std::span<const IRRemoteKey> table_;
  std::shared_ptr<IRDeviceInformation> device_;
  lintel::ir::IRKeyList keys_;
  std::shared_ptr<Learner> learner_;
  std::unique_ptr<lintel::ir::IRKeyLearning> learning_;
  std::int64_t currentStudyBtnTag_ = 0;
  bool isShowButNowRestudy_ = false;
  std::vector<QPointer<QWidget>> keyViews_;  // in table order
  QPointer<lintel::platform::Button> completeBtn_;
  QPointer<lintel::platform::Button> saveBtn_;
  QPointer<lintel::platform::Button> leftBarButton_;
  QPointer<lintel::platform::AlertView> keyAlert_;
  QPointer<lintel::platform::AlertView> leaveAlert_;
  QPointer<IRAlertMsgView> msgView_;
  bool unsavedKeys_ = false;
  bool leaveOnceNamed_ = false;  // "save" on leaving opened the naming pop-up
};

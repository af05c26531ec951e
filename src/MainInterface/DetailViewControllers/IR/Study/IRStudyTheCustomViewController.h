// The remote of a device of the user's own making: up to 50 keys that the user adds and names
// one by one, each learned from the appliance's own remote. The keys are data: the n-th record
// of the key list, the n-th button and tag n belong together, five to a row, ten rows. An add
// button lies on the navigation bar itself while the screen shows, and a complete button is the
// bar's right item: in create mode it names and saves the device, in use mode (after a long
// press and "restudy") it saves the re-learned keys.
#pragma once

#include <QPointer>
#include <vector>

#include "MainInterface/DetailViewControllers/IR/IRAddAlertView.h"
#include "MainInterface/DetailViewControllers/IR/Study/IRStudyRemoteViewController.h"

class IRStudyTheCustomViewController : public IRStudyRemoteViewController, public AddOneBtnDelegate {
  Q_OBJECT
 public:
  static constexpr std::size_t kMaxButtons = 50;

  // initWithIRSceneInfo:index:andIRDeviceInfo:isCreate:
  IRStudyTheCustomViewController(std::shared_ptr<IRSceneInfo> room, std::size_t index,
                                 const std::shared_ptr<DeviceInfo>& transponder, bool isCreate);
  // initStudyWithIRSceneInfo:andIRDeviceInfo:isCreate:
  IRStudyTheCustomViewController(std::shared_ptr<IRSceneInfo> room, const std::shared_ptr<DeviceInfo>& transponder,
                                 bool isCreate);
  ~IRStudyTheCustomViewController() override;

  // The keys in the order they were made (index n: tag n + 1).
  std::vector<lintel::platform::Button*> buttonsArray() const;
  bool buttonsAdded() const { return buttonsAdded_; }
  lintel::platform::Button* theAddBtn() const { return theAddBtn_; }
  lintel::platform::Button* completeBtn() const { return completeBtn_; }
  lintel::platform::Button* keyWithTag(int tag) const override;

  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void addBtnClick();
  void beSureToAddOneBtnWithTitle(const QString& title) override;
  void completeBtnClick();
  void restudyOnUseState() override;
  void studyOneIRButtonSuccessAndSaveDataWithBtnName(const QString& name, std::int64_t tag) override;
  // A custom key counts as learned only when its record says so.
  bool didTheBtnStudiedWithBtn(std::int64_t tag) const override;

 protected:
  void layoutKeys(bool portrait, double duration) override;
  void setTheNavigationView() override;
  void showTheSaveControls() override;
  QString keyName(std::int64_t tag) const override;
  void willShowResult() override { removeTheAddBtnFormNavigationBar(); }

 private:
  // A key titled `title` at the next place of the grid, with the next tag.
  lintel::platform::Button* addCustomKey(const QString& title);
  static void setKeyFont(lintel::platform::Button* key, double height);
  void loadTheButtonsByTheCustomDeviceReadedFromLocal();
  void loadOneAddedBtnByTitle(const QString& title, bool isStuided);
  void removeTheAddBtnFormNavigationBar();
  void resetTheAddBtnFrame(double W);
  // Shows or hides the add and complete buttons (and the room they keep on the bar).
  void setSaveControlsShown(bool shown);

  std::vector<QPointer<lintel::platform::Button>> buttonsArray_;
  bool buttonsAdded_ = false;
  QPointer<lintel::platform::Button> theAddBtn_;
  QPointer<lintel::platform::Button> completeBtn_;
};

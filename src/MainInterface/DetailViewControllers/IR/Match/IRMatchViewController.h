// The base of the code-set matching screens. Opened by model, a screen holds exactly the
// model's code set; opened by brand, it steps through the brand's candidate code sets with the
// help panel's keys (the test key steps once on a tap and repeats while held), sending each
// candidate's test frame. The save key names the device through the naming pop-up and stores it
// in the room through the open infrared device screen; leaving an unsaved model-path screen by
// the navigation bar's back action stores it under the model's name.
//
// A member gives the code set's list, the test frame, the content below the help panel and
// what a saved device holds (the hooks below). Its constructor ends with openByModel() or
// openByBrand(), which may already send.
#pragma once

#include <QPointer>
#include <QScrollArea>
#include <map>
#include <memory>

#include "MainInterface/DetailViewControllers/IR/Data/IRGetDataInfo.h"
#include "MainInterface/DetailViewControllers/IR/IRAddAlertView.h"
#include "MainInterface/DetailViewControllers/IR/Match/Core/IRMatchCore.h"
#include "app/ZqDefaultViewController.h"
#include "gateway/GatewayModels.h"
#include "platform/ui/controls.h"

class IRMatchViewController : public ZqDefaultViewController, public AddOneIRDeviceDelegate {
  Q_OBJECT
 public:
  // What a member tells the family of itself.
  struct Family {
    std::int64_t deviceType;    // the naming pop-up's type
    const char* modelTitleKey;  // "matchTel": a format with the model's name
    const char* brandTitleKey;  // "matchSmartTel": the brand's name, the position, the total
    IRGetDataInfo::List (IRGetDataInfo::*codeSets)() const;
    bool panelContentsLower;    // the help panel's contents 64 points below its top
  };

  ~IRMatchViewController() override;

  // --- state -----------------------------------------------------------------------------------
  const lintel::platform::Value& theTrademarkDataDictionary() const { return entry_; }
  bool isBrandPath() const { return brandPath_; }
  std::int64_t theCurrentMatchIndex() const { return theCurrentMatchIndex_; }
  std::uint64_t currentBasicCMDIndex() const { return currentBasicCMDIndex_; }
  // The current code set's bytes; empty when none could be loaded.
  const lintel::ir::CodeSet& currentCMDArray() const { return currentCMDArray_; }
  bool theDeviceSaved() const { return theDeviceSaved_; }
  void setTheDeviceSaved(bool v) { theDeviceSaved_ = v; }
  bool showTheHelpView() const { return showTheHelpView_; }
  bool isGoingToPortrait() const { return isGoingToPortrait_; }
  std::shared_ptr<IRSceneInfo> currentSceneInfo() const { return room_.lock(); }
  std::shared_ptr<DeviceInfo> currentDeviceInfo() const { return transponder_.lock(); }
  const std::shared_ptr<IRDeviceInformation>& toCreateIRDev() const { return device_; }
  bool isRepeating() const { return hold_.isRepeating(); }

  // --- views -----------------------------------------------------------------------------------
  // The help panel and the member's content lie in this view inside a scroll view that fills
  // the screen: it scrolls when the panel leaves the keys less than their least area.
  QWidget* contentView() const { return content_; }
  QScrollArea* scrollView() const { return scrollView_; }
  QWidget* helpView() const { return helpView_; }
  lintel::platform::Label* stepOneLabel() const { return stepOneLabel_; }
  lintel::platform::Button* tapOrLongPressBtn() const { return tapOrLongPressBtn_; }
  lintel::platform::Label* stepTwoLabel() const { return stepTwoLabel_; }
  lintel::platform::Button* preBtn() const { return preBtn_; }
  lintel::platform::Button* nextBtn() const { return nextBtn_; }
  lintel::platform::Label* stepThreeLabel() const { return stepThreeLabel_; }
  lintel::platform::Button* leftBarButton() const { return leftBarButton_; }
  lintel::platform::Button* saveButton() const { return saveBtn_; }
  // The help panel's height when shown, else 0.
  double theHelpViewHight() const;

  // --- operations ------------------------------------------------------------------------------
  // Loads code set `index` (brand path: the candidate at that position; model path: the
  // model's "number"); false, with an empty code set, when there is none. The code sets come
  // from the list as the screen read it when it opened.
  bool getTheCMDDataISSmart(bool smart, std::uint64_t index);
  void resetSelfTitleWithString(const QString& title);
  void matchNext();
  void nextBtnClick();
  void previousBtnClick();
  // Sends the current test frame (and vibrates).
  virtual void sendMatchCode() = 0;
  void tapToMatchBtnClick() { hold_.touchUpInside(); }
  void longPressToMatchBtnPressTouchDown() { hold_.touchDown(); }
  void stopTimer() { hold_.stop(); }
  void saveBtnClick();
  void sureToAddIRDeviceWithDevice(const std::shared_ptr<IRDeviceInformation>& device) override;
  bool navigationShouldPopOnBackButton() override;
  void comeBack();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void resetViewBoundsToAdaptToNewOrientationWithOrientation(lintel::platform::InterfaceOrientation o,
                                                             double duration) override;

 protected:
  IRMatchViewController(const Family& family, std::shared_ptr<IRDeviceInformation> device,
                        const std::shared_ptr<IRSceneInfo>& room, const std::shared_ptr<DeviceInfo>& transponder);
  // initWithBasicAirArray:typeIndex:... : the model at `row` of `models`; nothing is sent.
  void openByModel(const lintel::platform::Array& models, std::size_t row);
  // initWithTheTrademarkArray:smartDvdIndex:... : the brand at `row`; steps to candidate 1 and
  // sends its test frame.
  void openByBrand(const lintel::platform::Array& brands, std::size_t row);

  // --- what a member adds ------------------------------------------------------------------------
  // Builds the member's content (viewDidLoad, before the help panel).
  virtual void addButtons() = 0;
  // Places the content in the area below the help panel: `top` is its top in the content
  // view's coordinates, W x H its size (H: the screen height less the bars and the panel, or
  // the keys' least area when that is more).
  virtual void resetBtnFrame(double top, double W, double H, double duration) = 0;
  // Whether the current code set can be saved.
  virtual bool canSaveCurrentCodeSet() const = 0;
  // Fills the device for storing: the save key (`bySaveKey`) or the leaving save.
  virtual void fillTheDevice(IRDeviceInformation& device, bool bySaveKey) = 0;

  // Hands `frame` to the transponder on the infrared commands' queue.
  void transmit(lintel::platform::Data frame) const;

 private:
  void step(int direction);
  // Reads the type's code-set list once, when the screen opens, and keeps the code sets the
  // screen can load: the brand's candidates' (brand path) or the model's (model path). One
  // that is not in the list is logged here and never loads.
  void readCodeSets();
  void resetViewsFrame(double duration);
  void loadTheHelpView();
  // Lays the panel out for width W; returns its height.
  double resettheHelpViewFrame(double W, double duration);
  void setTheNavigationView();
  bool isInTheRoom() const;

  Family family_;
  std::shared_ptr<IRDeviceInformation> device_;
  std::weak_ptr<IRSceneInfo> room_;
  std::weak_ptr<DeviceInfo> transponder_;
  lintel::platform::Value entry_;
  bool brandPath_ = false;
  lintel::ir::CandidateList candidates_;                    // the brand's; empty by model
  std::map<std::int64_t, lintel::ir::CodeSet> codeSets_;  // by their number in the list
  std::int64_t theCurrentMatchIndex_ = 0;
  std::uint64_t currentBasicCMDIndex_ = 0;
  lintel::ir::CodeSet currentCMDArray_;
  bool theDeviceSaved_ = false;
  bool savedByKey_ = false;  // stored through the save key and its name: the key is spent
  bool showTheHelpView_ = false;
  bool isGoingToPortrait_ = true;
  double helpHeight_ = 0;
  lintel::ir::HoldToRepeat hold_;

  QPointer<QScrollArea> scrollView_;
  QPointer<QWidget> content_;
  QPointer<QWidget> helpView_;
  QPointer<lintel::platform::Label> stepOneLabel_, stepTwoLabel_, stepThreeLabel_;
  QPointer<lintel::platform::Button> tapOrLongPressBtn_, preBtn_, nextBtn_;
  QPointer<lintel::platform::Button> leftBarButton_, saveBtn_;
};

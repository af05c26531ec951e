// The manager password: the gateway keeps it as its user string, and two pop-ups use it.
//
// - InputManagerPasswdView asks for the password ("textField"; buttons "sureBtn",
//   "cancelBtn", "changePassBtn"), fetches the gateway's user string and, when the typed text
//   equals it exactly, switches the hub to manager mode ("passCorrect") and asks the opening
//   screen to reload; otherwise "passWrong", or "getUserStrFail" when no answer came in 4 s.
// - ChangeManagerPasswordView ("currentPasswdText", "aNewPasswdText", "insurePasswdText";
//   "sureBtn", "cancelBtn") checks the current password against a fresh user string (0.5 s)
//   and writes the new one ("changeSuccess", or "changeFail" when the link refuses it, for
//   example a password over 60 bytes of UTF-8).
//
// The fetch never blocks a thread: the request goes out on a background queue and the answer
// is looked for on the main queue, every 0.1 s, where the hub stores it, so the stored user
// string is only ever read on the main thread. Each pop-up lies on a dimmed backdrop
// ("managerPasswdBackdrop", black at alpha 0.4) over the whole window; a tap on the backdrop
// closes the keyboard when it shows, else the pop-up. The pop-ups keep away from a keyboard
// that the platform reports, and follow the window's rotation.
//
// The opening screen's type (0 groups, 1 scenes, 2 devices, 3 door viewer) names its reload
// operation, called through Qt's meta-object system when the screen declares it:
// reloadGroupManagerType, reloadSceneManagerType, reloadDeviceManagerType and (prompt only)
// reloadMonitorManagerType.
#pragma once

#include <QLineEdit>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "app/ZqDefaultViewController.h"
#include "platform/notification_center.h"
#include "platform/ui/controls.h"

// What the pop-ups use of the hub and the gateway link; the application fills it in.
struct ManagerPasswordNeighbours {
  // The user string the gateway last told the hub (nullopt: none since it was cleared).
  std::function<std::optional<QString>()> useString;
  std::function<void()> clearUseString;
  // Link commands (any thread): the command's result (above 0 sent, else not).
  std::function<int()> getUserString;
  std::function<int(const std::string&)> setUserString;
  std::function<void(qint64)> setTheCurrentLoginMode;

  static ManagerPasswordNeighbours& shared();
};

// The backdrop, keyboard and rotation handling both pop-ups share.
class ManagerPasswordPopup : public lintel::platform::View {
  Q_OBJECT
 public:
  // How long and how often the prompt looks for the user string, and the change dialog.
  static constexpr int kPromptPolls = 40;
  static constexpr int kChangePolls = 5;
  static constexpr lintel::platform::Millis kPollInterval{100};

  ~ManagerPasswordPopup() override;
  // Closes the pop-up (0.4 s fade, then the backdrop goes).
  void hide();
  bool isKeyboardHide() const { return isKeyboardHide_; }
  bool isPortrait() const { return isPortrait_; }
  lintel::platform::View* modelView() const { return modelView_; }
  std::uint64_t inputPasswdType() const { return theInputPasswdType_; }
  ZqDefaultViewController* openingScreen() const { return theViewController_; }

  // The keyboard (reported by the platform) came up with `frame` in window coordinates.
  void keyboardDidShowWithFrame(const QRect& frame);
  void theKeyboardDidHide();
  void tapGesture();

 protected:
  explicit ManagerPasswordPopup(QWidget* parent = nullptr);
  // Puts the pop-up on its backdrop over the window; `focus` gets the focus.
  void showOver(ZqDefaultViewController* screen, std::uint64_t type, QLineEdit* focus);
  bool eventFilter(QObject* watched, QEvent* event) override;
  void endEditing();
  // Requests the user string and calls `decide` on the main thread with it once it has come,
  // or with nullopt after `polls` looks 0.1 s apart (at once when the request was not sent).
  void fetchUserString(int polls, std::function<void(std::optional<QString>)> decide);

  QPointer<ZqDefaultViewController> theViewController_;
  std::uint64_t theInputPasswdType_ = 0;
  bool isPortrait_ = true;
  bool isKeyboardHide_ = true;
  QPointF oldCenter_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

 private:
  void layoutOnWindow();
  QPointer<lintel::platform::View> modelView_;
  lintel::platform::ScopedObserver keyboardShow_, keyboardHide_;
  bool hiding_ = false;
};

class InputManagerPasswdView : public ManagerPasswordPopup {
  Q_OBJECT
 public:
  static InputManagerPasswdView* instanceInputManagerPasswdView();
  void showInViewController(ZqDefaultViewController* screen, std::uint64_t withInputPasswdType);
  void sureBtn();
  void cancelBtn();
  void changePasswd();
  void resetContent();

  lintel::platform::Label* alertLabel() const { return alertLabel_; }
  QLineEdit* textField() const { return textField_; }

 private:
  InputManagerPasswdView();
  lintel::platform::Label* alertLabel_ = nullptr;
  QLineEdit* textField_ = nullptr;
  lintel::platform::Button *sureBtn_ = nullptr, *cancelBtn_ = nullptr, *changePassBtn_ = nullptr;
};

class ChangeManagerPasswordView : public ManagerPasswordPopup {
  Q_OBJECT
 public:
  static ChangeManagerPasswordView* instanceChangeManagerPasswordView();
  void showInViewController(ZqDefaultViewController* screen, std::uint64_t type);
  void sureBtn();
  void cancelBtn();
  void resetContent();
  // True while the current password is being checked (a second OK waits for it).
  bool isChecking() const { return checking_; }

  QLineEdit* currentPasswdText() const { return currentPasswdText_; }
  QLineEdit* aNewPasswdText() const { return aNewPasswdText_; }
  QLineEdit* insurePasswdText() const { return insurePasswdText_; }

 private:
  ChangeManagerPasswordView();
  lintel::platform::Label *alertLabel_ = nullptr, *currentLabel_ = nullptr, *aNewLabel_ = nullptr,
                          *insureLabel_ = nullptr;
  QLineEdit *currentPasswdText_ = nullptr, *aNewPasswdText_ = nullptr, *insurePasswdText_ = nullptr;
  lintel::platform::Button *sureBtn_ = nullptr, *cancelBtn_ = nullptr;
  bool checking_ = false;
};

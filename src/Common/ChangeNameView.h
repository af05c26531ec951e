// The rename pop-up: a title, a prompt, a name field and confirm/cancel buttons, over a
// dimmed backdrop on the main window. It checks the name's length in UTF-8 bytes against
// the kind's limit (scene 18, device 18, infrared code 20, camera 18; other kinds none):
// an empty name or one over the limit brings an alert and the pop-up stays; an accepted
// name (as typed, untrimmed) goes to the delegate and the pop-up closes. It moves above a
// soft keyboard when one shows (kKeyboardDidShowNotification) and follows the host screen's
// currentOrientation.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QString>

#include "app/ZqDefaultViewController.h"
#include "platform/notification_center.h"
#include "platform/ui/controls.h"
#include "platform/ui/ui_types.h"

class ChangeNameDelegate {
 public:
  virtual ~ChangeNameDelegate() = default;
  virtual void changeNameWithName(const QString& name) { (void)name; }
};

class ChangeNameView : public lintel::platform::View {
  Q_OBJECT
 public:
  enum Kind : quint8 { Scene = 0, Device = 1, IRData = 2, Camera = 3 };

  static ChangeNameView* instanceChangeNameView();
  void setChangeNameDelegate(ChangeNameDelegate* d) { changeNameDelegate_.set(d); }
  ChangeNameDelegate* changeNameDelegate() const { return changeNameDelegate_.get(); }
  void showInViewController(ZqDefaultViewController* host, quint8 type);
  void sureBtnClick();
  void cancelBtnClick() { hide(); }
  void hide();
  void resetContent();

  quint8 changeNameType() const { return changeNameType_; }
  // The byte limit of a kind, or -1 for none; and the key of its message.
  static int byteLimit(quint8 type);
  static QString lengthMessageKey(quint8 type);

  lintel::platform::Label* alertLabel() const { return alertLabel_; }
  lintel::platform::Label* inputNewName() const { return inputNewName_; }
  lintel::platform::Button* sureBtn() const { return sureBtn_; }
  lintel::platform::Button* cancelBtn() const { return cancelBtn_; }
  QLineEdit* nameTextField() const { return nameTextField_; }
  lintel::platform::View* backdrop() const { return backdrop_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  ChangeNameView();
  void keyboardDidShow(const QRect& keyboard);
  void backdropTapped(QPoint pos);
  void hostOrientationChanged(qint64 orientation, int attempt);
  QSize screenSize(bool portrait) const;
  void showAlert(const QString& message);

  lintel::platform::Label* alertLabel_ = nullptr;
  lintel::platform::Label* inputNewName_ = nullptr;
  lintel::platform::Button* sureBtn_ = nullptr;
  lintel::platform::Button* cancelBtn_ = nullptr;
  QLineEdit* nameTextField_ = nullptr;
  quint8 changeNameType_ = 0;
  lintel::platform::WeakDelegate<ChangeNameDelegate> changeNameDelegate_;
  QPointer<lintel::platform::View> backdrop_;
  QPointer<ZqDefaultViewController> host_;
  bool portrait_ = true;
  bool keyboardHidden_ = true;
  QPointF centerBeforeKeyboard_;
  QMetaObject::Connection hostConnection_;
  lintel::platform::ScopedObserver keyboardShow_, keyboardHide_;
};

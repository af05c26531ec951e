// Alert views and action sheets, shown over the key window on a dimmed backdrop.
//
// AlertView: a title, a message, a cancel button (index 0 when there is one) and other
// buttons (the following indexes), optionally one or two text fields (alertViewStyle). A
// tap on a button tells the delegate alertViewClickedButtonAtIndex, then the alert leaves
// (alertViewWillDismiss..., alertViewDidDismiss...). setDismissOnTapOutside(true) lets a tap
// on the backdrop dismiss it with the cancel index (-1 without a cancel button).
// Buttons are named "alertButton0", "alertButton1", ... by index; fields "alertTextField0"...
//
// ActionSheet: a title and a column of buttons rising from the bottom: the destructive
// button first (index 0, red), the other buttons, then the cancel button (last index),
// set apart. A tap outside counts as the cancel button. Buttons are "actionSheetButton<i>".
//
// Both lie in the room below the window's status bar, a margin inside the window, at every size
// the window takes while they show. Where the title, the message and the buttons are taller than
// that room, the buttons scroll in the box (the wheel, a drag or the slim bar move them) while
// the title stays: the alert's "alertButtons" scroll view, the action sheet's
// "actionSheetButtons" one.
//
// Both end the click burst (click_burst.h) as they show and as they are dismissed: the rest of
// a double or triple click that opened one reaches neither its backdrop nor its buttons, and the
// rest of one that chose a button does not reach the screen it uncovers.
//
// Both delete themselves (later) once dismissed; they live while shown.
#pragma once

#include <QColor>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/ui_types.h"

namespace lintel::platform {

class AlertView;
class ActionSheet;

// The room a pop-up over `overlay`'s window may take: below the status bar (where it shows),
// `margin` inside the window's edges, in the coordinates of `overlay` (which covers the window).
QRect popUpRoom(const QWidget* overlay, int margin);

class AlertViewDelegate {
 public:
  virtual ~AlertViewDelegate() = default;
  virtual void alertViewClickedButtonAtIndex(AlertView* alert, int buttonIndex) {
    (void)alert;
    (void)buttonIndex;
  }
  virtual void alertViewWillDismissWithButtonIndex(AlertView* alert, int buttonIndex) {
    (void)alert;
    (void)buttonIndex;
  }
  virtual void alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex) {
    (void)alert;
    (void)buttonIndex;
  }
};

// A delegate that runs the block of the chosen button (by index; an empty block does
// nothing); it belongs to the alert and goes with it.
class AlertButtonActions : public QObject, public AlertViewDelegate {
 public:
  AlertButtonActions(QObject* alert, std::vector<std::function<void()>> actions)
      : QObject(alert), actions_(std::move(actions)) {}
  void alertViewClickedButtonAtIndex(AlertView*, int index) override {
    if (index >= 0 && index < static_cast<int>(actions_.size()) && actions_[index]) actions_[index]();
  }

 private:
  std::vector<std::function<void()>> actions_;
};

class AlertView : public QWidget {
  Q_OBJECT
 public:
  enum Style { Default, SecureTextInput, PlainTextInput, LoginAndPasswordInput };
  AlertView(const QString& title, const QString& message, AlertViewDelegate* delegate,
            const QString& cancelButtonTitle, const QStringList& otherButtonTitles = {});

  QString title() const { return title_; }
  QString message() const { return message_; }
  void setMessage(const QString& m);
  void setDelegate(AlertViewDelegate* d) { delegate_.set(d); }
  AlertViewDelegate* delegate() const { return delegate_.get(); }
  int addButtonWithTitle(const QString& title);
  int numberOfButtons() const { return int(buttons_.size()); }
  QString buttonTitleAtIndex(int index) const;
  int cancelButtonIndex() const { return cancelIndex_; }
  int firstOtherButtonIndex() const { return cancelIndex_ == 0 ? (numberOfButtons() > 1 ? 1 : -1) : (numberOfButtons() ? 0 : -1); }
  void setAlertViewStyle(Style s);
  Style alertViewStyle() const { return style_; }
  QLineEdit* textFieldAtIndex(int index) const;
  void setDismissOnTapOutside(bool on) { tapOutside_ = on; }
  void setTag(int t) { tag_ = t; }
  int tag() const { return tag_; }
  // The colour of the title and the message (before show()).
  void setTextColor(const QColor& c) { textColor_ = c; }
  QColor textColor() const { return textColor_; }

  void show();
  bool isVisible() const { return shown_; }
  // Dismisses as if the button was chosen, without the "clicked" call.
  void dismissWithClickedButtonIndex(int index, bool animated);
  // The button at `index` was tapped.
  void clickButton(int index);

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent*) override;
  void paintEvent(QPaintEvent*) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void build();
  void layoutBox();

  QString title_, message_;
  // The title, the message and the fields, top to bottom: kept in the box above the buttons,
  // those that do not leave the buttons room scrolling with them.
  std::vector<QPointer<QWidget>> head_;
  QScrollArea* buttonsArea_ = nullptr;
  QWidget* buttonsPage_ = nullptr;
  QWidget* edge_ = nullptr;  // the line between what stays and what scrolls
  std::vector<QString> buttons_;
  int cancelIndex_ = -1;
  Style style_ = Default;
  bool tapOutside_ = false;
  bool shown_ = false;
  bool dismissing_ = false;
  // How far the backdrop has darkened (0 to 1) as the alert comes in; the box itself is drawn
  // at full strength from the start, whatever else on the window is fading.
  double shade_ = 1.0;
  int tag_ = 0;
  QColor textColor_ = Qt::black;
  WeakDelegate<AlertViewDelegate> delegate_;
  View* box_ = nullptr;
  std::vector<QPointer<QLineEdit>> fields_;
};

class ActionSheetDelegate {
 public:
  virtual ~ActionSheetDelegate() = default;
  virtual void actionSheetClickedButtonAtIndex(ActionSheet* sheet, int buttonIndex) {
    (void)sheet;
    (void)buttonIndex;
  }
  virtual void actionSheetDidDismissWithButtonIndex(ActionSheet* sheet, int buttonIndex) {
    (void)sheet;
    (void)buttonIndex;
  }
};

class ActionSheet : public QWidget {
  Q_OBJECT
 public:
  ActionSheet(const QString& title, ActionSheetDelegate* delegate, const QString& cancelButtonTitle,
              const QString& destructiveButtonTitle, const QStringList& otherButtonTitles = {});
  int numberOfButtons() const { return int(buttons_.size()); }
  QString buttonTitleAtIndex(int index) const;
  int cancelButtonIndex() const { return cancelIndex_; }
  int destructiveButtonIndex() const { return destructiveIndex_; }
  void setDelegate(ActionSheetDelegate* d) { delegate_.set(d); }
  void setTag(int t) { tag_ = t; }
  int tag() const { return tag_; }
  // Shown over the key window whatever `view` is (kept for the phone platform's shape).
  void showInView(QWidget* view = nullptr);
  void clickButton(int index);
  void dismissWithClickedButtonIndex(int index, bool animated);

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent*) override;
  void paintEvent(QPaintEvent*) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void layoutPanel();
  QString title_;
  View* group_ = nullptr;
  QScrollArea* rowsArea_ = nullptr;
  QWidget* rowsPage_ = nullptr;
  std::vector<QWidget*> rows_;    // the buttons of the group, top to bottom
  std::vector<QWidget*> lines_;   // the line over each row that has one
  View* cancelGroup_ = nullptr;
  std::vector<QString> buttons_;
  int cancelIndex_ = -1, destructiveIndex_ = -1;
  bool dismissing_ = false;
  double shade_ = 1.0;  // as the alert's
  int tag_ = 0;
  WeakDelegate<ActionSheetDelegate> delegate_;
  QWidget* panel_ = nullptr;
};

}  // namespace lintel::platform

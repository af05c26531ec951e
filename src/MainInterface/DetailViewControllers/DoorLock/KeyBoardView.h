// The password keypad of the door-lock screens: an entry field that shows dots only, a delete
// key, ten digit keys whose digits are shuffled anew for every keypad, a confirm key
// ("确定", tag 1008) and a close key ("关闭", tag 1011), in four rows of three under the field.
// At most six digits are taken; confirm hands the typed digits to the delegate and closes the
// keypad, an empty field is refused with the toast "请输入密码".
//
// Key sizes follow from the frame's width W: the field is W - W/6 by W/6, each key W/3 by W/6,
// so the keypad is 5·W/6 high. It is shown once, over a black backdrop of 40 % opacity, either
// over the whole window (showInViewController: the frame is given in an upright screen, S by L,
// centred on the window; the backdrop follows the window at every change of its size, and the
// keypad takes its frame from the window's size each time, scaled by the shorter side, at its
// gap to the window's foot and always wholly inside the window) or
// inside a view (showInView: the keypad takes frameInView's place in the view, below the
// window's status bar where the view runs under it, again at every change of the view's size
// or place; its backdrop still covers the whole window, the view's talk bar and the window's
// other parts too, and goes with the view). Taps on the backdrop do nothing; only confirm and
// close end the keypad. Main thread only.
#pragma once

#include <QPointer>
#include <QRectF>
#include <QStringList>

#include "platform/ui/controls.h"
#include "platform/ui/ui_types.h"

#include <QLineEdit>
namespace lintel::platform {
class ViewController;
}

class KeyBoardViewDelegate {
 public:
  virtual ~KeyBoardViewDelegate() = default;
  // Whether passValueWithText is implemented (an optional operation): a delegate that says
  // no keeps the keypad open on confirm.
  virtual bool respondsToPassValueWithText() const { return true; }
  // The confirmed digits, one to six characters "0" to "9".
  virtual void passValueWithText(const QString& text) { (void)text; }
};

class KeyBoardView : public lintel::platform::View {
  Q_OBJECT
 public:
  static constexpr int kConfirmTag = 1008;
  static constexpr int kCloseTag = 1011;
  static constexpr int kMaxDigits = 6;

  explicit KeyBoardView(const QRectF& frame, QWidget* parent = nullptr);

  // The frame given at creation (points, fractions kept), and once shown the frame it has in
  // the window now; the widget lies on the whole pixels.
  QRectF frame() const { return frame_; }
  void setDelegate(KeyBoardViewDelegate* d) { delegate_.set(d); }
  KeyBoardViewDelegate* delegate() const { return delegate_.get(); }

  // Over the application's window (the screen is not consulted).
  void showInViewController(lintel::platform::ViewController* vc);
  // Inside `view`, following its size.
  void showInView(QWidget* view);
  // The keypad's frame inside a view of `size` whose top `underTheBar` points lie under the
  // window's status bar: as wide as the view's shorter side, narrower where that would not fit
  // between the status bar's foot and the line 70 points over the view's bottom, on which its
  // bottom lies; centred across.
  static QRectF frameInView(QSize size, double underTheBar = 0);
  // How far `view`'s top runs under its window's status bar (0 where it starts below it).
  static double underTheStatusBar(const QWidget* view);
  // Takes the keypad and its backdrop away.
  void hideKeyboard();

  // The ten digit texts "1" to "9", "0".
  const QStringList& numberArray() const { return numberArray_; }
  // The ten digit keys in the order of their tags (1000 to 1007, 1009, 1010).
  const QList<lintel::platform::Button*>& nuberButtonArray() const { return numberButtonArray_; }
  lintel::platform::Button* button(int tag) const;
  // The digit key that shows `digit` now.
  lintel::platform::Button* digitButton(const QString& digit) const;
  QLineEdit* keyboardTextField() const { return keyboardTextField_; }
  lintel::platform::Button* deleteButton() const { return deleteButton_; }
  lintel::platform::View* modelView() const { return modelView_; }

  void clickAction(lintel::platform::Button* key);
  void deleteButtonClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QRect partRect(const QRectF& r) const;
  void fitToWindow();
  void fitToView();
  void setUpMyKeyBoard();
  // Places the field, the delete button and the keys in frame_.
  void layoutParts();
  void resetKeyboardNumber();

  QRectF frame_;
  // The frame it was given, in the window's coordinates, and the window's size then: in a
  // window of another size the keypad keeps its place at the window's foot, scaled.
  QRectF givenFrame_;
  QSize givenScreen_;
  lintel::platform::WeakDelegate<KeyBoardViewDelegate> delegate_;
  QStringList numberArray_;
  QList<lintel::platform::Button*> numberButtonArray_;
  QList<lintel::platform::Button*> keys_;
  QPointer<QLineEdit> keyboardTextField_;
  QPointer<lintel::platform::Button> deleteButton_;
  QPointer<lintel::platform::View> modelView_;
  QPointer<QWidget> window_;  // the window the backdrop covers, while shown over it
  QPointer<QWidget> view_;    // the view the backdrop lies in, while shown inside one
};

// A whole-pixel rectangle for a frame in points whose edges may fall between pixels: each
// edge is rounded on its own, so neighbouring frames stay edge to edge.
QRect pixelRect(const QRectF& frame);

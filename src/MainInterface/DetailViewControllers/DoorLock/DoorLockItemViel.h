// A panel for one group of door-lock controls: a heading with a rule under it, one or two
// value lines and up to four buttons, each of which reports its index (its tag) to the
// delegate. Five kinds:
//
//   kind  heading             value lines  buttons (tag: title)                         set row
//   0     controllable state  1            0 get state                                  -
//   1     controllable state  1            0 get state; 1 allow; 2 forbid               yes (y 68)
//   2     lock state          2            0 get on/off; 1 get alarm; 2 open; 3 close   yes (y 104)
//   3     battery             1            0 get battery                                -
//   4     history             1            0 get history                                -
//
// Any other kind lays out as kind 0 without heading and button title. Everything is placed
// from the panel's width, and setFrame lays the same parts out again for a new width.
#pragma once

#include <QPointer>
#include <QRect>
#include <QString>

#include "platform/ui/controls.h"
#include "platform/ui/ui_types.h"

class DoorLockItemViel;

class DoorLockEventProtocol {
 public:
  virtual ~DoorLockEventProtocol() = default;
  virtual void doorLock(DoorLockItemViel* item, qint64 clickWithIndex) = 0;
};

class DoorLockItemViel : public lintel::platform::View {
  Q_OBJECT
 public:
  DoorLockItemViel(const QRect& frame, qint64 type, DoorLockEventProtocol* delegate, QWidget* parent = nullptr);

  qint64 theType() const { return theType_; }
  void setDelegate(DoorLockEventProtocol* d) { delegate_.set(d); }
  DoorLockEventProtocol* delegate() const { return delegate_.get(); }

  // Applies the frame and lays the parts out again for its width.
  void setFrame(const QRect& frame);
  // Index 0 sets the first value line, any other index the second (when the kind has one).
  void setTheContentText(const QString& text, qint64 index);
  void theControlBtnClick(lintel::platform::Button* button);

  lintel::platform::Label* titleLabel() const { return titleLabel_; }
  lintel::platform::Label* subtitleLabel() const { return subtitleLabel_; }
  lintel::platform::Label* valueLabel1() const { return valueLabel1_; }
  lintel::platform::Label* valueLabel2() const { return valueLabel2_; }
  lintel::platform::View* lineView() const { return lineView_; }
  lintel::platform::View* sublineView() const { return sublineView_; }
  lintel::platform::Button* controlBtn1() const { return controlBtn1_; }
  lintel::platform::Button* controlBtn2() const { return controlBtn2_; }
  lintel::platform::Button* controlBtn3() const { return controlBtn3_; }
  lintel::platform::Button* controlBtn4() const { return controlBtn4_; }

 private:
  void processContentView();
  void layoutContent();
  lintel::platform::Label* makeLabel(const char* name, double fontSize);
  lintel::platform::View* makeRule(const char* name);
  lintel::platform::Button* makeButton(const char* name, int tag, const char* titleKey);

  qint64 theType_;
  lintel::platform::WeakDelegate<DoorLockEventProtocol> delegate_;
  lintel::platform::Label* titleLabel_ = nullptr;
  lintel::platform::Label* subtitleLabel_ = nullptr;
  lintel::platform::Label* valueLabel1_ = nullptr;
  lintel::platform::Label* valueLabel2_ = nullptr;
  lintel::platform::View* lineView_ = nullptr;
  lintel::platform::View* sublineView_ = nullptr;
  lintel::platform::Button* controlBtn1_ = nullptr;
  lintel::platform::Button* controlBtn2_ = nullptr;
  lintel::platform::Button* controlBtn3_ = nullptr;
  lintel::platform::Button* controlBtn4_ = nullptr;
};

/*
 * Builds and lays out one door-lock panel from its kind. The constructor stores the delegate,
 * applies the frame and creates the parts the kind calls for, taking their texts from one static
 * table. The layout code then places those parts from the current width, and setFrame runs it
 * again. Each button's tag is its index in the table's title list, and a click passes that tag to
 * the delegate.
 */
#include "MainInterface/DetailViewControllers/DoorLock/DoorLockItemViel.h"

#include "platform/qt/localized_text.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"

using namespace lintel::platform;

namespace {

// The heading and button titles of the five kinds (none for another kind).
struct Kind {
  // Text keys, looked up through text() when the parts are built.
  const char* heading;
  // Indexed by button tag. A kind with fewer than four buttons leaves the rest null.
  const char* buttons[4];
  // Heading key of the set row, null for the kinds without one.
  const char* setRow;
};
// The upper bound 5 must match the number of table rows, and the row order is the kind number. A
// negative or larger type gives null, which callers must expect.
const Kind* kindOf(qint64 type) {
  static const Kind kinds[] = {
      {"doorlockCtlState", {"doorlockGetCtlState"}, nullptr},
      {"doorlockCtlState", {"doorlockGetCtlState", "doorlockCtlable", "doorlockUnCtlable"}, "doorlockSetCtlable"},
      {"doorlockState", {"doorlockGetOnoff", "doorlockGetAlert", "doorlockOpen", "doorlockClose"}, "doorlockSetState"},
      {"doorlockPower", {"doorlockGetPower"}, nullptr},
      {"doorlockHistory", {"doorlockGetHistory"}, nullptr},
  };
  return type >= 0 && type < 5 ? &kinds[type] : nullptr;
}

}  // namespace

DoorLockItemViel::DoorLockItemViel(const QRect& frame, qint64 type, DoorLockEventProtocol* delegate, QWidget* parent)
    : View(parent), theType_(type) {
  // The frame has to be in place before processContentView, because the layout reads width().
  setObjectName(QStringLiteral("DoorLockItemViel"));
  delegate_.set(delegate);
  QWidget::setGeometry(frame);
  setBackgroundColor(Qt::darkGray);
  processContentView();
}

Label* DoorLockItemViel::makeLabel(const char* name, double fontSize) {
  auto* l = new Label(this);
  l->setObjectName(QString::fromLatin1(name));
  l->setTextColor(Qt::white);
  l->setFontSize(fontSize);
  l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return l;
}

View* DoorLockItemViel::makeRule(const char* name) {
  auto* v = new View(this);
  v->setObjectName(QString::fromLatin1(name));
  v->setBackgroundColor(Qt::white);
  return v;
}

// The tag is what the delegate receives later, so it has to agree with the title's place in the
// table. A null titleKey leaves the button without a title but still clickable.
Button* DoorLockItemViel::makeButton(const char* name, int tag, const char* titleKey) {
  auto* b = new Button(this);
  b->setObjectName(QString::fromLatin1(name));
  b->setTag(tag);
  b->setBackgroundImage(imageNamed(QStringLiteral("light_gray_btn_icon"), QSize(120, 36)));
  b->setBackgroundImage(imageNamed(QStringLiteral("dark_gray_btn_icon"), QSize(120, 36)), StateHighlighted);
  b->setBorder(0.5, Qt::transparent);
  b->setCornerRadius(4);
  b->setTitleColor(Qt::white);
  b->setFontSize(14);
  if (titleKey) b->setTitle(text(titleKey));
  connect(b, &Button::touchUpInside, this, [this, b] { theControlBtnClick(b); });
  return b;
}

void DoorLockItemViel::processContentView() {
  const Kind* kind = kindOf(theType_);
  titleLabel_ = makeLabel("titleLabel", 16);
  if (kind) titleLabel_->setText(text(kind->heading));
  lineView_ = makeRule("lineView");
  valueLabel1_ = makeLabel("valueLabel1", 13);
  valueLabel1_->setNumberOfLines(0);
  controlBtn1_ = makeButton("controlBtn1", 0, kind ? kind->buttons[0] : nullptr);
  // Kinds 1 and 2 are inside the table, so kind is not null in this branch or the next. Parts that
  // a kind lacks stay null, and layoutContent relies on the same type tests to avoid them.
  if (theType_ == 2) {
    valueLabel2_ = makeLabel("valueLabel2", 13);
    valueLabel2_->setNumberOfLines(0);
    controlBtn2_ = makeButton("controlBtn2", 1, kind->buttons[1]);
  }
  if (theType_ == 1 || theType_ == 2) {
    subtitleLabel_ = makeLabel("subtitleLabel", 16);
    subtitleLabel_->setText(text(kind->setRow));
    sublineView_ = makeRule("sublineView");
    if (theType_ == 1) {
      controlBtn2_ = makeButton("controlBtn2", 1, kind->buttons[1]);
      controlBtn3_ = makeButton("controlBtn3", 2, kind->buttons[2]);
    } else {
      controlBtn3_ = makeButton("controlBtn3", 2, kind->buttons[2]);
      controlBtn4_ = makeButton("controlBtn4", 3, kind->buttons[3]);
    }
  }
  layoutContent();
}

// The right edge of the rules and buttons is w - 5. With w = 320 the first button covers x 195 to
// 315 and the value line x 25 to 195, so they meet without overlapping.
void DoorLockItemViel::layoutContent() {
  const int w = width();
  titleLabel_->setGeometry(15, 0, w - 20, 29);
  lineView_->setGeometry(15, 29, w - 20, 1);
  valueLabel1_->setGeometry(25, 34, w - 150, 29);
  controlBtn1_->setGeometry(w - 125, 34, 120, 36);
  if (theType_ != 1 && theType_ != 2) return;
  int y = 68;
  if (theType_ == 2) {
    valueLabel2_->setGeometry(25, 68, w - 150, 29);
    controlBtn2_->setGeometry(w - 125, 73, 120, 36);
    y = 104;
  }
  // This heading ends at w - 125, where the button column begins. For kind 1 it starts at y 68
  // while the first button reaches down to y 70, so a wider heading would run into it.
  subtitleLabel_->setGeometry(15, y, w - 140, 29);
  sublineView_->setGeometry(15, y + 29, w - 20, 1);
  // The set row's two buttons: the right one, then the left one.
  Button* right = theType_ == 1 ? controlBtn2_ : controlBtn3_;
  // For w = 320 the right button covers x 235 to 315 and the left one x 150 to 230, leaving a gap
  // of 5.
  Button* left = theType_ == 1 ? controlBtn3_ : controlBtn4_;
  right->setGeometry(w - 85, y + 34, 80, 36);
  left->setGeometry(w - 170, y + 34, 80, 36);
}

void DoorLockItemViel::setFrame(const QRect& frame) {
  QWidget::setGeometry(frame);
  layoutContent();
}

// On a kind with a single value line, text for any index but 0 is dropped, since valueLabel2_ is
// null there.
void DoorLockItemViel::setTheContentText(const QString& t, qint64 index) {
  Label* line = index == 0 ? valueLabel1_ : valueLabel2_;
  if (line) line->setText(t);
}

// The delegate is read at click time, so one set later through setDelegate gets the click, and
// without one the click does nothing.
void DoorLockItemViel::theControlBtnClick(Button* button) {
  if (!button) return;
  if (DoorLockEventProtocol* d = delegate_.get()) d->doorLock(this, button->tag());
}

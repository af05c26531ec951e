#include "Common/InstructionsViewController.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <algorithm>

#include "platform/qt/localized_text.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"

using namespace lintel::platform;

namespace {

const QColor kGround(0xEE, 0xF2, 0xF5);
const QColor kInk(0x22, 0x22, 0x22);
const QColor kHintInk(0x5A, 0x5F, 0x66);
const QColor kCardEdge(0x5A, 0x65, 0x70);
// The devices' picture: its own shape, and where each device's middle lies across it.
constexpr double kPictureRatio = 600.0 / 230.0;
constexpr double kRouterMiddle = 120.0 / 600.0, kGatewayMiddle = 470.0 / 600.0;
constexpr const char* kStepKeys[] = {"instructionsStep1", "instructionsStep2", "instructionsStep3", "instructionsStep4",
                                     "instructionsStep5"};

Label* pageLabel(QWidget* parent, const char* name, const char* key, double size, QColor ink, bool bold = false) {
  auto* label = new Label(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setText(text(key));
  label->setFontSize(size, bold);
  label->setTextColor(ink);
  return label;
}

int lineHeight(const Label* label) { return QFontMetrics(label->font()).height(); }

}  // namespace

InstructionsViewController::InstructionsViewController(QObject* parent) : ViewController(parent) {}

void InstructionsViewController::viewDidLoad() {
  QWidget* page = view();
  page->setAutoFillBackground(true);
  QPalette palette = page->palette();
  palette.setColor(QPalette::Window, kGround);
  page->setPalette(palette);
  title_ = pageLabel(page, "instructionsTitle", "instructionsTitle", 24, kInk, true);
  title_->setAlignment(Qt::AlignCenter);
  imageView_ = new ImageView(page);
  imageView_->setObjectName("instructionsImageView");
  imageView_->setImageNamed("icon_instructions");
  router_ = pageLabel(page, "instructionsRouter", "instructionsRouter", 15, kInk);
  router_->setAlignment(Qt::AlignCenter);
  gateway_ = pageLabel(page, "instructionsGateway", "instructionsGateway", 15, kInk);
  gateway_->setAlignment(Qt::AlignCenter);
  // The label on the gateway's back: a white card with the account, the password and the code.
  card_ = new View(page);
  card_->setObjectName("instructionsCard");
  card_->setBackgroundColor(Qt::white);
  card_->setBorder(2, kCardEdge);
  card_->setUserInteractionEnabled(false);  // a tap on it closes the page too
  account_ = pageLabel(card_, "instructionsAccount", "instructionsAccount", 15, kInk);
  password_ = pageLabel(card_, "instructionsPassword", "instructionsPassword", 15, kInk);
  code_ = new ImageView(card_);
  code_->setObjectName("instructionsCode");
  code_->setImageNamed("icon_instructions_code");
  cardCaption_ = pageLabel(page, "instructionsLabel", "instructionsLabel", 15, kInk);
  cardCaption_->setAlignment(Qt::AlignCenter);
  for (const char* key : kStepKeys) {
    Label* step = pageLabel(page, key, key, 15, kInk);
    step->setNumberOfLines(0);
    step->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    steps_.append(step);
  }
  hint_ = pageLabel(page, "instructionsHint", "instructionsTapToReturn", 15, kHintInk);
  hint_->setAlignment(Qt::AlignCenter);
  page->installEventFilter(this);
  layoutPage();
}

QVector<Label*> InstructionsViewController::texts() const {
  QVector<Label*> all{title_, router_, gateway_, account_, password_, cardCaption_};
  for (const auto& s : steps_) all.append(s);
  all.append(hint_);
  all.removeAll(nullptr);
  return all;
}

void InstructionsViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  // The page is light: the status bar's text goes dark over it, and back on leaving.
  auto& app = Application::sharedApplication();
  if (!styleBefore_) styleBefore_ = app.statusBarStyle();
  app.setStatusBarStyle(StatusBarStyleDefault, animated);
  app.setNeedsStatusBarAppearanceUpdate();
}

void InstructionsViewController::viewWillDisappear(bool animated) {
  ViewController::viewWillDisappear(animated);
  if (!styleBefore_) return;
  auto& app = Application::sharedApplication();
  app.setStatusBarStyle(*styleBefore_, animated);
  app.setNeedsStatusBarAppearanceUpdate();
  styleBefore_.reset();
}

void InstructionsViewController::viewDidLayoutSubviews() { layoutPage(); }

// The page in the window of the moment. Upright, one column: the title, the devices with their
// names, the label with its caption, the steps and the hint. Wider than high, two columns: the
// pictures on the left, the steps on the right. The texts keep their sizes (the steps shrink a
// little, never under 12 points, where the window is low); the devices' picture takes the height
// that is left, up to its size at the column's width.
void InstructionsViewController::layoutPage() {
  if (!imageView_) return;
  const QRect area = view()->rect();
  if (area.isEmpty()) return;
  constexpr int kTop = 28, kBottom = 12, kSide = 20;  // below the status bar; margins
  constexpr int kNameGap = 4;  // between the devices' picture and their names
  const bool wide = area.width() > area.height();
  const int columns = wide ? 2 : 1;
  const int column = std::min(wide ? 360 : 420, (area.width() - kSide * (columns + 1)) / columns);
  const int left = (area.width() - column * columns - kSide * (columns - 1)) / 2;
  const int room = area.height() - kTop - kBottom;
  const int cardHeight = lineHeight(account_) * 2 + 24;
  const int captionHeight = lineHeight(router_) + 4;

  // The steps at a size (and the gap between the page's parts) that lets everything fit.
  int gap = 16, stepSize = 15, stepsHeight = 0, pictureHeight = 0;
  auto stepsAt = [&](int size) {
    int h = 0;
    for (const auto& s : steps_) {
      s->setFontSize(size);
      h += s->heightForWidth(column) + 4;
    }
    return h;
  };
  const int natural = int(column / kPictureRatio);
  for (stepSize = 15;; --stepSize) {
    for (gap = 16; gap >= 6; gap -= 2) {
      stepsHeight = stepsAt(stepSize);
      const int hint = lineHeight(hint_);
      const int fixedLeft = lineHeight(title_) + kNameGap + captionHeight + cardHeight + captionHeight;
      int leftover;
      if (wide) {
        leftover = room - fixedLeft - 3 * gap;
        if (stepsHeight + gap + hint > room) continue;
      } else {
        leftover = room - fixedLeft - stepsHeight - hint - 5 * gap;
      }
      pictureHeight = std::min(natural, leftover);
      if (pictureHeight >= std::min(natural, 60)) break;
    }
    if (pictureHeight >= std::min(natural, 60) || stepSize <= 12) break;
  }
  pictureHeight = std::max(pictureHeight, 24);

  // The left (or only) column.
  int y = kTop;
  title_->setGeometry(left, y, column, lineHeight(title_));
  y += lineHeight(title_) + gap;
  const int pictureWidth = std::min(column, int(pictureHeight * kPictureRatio));
  const int pictureLeft = left + (column - pictureWidth) / 2;
  imageView_->setGeometry(pictureLeft, y, pictureWidth, pictureHeight);
  y += pictureHeight + kNameGap;
  // Each device's name under its middle, the two side by side without touching.
  const int nameWidth = std::min(column / 2 - 4, int(0.58 * pictureWidth));
  auto under = [&](Label* name, double middle) {
    const int x = std::clamp(int(pictureLeft + middle * pictureWidth) - nameWidth / 2, left, left + column - nameWidth);
    name->setGeometry(x, y, nameWidth, captionHeight);
  };
  under(router_, kRouterMiddle);
  under(gateway_, kGatewayMiddle);
  y += captionHeight + gap;
  const int cardWidth = std::min(column, 320);
  card_->setGeometry(left + (column - cardWidth) / 2, y, cardWidth, cardHeight);
  const int codeSide = cardHeight - 20;
  code_->setGeometry(cardWidth - codeSide - 10, 10, codeSide, codeSide);
  const int textWidth = cardWidth - codeSide - 34;
  account_->setGeometry(14, 12, textWidth, lineHeight(account_));
  password_->setGeometry(14, cardHeight - 12 - lineHeight(password_), textWidth, lineHeight(password_));
  y += cardHeight;
  cardCaption_->setGeometry(left, y, column, captionHeight);
  y += captionHeight + gap;

  // The steps and the hint: below, or in the right column.
  int x = left;
  if (wide) {
    x = left + column + kSide;
    y = kTop + std::max(0, (room - stepsHeight - gap - lineHeight(hint_)) / 2);
  }
  for (const auto& s : steps_) {
    const int h = s->heightForWidth(column);
    s->setGeometry(x, y, column, h);
    y += h + 4;
  }
  y += gap;
  hint_->setGeometry(x, y, column, lineHeight(hint_));
}

bool InstructionsViewController::eventFilter(QObject* watched, QEvent* event) {
  // A tap anywhere on the page (its texts and pictures let the touch through to it).
  if (watched == view()) {
    if (event->type() == QEvent::MouseButtonPress) {
      pressed_ = true;
      return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const bool inside = view()->rect().contains(mouse->position().toPoint());
      if (pressed_ && inside) dismissViewControllerAnimated(true);
      pressed_ = false;
      return true;
    }
  }
  return ViewController::eventFilter(watched, event);
}

/*
 * Shows the help as one scrolling rich-text document put together from localized strings.
 * helpTexts lists the keys with colour and size, and fillHelp writes them in that order into the
 * text view's document when the view loads. layoutTextView sets the text view's geometry from the
 * screen's sides and the orientation: at once when the screen appears, animated when an
 * orientation change comes with a duration. The bar gets a confirm button that dismisses the
 * screen or a back button that pops it, depending on isPresented_.
 */
#include "Common/HelpInfoViewController.h"

#include <QLabel>
#include <QTextBrowser>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include "app/ViewExtensions.h"
#include "platform/qt/localized_text.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/navigation_controller.h"

using namespace lintel::platform;

namespace {

// The whole help as one document, each text in its own size and colour.
void fillHelp(QTextDocument* document) {
  document->clear();
  QTextCursor cursor(document);
  // Nothing is put between two texts, so a line break between a title and its content has to be in
  // the strings themselves.
  for (const HelpInfoViewController::HelpText& t : HelpInfoViewController::helpTexts()) {
    QTextCharFormat format;
    QFont font;
    // Pixels, not points, so the sizes do not depend on the screen's DPI setting.
    font.setPixelSize(t.size);
    format.setFont(font);
    format.setForeground(t.color);
    cursor.insertText(text(t.key), format);
  }
}

}  // namespace

const std::vector<HelpInfoViewController::HelpText>& HelpInfoViewController::helpTexts() {
  // Built at the first call and kept for the whole run, so the returned reference stays valid. The
  // order here is the order on the page.
  static const std::vector<HelpText> texts = {
      {"title1_S", Qt::black, 20},     {"content1_1_2_S", Qt::black, 14},
      {"title1_2_S", Qt::black, 18},   {"content1_2_S", Qt::red, 14},
      {"title2_S", Qt::black, 20},     {"content2_S", Qt::black, 14},
      {"title3_S", Qt::black, 20},     {"content3_S", Qt::black, 14},
      {"title4_S", Qt::black, 20},     {"content4_S", Qt::black, 14},
      {"title5_S", Qt::black, 20},     {"content5_S", Qt::black, 14},
  };
  return texts;
}

HelpInfoViewController::HelpInfoViewController(QObject* parent) : ZqDefaultViewController(parent) {}

void HelpInfoViewController::viewDidLoad() {
  ZqDefaultViewController::viewDidLoad();
  view()->setAutoFillBackground(true);
  QPalette palette = view()->palette();
  palette.setColor(QPalette::Window, Qt::white);
  view()->setPalette(palette);
  setStatusBarColor(Qt::black);

  navigationItem()->setTitle(text("helpTitle"));
  auto* button = new Button;
  button->setGeometry(5, 2, 60, 30);
  button->setTitleAdjustsFontSizeToFitWidth(true);
  button->setBorder(0.5, Qt::transparent);
  button->setCornerRadius(5);
  QPointer<HelpInfoViewController> self(this);
  // Read once, while the view loads: isPresented_ has to be set before that, as a later change
  // does not swap the buttons.
  if (isPresented_) {
    button->setObjectName("sureBtn");
    button->setBackgroundImage(imageNamed("dark_brown_btn"));
    button->setTitle(text("sure"));
    button->setTitleColor(Qt::white);  // the kit's blue does not read on the dark brown picture
    connect(button, &QAbstractButton::clicked, this, [self] {
      if (self) self->dismissViewControllerAnimated(true);
    });
    navigationItem()->setRightBarButtonItem(new BarButtonItem(button));
  } else {
    button->setObjectName("gobackBtn");
    button->setImage(imageNamed("icon_back_normal"));
    button->setImage(imageNamed("icon_back_pressed"), StateHighlighted);
    button->setTitle(text("goback"));
    button->setTitleColor(Qt::white);  // a custom button's title: white, readable on the bar
    connect(button, &QAbstractButton::clicked, this, [self] {
      if (self && self->navigationController()) self->navigationController()->popViewControllerAnimated(true);
    });
    navigationItem()->setLeftBarButtonItem(new BarButtonItem(button));
  }
  // Runs after both branches, when the title it has to fit is set.
  setFontSizeThatFitsForObject(button);

  textView_ = new QTextBrowser(view());
  textView_->setObjectName("textView");
  textView_->setReadOnly(true);
  textView_->setOpenLinks(false);
  textView_->setFrameShape(QFrame::NoFrame);
  textView_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  textView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  fillHelp(textView_->document());
  textView_->moveCursor(QTextCursor::Start);  // open at the first title, not where the text ended
}

void HelpInfoViewController::viewWillAppear(bool animated) {
  ZqDefaultViewController::viewWillAppear(animated);
  // A duration of 0 sets the frame at once, without animation.
  layoutTextView(interfaceOrientation(), 0);
  if (navigationController()) navigationController()->navigationBar()->setBackgroundImage(QPixmap());
}

void HelpInfoViewController::resetViewBoundsToAdaptToNewOrientationWithOrientation(InterfaceOrientation o,
                                                                                   double duration) {
  ZqDefaultViewController::resetViewBoundsToAdaptToNewOrientationWithOrientation(o, duration);
  layoutTextView(o, duration);
}

void HelpInfoViewController::layoutTextView(InterfaceOrientation o, double duration) {
  // Recorded before the null check, so it is up to date even when the view has not loaded. An
  // unknown orientation counts as portrait.
  isGoingToPortrait_ = isPortrait(o) || o == OrientationUnknown;
  if (!textView_) return;
  const Application& app = Application::sharedApplication();
  // For sides of 375 and 667 the frame below is 375 x 603 in portrait and 667 x 311 in landscape.
  int shorter = app.mainScreenShorterSide();
  int longer = app.mainScreenLongerSide();
  // 64: the status bar's 20 and the navigation bar's 44.
  QRect frame = isGoingToPortrait_ ? QRect(0, 0, shorter, longer - 64) : QRect(0, 0, longer, shorter - 64);
  if (duration > 0) {
    animate(duration, {animateGeometry(textView_, frame)}, {}, this);
  } else {
    textView_->setGeometry(frame);
  }
}

void HelpInfoViewController::setFontSizeThatFitsForObject(QObject* object) {
  // The cast picks the fitting routine and its scale, 0.7 for a Button and 1.0 for a QLabel; other
  // objects, and null, are left alone.
  if (auto* button = qobject_cast<Button*>(object)) {
    autoFitFontSizeToFitTheButtonWithscale(button, 0.7);
  } else if (auto* label = qobject_cast<QLabel*>(object)) {
    autoSetFontSizeToFitTheLabelWithScale(label, 1.0);
  }
}

/*
 * Styles one button, connects its tap for as long as the screen lives, and hands it to the
 * screen's navigation item in a BarButtonItem.
 */
#include "Common/ComeBackButton.h"

#include "app/ViewExtensions.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"
#include "platform/ui/navigation_controller.h"

using namespace lintel::platform;

Button* installComeBackButton(ViewController* screen, std::function<void()> tapped, bool rounded) {
  auto* back = new Button;
  back->setObjectName("comeBackButton");
  back->resize(50, 30);
  back->setImage(imageNamed("icon_back_normal"));
  back->setImage(imageNamed("icon_back_pressed"), StateHighlighted);
  back->setTitle(QString::fromStdString(localizedString("goback")));
  back->setTitleColor(Qt::white);
  // Fitted after the title is set, since the fit is to that text.
  autoFitFontSizeToFitTheButtonWithscale(back, 0.6);
  if (rounded) {
    back->setBorder(0.5, Qt::transparent);
    back->setCornerRadius(5);
  }
  // With the screen as context, Qt drops the connection when the screen is destroyed, so tapped
  // does not run after that.
  QObject::connect(back, &Button::touchUpInside, screen, std::move(tapped));
  screen->navigationItem()->setHidesBackButton(true);
  screen->navigationItem()->setLeftBarButtonItem(new BarButtonItem(back));
  return back;
}

/*
 * Builds the sensor screens' back button, installs it as the left bar item with the standard one
 * hidden, and returns it.
 */
#include "MainInterface/DetailViewControllers/Sensor/Screens/SensorBackButton.h"

#include "app/ViewExtensions.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"
#include "platform/ui/navigation_controller.h"

using namespace lintel::platform;

namespace lintel::sensor {

Button* placeSensorBackButton(ViewController* screen, std::function<void()> tapped) {
  auto* back = new Button;
  back->setObjectName("comeBackButton");
  back->resize(60, 30);
  back->setImage(imageNamed("icon_back_normal", QSize(12, 20)));
  back->setImage(imageNamed("icon_back_pressed", QSize(12, 20)), StateHighlighted);
  back->setTitle(QString::fromStdString(localizedString("goback")));
  back->setTitleColor(Qt::white);
  autoFitFontSizeToFitTheButtonWithscale(back, 0.6);
  // The screen is the connection's context object, so Qt cuts the connection when the screen is
  // destroyed, and the callback may capture it.
  QObject::connect(back, &Button::touchUpInside, screen, std::move(tapped));
  screen->navigationItem()->setHidesBackButton(true);
  screen->navigationItem()->setLeftBarButtonItem(new BarButtonItem(back));
  return back;
}

}  // namespace lintel::sensor

#include "MainInterface/DetailViewControllers/DoorLock/LockBarButtons.h"

#include "MainInterface/DetailViewControllers/Device/HistoryText.h"
#include "app/ViewExtensions.h"
#include "platform/qt/pictures.h"

using namespace lintel::platform;

namespace lintel::doorlock {

Button* lockBarButton(const char* objectName, const char* normal, const char* pressed, const char* titleKey) {
  auto* b = new Button;
  b->setObjectName(objectName);
  b->setBackgroundImage(imageNamed(normal, QSize(50, 30)), StateNormal);
  b->setBackgroundImage(imageNamed(pressed, QSize(50, 30)), StateSelected);
  b->setTitle(lintel::history::text(titleKey));
  b->setTitleColor(Qt::white);
  b->setBorder(0.5, Qt::transparent);
  b->setCornerRadius(5);
  b->resize(50, 30);
  autoFitFontSizeToFitTheButtonWithscale(b, 0.6);
  return b;
}

}  // namespace lintel::doorlock

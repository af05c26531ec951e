#include "MainInterface/DetailViewControllers/DoorLock/LockBarButtons.h"

#include "MainInterface/DetailViewControllers/Device/HistoryText.h"
#include "platform/qt/pictures.h"

using namespace lintel::platform;

namespace lintel::doorlock {

Button* lockBarButton(const char* objectName, const char* normal, const char* pressed, const char* titleKey) {
  auto* b = new Button;
  b->setObjectName(objectName);
  // The picture beside the title, as the device history screen draws its bar buttons.
  b->setImage(imageNamed(normal, QSize(22, 22)), StateNormal);
  b->setImage(imageNamed(pressed, QSize(22, 22)), StateHighlighted);
  b->setTitle(lintel::history::text(titleKey));
  b->setTitleColor(Qt::white);
  b->setFontSize(15);
  b->setBorder(0.5, Qt::transparent);
  b->setCornerRadius(5);
  b->resize(70, 44);
  return b;
}

}  // namespace lintel::doorlock

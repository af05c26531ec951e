#include "MainInterface/DetailViewControllers/Divirad/ViewerBackButton.h"

#include "app/ViewExtensions.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"

using namespace lintel::platform;

Button* viewerBackButton(const QString& objectName) {
  auto* back = new Button;
  back->setObjectName(objectName);
  back->setGeometry(0, 2, 50, 30);
  back->setBackgroundImage(imageNamed(QStringLiteral("icon_back_normal")));
  back->setBackgroundImage(imageNamed(QStringLiteral("icon_back_pressed")), StateSelected);
  back->setTitle(QString::fromStdString(localizedString("goback")));
  autoFitFontSizeToFitTheButtonWithscale(back, 0.6);
  back->setBorder(0.5, Qt::transparent);
  back->setCornerRadius(5);
  return back;
}

Button* viewerEditButton(const char* selectedTitleKey) {
  const QColor orange(255, 128, 0);
  auto* edit = new Button;
  edit->setObjectName(QStringLiteral("editBtn"));
  edit->setGeometry(0, 2, 50, 30);
  edit->setTitle(QString::fromStdString(localizedString("Edit")));
  edit->setTitle(QString::fromStdString(localizedString(selectedTitleKey)), StateSelected);
  edit->setTitleColor(orange);
  edit->setTitleColor(orange, StateSelected);
  return edit;
}

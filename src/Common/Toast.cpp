#include "Common/Toast.h"

#include <QPointer>

#include "platform/log.h"
#include "platform/queues.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"

using namespace lintel::platform;

namespace Toast {

void alertWithDefaultColorMSG(const QString& message) {
  mainQueue().post([message] { alertWithMSG(message, Qt::white, Qt::black); });
}

Placement resetAlertLabelWithOrientation(int orientation, Label* label) {
  auto& app = Application::sharedApplication();
  double shorter = app.mainScreenShorterSide(), longer = app.mainScreenLongerSide();
  bool portrait = isPortrait(orientation);
  double W = portrait ? shorter : longer, H = portrait ? longer : shorter;
  Placement p{QPointF(W / 2, H + 20), QPointF(W / 2, 0.75 * H)};
  setCenter(label, p.startCenter);
  return p;
}

Label* alertWithMSG(const QString& message, const QColor& titleColor, const QColor& labelBackColor) {
  Window* window = Application::sharedApplication().keyWindow();
  if (!window) {
    LINTEL_LOGW("toast", "no window for \"%s\"", message.toUtf8().constData());
    return nullptr;
  }
  auto* label = new Label;
  label->setObjectName("toastLabel");
  label->resize(Application::sharedApplication().mainScreenShorterSide() / 2, 40);
  window->addSubview(label);
  int orientation = window->rootViewController() ? window->rootViewController()->interfaceOrientation()
                                                 : window->interfaceOrientation();
  Placement place = resetAlertLabelWithOrientation(orientation, label);
  label->setNumberOfLines(0);
  label->setAdjustsFontSizeToFitWidth(true);
  label->setFontSize(15);
  label->setAlignment(Qt::AlignCenter);
  label->setTextColor(titleColor);
  label->setStyleSheet(QString("QLabel { background-color: %1; border-radius: 6px; padding: 0 4px; }")
                           .arg(labelBackColor.name(QColor::HexArgb)));
  label->setText(message);
  setAlpha(label, 0);
  QPointer<Label> l(label);
  animate(0.3, {animateAlpha(label, 0.9), animateCenter(label, place.endCenter)}, [l] {
    if (!l) return;
    animate(2.5, {animateAlpha(l, 0.91)}, [l] {
      if (!l) return;
      animate(0.2, {animateAlpha(l, 0)}, [l] {
        if (!l) return;
        l->hide();
        l->setParent(nullptr);
        l->deleteLater();
      });
    });
  });
  return label;
}

}  // namespace Toast

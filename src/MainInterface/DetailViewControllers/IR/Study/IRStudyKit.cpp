/*
 * Makes the keys of the infrared screens, fits their font and sends their codes. A screen takes
 * its area from belowTheBars, works out its key frames from that, and passes one of them to
 * fittedKeyFontSize. Codes go out as jobs on a single queue shared by the whole process.
 */
#include "MainInterface/DetailViewControllers/IR/Study/IRStudyKit.h"

#include <QFontMetricsF>
#include <algorithm>

#include "gateway/JNI_iOS_SDK.h"
#include "platform/log.h"
#include "platform/qt/pictures.h"
#include "platform/ui/application.h"
#include "platform/ui/text_style.h"

using namespace lintel::platform;

namespace ir_study {

QColor backgroundColor() { return QColor::fromHsvF(0.575f, 0.12f, 0.75f); }

void setBackgroundColor(QWidget* view) {
  // A widget that is not a platform View is left as it is.
  if (auto* v = qobject_cast<lintel::platform::View*>(view)) v->setBackgroundColor(backgroundColor());
}

Button* makeKey(QWidget* parent, const QString& title, int tag) {
  auto* b = new Button(parent);
  b->setTag(tag);
  b->setTitle(title, StateNormal);
  b->setTitle(title, StateHighlighted);
  b->setBackgroundImage(imageNamed("btn_normal"), StateNormal);
  b->setBackgroundImage(imageNamed("btn_highlighted"), StateHighlighted);
  b->setTitleColor(Qt::white, StateNormal);
  b->setTitleColor(QColor(0x33, 0x33, 0x33), StateHighlighted);  // reads on the light grey pressed picture
  b->setBorder(0.5, Qt::transparent);
  b->show();
  return b;
}

Label* makeKeyLabel(QWidget* parent, const QString& title, const char* name) {
  auto* label = new Label(title, parent);
  label->setObjectName(name);
  label->setAlignment(Qt::AlignCenter);
  label->show();
  return label;
}

double fittedPixelSize(QFont font, const QString& text, const QSizeF& box) {
  const double h = box.height();
  // Heights of 44, 6 and 3 start the search at 40, 4 and 3.
  int size = int(h > 8 ? h - 4 : h > 4 ? 4 : h);
  for (; size > 1; --size) {
    font.setPixelSize(size);
    if (QFontMetricsF(font).horizontalAdvance(text) <= box.width()) break;
  }
  // A box less than one pixel high starts at 0, skips the loop and gets 1. Text too wide at every
  // size ends at 1 as well.
  return std::max(1, size);
}

QSizeF belowTheBars(bool portrait) {
  auto& app = lintel::platform::Application::sharedApplication();
  const double W = portrait ? app.mainScreenShorterSide() : app.mainScreenLongerSide();
  // A 360 x 640 screen gives 360 x 576 in portrait and 640 x 296 in landscape.
  const double H = (portrait ? app.mainScreenLongerSide() : app.mainScreenShorterSide()) - 64.0;
  return QSizeF(W, H);
}

double fittedKeyFontSize(const QSizeF& key) {
  // Seven tenths of the size at which five characters fit the key, but never below the
  // least legible size (small landscape keys would get 1 to 7 points): a title that still
  // does not fit is elided.
  return std::max(double(lintel::platform::kLeastFontSize), 0.7 * fittedPixelSize(QFont(), QStringLiteral("我有五个字"), key));
}

lintel::device::DeviceCommandQueue& commandQueue() {
  static auto* queue = new lintel::device::DeviceCommandQueue;  // lives as long as the process's link
  return *queue;
}

void transmit(const std::weak_ptr<DeviceInfo>& transponder, Data code) {
  if (code.empty()) return;
  // The job holds the transponder weakly, so a waiting command does not keep a removed device
  // alive; the lock keeps it alive just for the call.
  commandQueue().async([transponder, code = std::move(code)] {
    auto device = transponder.lock();
    if (!device) {
      LINTEL_LOGW("ir", "the transponder has gone: nothing sent");
      return;
    }
    JNI_iOS_SDK::defaultJNI_iOS_SDK().IRTransmitWithInfo(*device, code, std::uint16_t(code.size()));
  });
}

}  // namespace ir_study

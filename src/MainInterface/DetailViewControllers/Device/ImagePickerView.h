// The swatch palette: six colour charts in two rows of three on a panel over a dimmed
// backdrop that covers the window. Choosing a swatch tells the delegate the chart's picture
// name ("img_pigment01" to "img_pigment06") and closes the palette; a tap, a long press or a
// drag on the backdrop closes it without a choice. The palette follows every change of the
// window's size, a rotation of the opening screen or not, taking its frames from the window's
// size of the moment. It is built and shown at once, holds the opening screen, and removes
// itself from the window when it closes.
#pragma once

#include <QPointer>
#include <QString>

#include "Common/Helpers/DeviceControlRules.h"
#include "app/ZqDefaultViewController.h"
#include "platform/ui/controls.h"
#include "platform/ui/ui_types.h"
#include "platform/ui/window.h"

class SelectPhotoDelegate {
 public:
  virtual ~SelectPhotoDelegate() = default;
  // False when the delegate does not take choices (the palette then stays open).
  virtual bool implementsSelectedPhoto() const { return true; }
  virtual void selectedPhoto(const QString& imageName) { (void)imageName; }
};

class ImagePickerView : public lintel::platform::View {
  Q_OBJECT
 public:
  explicit ImagePickerView(ZqDefaultViewController* viewController);
  ~ImagePickerView() override;

  void setSelectPhotoDelegate(SelectPhotoDelegate* d) { selectPhotoDelegate_.set(d); }
  SelectPhotoDelegate* selectPhotoDelegate() const { return selectPhotoDelegate_.get(); }

  void click(lintel::platform::Button* swatch);
  // Closes the palette (fading over 0.4 s).
  void tap();
  void iOS8OrLaterOrientationChanged(long long orientation);

  lintel::platform::View* backView() const { return backView_; }
  lintel::platform::Button* swatch(int tag) const;
  // The panel's and the swatches' frames in points, before rounding to the screen.
  const lintel::device::PaletteLayout& layoutInPoints() const { return layout_; }
  bool isClosing() const { return closing_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // The backdrop covers the window; the panel and its swatches take their frames from the
  // window's size of the moment, centred on it.
  void layoutInWindow();

  QPointer<ZqDefaultViewController> theViewController_;
  QPointer<lintel::platform::Window> window_;
  QPointer<lintel::platform::View> backView_;
  lintel::platform::WeakDelegate<SelectPhotoDelegate> selectPhotoDelegate_;
  lintel::device::PaletteLayout layout_;
  QMetaObject::Connection orientationConnection_;
  QPoint pressPos_;
  bool pressed_ = false;
  bool closing_ = false;
};

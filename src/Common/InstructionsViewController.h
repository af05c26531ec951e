// The instructions picture ("icon_instructions.jpg") over the whole screen; a tap on it
// dismisses the page.
#pragma once

#include <QPointer>

#include "platform/ui/controls.h"
#include "platform/ui/view_controller.h"

class InstructionsViewController : public lintel::platform::ViewController {
  Q_OBJECT
 public:
  explicit InstructionsViewController(QObject* parent = nullptr);

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  // The picture ("instructionsImageView"); null until the view has loaded.
  lintel::platform::ImageView* imageView() const { return imageView_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<lintel::platform::ImageView> imageView_;
  bool pressed_ = false;
};

// The instructions picture ("icon_instructions.jpg") over the whole screen; a tap on it
// dismisses the page. While it shows, the status bar's text is dark (the picture is light).
#pragma once

#include <QPointer>
#include <optional>

#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/view_controller.h"

class InstructionsViewController : public lintel::platform::ViewController {
  Q_OBJECT
 public:
  explicit InstructionsViewController(QObject* parent = nullptr);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;
  // The picture ("instructionsImageView"); null until the view has loaded.
  lintel::platform::ImageView* imageView() const { return imageView_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<lintel::platform::ImageView> imageView_;
  bool pressed_ = false;
  std::optional<lintel::platform::StatusBarStyle> styleBefore_;  // restored on leaving
};

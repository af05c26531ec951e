// The instructions page: how to bring the gateway up and log in, as a picture of the router and
// the gateway, the label on the gateway's back and five steps, over the whole screen; a tap
// anywhere dismisses the page. Its words come from the string table (the pictures have none),
// so the page reads in the user's language, laid out for the window of the moment: one column
// upright, two side by side in a wide window. While it shows, the status bar's text is dark
// (the page is light).
#pragma once

#include <QPointer>
#include <QVector>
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
  // The picture of the router and the gateway ("instructionsImageView", "icon_instructions");
  // null until the view has loaded.
  lintel::platform::ImageView* imageView() const { return imageView_; }
  // The page's texts, top to bottom (title, the two devices' names, the label's two lines and
  // its caption, the steps and the hint).
  QVector<lintel::platform::Label*> texts() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void layoutPage();

  QPointer<lintel::platform::ImageView> imageView_;
  QPointer<lintel::platform::View> card_;
  QPointer<lintel::platform::ImageView> code_;
  QPointer<lintel::platform::Label> title_, router_, gateway_, account_, password_, cardCaption_, hint_;
  QVector<QPointer<lintel::platform::Label>> steps_;
  bool pressed_ = false;
  std::optional<lintel::platform::StatusBarStyle> styleBefore_;  // restored on leaving
};

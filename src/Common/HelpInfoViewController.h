// The usage help as one styled text: twelve string-table texts (titles and paragraphs) in
// fixed sizes and colours, in a read-only rich-text view under the navigation bar.
// Pushed onto a navigation controller (isPresented false) it has a "goback" button at the
// left that pops it; presented inside a navigation controller of its own (isPresented true)
// a "sure" button at the right that dismisses it. Set isPresented before it is shown.
#pragma once

#include <QPointer>
#include <QString>
#include <vector>

#include "app/ZqDefaultViewController.h"

class QObject;
#include <QTextBrowser>

class HelpInfoViewController : public ZqDefaultViewController {
  Q_OBJECT
 public:
  // One text of the help: its string-table key, colour and size.
  struct HelpText {
    const char* key;
    QColor color;
    int size;
  };
  // The texts in the order they are shown.
  static const std::vector<HelpText>& helpTexts();

  explicit HelpInfoViewController(QObject* parent = nullptr);

  bool isPresented() const { return isPresented_; }
  void setIsPresented(bool presented) { isPresented_ = presented; }
  bool isGoingToPortrait() const { return isGoingToPortrait_; }
  // The text view ("textView"); null until the view has loaded.
  QTextBrowser* textView() const { return textView_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void resetViewBoundsToAdaptToNewOrientationWithOrientation(lintel::platform::InterfaceOrientation o,
                                                             double duration) override;

  // Fits a label's font (or 0.7 of it, a button's title) to the object's height and width.
  static void setFontSizeThatFitsForObject(QObject* object);

 private:
  void layoutTextView(lintel::platform::InterfaceOrientation o, double duration);

  bool isPresented_ = false;
  bool isGoingToPortrait_ = true;
  QPointer<QTextBrowser> textView_;
};

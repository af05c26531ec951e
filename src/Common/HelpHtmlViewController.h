// The help page "help.html" of the application's resources, shown in a rich-text browser
// ("webView") under the title "使用帮助", with a "goback" button at the left that pops it.
// A missing page leaves the browser empty (and logs it).
#pragma once

#include <QPointer>

#include "app/ZqDefaultViewController.h"

#include <QTextBrowser>

class HelpHtmlViewController : public ZqDefaultViewController {
  Q_OBJECT
 public:
  explicit HelpHtmlViewController(QObject* parent = nullptr);

  // Null until the view has loaded.
  QTextBrowser* webView() const { return webView_; }

  void viewDidLoad() override;
  // The page fills the screen below the bar and ends at the window's foot, whatever its size.
  void viewDidLayoutSubviews() override;

 private:
  QPointer<QTextBrowser> webView_;
};

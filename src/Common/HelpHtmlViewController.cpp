/*
 * Shows a local help page in a text browser on a white screen. The constructor fills the
 * navigation item with the title and back button, so the bar does not depend on the view being
 * loaded. viewDidLoad then makes the browser and picks the page, and viewDidLayoutSubviews keeps
 * the browser as large as the view.
 */
#include "Common/HelpHtmlViewController.h"

#include <QTextBrowser>
#include <QUrl>

#include "app/ViewExtensions.h"
#include "platform/folders.h"
#include "platform/log.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/navigation_controller.h"

using namespace lintel::platform;

HelpHtmlViewController::HelpHtmlViewController(QObject* parent) : ZqDefaultViewController(parent) {
  auto* button = new Button;
  button->setObjectName("gobackBtn");
  button->setGeometry(0, 2, 50, 30);
  button->setImage(imageNamed("icon_back_normal"));
  button->setImage(imageNamed("icon_back_pressed"), StateHighlighted);
  button->setTitle(QString::fromStdString(localizedString("goback")));
  button->setTitleColor(Qt::white);  // a custom button's title: white, readable on the bar
  autoFitFontSizeToFitTheButtonWithscale(button, 0.6);
  button->setBorder(0.5, Qt::transparent);
  button->setCornerRadius(5);
  QPointer<HelpHtmlViewController> self(this);
  // The tap does nothing when the controller is gone or has no navigation controller to pop it
  // from.
  connect(button, &QAbstractButton::clicked, this, [self] {
    if (self && self->navigationController()) self->navigationController()->popViewControllerAnimated(true);
  });
  navigationItem()->setLeftBarButtonItem(new BarButtonItem(button));
  setTitle(QString::fromStdString(localizedString("helpTitle")));
}

void HelpHtmlViewController::viewDidLoad() {
  ZqDefaultViewController::viewDidLoad();
  view()->setAutoFillBackground(true);
  QPalette palette = view()->palette();
  palette.setColor(QPalette::Window, Qt::white);
  view()->setPalette(palette);

  webView_ = new QTextBrowser(view());
  webView_->setObjectName("webView");
  webView_->setGeometry(view()->rect());
  webView_->setFrameShape(QFrame::NoFrame);
  // A click on a link does not leave the page.
  webView_->setOpenLinks(false);
  webView_->setStyleSheet("QTextBrowser { background-color: rgb(238, 243, 246); }");
  // The page in the string table's language where there is one (help.en.html), else help.html.
  std::string page;
  // rfind from position 0 tests for a prefix, so both en and en-US match. An empty path, from
  // another language or a page not found, falls through to help.html.
  if (currentLanguage().rfind("en", 0) == 0) page = resourcePath("help.en.html");
  if (page.empty()) page = resourcePath("help.html");
  if (page.empty()) {
    LINTEL_LOGW("help", "the help page help.html is missing");
    return;
  }
  webView_->setSource(QUrl::fromLocalFile(QString::fromStdString(page)), QTextDocument::HtmlResource);
}

void HelpHtmlViewController::viewDidLayoutSubviews() {
  ZqDefaultViewController::viewDidLayoutSubviews();
  // The check covers a layout that comes before viewDidLoad has made the browser.
  if (webView_) webView_->setGeometry(view()->rect());
}

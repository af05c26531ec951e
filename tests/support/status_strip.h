// Pop-ups, keypads and panels lie below the status bar: the check that goes with every
// screenshot (support/ui_test.h). Only the status-bar tip, put above the status bar, draws in
// the bar's strip; a pop-up that reaches into it covers the clock, and the tip then draws over
// the pop-up's top.
//
// A pop-up is what lies over the window's screens below its status bar (a view the window holds
// besides its screens, and what a dimmed backdrop holds anywhere in the window). A dimmed
// backdrop, an alert's and an action sheet's own shades and a smaller view that only holds others
// (no ground of its own) are looked through to what they hold; any other view over the whole
// window is a sheet of its own (the ring panel, a call, with or without a ground), which runs
// under the status bar as the screens do.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/alert_view.h"
#include "platform/ui/window.h"
#include "support/backdrops.h"
#include "support/legibility.h"

namespace lintel::testing {

inline ::testing::AssertionResult popUpsLieBelowTheStatusBar(QWidget* window, const QString& name) {
  auto* win = qobject_cast<platform::Window*>(window);
  QWidget* bar = win ? win->statusBar() : nullptr;
  if (!bar || !bar->isVisible()) return ::testing::AssertionSuccess();
  const QRect strip = QRect(bar->mapTo(win, QPoint(0, 0)), bar->size()) & win->rect();
  std::vector<std::string> faults;
  const auto holdsOnly = [](const QWidget* v) {
    return legibility::groundAlpha(v) == 0 &&
           (qobject_cast<const platform::View*>(v) || v->metaObject() == &QWidget::staticMetaObject);
  };
  std::function<void(QWidget*)> look = [&](QWidget* v) {
    if (v->isWindow() || !v->isVisible()) return;
    const QRect placed(v->mapTo(win, QPoint(0, 0)), v->size());
    const QRect at = placed & win->rect();
    if (!at.intersects(strip)) return;
    const bool sheet = placed.contains(win->rect());
    const bool shade = dynamic_cast<const platform::AlertView*>(v) || dynamic_cast<const platform::ActionSheet*>(v);
    if (dimsLikeABackdrop(v) || shade || (holdsOnly(v) && !sheet)) {
      for (QObject* o : v->children())
        if (auto* c = qobject_cast<QWidget*>(o)) look(c);
    } else if (!sheet) {
      faults.push_back(legibility::describe(v, {}) + " at (" + std::to_string(at.x()) + ", " + std::to_string(at.y()) +
                       ", " + std::to_string(at.width()) + " x " + std::to_string(at.height()) + ") reaches " +
                       std::to_string(strip.bottom() + 1 - at.top()) + " points into the status bar");
    }
  };
  std::vector<QWidget*> screens;
  if (auto* root = win->rootViewController(); root && root->isViewLoaded()) screens.push_back(root->view());
  for (auto* vc : win->presentedViewControllers())
    if (vc->isViewLoaded()) screens.push_back(vc->view());
  for (QObject* o : win->children()) {
    auto* v = qobject_cast<QWidget*>(o);
    if (v == bar) break;  // the tips above the status bar draw in its strip
    if (!v) continue;
    if (std::find(screens.begin(), screens.end(), v) == screens.end()) {
      look(v);
      continue;
    }
    // A backdrop inside a screen: what it holds is a pop-up too.
    for (QWidget* d : v->findChildren<QWidget*>())
      if (d->isVisible() && dimsLikeABackdrop(d))
        for (QObject* h : d->children())
          if (auto* c = qobject_cast<QWidget*>(h)) look(c);
  }
  if (faults.empty()) return ::testing::AssertionSuccess();
  auto r = ::testing::AssertionFailure();
  r << "screen \"" << name.toStdString() << "\" is not legible: a pop-up lies over the status bar:";
  for (const auto& f : faults) r << "\n  " << f;
  return r;
}

// The layers over the screens, as every screenshot checks them: backdrops cover the whole
// window (support/backdrops.h), pop-ups lie below the status bar.
inline ::testing::AssertionResult backdropsAndPopUpsHold(QWidget* window, const QString& name) {
  const ::testing::AssertionResult dimmed = backdropsCoverTheWindow(window, name);
  const ::testing::AssertionResult below = popUpsLieBelowTheStatusBar(window, name);
  if (dimmed && below) return ::testing::AssertionSuccess();
  auto r = ::testing::AssertionFailure();
  if (!dimmed) r << dimmed.message() << (below ? "" : "\n");
  if (!below) r << below.message();
  return r;
}

}  // namespace lintel::testing

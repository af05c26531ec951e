// The status strip shows, and tips lie between the bars: the checks that go with every screenshot
// (support/ui_test.h).
//
// Only the status-bar tip (put above the status bar, inside its strip) draws in the strip. Over
// the window's screens:
// - a pop-up, keypad or panel lies below the strip: one that reaches into it covers the clock
//   (what the window holds besides its screens, and what a dimmed backdrop holds anywhere);
// - a view that only dims (a dark see-through ground holding no text of its own: a backdrop, a
//   tip's light tint), an alert's or an action sheet's shade and a smaller view that only holds
//   others are looked through to what they hold;
// - a sheet over the whole window (the notice list, the ring panel, a call) lies below the status
//   bar and leaves the strip showing: the bar's clock, name and battery read on what the sheet
//   draws there, as they do on a screen. One laid over the status bar hides them and fails,
//   whatever it draws.
// Whatever lies under the strip of a screen (its own top, a sheet, a backdrop's shade over
// them), the bar's clock, name and battery read on it in the colour of the status-bar style of
// the moment: a screen that keeps the style of the screen beneath it, drawn for another top
// colour, fails.
// (Only the status-bar tip hides them, as it is meant to.)
// A tip, a toast or a loading tip (a view marked as one, support: platform/ui/tip_room.h) lies
// inside the window, below the strip and between the bars of its screen (the navigation bar,
// the tab bar where they show); one that reaches under a bar or past the window's edge fails.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/alert_view.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/tip_room.h"
#include "platform/ui/window.h"
#include "support/backdrops.h"
#include "support/legibility.h"

namespace lintel::testing {

namespace strip {

inline std::string frame(QRect r) {
  return "(" + std::to_string(r.x()) + ", " + std::to_string(r.y()) + ", " + std::to_string(r.width()) + " x " +
         std::to_string(r.height()) + ")";
}

// A dark see-through ground that holds no text of its own: it dims what lies under it (a
// backdrop at 40 %, a tip's tint at 20 %) and hides none of it.
inline bool onlyDims(const QWidget* w) {
  if (dimsLikeABackdrop(w)) return true;
  auto* v = qobject_cast<const platform::View*>(w);
  if (!v) return false;
  const QColor g = v->backgroundColor();
  return g.alpha() > 0 && g.alpha() <= 200 && std::max({g.red(), g.green(), g.blue()}) <= 0x40 &&
         !legibility::holdsTextOnItsGround(v);
}

// The weakest contrast of the status bar's colour on what is drawn under its clock, its name and
// its battery: the median of each part's pixels that are not the bar's own ink (a part where
// nearly all is ink has its ground in the ink's colour).
inline double statusBarContrast(platform::Window* win) {
  QWidget* bar = win->statusBar();
  const QColor ink = platform::Application::sharedApplication().statusBarStyle() == platform::StatusBarStyleLightContent
                         ? QColor(Qt::white)
                         : QColor(Qt::black);
  const QImage grab = win->grab(QRect(bar->mapTo(win, QPoint(0, 0)), bar->size())).toImage();
  const double ratio = grab.width() > 0 ? double(grab.width()) / bar->width() : 1.0;
  const int w = bar->width(), h = bar->height();
  double worst = 21;
  const double l = legibility::luminance(ink);
  for (QRect part : {QRect(6, 2, 40, h - 4), QRect(w / 2 - 18, 2, 36, h - 4), QRect(w - 40, 2, 36, h - 4)}) {
    std::vector<double> ground;
    std::size_t all = 0;
    for (int y = int(part.top() * ratio); y < int((part.bottom() + 1) * ratio) && y < grab.height(); ++y)
      for (int x = int(part.left() * ratio); x < int((part.right() + 1) * ratio) && x < grab.width(); ++x) {
        ++all;
        const double lum = legibility::luminance(QColor(grab.pixel(x, y)));
        if (std::abs(lum - l) > 0.02) ground.push_back(lum);
      }
    if (all == 0) continue;
    double under = l;
    if (ground.size() * 5 >= all) {
      std::nth_element(ground.begin(), ground.begin() + ground.size() / 2, ground.end());
      under = ground[ground.size() / 2];
    }
    worst = std::min(worst, (std::max(l, under) + 0.05) / (std::min(l, under) + 0.05));
  }
  return worst;
}

// A tip's, a toast's or a loading tip's box: marked by the kit, or one of the shared views' boxes
// by name.
inline bool isTipBox(const QWidget* w) {
  if (platform::isTip(w)) return true;
  const QString n = w->objectName();
  return n == QLatin1String("tipView") || n == QLatin1String("toastLabel") || n == QLatin1String("indicatorBox");
}

inline bool isBar(const QWidget* w) {
  return qobject_cast<const platform::NavigationBar*>(w) || qobject_cast<const platform::TabBar*>(w);
}

// The bars a tip must keep clear of: those of the screens that hold it and those of the
// window's top screen.
inline std::vector<const QWidget*> barsOver(platform::Window* win, const QWidget* tip) {
  std::vector<const QWidget*> bars;
  const auto add = [&](const QWidget* b) {
    if (isBar(b) && b->isVisible() && std::find(bars.begin(), bars.end(), b) == bars.end()) bars.push_back(b);
  };
  if (platform::ViewController* top = win->topViewController(); top && top->isViewLoaded())
    for (const QWidget* b : top->view()->findChildren<QWidget*>()) add(b);
  for (const QWidget* p = tip->parentWidget(); p && p != win; p = p->parentWidget())
    for (QObject* o : p->children())
      if (auto* b = qobject_cast<const QWidget*>(o)) add(b);
  return bars;
}

}  // namespace strip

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
  bool above = false;  // looking at what lies above the status bar
  bool stripRead = false, tipInStrip = false;
  std::function<void(QWidget*)> look = [&](QWidget* v) {
    if (v->isWindow() || !v->isVisible() || strip::isTipBox(v)) return;  // (tips: below)
    const QRect placed(v->mapTo(win, QPoint(0, 0)), v->size());
    const QRect at = placed & win->rect();
    if (!at.intersects(strip)) return;
    const bool sheet = placed.contains(win->rect());
    const bool shade = dynamic_cast<const platform::AlertView*>(v) || dynamic_cast<const platform::ActionSheet*>(v);
    if (strip::onlyDims(v) || shade || (holdsOnly(v) && !sheet)) {
      for (QObject* o : v->children())
        if (auto* c = qobject_cast<QWidget*>(o)) look(c);
    } else if (above) {
      faults.push_back(legibility::describe(v, {}) + " at " + strip::frame(at) +
                       " lies over the status bar: its clock, name and battery are hidden");
    } else if (sheet) {
      stripRead = true;
      const double contrast = strip::statusBarContrast(win);
      if (contrast < 4.5)
        faults.push_back(legibility::describe(v, {}) + " covers the window, status strip included, and the status bar " +
                         "reads on it at contrast " + std::to_string(contrast).substr(0, 4) + " (at least 4.5)");
    } else {
      faults.push_back(legibility::describe(v, {}) + " at " + strip::frame(at) + " reaches " +
                       std::to_string(strip.bottom() + 1 - at.top()) + " points into the status bar");
    }
  };
  std::vector<QWidget*> screens;
  if (auto* root = win->rootViewController(); root && root->isViewLoaded()) screens.push_back(root->view());
  for (auto* vc : win->presentedViewControllers())
    if (vc->isViewLoaded()) screens.push_back(vc->view());
  for (QObject* o : win->children()) {
    auto* v = qobject_cast<QWidget*>(o);
    if (v == bar) {
      above = true;
      continue;
    }
    if (!v || v->isWindow() || !v->isVisible()) continue;
    if (above) {
      // The status-bar tip draws in the strip; anything else above the bar hides it.
      if (win->liesAboveStatusBar(v) && strip.contains(QRect(v->mapTo(win, QPoint(0, 0)), v->size()))) {
        tipInStrip = true;
        continue;
      }
      look(v);
      continue;
    }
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
  platform::ViewController* top = win->topViewController();
  if (faults.empty() && !stripRead && !tipInStrip && top && top->isViewLoaded() && top->view()->isVisible()) {
    // The strip shows the top of the screen on top (or what a backdrop makes of it). (A window
    // that shows no screen, a test's stage for a pop-up alone, has no style chosen for it.)
    const double contrast = strip::statusBarContrast(win);
    if (contrast < 4.5) {
      const QString screen = QString::fromLatin1(top->metaObject()->className());
      faults.push_back("the status bar's clock, name and battery read on the top of " + screen.toStdString() +
                       " at contrast " + std::to_string(contrast).substr(0, 4) +
                       " (at least 4.5): the status-bar style does not suit what the screen draws there");
    }
  }
  if (faults.empty()) return ::testing::AssertionSuccess();
  auto r = ::testing::AssertionFailure();
  r << "screen \"" << name.toStdString() << "\" is not legible: the status strip does not read:";
  for (const auto& f : faults) r << "\n  " << f;
  return r;
}

// Every tip, toast and loading tip that shows lies inside the window, below the status strip and
// clear of its screen's bars.
inline ::testing::AssertionResult tipsLieBetweenTheBars(QWidget* window, const QString& name) {
  auto* win = qobject_cast<platform::Window*>(window);
  if (!win) return ::testing::AssertionSuccess();
  QWidget* bar = win->statusBar();
  const int stripFoot = bar && bar->isVisible() ? bar->mapTo(win, QPoint(0, bar->height())).y() : 0;
  std::vector<std::string> faults;
  for (QWidget* t : win->findChildren<QWidget*>()) {
    if (t->isWindow() || !t->isVisible() || !strip::isTipBox(t) || legibility::drawnOpacity(t) < 0.05) continue;
    const QRect at(t->mapTo(win, QPoint(0, 0)), t->size());
    const std::string what = legibility::describe(t, {}) + " at " + strip::frame(at);
    if (!win->rect().contains(at))
      faults.push_back(what + " reaches past the window's edge " + strip::frame(win->rect()));
    if (at.top() < stripFoot)
      faults.push_back(what + " reaches " + std::to_string(stripFoot - at.top()) + " points into the status strip");
    for (const QWidget* b : strip::barsOver(win, t)) {
      const QRect barAt = QRect(b->mapTo(win, QPoint(0, 0)), b->size()) & win->rect();
      const QRect under = at & barAt;
      if (under.isEmpty()) continue;
      faults.push_back(what + " lies " + std::to_string(under.height()) + " points under the " +
                       (qobject_cast<const platform::TabBar*>(b) ? "tab bar" : "navigation bar") + " at " +
                       strip::frame(barAt));
    }
  }
  if (faults.empty()) return ::testing::AssertionSuccess();
  auto r = ::testing::AssertionFailure();
  r << "screen \"" << name.toStdString() << "\" is not legible: a tip lies outside the room between the bars:";
  for (const auto& f : faults) r << "\n  " << f;
  return r;
}

// The layers over the screens, as every screenshot checks them: backdrops cover the whole
// window (support/backdrops.h), the status strip shows, tips lie between the bars.
inline ::testing::AssertionResult backdropsAndPopUpsHold(QWidget* window, const QString& name) {
  std::vector<::testing::AssertionResult> results{backdropsCoverTheWindow(window, name),
                                                  popUpsLieBelowTheStatusBar(window, name),
                                                  tipsLieBetweenTheBars(window, name)};
  bool first = true;
  auto r = ::testing::AssertionFailure();
  for (const auto& one : results) {
    if (one) continue;
    r << (first ? "" : "\n") << one.message();
    first = false;
  }
  return first ? ::testing::AssertionSuccess() : r;
}

}  // namespace lintel::testing

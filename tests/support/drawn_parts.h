// Drawn parts apart and off the window's edges: checks that go with every screenshot
// (screenshot() in support/ui_test.h), judged by what is drawn, not by frames.
//
// A part is what a view draws: a text's ink (the box its glyphs take as drawn, not its label's
// frame), a picture's drawn rectangle, a label's or a badge's ground, a button's face (its
// ground, border or background picture where it has one, else its picture and its words), and
// the frame of a switch, a slider or a field.
//   - Two parts that overlap fail. A part may lie on another by design: on a view that holds it
//     (a backdrop, a panel's picture, a row's ground, a button's own picture and title: any view
//     it lies in), and wholly inside a part that is no text (a label on a background picture, a
//     picture on a button's face, a badge on a tile). A text holds nothing: a picture under a
//     number, or a text over another, fails.
//   - Two buttons whose faces stand closer than kGap (4 points) fail.
//   - In the application's window (the kit's), a text's ink or a control's face nearer than
//     kGap to the window's left or right edge (and to its top or bottom, where it does not lie
//     in a bar along that edge) fails, unless it spans the window (a full-width button or
//     field). What a scroll view moves toward an edge (in the directions it scrolls) is left to
//     the scroll checks.
// A part under a layer (a pop-up, a backdrop), faded out, slid aside with its page or scrolled
// out of sight is not judged: the user does not see it now.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QRectF>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/fading.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/window.h"
#include "support/legibility.h"

namespace lintel::testing {

namespace parts {

// The gap two buttons keep between them, and a text or a control from the window's edge.
inline constexpr double kGap = 4;

enum class Kind { Text, Picture, Button, Control };

struct Part {
  const QWidget* widget = nullptr;
  Kind kind = Kind::Text;
  QRectF rect;  // as drawn and shown, window coordinates
  bool scrollsAcross = false, scrollsUpAndDown = false;  // what a scroll view around it moves
};

inline const char* kindName(Kind k) {
  switch (k) {
    case Kind::Text: return "text";
    case Kind::Picture: return "picture";
    case Kind::Button: return "button";
    case Kind::Control: return "control";
  }
  return "";
}

inline std::string rectText(const QRectF& r) {
  auto n = [](double v) { return std::to_string(int(std::lround(v))); };
  return "(" + n(r.left()) + ", " + n(r.top()) + ", " + n(r.width()) + " x " + n(r.height()) + ")";
}

inline std::string describe(const Part& p) {
  QString text;
  if (auto t = legibility::shownText(p.widget)) text = t->text;
  return std::string(kindName(p.kind)) + " " + legibility::describe(p.widget, text) + " " + rectText(p.rect);
}

// The box the glyphs of `t` take in `w` (w's coordinates): the line box less the room above the
// tallest glyph and below the lowest, and on one line from the first glyph's ink to the last's.
inline QRectF inkOf(const QWidget* w, const legibility::ShownText& t) {
  const QString s = t.drawn.isEmpty() ? t.text : t.drawn;
  const QFontMetricsF fm(t.font);
  const QRectF line(t.rect);
  const QRectF tight = fm.tightBoundingRect(QString(s).replace('\n', ' '));
  QRectF ink = line;
  if (!t.wraps && !s.contains('\n')) {
    ink.setLeft(line.left() + std::max(0.0, tight.left()));
    ink.setWidth(std::min(line.width(), tight.width()));
  }
  ink.setTop(line.top() + std::max(0.0, fm.ascent() + tight.top()));
  ink.setBottom(line.bottom() - std::max(0.0, fm.descent() - tight.bottom()));
  return ink & QRectF(w->rect());
}

// Whether a view paints a ground of its own under its text (a badge, a tag).
inline bool labelHasGround(const QLabel* l) {
  if (l->autoFillBackground()) return true;
  auto* kit = qobject_cast<const platform::Label*>(l);
  if (!kit) return false;
  return legibility::groundAlpha(kit) >= 0.1;
}

// The rectangle `w` drew its pictures in (w's coordinates), as its last paint noted them, else
// as its picture fits its frame.
inline QRectF picturesOf(const QWidget* w) {
  QRectF drawn;
  for (const auto& d : platform::drawnPictures(w)) drawn |= d.rect;
  if (!drawn.isEmpty()) return drawn & QRectF(w->rect());
  auto* iv = qobject_cast<const platform::ImageView*>(w);
  if (!iv || iv->image().isNull()) return {};
  const QSizeF own = iv->image().deviceIndependentSize();
  const QRectF box(w->rect());
  if (iv->contentMode() == platform::ImageView::ScaleToFill || iv->contentMode() == platform::ImageView::ScaleAspectFill)
    return box;
  const QSizeF s = iv->contentMode() == platform::ImageView::Center ? own : own.scaled(box.size(), Qt::KeepAspectRatio);
  return QRectF(box.center().x() - s.width() / 2, box.center().y() - s.height() / 2, s.width(), s.height()) & box;
}

// The part `w` draws, in its own coordinates (empty when it draws none the check judges).
inline std::optional<std::pair<Kind, QRectF>> partOf(const QWidget* w) {
  if (auto* b = qobject_cast<const platform::Button*>(w)) {
    const QRectF face = b->drawnContentRect();
    if (face.isEmpty()) return std::nullopt;
    return std::make_pair(Kind::Button, face);
  }
  if (qobject_cast<const platform::Switch*>(w)) return std::make_pair(Kind::Control, QRectF(w->rect()));
  if (qobject_cast<const platform::Slider*>(w) || qobject_cast<const QLineEdit*>(w))
    return std::make_pair(Kind::Control, QRectF(w->rect()));
  if (qobject_cast<const QAbstractButton*>(w)) {
    // Another button (a tab): its pictures and its words.
    QRectF face = picturesOf(w);
    if (auto t = legibility::shownText(w)) face |= inkOf(w, *t);
    if (face.isEmpty()) return std::nullopt;
    return std::make_pair(Kind::Button, face);
  }
  if (auto* badge = qobject_cast<const platform::BadgeView*>(w)) {
    if (badge->badgeValue().isEmpty()) return std::nullopt;
    return std::make_pair(Kind::Picture, QRectF(w->rect()));
  }
  if (auto* l = qobject_cast<const QLabel*>(w)) {
    if (labelHasGround(l)) return std::make_pair(Kind::Picture, QRectF(w->rect()));
    auto t = legibility::shownText(w);
    if (!t) return std::nullopt;
    const QRectF ink = inkOf(w, *t);
    if (ink.isEmpty()) return std::nullopt;
    return std::make_pair(Kind::Text, ink);
  }
  if (auto* iv = qobject_cast<const platform::ImageView*>(w)) {
    if (iv->alpha() < 0.1) return std::nullopt;
    const QRectF drawn = picturesOf(w);
    if (drawn.isEmpty()) return std::nullopt;
    return std::make_pair(Kind::Picture, drawn);
  }
  return std::nullopt;
}

// The parts of `screen` the user sees now, in `window`'s coordinates.
inline std::vector<Part> partsOf(QWidget* screen, const QWidget* window) {
  std::vector<Part> out;
  for (QWidget* w : screen->findChildren<QWidget*>()) {
    if (w->isWindow() || !w->isVisible() || w->width() <= 0 || w->height() <= 0) continue;
    // A button's own views are its picture and its title.
    bool inButton = false;
    for (const QWidget* p = w->parentWidget(); p && p != screen; p = p->parentWidget())
      if (qobject_cast<const QAbstractButton*>(p) || qobject_cast<const QLineEdit*>(p)) inButton = true;
    if (inButton) continue;
    const auto part = partOf(w);
    if (!part) continue;
    if (legibility::drawnOpacity(w) < 0.1 || platform::isFading(w)) continue;
    Part p;
    p.widget = w;
    p.kind = part->first;
    const QRectF own = part->second;
    // Clipped by what holds it; a page or row slid aside is not on screen now.
    QRectF shown(QPointF(w->mapTo(window, QPoint(0, 0))) + own.topLeft(), own.size());
    bool slid = false;
    for (const QWidget* a = w->parentWidget(); a && a != window; a = a->parentWidget()) {
      if (a->x() < 0 || a->y() < 0) slid = true;
      shown &= QRectF(QPointF(a->mapTo(window, QPoint(0, 0))), QSizeF(a->size()));
      if (const QAbstractScrollArea* area = legibility::scrollAreaOf(a)) {
        const QRect reach = legibility::reachable(area);
        if (reach.width() > area->viewport()->width()) p.scrollsAcross = true;
        if (reach.height() > area->viewport()->height()) p.scrollsUpAndDown = true;
      }
    }
    shown &= QRectF(window->rect());
    if (slid && !(p.scrollsAcross || p.scrollsUpAndDown)) continue;
    if (shown.width() < 1 || shown.height() < 1) continue;
    // Under a pop-up or a backdrop, or another screen: not seen now.
    const QRect inW = QRectF(own).toAlignedRect() & w->rect();
    if (legibility::layerOver(w, inW, screen)) continue;
    p.rect = shown;
    out.push_back(p);
  }
  return out;
}

inline bool holds(const QWidget* a, const QWidget* b) {
  for (const QWidget* p = b->parentWidget(); p; p = p->parentWidget())
    if (p == a) return true;
  return false;
}

// `inner` lies wholly inside `outer` (to a point's rounding).
inline bool liesWithin(const QRectF& inner, const QRectF& outer) {
  return outer.adjusted(-1, -1, 1, 1).contains(inner);
}

// Whether two parts may lie one on the other by design (see the top of this file).
inline bool onePartOnTheOther(const Part& a, const Part& b) {
  if (holds(a.widget, b.widget) || holds(b.widget, a.widget)) return true;
  if (a.kind != Kind::Text && liesWithin(b.rect, a.rect)) return true;
  if (b.kind != Kind::Text && liesWithin(a.rect, b.rect)) return true;
  return false;
}

// The empty points between two rectangles (negative where they overlap on both axes).
inline double gapBetween(const QRectF& a, const QRectF& b) {
  const double across = std::max(b.left() - a.right(), a.left() - b.right());
  const double down = std::max(b.top() - a.bottom(), a.top() - b.bottom());
  return std::max(across, down);
}

// Whether a view between `w` and the window is a bar along the window's top or bottom edge:
// as wide as the window and touching that edge (a navigation bar, a tab bar, a tool bar).
inline bool inABarAlongTheEdge(const QWidget* w, const QWidget* window) {
  for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
    const QRect r(p->mapTo(window, QPoint(0, 0)), p->size());
    if (r.left() > 0 || r.right() < window->width() - 1 || r.height() > window->height() / 4) continue;
    if (r.top() <= 0 || r.bottom() >= window->height() - 1) return true;
  }
  return false;
}

}  // namespace parts

// The checks of the top of this file over `screen` as shown now; `name` names it in failures.
inline ::testing::AssertionResult drawnPartsApart(QWidget* screen, const QString& name) {
  using namespace parts;
  if (!screen) return ::testing::AssertionSuccess();
  const QWidget* window = screen->window();
  const std::vector<Part> all = partsOf(screen, window);
  std::vector<std::string> faults;
  for (size_t i = 0; i < all.size(); ++i)
    for (size_t j = i + 1; j < all.size(); ++j) {
      const Part &a = all[i], &b = all[j];
      const QRectF both = a.rect & b.rect;
      const bool overlap = both.width() > 1 && both.height() > 1;
      const bool buttons = a.kind == Kind::Button && b.kind == Kind::Button;
      if (!overlap && !buttons) continue;
      if (onePartOnTheOther(a, b)) continue;
      if (overlap) {
        faults.push_back(describe(a) + " and " + describe(b) + " overlap over " + rectText(both));
        continue;
      }
      const double gap = gapBetween(a.rect, b.rect);
      if (gap < kGap - 0.01)
        faults.push_back(describe(a) + " and " + describe(b) + " stand " + std::to_string(int(std::floor(gap + 0.01))) +
                         " points apart (at least " + std::to_string(int(kGap)) + ")");
    }
  // The window's edges, in the application's window.
  if (qobject_cast<const platform::Window*>(window)) {
    const double W = window->width(), H = window->height();
    for (const Part& p : all) {
      if (p.kind == Kind::Picture) continue;
      const QRectF& r = p.rect;
      if (r.left() <= 1 && r.right() >= W - 1) continue;  // spans the window
      std::vector<std::string> near;
      auto say = [&](const char* edge, double d) {
        near.push_back(std::string(edge) + " " + std::to_string(int(std::floor(std::max(0.0, d) + 0.01))));
      };
      if (!p.scrollsAcross) {
        if (r.left() < kGap - 0.01) say("left", r.left());
        if (W - r.right() < kGap - 0.01) say("right", W - r.right());
      }
      if (!p.scrollsUpAndDown && !inABarAlongTheEdge(p.widget, window)) {
        if (r.top() < kGap - 0.01) say("top", r.top());
        if (H - r.bottom() < kGap - 0.01) say("bottom", H - r.bottom());
      }
      if (near.empty()) continue;
      std::string edges;
      for (const auto& e : near) edges += (edges.empty() ? "" : ", ") + e;
      faults.push_back(describe(p) + " is nearer than " + std::to_string(int(kGap)) + " points to the window's edge (" +
                       edges + " points, the window " + std::to_string(int(W)) + " x " + std::to_string(int(H)) + ")");
    }
  }
  if (faults.empty()) return ::testing::AssertionSuccess();
  auto r = ::testing::AssertionFailure();
  r << "screen \"" << name.toStdString() << "\" (" << platform::currentLanguage() << ") " << "is not legible"
    << ": drawn parts overlap, touch or lie on the window's edge:";
  for (const auto& f : faults) r << "\n  " << f;
  return r;
}

}  // namespace lintel::testing

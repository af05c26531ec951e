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
//     picture on a button's face, a badge on a tile), and a marker on its chart: a picture
//     drawn over one at least twice its size each way, centred on a point of it, may run past
//     its edge (the colour picker's marker on an edge pixel). A count badge (a short text on an
//     opaque ground of its own) may hold a picture's corner. A text holds nothing: a picture
//     under a number, or a text over another, fails.
//   - A text keeps kGap (4 points) from every control and picture that is not its own (a row's
//     arrow included), as both are drawn whole (what a list cuts, it scrolls), where both lie on
//     one ground (rule kTextBesideParts). Words on a navigation or tab bar are not judged
//     against what lies beyond the bar: its edge stands between them.
//   - A text in a box keeps kGap from the box's edges: the nearest view holding it whose ground
//     the eye tells from the ground around it (a panel, a card, an alert's box; not a list's
//     rows beyond it, nor a page as wide as the window), and a picture or a button's face drawn
//     under it, unless a ground of its own lies between them (a list dropped over the box, a
//     panel over a video).
//   - A kit button's words keep kGap inside its ground's or border's sides (the kit shrinks,
//     then shortens them inside that room), and inside its top and bottom (rule
//     kWordsAboveAndBelow).
//   - Two buttons whose faces stand closer than kGap (4 points) fail. Controls that meet edge to
//     edge, with no gap at all (the keys of a keypad, the buttons of an alert's row, drawn with
//     lines between them), are one pad: its keys are not held apart, and it is judged at the
//     window's edges as one.
//   - In the application's window (the kit's), a text's ink or a control's face nearer than
//     kGap to the window's left or right edge (and to its top or bottom, where it does not lie
//     in a bar along that edge) fails, unless it spans the window (a full-width button or
//     field) or the list that holds it (a row, a section's header: the list's rows run to its
//     edges), or is as tall as a row that does (a row's swipe-to-delete button). A pad of keys
//     docked at the window's foot (its last row on the bottom edge, as a keyboard's) may touch
//     that edge. What a scroll view moves toward an edge (in the directions it scrolls) is left
//     to the scroll checks.
// A part under a layer (a pop-up, a backdrop) or a panel's ground drawn over it, faded out, slid aside with its page or scrolled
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
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/fading.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/table_view.h"
#include "platform/ui/window.h"
#include "support/legibility.h"

namespace lintel::testing {

namespace parts {

// The gap two buttons keep between them, and a text or a control from the window's edge.
inline constexpr double kGap = 4;

// Rules a caller may leave out (`rules` below); a screenshot's check runs them all.
enum Rule : unsigned {
  kTextBesideParts = 1u << 0,   // a text 4 points from the controls and pictures beside it
  kWordsAboveAndBelow = 1u << 1,  // a button's words 4 points inside its face's top and bottom
};
inline constexpr unsigned kAllRules = kTextBesideParts | kWordsAboveAndBelow;
inline constexpr unsigned kScreenRules = kAllRules;

enum class Kind { Text, Picture, Button, Control };

struct Part {
  const QWidget* widget = nullptr;
  Kind kind = Kind::Text;
  QRectF rect;  // as drawn and shown, window coordinates
  QRectF whole;  // as drawn, before what holds it cuts it (a key scrolled half out of its list)
  bool scrollsAcross = false, scrollsUpAndDown = false;  // what a scroll view around it moves
  bool rowOfAList = false;  // as wide as the list that holds it (a row, a section's header), or as tall as such a row
  bool mark = false;  // a mark a row draws beside what it holds (its arrow, its tick): it lies under none of them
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
  // With round corners the label paints its ground itself (its window colour, pinned to it).
  if (kit->cornerRadius() > 0 && kit->palette().color(QPalette::Window).alphaF() * legibility::drawnOpacity(kit) >= 0.1)
    return true;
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

// The ink of a kit button's words as painted (its coordinates): aligned in the title's
// rectangle, on the line centred in it; empty without words.
inline QRectF wordsOf(const platform::Button* b) {
  const QString shown = b->drawnTitle();
  if (shown.isEmpty()) return {};
  const QRectF bounds(b->rect());
  const QRectF tr = b->titleRectForContentRect(b->contentRectForBounds(bounds));
  const QFontMetricsF fm(b->titleFont());
  const double wide = std::min(tr.width(), fm.horizontalAdvance(shown));
  const auto align = b->contentHorizontalAlignment();
  const double x = align == platform::Button::AlignLeft    ? tr.left()
                   : align == platform::Button::AlignRight ? tr.right() - wide
                                                           : tr.center().x() - wide / 2;
  const double baseline = tr.center().y() - fm.height() / 2 + fm.ascent();
  const QRectF tight = fm.tightBoundingRect(shown);
  return QRectF(x + std::max(0.0, tight.left()), baseline + tight.top(), std::min(wide, tight.width()), tight.height());
}

// Whether a kit button draws a ground or a border of its own: a face its words lie in.
inline bool hasGroundOrBorder(const platform::Button* b) {
  return b->backgroundColor().alpha() || (b->borderWidth() > 0 && b->borderColor().alpha());
}

// A kit button's face (its coordinates): its ground or border where it has one, its pictures
// where its last paint drew them, and its words' ink.
inline QRectF faceOf(const platform::Button* b) {
  const QRectF bounds(b->rect());
  const auto pictures = platform::drawnPictures(b);
  if (pictures.empty() && (!b->image(platform::ControlState(b->state())).isNull() ||
                           !b->backgroundImage(platform::ControlState(b->state())).isNull()))
    return b->drawnContentRect();  // not painted yet: its frames
  QRectF face;
  if (hasGroundOrBorder(b)) face = b->backgroundRectForBounds(bounds);
  for (const auto& d : pictures) face |= d.rect;
  face |= wordsOf(b);
  return face & bounds;
}

// The arrow or tick a row draws at its right (its coordinates), as the kit paints it; empty
// where it draws none (none, or a view of its own in its place).
inline QRectF rowMarkOf(const platform::TableViewCell* c) {
  if (c->accessoryView() || c->accessoryType() == platform::TableViewCell::AccessoryNone) return {};
  const double cx = c->width() - 15 - 4, cy = c->height() / 2.0;
  if (c->accessoryType() == platform::TableViewCell::AccessoryDisclosureIndicator)
    return QRectF(cx - 4, cy - 7.5, 8, 15);
  return QRectF(cx - 8, cy - 7, 14, 13);
}

// The part `w` draws, in its own coordinates (empty when it draws none the check judges).
inline std::optional<std::pair<Kind, QRectF>> partOf(const QWidget* w) {
  if (auto* c = qobject_cast<const platform::TableViewCell*>(w)) {
    const QRectF mark = rowMarkOf(c);
    if (mark.isEmpty()) return std::nullopt;
    return std::make_pair(Kind::Picture, mark);
  }
  if (auto* b = qobject_cast<const platform::Button*>(w)) {
    const QRectF face = faceOf(b);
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

// Whether a view drawn later than `p` lays a ground of its own over the point `at` (window
// coordinates) of it: a panel or a list laid over it hides it there.
inline bool underAGroundAt(const Part& p, QPointF at, const QWidget* screen) {
  const QWidget* window = p.widget->window();
  const QPoint in = p.widget->mapFrom(window, at.toPoint());
  const legibility::Cover c = legibility::coverAt(p.widget, in, screen);
  if (!c.by) return false;
  for (const QWidget* v = c.by; v; v = v->parentWidget()) {
    if (legibility::groundAlpha(v) >= 0.9) return true;
    if (v == c.top) break;
  }
  return false;
}

// Whether such grounds hide all of `p` (its middle and its four corners).
inline bool hiddenUnderAGround(const Part& p, const QWidget* screen) {
  const QRectF r = p.rect.adjusted(1, 1, -1, -1);
  for (QPointF at : {r.center(), r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
    if (!underAGroundAt(p, at, screen)) return false;
  return true;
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
    p.mark = qobject_cast<const platform::TableViewCell*>(w) != nullptr;
    const QRectF own = part->second;
    // Clipped by what holds it; a page or row slid aside is not on screen now.
    QRectF shown(QPointF(w->mapTo(window, QPoint(0, 0))) + own.topLeft(), own.size());
    bool slid = false;
    for (const QWidget* a = w->parentWidget(); a && a != window; a = a->parentWidget()) {
      if (a->x() < 0 || a->y() < 0) slid = true;
      shown &= QRectF(QPointF(a->mapTo(window, QPoint(0, 0))), QSizeF(a->size()));
      if (const QAbstractScrollArea* area = legibility::scrollAreaOf(a)) {
        const QRectF list(QPointF(a->mapTo(window, QPoint(0, 0))), QSizeF(a->size()));
        const QRectF whole(QPointF(w->mapTo(window, QPoint(0, 0))) + own.topLeft(), own.size());
        if (whole.left() <= list.left() + 1 && whole.right() >= list.right() - 1) p.rowOfAList = true;
        // A part as tall as a row that spans the list (a row's swipe-to-delete button) is the row's.
        for (const QWidget* row = w->parentWidget(); row && row != a; row = row->parentWidget()) {
          const QRectF r(QPointF(row->mapTo(window, QPoint(0, 0))), QSizeF(row->size()));
          if (r.left() <= list.left() + 1 && r.right() >= list.right() - 1 && whole.top() <= r.top() + 1 &&
              whole.bottom() >= r.bottom() - 1)
            p.rowOfAList = true;
        }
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
    p.whole = QRectF(QPointF(w->mapTo(window, QPoint(0, 0))) + own.topLeft(), own.size());
    if (hiddenUnderAGround(p, screen)) continue;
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

// Whether `badge` is a count badge on a corner of the picture `picture`, as phones draw them: a
// short text on an opaque ground of its own (or a badge view), at most half the picture's width
// and height, that holds one of the picture's corners. Its text reads on its own ground; a text
// without one (a number over a picture) is no badge.
inline bool badgeOnAPicturesCorner(const Part& badge, const Part& picture) {
  if (badge.kind != Kind::Picture || picture.kind != Kind::Picture) return false;
  bool opaqueGround = false;
  if (auto* v = qobject_cast<const platform::BadgeView*>(badge.widget)) opaqueGround = !v->badgeValue().isEmpty();
  if (auto* l = qobject_cast<const QLabel*>(badge.widget); l && !l->text().isEmpty() && labelHasGround(l)) {
    auto* kit = qobject_cast<const platform::Label*>(l);
    const QColor ground = kit && kit->cornerRadius() > 0 ? kit->palette().color(QPalette::Window)
                                                         : l->palette().color(QPalette::Window);
    opaqueGround = ground.alphaF() * legibility::drawnOpacity(l) >= 0.9;
  }
  if (!opaqueGround) return false;
  const QRectF &b = badge.rect, &p = picture.rect;
  if (b.width() > p.width() / 2 || b.height() > p.height() / 2) return false;
  const QRectF holding = b.adjusted(-0.5, -0.5, 0.5, 0.5);
  for (QPointF corner : {p.topLeft(), p.topRight(), p.bottomLeft(), p.bottomRight()})
    if (holding.contains(corner)) return true;
  return false;
}

// Whether `a` is drawn after `b` (over it): the later of their branches under the view that
// holds both.
inline bool drawnOver(const QWidget* a, const QWidget* b) {
  for (const QWidget* x = a; x; x = x->parentWidget())
    for (const QWidget* y = b; y; y = y->parentWidget())
      if (x != y && x->parentWidget() && x->parentWidget() == y->parentWidget()) {
        const QObjectList& order = x->parentWidget()->children();
        return order.indexOf(x) > order.indexOf(y);
      }
  return false;
}

// Whether `marker` is a marker on the picture `chart`: drawn over it, at most half its size
// each way (as drawn, whatever a scroll view cuts), its centre on it.
inline bool aMarkerOn(const Part& marker, const Part& chart) {
  if (marker.kind != Kind::Picture || chart.kind != Kind::Picture) return false;
  const QWidget* window = marker.widget->window();
  const QRectF m = picturesOf(marker.widget).translated(QPointF(marker.widget->mapTo(window, QPoint(0, 0))));
  const QRectF c = picturesOf(chart.widget).translated(QPointF(chart.widget->mapTo(window, QPoint(0, 0))));
  if (m.isEmpty() || c.isEmpty() || 2 * m.width() > c.width() || 2 * m.height() > c.height()) return false;
  return c.adjusted(-0.5, -0.5, 0.5, 0.5).contains(m.center()) && drawnOver(marker.widget, chart.widget);
}

// Whether two parts may lie one on the other by design (see the top of this file).
inline bool onePartOnTheOther(const Part& a, const Part& b) {
  if ((holds(a.widget, b.widget) && !a.mark) || (holds(b.widget, a.widget) && !b.mark)) return true;
  if (a.kind != Kind::Text && liesWithin(b.rect, a.rect)) return true;
  if (b.kind != Kind::Text && liesWithin(a.rect, b.rect)) return true;
  if (badgeOnAPicturesCorner(a, b) || badgeOnAPicturesCorner(b, a)) return true;
  if (aMarkerOn(a, b) || aMarkerOn(b, a)) return true;
  return false;
}

// The empty points between two rectangles (negative where they overlap on both axes).
inline double gapBetween(const QRectF& a, const QRectF& b) {
  const double across = std::max(b.left() - a.right(), a.left() - b.right());
  const double down = std::max(b.top() - a.bottom(), a.top() - b.bottom());
  return std::max(across, down);
}

// Whether two rectangles meet edge to edge: side by side or one above the other, sharing a
// stretch of their edge with no gap between them (to a point's rounding).
inline bool meetEdgeToEdge(const QRectF& a, const QRectF& b) {
  const double across = std::max(b.left() - a.right(), a.left() - b.right());
  const double down = std::max(b.top() - a.bottom(), a.top() - b.bottom());
  return (std::abs(across) <= 0.5 && down < -1) || (std::abs(down) <= 0.5 && across < -1);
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

// The one colour `v` lays under what it holds where it hides what lies beneath (a kit view's
// ground, a filled view's palette); none where it lays none, or a picture.
inline std::optional<QColor> solidGroundOf(const QWidget* v) {
  if (auto* view = qobject_cast<const platform::View*>(v)) {
    if (view->backgroundColor().alphaF() * legibility::drawnOpacity(v) >= 0.9) return view->backgroundColor();
    return std::nullopt;
  }
  if (v->autoFillBackground() && legibility::drawnOpacity(v) >= 0.9) return v->palette().color(v->backgroundRole());
  return std::nullopt;
}

// Whether two grounds read as one to the eye.
inline bool sameGround(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) <= 12 && std::abs(a.green() - b.green()) <= 12 && std::abs(a.blue() - b.blue()) <= 12;
}

// A box a text lies in: a view that holds it and lays a ground the eye tells from what is
// around it (a panel, a card, an alert's box), or a picture or a button's face drawn under it.
struct Box {
  const QWidget* widget = nullptr;
  QRectF rect;             // window coordinates, as drawn whole
  bool sidesOnly = false;  // held through a list that scrolls up and down: its left and right only
};

// The nearest view holding `text` that is a box: its ground tells from the ground around it
// (the next one above it, where that is a picture, a dimming backdrop or unknown it does). None beyond a list that
// scrolls across (what it cuts it scrolls) or a page (as wide as the window and at least half
// as tall: its edges are the window's); beyond a list that scrolls up and down only (an
// alert's buttons that do not fit), the box's left and right sides only: what the list cuts
// above and below it scrolls, its sides it does not.
inline std::optional<Box> boxHolding(const QWidget* text, const QWidget* window) {
  bool sidesOnly = false;
  for (const QWidget* a = text->parentWidget(); a && a != window; a = a->parentWidget()) {
    if (const QAbstractScrollArea* list = legibility::scrollAreaOf(a)) {
      const QScrollBar* across = list->horizontalScrollBar();
      if (across && across->maximum() > across->minimum()) return std::nullopt;
      sidesOnly = true;
      continue;
    }
    const auto ground = solidGroundOf(a);
    if (!ground) continue;
    const QRectF r(QPointF(a->mapTo(window, QPoint(0, 0))), QSizeF(a->size()));
    if (r.left() <= 0.5 && r.right() >= window->width() - 0.5 && r.height() >= window->height() / 2.0)
      return std::nullopt;
    std::optional<QColor> around;
    for (const QWidget* b = a->parentWidget(); b && !around; b = b->parentWidget()) {
      if (auto* iv = qobject_cast<const platform::ImageView*>(b); iv && !iv->image().isNull()) break;
      // A backdrop that dims what lies beneath (an alert's): the box stands out of it.
      if (auto* view = qobject_cast<const platform::View*>(b); view && view->backgroundColor().alphaF() >= 0.1) {
        around = solidGroundOf(b);
        break;
      }
      around = solidGroundOf(b);
      if (b == window) break;
    }
    if (around && sameGround(*around, *ground)) continue;
    return Box{a, r, sidesOnly};
  }
  return std::nullopt;
}

// Whether `text` lies on a ground of its own between it and `under` (a panel, a list laid over
// a picture): no view below the one that holds both, on `text`'s side, lets `under` show.
inline bool onAGroundOver(const QWidget* text, const QWidget* under) {
  for (const QWidget* a = text->parentWidget(); a; a = a->parentWidget()) {
    if (a == under || holds(a, under)) return false;
    if (legibility::groundAlpha(a) >= 0.9 || solidGroundOf(a)) return true;
    // A bar paints its whole ground itself (its picture or tint): a list's header scrolled
    // under it is no box of the bar's title.
    if (dynamic_cast<const platform::NavigationBar*>(a) || dynamic_cast<const platform::TabBar*>(a)) return true;
  }
  return false;
}

// The navigation or tab bar `w` lies in, if any.
inline const QWidget* barHolding(const QWidget* w) {
  for (const QWidget* a = w; a; a = a->parentWidget())
    if (dynamic_cast<const platform::NavigationBar*>(a) || dynamic_cast<const platform::TabBar*>(a)) return a;
  return nullptr;
}

// Whether `p` lies on a ground drawn over part of `q` (a list or a panel dropped over it): the
// nearest view holding `p`, and not `q`, that lays a ground, drawn later than `q` and over
// some of it.
inline bool groundLaidOver(const Part& p, const Part& q) {
  const QWidget* window = p.widget->window();
  for (const QWidget* a = p.widget->parentWidget(); a && a != window; a = a->parentWidget()) {
    if (holds(a, q.widget)) return false;
    if (legibility::groundAlpha(a) < 0.9 && !solidGroundOf(a)) continue;
    const QRectF r(QPointF(a->mapTo(window, QPoint(0, 0))), QSizeF(a->size()));
    const QRectF over = r & q.rect;
    return over.width() > 1 && over.height() > 1 && drawnOver(a, q.widget);
  }
  return false;
}

// The sides of `inner` nearer than kGap to those of `outer`, as "left 2, top 3"; empty when
// none is.
inline std::string nearSides(const QRectF& inner, const QRectF& outer, bool aboveAndBelow = true) {
  std::string out;
  auto side = [&](const char* name, double d) {
    if (d >= kGap - 0.01) return;
    out += (out.empty() ? "" : ", ") + std::string(name) + " " + std::to_string(int(std::floor(std::max(0.0, d) + 0.01)));
  };
  side("left", inner.left() - outer.left());
  if (aboveAndBelow) side("top", inner.top() - outer.top());
  side("right", outer.right() - inner.right());
  if (aboveAndBelow) side("bottom", outer.bottom() - inner.bottom());
  return out;
}

}  // namespace parts

// The checks of the top of this file over `screen` as shown now; `name` names it in failures.
// `rules`: those of parts::Rule it runs besides the others (a screenshot's: kScreenRules).
inline ::testing::AssertionResult drawnPartsApart(QWidget* screen, const QString& name,
                                                  unsigned rules = parts::kScreenRules) {
  using namespace parts;
  if (!screen) return ::testing::AssertionSuccess();
  const QWidget* window = screen->window();
  const std::vector<Part> all = partsOf(screen, window);
  // The pads: controls that meet edge to edge are one, as drawn whole (a list that shows a
  // point of a pad's row still shows one pad).
  std::vector<size_t> pad(all.size());
  for (size_t i = 0; i < all.size(); ++i) pad[i] = i;
  std::function<size_t(size_t)> padOf = [&](size_t i) { return pad[i] == i ? i : pad[i] = padOf(pad[i]); };
  for (size_t i = 0; i < all.size(); ++i)
    for (size_t j = i + 1; j < all.size(); ++j)
      if (all[i].kind != Kind::Text && all[i].kind != Kind::Picture && all[j].kind != Kind::Text &&
          all[j].kind != Kind::Picture && meetEdgeToEdge(all[i].whole, all[j].whole))
        pad[padOf(j)] = padOf(i);
  std::vector<QRectF> padRect(all.size());
  std::vector<int> padKeys(all.size());
  for (size_t i = 0; i < all.size(); ++i) {
    padRect[padOf(i)] |= all[i].rect;
    ++padKeys[padOf(i)];
  }
  std::vector<std::string> faults;
  for (size_t i = 0; i < all.size(); ++i)
    for (size_t j = i + 1; j < all.size(); ++j) {
      const Part &a = all[i], &b = all[j];
      const QRectF both = a.rect & b.rect;
      const bool overlap = both.width() > 1 && both.height() > 1;
      const bool buttons = a.kind == Kind::Button && b.kind == Kind::Button && padOf(i) != padOf(j);
      const bool textBeside = (rules & kTextBesideParts) && (a.kind == Kind::Text) != (b.kind == Kind::Text) &&
                              gapBetween(a.rect, b.rect) < kGap - 0.01;
      if (!overlap && !buttons && !textBeside) continue;
      if (onePartOnTheOther(a, b)) continue;
      // Where one of them lies under a panel the other is drawn on, the panel hides it.
      if (overlap && (underAGroundAt(a, both.center(), screen) || underAGroundAt(b, both.center(), screen))) continue;
      if (overlap) {
        faults.push_back(describe(a) + " and " + describe(b) + " overlap over " + rectText(both));
        continue;
      }
      if (!buttons) {
        // A text and a control or a picture beside it: the gap between them as drawn whole
        // (what a list cuts, it scrolls), where both lie on one ground (a list dropped over a
        // button holds its rows apart from it by its own edge).
        if ((a.kind == Kind::Text) == (b.kind == Kind::Text)) continue;
        if (a.rect != a.whole || b.rect != b.whole) continue;
        // A bar's words and what lies beyond the bar: its edge stands between them (the box
        // rule keeps the words from that edge).
        if (barHolding(a.widget) != barHolding(b.widget)) continue;
        if (groundLaidOver(a, b) || groundLaidOver(b, a)) continue;
      }
      const double gap = gapBetween(a.rect, b.rect);
      if (gap < kGap - 0.01)
        faults.push_back(describe(a) + " and " + describe(b) + " stand " + std::to_string(int(std::floor(gap + 0.01))) +
                         " points apart (at least " + std::to_string(int(kGap)) + ")");
    }
  // A text in a box keeps the gap from its edges: the view holding it that lays a ground of its
  // own, and a picture or a button's face drawn under it (unless it lies on a ground of its
  // own over that).
  // (A button that draws its words only, on no ground, border or picture of its own, is a text
  // there: an alert's or a sheet's buttons.)
  auto wordsOnly = [](const Part& p) {
    auto* b = qobject_cast<const platform::Button*>(p.widget);
    const auto state = b ? platform::ControlState(b->state()) : platform::ControlState{};
    return b && p.kind == Kind::Button && !hasGroundOrBorder(b) && platform::drawnPictures(b).empty() &&
           b->image(state).isNull() && b->backgroundImage(state).isNull();
  };
  for (const Part& t : all) {
    if (t.kind != Kind::Text && !wordsOnly(t)) continue;
    std::vector<Box> boxes;
    if (auto held = boxHolding(t.widget, window)) boxes.push_back(*held);
    for (const Part& p : all)
      if (p.kind != Kind::Text && !p.mark && p.widget != t.widget && !holds(p.widget, t.widget) &&
          !holds(t.widget, p.widget) && liesWithin(t.whole, p.whole) && drawnOver(t.widget, p.widget) &&
          !onAGroundOver(t.widget, p.widget))
        boxes.push_back(Box{p.widget, p.whole});
    for (const Box& box : boxes)
      if (const std::string near = nearSides(t.whole, box.rect, !box.sidesOnly); !near.empty())
        faults.push_back(describe(t) + " lies nearer than " + std::to_string(int(kGap)) + " points to the edge of its box " +
                         legibility::describe(box.widget, {}) + " " + rectText(box.rect) + " (" + near + " points)");
  }
  // A button's words keep the gap inside its ground or border.
  for (const Part& p : all) {
    auto* b = qobject_cast<const platform::Button*>(p.widget);
    if (!b || !hasGroundOrBorder(b) || p.rect != p.whole) continue;
    const QPointF at(b->mapTo(window, QPoint(0, 0)));
    const QRectF words = wordsOf(b).translated(at);
    if (words.isEmpty()) continue;
    const QRectF face = (b->backgroundRectForBounds(QRectF(b->rect())) & QRectF(b->rect())).translated(at);
    if (const std::string near = nearSides(words, face, rules & kWordsAboveAndBelow); !near.empty())
      faults.push_back(describe(p) + ": its words " + rectText(words) + " lie nearer than " + std::to_string(int(kGap)) +
                       " points to the edge of its face (" + near + " points)");
  }
  // The window's edges, in the application's window.
  if (qobject_cast<const platform::Window*>(window)) {
    const double W = window->width(), H = window->height();
    for (size_t i = 0; i < all.size(); ++i) {
      const Part& p = all[i];
      if (p.kind == Kind::Picture) continue;
      const QRectF& r = p.rect;
      // It spans the window, or its pad does.
      if (const QRectF& block = padRect[padOf(i)]; block.left() <= 1 && block.right() >= W - 1) continue;
      if (p.rowOfAList) continue;  // its list's rows run to the list's edges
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
        // A pad of keys docked at the foot, its last row on the edge, as a keyboard.
        const bool docked = padKeys[padOf(i)] > 1 && H - padRect[padOf(i)].bottom() <= 0.5;
        if (H - r.bottom() < kGap - 0.01 && !docked) say("bottom", H - r.bottom());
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

// What the table and collection views share: the look of their scroll area, the cells in
// sight by index path with the reuse pools of cells out of sight, and the anchor of a drag of
// the content with the mouse.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "platform/ui/ui_types.h"

namespace lintel::platform {

// A strip that scrolls sideways (a row of pictures): no frame, no vertical scroll bar, and a
// thin horizontal one along its bottom edge, as on the phone, in place of Qt's grey bar.
void setUpHorizontalStrip(QScrollArea* area);

// A page that scrolls up and down (an upright column in a window lower than it): no frame, no
// horizontal scroll bar, and a slim vertical one whose dark thumb stands out on its clear track,
// where the page is, in place of Qt's bar (whose light thumb on a darker track reads as a thumb
// at the other end).
void setUpVerticalPage(QScrollArea* area);

// A drag on such a page moves it up and down, as a finger does on a phone: a press on the page's
// ground or on one of its buttons that then moves more than 10 points up or down drags the page,
// and the button's touch is cancelled (touchCancel, and no tap on the release), as is a long
// press held on it or on the page around it (it does not begin). Fields, sliders and scroll views
// in the page keep their own drags. The page's widget is watched, with every widget in it, those
// put in it later too.
void dragsMoveThePage(QScrollArea* area);

}  // namespace lintel::platform

namespace lintel::platform::detail {

// No frame, no horizontal scroll bar, a thin vertical one, and content that the list sizes.
void setUpListScrollArea(QScrollArea* area);

// Takes the keyboard focus from `cell` or its controls (a tile's button keeps it after a tap)
// before the cell is hidden for reuse: hidden with the focus, Qt would hand it to the next
// control of the list and scroll the list to that one, in the middle of the list's layout.
void dropFocusWithin(QWidget* cell);

// Runs `layOut` once, and again while it asked for another round as it ran (the list scrolled
// by something a cell did: once more for the new offset, instead of a second layout over the
// cells this one is placing), at most eight rounds. `running` and `askedAgain` are the list's
// own; a call while it runs only asks for the next round.
template <class LayOut>
void layOutOneAtATime(bool& running, bool& askedAgain, LayOut layOut) {
  if (running) {
    askedAgain = true;
    return;
  }
  running = true;
  for (int round = 0; round < 8; ++round) {
    askedAgain = false;
    layOut();
    if (!askedAgain) break;
  }
  askedAgain = false;
  running = false;
}

template <class Cell>
struct ListCells {
  std::map<IndexPath, QPointer<Cell>> visible;
  std::map<QString, std::vector<QPointer<Cell>>> pool;

  Cell* at(IndexPath ip) const {
    auto it = visible.find(ip);
    return it == visible.end() ? nullptr : it->second.data();
  }
  std::optional<IndexPath> indexPathOf(const Cell* cell) const {
    for (auto& [ip, c] : visible)
      if (c == cell) return ip;
    return std::nullopt;
  }
  std::vector<Cell*> cells() const {
    std::vector<Cell*> out;
    for (auto& [ip, c] : visible)
      if (c) out.push_back(c);
    return out;
  }
  // A cell given back under this identifier, ready for reuse (prepareForReuse() done); none
  // when the pool is empty.
  Cell* takeFromPool(const QString& identifier) {
    auto it = pool.find(identifier);
    if (it == pool.end()) return nullptr;
    while (!it->second.empty()) {
      QPointer<Cell> c = it->second.back();
      it->second.pop_back();
      if (c) {
        c->prepareForReuse();
        return c;
      }
    }
    return nullptr;
  }
  // Cells whose items are not in `wanted` (sorted) go to `recycle` and out of sight.
  template <class Recycle>
  void dropAllBut(const std::vector<IndexPath>& wanted, Recycle recycle) {
    for (auto it = visible.begin(); it != visible.end();) {
      if (!std::binary_search(wanted.begin(), wanted.end(), it->first)) {
        recycle(it->second);
        it = visible.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Every cell goes to `recycle`; none is in sight.
  template <class Recycle>
  void dropAll(Recycle recycle) {
    for (auto& [ip, c] : visible) recycle(c);
    visible.clear();
  }
};

// Where a drag of the content started, and where it would put the content now.
struct DragAnchor {
  QPoint start;
  int startScroll = 0;
  void begin(QPoint globalPos, int scroll) {
    start = globalPos;
    startScroll = scroll;
  }
  int scrollAt(QPoint globalPos) const { return startScroll - (globalPos.y() - start.y()); }
};

}  // namespace lintel::platform::detail

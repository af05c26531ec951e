// One of the hub's delegate slots, held weakly. A screen or panel takes the slot while it is
// shown (set) and gives it back when it goes (giveBack): the holder it took the slot from, if
// that one is still there and has not given it back itself, holds it again. A screen that is
// destroyed while it holds the slot gives it back by going. So a panel that borrows the lock
// delegate of the lock screen beneath it (the call's lock panel) leaves the lock screen
// hearing the lock again, whatever order the panel and the call go in.
//
// Only holders that are QObjects are watched; a plain object is the holder as long as no one
// takes the slot after it, and is not remembered beneath the next holder (it could not be
// known to be alive when that one gives the slot back). set(nullptr) empties the slot.
// Main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <algorithm>
#include <vector>

template <class D>
class HubDelegateSlot {
 public:
  // The holder: the last taker still alive that has not given the slot back.
  D* get() const {
    for (auto it = holders_.rbegin(); it != holders_.rend(); ++it)
      if (it->alive()) return it->ptr;
    return nullptr;
  }

  // `d` takes the slot (again: it moves to the top); nullptr empties it.
  void set(D* d) {
    if (!d) {
      holders_.clear();
      return;
    }
    forget(d);
    // Beneath the new holder only those whose going can be seen are remembered.
    holders_.erase(std::remove_if(holders_.begin(), holders_.end(), [](const Holder& h) { return !h.watched; }),
                   holders_.end());
    Holder h;
    h.ptr = d;
    h.guard = dynamic_cast<QObject*>(d);
    h.watched = !h.guard.isNull();
    holders_.push_back(h);
  }

  // `d` gives the slot back: the one before it holds it again when `d` held it; when a later
  // taker holds it, `d` is only no longer remembered beneath that one.
  void giveBack(D* d) {
    if (d) forget(d);
  }

 private:
  struct Holder {
    D* ptr = nullptr;
    QPointer<QObject> guard;
    bool watched = false;
    bool alive() const { return ptr && (!watched || !guard.isNull()); }
  };

  // Drops `d` and the holders that have gone (whose address a new object may now have).
  void forget(D* d) {
    holders_.erase(std::remove_if(holders_.begin(), holders_.end(),
                                  [d](const Holder& h) { return !h.alive() || h.ptr == d; }),
                   holders_.end());
  }

  std::vector<Holder> holders_;
};

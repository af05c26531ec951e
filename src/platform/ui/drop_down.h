// A drop-down list beside the field it belongs to (a time field's values, a filter's choices):
// - it opens below the field where the room below takes it whole, else above the field where
//   the room above does, else on the side with more room, shortened to it (its rows scroll);
// - the room is the part of the list's parent that shows in the window, below its status bar,
//   kept kDropDownWindowMargin points from the window's edges;
// - it is as wide as its field and never covers it;
// - while it shows it follows its field: when the field moves (its screen scrolls or lays out
//   again) or the window changes size. After a change of the window's size a field that a scroll
//   view cut is first scrolled into sight; a field that stays out of sight (or goes) closes the
//   list.
#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>
#include <vector>

namespace lintel::platform {

// A drop-down list keeps this many points from each edge of its window.
inline constexpr int kDropDownWindowMargin = 4;

// The frame of a list `wanted` points high beside `field` inside `room` (all in one
// coordinate system), by the rule above. Its height is 0 where neither side has room.
QRect dropDownFrame(const QRect& field, int wanted, const QRect& room);

// The part of `w` that shows in its window, below the status bar where the window is the kit's,
// in `w`'s coordinates (empty when none shows).
QRect shownPartOf(const QWidget* w);

// The room of a drop-down list that is a child of `parent`: the part of `parent` that shows
// below the status bar, less the margin at the window's edges, in `parent`'s coordinates.
QRect dropDownRoom(const QWidget* parent);

// Shows `list` (a child of a view over `field`) beside `field`, `wanted` points high, and keeps
// it there while it shows, as the rule above says. `close` closes it where its field leaves
// sight (the list only hides without one). A list shown again for another field follows that
// one from then on.
void showDropDown(QWidget* list, QWidget* field, int wanted, std::function<void()> close = {});
// Places a shown list beside its field again at once (what a screen calls after it moved the
// field itself); false when its field is out of sight and the list was closed.
bool placeDropDown(QWidget* list);
// The field a list shown by showDropDown belongs to (none for another widget or a field gone).
QWidget* dropDownFieldOf(const QWidget* list);

namespace detail {
// Keeps one list beside its field (owned by the list).
class DropDownFollower : public QObject {
  Q_OBJECT
 public:
  explicit DropDownFollower(QWidget* list);
  void follow(QWidget* field, int wanted, std::function<void()> close);
  QWidget* field() const { return field_; }
  // Places the list; with `reveal` a field cut by a scroll view is scrolled into sight first.
  bool place(bool reveal);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void watch();
  void schedule(bool reveal);
  QPointer<QWidget> list_, field_;
  std::vector<QPointer<QWidget>> watched_;
  QPointer<QWidget> window_;
  int wanted_ = 0;
  std::function<void()> close_;
  bool posted_ = false, reveal_ = false;
};
}  // namespace detail

}  // namespace lintel::platform

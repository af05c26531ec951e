// What a history row's first line owes its name (the record list of a lock, the history
// screen): without a left picture the texts begin at the row's 8-point margin; the name takes
// the line up to the operation, 8 points before it, and never runs into it; the operation keeps
// the room its words need; the name is drawn whole at its size where the row holds it beside
// the operation, and otherwise its label reaches the operation and the name keeps both ends.
#pragma once

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <algorithm>

#include "MainInterface/DetailViewControllers/Device/DeviceHistoryCell.h"

namespace lintel::testing {

inline ::testing::AssertionResult historyNameTakesItsRoom(const DeviceHistoryCell& row) {
  const lintel::platform::Label* user = row.userIdLabel();
  const lintel::platform::Label* action = row.actionLabel();
  auto fail = [&](const char* what) {
    return ::testing::AssertionFailure() << what << " (name " << user->geometry().x() << ".." << user->geometry().right()
                                         << " drawn \"" << user->drawnText().toStdString() << "\", operation at "
                                         << action->x() << ", row " << row.width() << ")";
  };
  const int left = row.icon()->isHidden() ? 8 : row.icon()->geometry().right() + 1 + 10;
  if (user->x() != left || row.timeLabel()->x() != left) return fail("the texts do not begin after the picture's place");
  if (user->geometry().right() + 8 > action->x()) return fail("the name runs into the operation");
  // The operation keeps the room its words need on one line, or wraps them onto the lines its
  // label holds where the name needs the room, no smaller than the time line; a long one wraps
  // in at most half the line, each of its words whole.
  const int right = row.iconImg()->isHidden() ? row.width() - 8 : row.iconImg()->x() - 8;
  const int oneLine = QFontMetrics(action->font()).horizontalAdvance(action->text());
  if (oneLine <= (right - left) / 2) {
    if (action->width() < oneLine) {
      if (QFontMetrics(user->font()).horizontalAdvance(user->text()) + 8 + oneLine <= right - left)
        return fail("the operation wraps where the name does not need its room");
      if (QFontInfo(action->fittedFont()).pixelSize() < QFontInfo(row.timeLabel()->font()).pixelSize())
        return fail("the operation shrinks below the time line to give the name room");
      const QRect wrapped =
          QFontMetrics(action->fittedFont()).boundingRect(QRect(0, 0, action->width(), 1 << 20), Qt::TextWordWrap, action->text());
      if (wrapped.width() > action->width() || wrapped.height() > action->height())
        return fail("the operation's wrapped words do not fit its label");
    }
  } else {
    if (action->width() > (right - left) / 2) return fail("a long operation takes more than half the line");
    const QFontMetrics fitted(action->fittedFont());
    const QRect wrapped = fitted.boundingRect(QRect(0, 0, action->width(), 1 << 20), Qt::TextWordWrap, action->text());
    if (wrapped.width() > action->width() || wrapped.height() > action->height())
      return fail("the operation's wrapped words do not fit its label");
  }
  const int room = right - left - std::min(action->width(), oneLine) - 8;
  const QString name = user->text();
  if (QFontMetrics(user->font()).horizontalAdvance(name) <= room) {
    if (user->drawnText() != name || user->fittedFont() != user->font()) return fail("a name that fits is not whole");
  } else {
    if (user->geometry().right() + 1 + 8 != action->x()) return fail("a long name's label stops short of the operation");
    const QString drawn = user->drawnText();
    if (!drawn.startsWith(name.left(1)) || !drawn.endsWith(name.right(2))) return fail("the name lost an end");
  }
  return ::testing::AssertionSuccess();
}

}  // namespace lintel::testing

// The checks of a day strip's titles as the timer and task rows draw them.
#pragma once

#include <QFontInfo>
#include <QFontMetrics>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>

#include "MainInterface/DetailViewControllers/Automation/LYSegmentView.h"
#include "platform/ui/text_style.h"

namespace automation_test {

// Every day title of `strip` is whole, keeps LYSegmentView::kTitleInset (4 points) from the
// divider at its left (its item's first point, or the strip's outline) and from the next one
// (just past its item's right edge, or the strip's end), and all are drawn at one size, the
// kit's least at smallest. Returns the smallest of their sizes.
inline int expectDaysApartFromTheirDividersAtOneSize(const LYSegmentView* strip) {
  int size = 0;
  bool oneSize = true;
  for (const LYOneItemView* day : strip->itemViewArray()) {
    const lintel::platform::Label* title = day->titleLabel();
    SCOPED_TRACE(title->text().toStdString());
    EXPECT_EQ(title->drawnText(), title->text());
    const QFont font = title->fittedFont();
    const int px = QFontInfo(font).pixelSize();
    EXPECT_GE(px, lintel::platform::kLeastFontSize);
    if (size != 0 && px != size) oneSize = false;
    size = size == 0 ? px : std::min(size, px);
    const int advance = QFontMetrics(font).horizontalAdvance(title->drawnText());
    const int start = title->x() + (title->width() - advance) / 2;
    EXPECT_GE(start - 1, LYSegmentView::kTitleInset) << "from the divider at its left, in " << day->width();
    EXPECT_GE(day->width() - (start + advance), LYSegmentView::kTitleInset)
        << "from the divider at its right, in " << day->width();
  }
  EXPECT_TRUE(oneSize) << [&] {
    std::string sizes;
    for (const LYOneItemView* day : strip->itemViewArray())
      sizes += day->titleLabel()->text().toStdString() + " " +
               std::to_string(QFontInfo(day->titleLabel()->fittedFont()).pixelSize()) + "  ";
    return sizes;
  }();
  return size;
}

}  // namespace automation_test

/*
 * Builds a row of buttons that behaves as one choice. A tap and a call from code both go through
 * setSelectedSegmentIndex, but only the tap emits valueChanged, so owners can follow outside
 * changes without an echo. Geometry and pictures are redone together on each resize.
 */
#include "MainInterface/DetailViewControllers/Device/SegmentedControl.h"

#include "platform/qt/pictures.h"

using lintel::platform::Button;

SegmentedControl::SegmentedControl(const QString& name, const QStringList& titles, QWidget* parent) : QWidget(parent) {
  setObjectName(name);
  for (int i = 0; i < titles.size(); ++i) {
    auto* b = new Button(this);
    b->setTitle(titles[i]);
    b->setTitleColor(QColor(0x33, 0x33, 0x33));
    b->setTitleColor(Qt::white, lintel::platform::StateSelected);
    b->setBorder(0.5, Qt::white);
    connect(b, &Button::touchUpInside, this, [this, i] {
      // A tap on the selected segment changes nothing and stays silent.
      if (i == selected_) return;
      setSelectedSegmentIndex(i);
      emit valueChanged(i);
    });
    segments_.push_back(b);
  }
  layoutSegments();
}

void SegmentedControl::setSelectedSegmentIndex(int index) {
  // An index out of range becomes -1, which leaves no button selected.
  selected_ = index >= 0 && index < numberOfSegments() ? index : -1;
  for (int i = 0; i < numberOfSegments(); ++i) segments_[i]->setSelected(i == selected_);
}

void SegmentedControl::setBackgroundImages(const QString& normal, const QString& selected) {
  normalImage_ = normal;
  selectedImage_ = selected;
  layoutSegments();
}

Button* SegmentedControl::segment(int index) const {
  return index >= 0 && index < numberOfSegments() ? segments_[index] : nullptr;
}

void SegmentedControl::resizeEvent(QResizeEvent*) { layoutSegments(); }

void SegmentedControl::layoutSegments() {
  const int n = numberOfSegments();
  if (n == 0) return;
  for (int i = 0; i < n; ++i) {
    // Edges come from the whole width, so rounding leaves no gap: 100 over 3 segments gives edges
    // 0, 33, 66, 100.
    const int x0 = width() * i / n, x1 = width() * (i + 1) / n;
    Button* b = segments_[i];
    b->setObjectName(objectName() + "Segment" + QString::number(i));
    b->setGeometry(x0, 0, x1 - x0, height());
    if (!normalImage_.isEmpty()) b->setBackgroundImage(lintel::platform::imageNamed(normalImage_, b->size()));
    if (!selectedImage_.isEmpty())
      b->setBackgroundImage(lintel::platform::imageNamed(selectedImage_, b->size()), lintel::platform::StateSelected);
  }
}

// A segmented control: a row of titled segments of which one is selected (not momentary).
// A tap on another segment selects it and emits valueChanged(index). Segments are buttons
// named "<objectName>Segment<i>" so tests press them like a person.
#pragma once

#include <QStringList>
#include <QWidget>
#include <vector>

#include "platform/ui/controls.h"

class SegmentedControl : public QWidget {
  Q_OBJECT
 public:
  SegmentedControl(const QString& name, const QStringList& titles, QWidget* parent = nullptr);
  int selectedSegmentIndex() const { return selected_; }
  // Selects without an event; -1 selects none.
  void setSelectedSegmentIndex(int index);
  void setBackgroundImages(const QString& normal, const QString& selected);
  lintel::platform::Button* segment(int index) const;
  int numberOfSegments() const { return int(segments_.size()); }

 signals:
  void valueChanged(int index);

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void layoutSegments();
  std::vector<lintel::platform::Button*> segments_;
  QString normalImage_, selectedImage_;
  int selected_ = -1;
};

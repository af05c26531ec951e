// What the control panels share (one device's control screen, a group's colour screen): a
// grouped table over a dark ground, grey section headers with blue titles, light cells and
// transparent footers. The section views are kept by the screen, since the table keeps but
// does not delete the header and footer views it is given.
#pragma once

#include <QColor>
#include <QPointer>
#include <QRect>
#include <QString>
#include <map>

class QSlider;

#include "platform/ui/controls.h"
#include "platform/ui/table_view.h"

namespace lintel::device {

inline const QColor kPanelTitleBlue{0x00, 0x66, 0xCC};  // reads on the panels' light grey (4.6:1)
inline const QColor kPanelHeaderGrey = QColor::fromRgbF(0.953125f, 0.953125f, 0.953125f);
inline const QColor kPanelCellGround = QColor::fromRgbF(0.91796875f, 0.91796875f, 0.94140625f);
inline const QColor kPanelScreenGround = QColor::fromRgbF(0.2109375f, 0.234375f, 0.30078125f);

using PanelSectionViews = std::map<int, QPointer<lintel::platform::View>>;

// The panel's table in `view` (named "tableView"), without separators, selection or scroll
// bars; `view` takes the panel's dark ground.
lintel::platform::TableView* makeControlPanelTable(QWidget* view, lintel::platform::TableViewDataSource* dataSource,
                                                   lintel::platform::TableViewDelegate* delegate);
// A section title: blue, 16 pixels.
lintel::platform::Label* panelTitleLabel(const QString& name);
// The grey header view of `section` (made once, named `name`).
lintel::platform::View* panelHeaderView(PanelSectionViews& headers, int section, const QString& name);
// The transparent footer view of `section` (made once).
lintel::platform::View* panelFooterView(PanelSectionViews& footers, int section);
// Deletes the section views that are left.
void deletePanelSectionViews(PanelSectionViews& views);
// The light cell under `identifier` (reused or new, named "<identifier>Cell").
lintel::platform::TableViewCell* panelCell(lintel::platform::TableView* tv, const QString& identifier);
// Moves `widget` into `parent` at `frame` and shows it.
void placeIn(QWidget* parent, QWidget* widget, const QRect& frame);
// A press on the slider's track takes the thumb to that point and holds it there until the
// release, as a press on the thumb does (pressed and released are signalled), rather than
// moving it one page.
void setTrackPressMovesThumb(QSlider* slider);

}  // namespace lintel::device

// The screenshots' check that drawn parts keep apart and off the window's edges
// (support/drawn_parts.h), on small fixtures of the faults it is for: a number grown over the
// pictures beside it, a heading on the window's edge, a button against it, two buttons a point
// apart; and what lies on another by design (a count badge on a picture's corner).
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <functional>

#include "platform/ui/controls.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "support/drawn_parts.h"
#include "support/ui_test.h"

using namespace lintel::platform;
using lintel::testing::drawnPartsApart;
using lintel::testing::UiTest;

namespace {

// The pixmap is filled edge to edge with one colour, so a view that shows it has no transparent
// margin inside the image itself.
QPixmap square(QColor c, int side = 40) {
  QPixmap p(side, side);
  p.fill(c);
  return p;
}

// The image is 40 points square whatever `frame` is, so how it fills a larger frame rests on the
// view's content mode; callers that want it stretched over the frame set ScaleToFill on the
// returned view. `frame` is in the parent's coordinates. Siblings stack in the order they are
// made, so a later picture lies over an earlier one.
ImageView* picture(QWidget* parent, QRect frame, const char* name) {
  auto* v = new ImageView(parent);
  v->setObjectName(name);
  v->setImage(square(Qt::darkGreen));
  v->setGeometry(frame);
  // The parent is already visible when the cases build their parts, and Qt keeps a child added to
  // a visible parent hidden until it is shown.
  v->show();
  return v;
}

// The frame is often much larger than the words, and the cases rely on that: what counts there is
// where the ink lands, which follows from the size and the alignment. Callers that need the ink
// against a given side set the alignment on the returned label.
Label* text(QWidget* parent, const QString& words, QRect frame, const char* name, double size = 15) {
  auto* l = new Label(words, parent);
  l->setObjectName(name);
  l->setFontSize(size);
  l->setGeometry(frame);
  l->show();
  return l;
}

// A count badge: a short white text on a round red ground of its own.
Label* badge(QWidget* parent, const QString& count, QRect frame) {
  Label* l = text(parent, count, frame, "alarmLabel", 8);
  l->setBackgroundColor(Qt::red);
  // Half the height makes a square frame a full circle: a 20 x 20 badge gets a radius of 10.
  l->setCornerRadius(frame.height() / 2.0);
  l->setTextColor(Qt::white);
  l->setAlignment(Qt::AlignCenter);
  return l;
}

Button* button(QWidget* parent, const QString& title, QRect frame, const char* name) {
  auto* b = new Button(parent);
  b->setObjectName(name);
  b->setTitle(title);
  // The grey gives the button a face that stands out from the white holder. Cases about bare words
  // or joined keys replace it with transparent or white.
  b->setBackgroundColor(QColor(0xE0, 0xE0, 0xE0));
  b->setGeometry(frame);
  b->show();
  return b;
}

// The second of three rows of a list as wide as `parent`, its rows as wide as the list.
QWidget* listRow(QWidget* parent) {
  // The list lies at y 100 in the parent and the row at 44 inside it, so a button at the row's top
  // sits at y 144 of the parent. The row ends at 88 of 132, which keeps it clear of the list's own
  // top and foot.
  auto* list = new QScrollArea(parent);
  list->setFrameShape(QFrame::NoFrame);
  list->setGeometry(0, 100, parent->width(), 132);
  // Made without a parent because setWidget() hands it to the scroll area, which then owns and
  // deletes it. It is sized here because the area does not resize its widget by default.
  auto* rows = new QWidget;
  rows->resize(parent->width(), 132);
  list->setWidget(rows);
  auto* row = new View(rows);
  row->setBackgroundColor(Qt::white);
  row->setGeometry(0, 44, parent->width(), 44);
  list->show();
  return row;
}

// A panel of `ground` holding a text inset by `inset` points on its left.
View* panelWithText(QWidget* parent, QColor ground, int inset) {
  // The panel starts at x 16, so an inset of 1 puts the text's frame at x 17. The text is 200 wide
  // in a panel of 288, so with the small insets used here only the left side can be too near.
  auto* panel = new View(parent);
  panel->setObjectName("panel");
  panel->setBackgroundColor(ground);
  panel->setGeometry(16, 100, 288, 60);
  panel->show();
  text(panel, QStringLiteral("Binding code"), {inset, 10, 200, 40}, "captionLabel")->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return panel;
}

// A list over the screen (`at`, `rows` rows of 44 points, scrolled down by `scrolled`), each
// row a white ground with a name at 15 points in.
QScrollArea* listOfNames(QWidget* parent, QRect at, int rows, int scrolled) {
  // The page is rows * 44 tall, so three rows make 132 points: a list of that height shows them
  // whole, and a lower one cuts the last. The scroll bars are off so that they take no width from
  // the rows.
  auto* list = new QScrollArea(parent);
  list->setObjectName("nameList");
  list->setFrameShape(QFrame::NoFrame);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setGeometry(at);
  auto* page = new QWidget;
  page->resize(at.width(), rows * 44);
  for (int r = 0; r < rows; ++r) {
    auto* row = new View(page);
    row->setBackgroundColor(Qt::white);
    row->setGeometry(0, r * 44, at.width(), 44);
    text(row, QStringLiteral("Name %1").arg(r), {15, 0, at.width() - 30, 44}, "nameLabel");
  }
  list->setWidget(page);
  list->show();
  // This has to follow setWidget(): a scroll bar clamps its value to its range, and the range is
  // empty until the area has a page taller than its viewport.
  list->verticalScrollBar()->setValue(scrolled);
  return list;
}

// An alert's box over a dimmed screen, its names in a list that scrolls up and down (six
// rows of 44 points in 150), each name `inset` points inside the box's sides, as the account
// switch lays them: labels, or (`buttons`) the alert's own buttons, words on no ground, each
// name longer than its button and shortened to it.
// An alert's white box, `height` points tall, on a backdrop that dims the whole of `v`.
View* alertBoxOverABackdrop(QWidget* v, int height) {
  // The box is a child of the backdrop, so it is painted over the dimming and keeps its full
  // white. An alpha of 102 out of 255 dims what is behind by 40 percent. In a parent 320 wide the
  // box runs from x 10 to 310.
  auto* backdrop = new View(v);
  backdrop->setBackgroundColor(QColor(0, 0, 0, 102));
  backdrop->setGeometry(v->rect());
  backdrop->show();
  auto* box = new View(backdrop);
  box->setObjectName("alertBox");
  box->setBackgroundColor(Qt::white);
  box->setCornerRadius(12);
  box->setGeometry(10, 90, v->width() - 20, height);
  box->show();
  return box;
}

// The box is 200 tall and the list takes its lower 150 points at full width, so only `inset`
// separates the words from the box's sides. The six rows make 264 points: three show whole and the
// fourth shows its top 18.
void alertWithScrollingNames(QWidget* v, int inset, bool buttons = false) {
  View* box = alertBoxOverABackdrop(v, 200);
  auto* list = new QScrollArea(box);
  list->setObjectName("alertButtons");
  list->setFrameShape(QFrame::NoFrame);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setGeometry(0, 50, box->width(), 150);
  list->viewport()->setAutoFillBackground(false);
  auto* page = new QWidget;
  page->resize(box->width(), 6 * 44);
  for (int r = 0; r < 6; ++r) {
    if (!buttons) {
      // The label itself is narrowed by the inset on both sides: in a box 300 wide, an inset of 8
      // leaves a label 284 wide.
      text(page, QStringLiteral("WWWWWWWWWWWWW%1").arg(r), {inset, r * 44, box->width() - 2 * inset, 44}, "nameLabel");
      continue;
    }
    auto* b = new Button(page);
    b->setObjectName(QStringLiteral("alertButton%1").arg(r));
    b->setTitle(QString(26, 'W') + QString::number(r));
    // Unlike the labels, the button spans the whole box, and only its content insets hold the
    // words back. With an inset of 0 the shortened title may reach the box's side.
    b->setContentEdgeInsets(EdgeInsets{0, double(inset), 0, double(inset)});
    b->setGeometry(0, r * 44, box->width(), 44);
    b->show();
  }
  list->setWidget(page);
  list->show();
}

// A button whose words take its whole frame, over its ground's edges (a title rectangle of
// its own).
class EdgeToEdgeTitleButton : public Button {
 public:
  using Button::Button;
  // The title gets the whole content rectangle instead of a smaller one placed within it, so
  // nothing holds the words off the sides of the face.
  QRectF titleRectForContentRect(const QRectF& content) const override { return content; }
};

// Each test gets a fresh window of 320 x 568 with an empty view controller as its root. The
// figures in the cases are worked out for that size: a frame ending at x 320 or y 568 is on the
// window's edge.
class DrawnPartsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window = std::make_unique<Window>();
    window->resize(320, 568);
    screen = new ViewController;
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    settle();
  }
  // The reverse of SetUp(): the window and what it holds go before the base fixture is taken down.
  void TearDown() override {
    window.reset();
    UiTest::TearDown();
  }
  std::unique_ptr<Window> window;
  // A plain pointer that nothing here deletes. It serves while it is the window's root; the bar
  // test puts another root in its place and does not use it afterwards.
  ViewController* screen = nullptr;
};

// Each fault the check is for fails, named with the parts and the figure; what lies on another
// by design passes.
TEST_F(DrawnPartsTest, FailsPartsThatOverlapTouchOrLieOnTheWindowsEdge) {
  // Each case builds its parts on an empty white holder. `what` labels the failure trace and is
  // also passed to the check as its title; `expected` is a piece of the check's message, so a case
  // must fail for the right reason and not merely fail.
  const struct {
    const char* what;
    std::function<void(QWidget*)> build;
    const char* expected;  // empty: passes
  } cases[] = {
      {"a number grown over the mode and fan pictures of its display",
       [](QWidget* v) {
         auto* display = picture(v, {20, 100, 280, 200}, "display");
         display->setContentMode(ImageView::ScaleToFill);
         picture(display, {20, 20, 40, 40}, "modePicture");
         picture(display, {20, 80, 40, 40}, "windSpeedPicture");
         // The number is a child of the display, like the pictures, and is made last, so it is
         // drawn over them. Its frame starts at x 10 while the pictures span x 20 to 60, and at
         // size 150 its ink reaches them.
         auto* number = text(display, QStringLiteral("26"), {10, 10, 260, 180}, "temperatureNumber", 150);
         number->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
       },
       "overlap"},
      {"the number and the pictures apart on their display",
       [](QWidget* v) {
         auto* display = picture(v, {20, 100, 280, 200}, "display");
         display->setContentMode(ImageView::ScaleToFill);
         picture(display, {20, 20, 40, 40}, "modePicture");
         picture(display, {20, 80, 40, 40}, "windSpeedPicture");
         // The frame starts at x 70, 10 points past the pictures' right side at 60, and the
         // smaller size keeps the digits apart from them.
         auto* number = text(display, QStringLiteral("26"), {70, 10, 200, 180}, "temperatureNumber", 80);
         number->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
       },
       ""},
      {"a label on a background picture beside it, and a badge on a button's face",
       [](QWidget* v) {
         picture(v, {16, 100, 288, 60}, "background")->setContentMode(ImageView::ScaleToFill);
         text(v, QStringLiteral("Living room"), {30, 110, 200, 40}, "caption");
         button(v, QStringLiteral("Open"), {16, 200, 140, 44}, "openButton");
         // The picture spans x 130 to 150 and y 204 to 224, wholly within the button's 16 to 156
         // and 200 to 244, so it reads as lying on the face and not as crossing its edge.
         picture(v, {130, 204, 20, 20}, "badge");
       },
       ""},
      {"a colour chart's marker centred on its corner pixel, drawn over it",
       [](QWidget* v) {
         picture(v, {20, 100, 200, 100}, "chart")->setContentMode(ImageView::ScaleToFill);
         // The marker's centre is 12 + 8 = 20 across and 92 + 8 = 100 down, exactly the chart's
         // top left corner. Three quarters of it hang outside the chart, which passes because it
         // is small and drawn on top.
         picture(v, {12, 92, 16, 16}, "marker");
       },
       ""},
      {"the marker drawn under its chart",
       [](QWidget* v) {
         // The same two frames as in the case before, made in the other order, so the chart now
         // covers a quarter of the marker.
         picture(v, {12, 92, 16, 16}, "marker");
         picture(v, {20, 100, 200, 100}, "chart")->setContentMode(ImageView::ScaleToFill);
       },
       "overlap"},
      {"a picture over more than half of another's width",
       [](QWidget* v) {
         picture(v, {20, 100, 200, 100}, "chart")->setContentMode(ImageView::ScaleToFill);
         // The icon spans x 150 to 260 and the chart ends at 220, so 70 of the icon's 110 points
         // lie over it: too much for a mark set on an edge.
         picture(v, {150, 120, 110, 60}, "icon")->setContentMode(ImageView::ScaleToFill);
       },
       "overlap"},
      {"a frame larger than its text over a neighbour, the text clear of it",
       [](QWidget* v) {
         // The label's frame runs to x 216 and so crosses the icon at 100 to 140, but the two
         // letters end well before 100. Judging frames instead of ink would fail this case.
         text(v, QStringLiteral("On"), {16, 100, 200, 40}, "stateLabel");
         picture(v, {100, 100, 40, 40}, "icon");
       },
       ""},
      {"two texts over each other",
       [](QWidget* v) {
         text(v, QStringLiteral("Temperature"), {16, 100, 200, 40}, "titleLabel");
         text(v, QStringLiteral("26 degrees"), {40, 105, 200, 40}, "valueLabel");
       },
       "overlap"},
      {"a picture wholly inside a number's ink",
       [](QWidget* v) {
         text(v, QStringLiteral("88"), {16, 100, 288, 200}, "number", 160);
         // The picture touches none of the outer sides of the digits' ink, so a test that looked
         // only for crossing edges would miss it.
         picture(v, {100, 180, 20, 20}, "icon");
       },
       "overlap"},
      {"two buttons a point apart", [](QWidget* v) {
         button(v, QStringLiteral("Down"), {16, 100, 140, 40}, "downButton");
         // The first button ends at 100 + 40 = 140 and this one starts at 141.
         button(v, QStringLiteral("Done"), {16, 141, 140, 40}, "doneButton");
       },
       "stand 1 points apart"},
      {"two buttons the gap apart", [](QWidget* v) {
         button(v, QStringLiteral("Down"), {16, 100, 140, 40}, "downButton");
         // It starts at 144, which leaves 4 points after the first button's foot at 140: the least
         // gap that passes.
         button(v, QStringLiteral("Done"), {16, 144, 140, 40}, "doneButton");
       },
       ""},
      {"the keys of a keypad across the window's foot, meeting edge to edge", [](QWidget* v) {
         // Each key's width is the difference of two rounded thirds, so no gap or overlap comes
         // from rounding: at 320 wide the keys start at 0, 106 and 213 and are 106, 107 and 107
         // wide, ending at 320. Widths of W / 3 would leave 2 points over.
         const int W = v->width(), H = v->height();
         for (int k = 0; k < 6; ++k)
           button(v, QString::number(k), {k % 3 * W / 3, H - 120 + k / 3 * 60, (k % 3 + 1) * W / 3 - k % 3 * W / 3, 60}, "key")
               ->setBackgroundColor(Qt::white);
       },
       ""},
      {"a keypad narrower than the window, docked at its foot", [](QWidget* v) {
         // The same rounding over 200 points: keys start at 60, 126 and 193, and the last ends at
         // 260. The rows start at 448 and 508, so the pad ends at 568, the window's foot.
         for (int k = 0; k < 6; ++k)
           button(v, QString::number(k), {60 + k % 3 * 200 / 3, 448 + k / 3 * 60, (k % 3 + 1) * 200 / 3 - k % 3 * 200 / 3, 60}, "key")
               ->setBackgroundColor(Qt::white);
       },
       ""},
      {"that keypad two points above the foot", [](QWidget* v) {
         // Starting at 446, the pad ends at 566. It no longer sits on the foot, so the 2 points
         // left count as a part too near the edge.
         for (int k = 0; k < 6; ++k)
           button(v, QString::number(k), {60 + k % 3 * 200 / 3, 446 + k / 3 * 60, (k % 3 + 1) * 200 / 3 - k % 3 * 200 / 3, 60}, "key")
               ->setBackgroundColor(Qt::white);
       },
       "bottom 2 points"},
      {"a lone button on the window's foot", [](QWidget* v) {
         // It ends at 528 + 40 = 568 like the docked keypad, but a single button is no pad and
         // gets no such leave.
         button(v, QStringLiteral("Done"), {100, 528, 120, 40}, "doneButton");
       },
       "bottom 0 points"},
      {"two title-only buttons whose frames touch, their words apart", [](QWidget* v) {
         // The frames meet at 16 + 140 = 156. With both grounds transparent, only the words can be
         // seen, and those stand well apart.
         auto* a = button(v, QStringLiteral("Left"), {16, 100, 140, 40}, "leftButton");
         auto* b = button(v, QStringLiteral("Right"), {156, 100, 140, 40}, "rightButton");
         a->setBackgroundColor(Qt::transparent);
         b->setBackgroundColor(Qt::transparent);
       },
       ""},
      {"a list scrolled to show one point of a pad's keys, meeting edge to edge", [](QWidget* v) {
         auto* list = new QScrollArea(v);
         list->setFrameShape(QFrame::NoFrame);
         list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
         list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
         list->setGeometry(16, 100, 288, 200);
         auto* page = new QWidget;
         page->resize(288, 600);
         // The list is 200 tall and the keys start at 199, so one point of them shows without any
         // scrolling. The three keys of 96 fill the 288 points across, meeting edge to edge.
         for (int k = 0; k < 3; ++k) button(page, QStringLiteral("00"), {k * 96, 199, 96, 40}, "timeSegment");
         list->setWidget(page);
         list->show();
       },
       ""},
      {"a heading at the window's left edge, its field spanning the window", [](QWidget* v) {
         // The frame starts at x 0 and the ink at x 1, which is the left figure expected below.
         // The expected text also pins the ink's whole rectangle, so a change of font or size here
         // changes it.
         text(v, QStringLiteral("Nickname"), {0, 100, v->width(), 40}, "userNickNameLabel", 14);
         auto* field = new QLineEdit(v);
         field->setGeometry(0, 140, v->width(), 50);
         field->show();
       },
       "userNickNameLabel \"Nickname\" (1, 113, 69 x 13) is nearer than 4 points to the window's edge (left 1"},
      {"a heading inset as its rows", [](QWidget* v) {
         text(v, QStringLiteral("Nickname"), {16, 100, 288, 40}, "userNickNameLabel", 14);
       },
       ""},
      {"a button whose face ends 2 points from the right edge", [](QWidget* v) {
         button(v, QStringLiteral("Rename"), {v->width() - 82, 100, 80, 30}, "renameButton");
       },
       "right 2 points"},
      {"a button as wide as the window", [](QWidget* v) {
         // Reaching both sides marks a button laid across the window on purpose. Its foot is at
         // height - 68 + 44, so 24 points stay free below it.
         button(v, QStringLiteral("Delete"), {0, v->height() - 68, v->width(), 44}, "deleteButton");
       },
       ""},
      {"a row's delete button, as tall as its row, at the edge of a list as wide as the window", [](QWidget* v) {
         auto* row = listRow(v);
         button(row, QStringLiteral("Delete"), {row->width() - 93, 0, 93, row->height()}, "deleteButton");
       },
       ""},
      {"a button in a row, lower than the row, at the edge of a list as wide as the window", [](QWidget* v) {
         auto* row = listRow(v);
         // The button spans 4 to 40 of the row's 44 points. Without the row's full height it no
         // longer reads as part of the row, and its right side on the window's edge counts.
         button(row, QStringLiteral("Delete"), {row->width() - 93, 4, 93, row->height() - 8}, "deleteButton");
       },
       "right 0 points"},
      {"a text on the window's foot", [](QWidget* v) {
         text(v, QStringLiteral("Typing"), {16, v->height() - 38, 200, 38}, "typingLabel")->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
       },
       "bottom"},
      {"a count badge on its own round ground holding a picture's corner, as on a viewer's tile", [](QWidget* v) {
         picture(v, {16, 100, 95, 95}, "headImageView");
         // The badge spans x 101 to 121 and y 90 to 110, the picture ends at x 111 and starts at y
         // 100, so they share a 10 x 10 corner. The badge's 20 points are well under half of the
         // picture's 95.
         badge(v, QStringLiteral("12"), {101, 90, 20, 20});
       },
       ""},
      {"a count without a ground of its own over a picture's corner", [](QWidget* v) {
         picture(v, {16, 100, 95, 95}, "headImageView");
         text(v, QStringLiteral("12"), {101, 90, 20, 20}, "alarmLabel", 8)->setAlignment(Qt::AlignCenter);
       },
       "overlap"},
      {"a grounded label larger than half the picture over its corner", [](QWidget* v) {
         picture(v, {16, 100, 95, 95}, "headImageView");
         // At 60 points the badge is more than half of 95, so it hides the picture instead of
         // marking its corner, even though it has a ground of its own.
         badge(v, QStringLiteral("12"), {61, 90, 60, 60});
       },
       "overlap"},
      {"a caption 2 points beside a picture", [](QWidget* v) {
         text(v, QStringLiteral("Front door"), {16, 100, 90, 40}, "nameLabel")->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
         // The right-aligned words end at about 16 + 90 = 106, and the picture starts at 108.
         picture(v, {108, 100, 40, 40}, "icon");
       },
       "points apart (at least 4)"},
      {"a caption 6 points beside a button", [](QWidget* v) {
         text(v, QStringLiteral("Front door"), {16, 100, 90, 40}, "nameLabel")->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
         button(v, QStringLiteral("Open"), {112, 100, 140, 40}, "openButton");
       },
       ""},
      {"a name 0 points from its row's arrow", [](QWidget* v) {
         auto* cell = new TableViewCell(TableViewCell::StyleDefault, "row");
         // setParent() hides a widget, so the cell needs the show() below even though its new
         // parent is visible.
         cell->setParent(v);
         cell->setAccessoryType(TableViewCell::AccessoryDisclosureIndicator);
         cell->setGeometry(0, 100, v->width(), 44);
         cell->show();
         // The label ends 23 points before the cell's right side, and the right alignment pushes
         // the words against that end, next to the arrow.
         auto* now = text(cell, QStringLiteral("now: alice"), {15, 0, cell->width() - 15 - 23, 44}, "currentLabel");
         now->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
       },
       "points apart (at least 4)"},
      {"a caption 1 point inside its grey panel", [](QWidget* v) { panelWithText(v, QColor(0xEE, 0xEE, 0xEE), 1); },
       "edge of its box panel"},
      {"that caption 8 points inside it", [](QWidget* v) { panelWithText(v, QColor(0xEE, 0xEE, 0xEE), 8); }, ""},
      {"that caption 1 point inside a panel of the screen's own white", [](QWidget* v) { panelWithText(v, Qt::white, 1); },
       ""},
      {"an alert's names in a list that scrolls up and down, 1 point inside its box's side",
       [](QWidget* v) { alertWithScrollingNames(v, 1); }, "edge of its box alertBox"},
      {"those names 8 points inside it", [](QWidget* v) { alertWithScrollingNames(v, 8); }, ""},
      {"an alert's buttons in that list, their shortened names at its box's side",
       [](QWidget* v) { alertWithScrollingNames(v, 0, true); }, "edge of its box alertBox"},
      {"those buttons' names 6 points inside it", [](QWidget* v) { alertWithScrollingNames(v, 6, true); }, ""},
      {"a text 2 points inside the background picture it lies on", [](QWidget* v) {
         picture(v, {16, 100, 288, 60}, "background")->setContentMode(ImageView::ScaleToFill);
         text(v, QStringLiteral("Living room"), {18, 110, 200, 40}, "caption")->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
       },
       "edge of its box background"},
      {"a list dropped over a box, its names near the box's edge", [](QWidget* v) {
         // The last name's ink ends some 2 points above the box's foot.
         picture(v, {16, 100, 288, 118}, "box")->setContentMode(ImageView::ScaleToFill);
         // The list starts 2 points below the box's top and runs to y 234, past the box's foot at
         // 218. The box is beneath a list laid over it, not the ground its names were set on, so
         // their distance to its edge is not judged.
         listOfNames(v, {16, 102, 288, 132}, 3, 0);
       },
       ""},
      {"a list dropped over a button, its last name a point or two above the part it covers", [](QWidget* v) {
         button(v, QStringLiteral("Scan"), {16, 217, 140, 40}, "scanButton");
         // The list ends at y 232 and covers the button's top 15 points, from 217. The last name
         // is centred at 210, just above the hidden part.
         listOfNames(v, {16, 100, 288, 132}, 3, 0);
       },
       ""},
      {"a row cut by its list beside a button under it", [](QWidget* v) {
         // The third row runs from y 188 to 232 but the list ends at 210, cutting the name through
         // its middle. The button at 211 is a point from the cut, not from a name's true edge.
         listOfNames(v, {16, 100, 288, 110}, 3, 0);
         button(v, QStringLiteral("Add"), {16, 211, 140, 40}, "addButton");
       },
       ""},
      {"an alert's box over the picture of the screen behind it", [](QWidget* v) {
         picture(v, {16, 100, 288, 200}, "background")->setContentMode(ImageView::ScaleToFill);
         // The box covers the picture down to y 230 while the picture goes on to 300, so the two
         // cross; the backdrop between them sets them on separate layers.
         View* alert = alertBoxOverABackdrop(v, 140);
         text(alert, QStringLiteral("Switch account"), {10, 12, alert->width() - 20, 30}, "titleLabel")->setAlignment(Qt::AlignCenter);
       },
       ""},
      {"a lock panel over the black video beneath it", [](QWidget* v) {
         auto* video = new View(v);
         video->setObjectName("videoView");
         video->setBackgroundColor(Qt::black);
         video->setGeometry(0, 100, v->width(), 200);
         video->show();
         auto* panel = new View(v);
         panel->setObjectName("lockPanel");
         panel->setBackgroundColor(QColor(0x30, 0x30, 0x30));
         // The panel's top is a single point below the video's, at 101 against 100, and it covers
         // the video across its full width.
         panel->setGeometry(0, 101, v->width(), 120);
         panel->show();
         text(panel, QStringLiteral("Unlock"), {16, 10, 200, 30}, "titleLabel");
       },
       ""},
      {"a button's words over its ground's edge", [](QWidget* v) {
         auto* b = new EdgeToEdgeTitleButton(v);
         b->setObjectName("deleBtn");
         b->setTitle(QStringLiteral("Remove the viewer"));
         b->setTitleColor(Qt::white);
         b->setBackgroundColor(Qt::red);
         // Left alignment puts the first letter at the start of the title rectangle, which here is
         // the content rectangle itself, so the left side is the one reported.
         b->setContentHorizontalAlignment(Button::AlignLeft);
         b->setGeometry(16, 100, 140, 40);
         b->show();
       },
       "lie nearer than 4 points to the edge of its face (left"},
      {"a button's words in a ground lower than their line", [](QWidget* v) {
         button(v, QStringLiteral("Done"), {16, 100, 140, 14}, "doneButton");
       },
       "edge of its face (top"},
      {"a long title on a red ground at 320, shrunk and shortened by the kit inside it", [](QWidget* v) {
         auto* b = button(v, QStringLiteral("Remove the viewer and every record it keeps"), {16, 100, 120, 40}, "deleBtn");
         b->setBackgroundColor(Qt::red);
         b->setTitleColor(Qt::white);
       },
       ""},
      {"parts under a pop-up's backdrop", [](QWidget* v) {
         // Taken alone, these would fail twice: the first text starts at the window's left edge
         // and the second lies over it. The backdrop made after them covers the whole holder,
         // which takes them out of the judgement.
         text(v, QStringLiteral("Temperature"), {0, 100, 200, 40}, "titleLabel");
         text(v, QStringLiteral("26 degrees"), {10, 105, 200, 40}, "valueLabel");
         auto* backdrop = new View(v);
         backdrop->setBackgroundColor(QColor(0, 0, 0, 102));
         backdrop->setGeometry(v->rect());
         backdrop->show();
       },
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new holder for each case keeps one case's parts out of the next one's check.
    QPointer<View> holder = new View(screen->view());
    holder->setBackgroundColor(Qt::white);
    holder->setGeometry(screen->view()->rect());
    holder->show();
    c.build(holder);
    settle();
    window->grab();  // as the legibility check's grab paints every picture
    // The result is kept instead of asserted at once because a failure is what many cases want,
    // and its message is searched afterwards.
    const ::testing::AssertionResult r =
        drawnPartsApart(window.get(), QString::fromLatin1(c.what), lintel::testing::parts::kAllRules);
    if (*c.expected) {
      // EXPECT and not ASSERT: an ASSERT would return from the test at the first miss, skipping
      // the remaining cases.
      EXPECT_FALSE(r);
      EXPECT_NE(std::string(r.message()).find(c.expected), std::string::npos) << r.message();
    } else {
      EXPECT_TRUE(r) << r.message();
    }
    delete holder;
  }
}

// Words on a bar, 3 points above a picture laid under the bar (a title on two lines comes
// that near): the bar's edge stands between them, so they are not judged as a text beside a
// picture; a text as near the picture, on the screen's own ground, still is.
TEST_F(DrawnPartsTest, ABarsWordsAreNotJudgedAgainstWhatLiesBeyondTheBar) {
  auto* page = new ViewController;
  page->setTitle(QStringLiteral("Scene timers"));
  auto* nav = new NavigationController(page);
  window->setRootViewController(nav);
  // The bar's geometry is read below, so the new root is settled first.
  settle();
  NavigationBar* bar = nav->navigationBar();
  const QRect wordsOnBar(220, 26, 90, 18);
  // The rectangle is given in the bar's own coordinates; fromBarRect() turns it into the frame for
  // the label, while addSubview() takes the original one.
  bar->addSubview(text(bar, QStringLiteral("Front door"), bar->fromBarRect(wordsOnBar), "barWords"), wordsOnBar);
  auto* holder = new View(page->view());
  holder->setBackgroundColor(Qt::white);
  holder->setGeometry(page->view()->rect());
  holder->show();
  // QRect's bottom() is the last row inside the rectangle, so the added 1 gives the first row
  // below the bar. The point goes through the window's coordinates because the bar and the page's
  // view do not share an origin.
  const QPoint barFoot = bar->mapTo(window.get(), QPoint(0, bar->barRect().bottom() + 1));
  const int top = page->view()->mapFrom(window.get(), barFoot).y();
  picture(holder, {0, top, 320, 40}, "sceneTimerHeader")->setContentMode(ImageView::ScaleToFill);
  settle();
  window->grab();
  EXPECT_TRUE(drawnPartsApart(window.get(), QStringLiteral("bar words"), lintel::testing::parts::kAllRules));
  // The label starts right at the picture's foot, top + 40, and is only 16 points tall, so its ink
  // is bound to come near the picture.
  text(holder, QStringLiteral("Every day"), {10, top + 40, 200, 16}, "timerDays");
  settle();
  window->grab();
  const ::testing::AssertionResult r =
      drawnPartsApart(window.get(), QStringLiteral("bar words"), lintel::testing::parts::kAllRules);
  EXPECT_FALSE(r);
  // The bar's words are still there in this second check, so the message has to name the new label
  // to show that it is the part being judged.
  EXPECT_NE(std::string(r.message()).find("timerDays"), std::string::npos) << r.message();
}

}  // namespace

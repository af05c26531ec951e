// The legibility check itself (support/legibility.h), on a small screen: a label over a
// coloured view, a kit button with a picture, a switch in a row.
#include <QAbstractScrollArea>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <optional>

#include "platform/qt/composed_text.h"
#include "platform/strings.h"
#include "platform/ui/animation.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/controls.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/table_view.h"
#include "platform/ui/window.h"
#include "platform/ui/text_style.h"
#include "support/legibility.h"
#include "support/ui_test.h"

using namespace lintel::platform;
using lintel::testing::legible;
using lintel::testing::UiTest;

namespace {

struct Screen {
  QWidget window;
  View* backdrop;
  Label* label;
  Screen(QColor back, QColor text, const QString& shown, int width = 200) {
    window.resize(240, 120);
    backdrop = new View(&window);
    backdrop->setObjectName("backdrop");
    backdrop->setGeometry(0, 0, 240, 120);
    backdrop->setBackgroundColor(back);
    label = new Label(shown, backdrop);
    label->setObjectName("titleLabel");
    label->setGeometry(10, 40, width, 30);
    label->setFontSize(15);
    label->setTextColor(text);
    label->setAlignment(Qt::AlignCenter);
    window.show();
  }
};

// A control right after `w` in its row (a value, a switch), at the gap a row keeps: the room
// `w` has is all its row gives it.
inline void neighbourAfter(QWidget* w) {
  auto* next = new View(w->parentWidget());
  next->setObjectName("neighbour");
  next->setBackgroundColor(Qt::lightGray);
  next->setGeometry(w->geometry().right() + 1 + 8, w->y(), 12, w->height());
  next->show();
}

// Expects `r` legible where `expected` is empty, else a failure whose message holds `expected`
// (and `widget`, where given).
inline void expectVerdict(const ::testing::AssertionResult& r, const char* expected, const char* widget = "") {
  if (std::string(expected).empty()) {
    EXPECT_TRUE(r);
    return;
  }
  ASSERT_FALSE(r);
  const std::string m = r.message();
  EXPECT_NE(m.find(widget), std::string::npos) << m;
  EXPECT_NE(m.find(expected), std::string::npos) << m;
}

}  // namespace

class LegibilityTest : public UiTest {
 protected:
  void TearDown() override {
    setLanguage("zh-Hans");
    UiTest::TearDown();
  }
};

TEST_F(LegibilityTest, FindsEachKindOfFaultAndNamesScreenWidgetAndFigure) {
  struct Case {
    const char* what;
    QColor back, text;
    QString shown;
    int width;
    const char* language;
    const char* expected;  // empty: legible
  };
  const QColor white(Qt::white), blue(0x00, 0x50, 0xB3), black(Qt::black);
  const Case cases[] = {
      {"white on white", white, white, "Front door", 200, "zh-Hans", "contrast 1 "},
      {"white on blue", blue, white, "Front door", 200, "zh-Hans", ""},
      {"near-white picture", QColor(0xEE, 0xEE, 0xEE), white, "Front door", 200, "zh-Hans", "contrast 1.1"},
      {"cut-off title (a plain label does not elide)", white, black, "Front door lock of the house", 60, "zh-Hans",
       "without an ellipsis"},
      {"the kit's label loses the end of a name", white, black, "Front door lock of the house", 60, "zh-Hans",
       "loses its end"},
      {"a text of the string tables cut", white, black, "Enter a new device name", 90, "en",
       "a text of the string tables is cut to"},
      {"Chinese of the program in English (a Chinese key)", white, black, QString::fromUtf8("添加红外"), 200, "en",
       "Chinese in the English interface"},
      {"a name the user gave, in English", white, black, QString::fromUtf8("翡翠鹦鹉"), 200, "en", ""},
      {"a key in place of its text", white, black, "sure", 200, "zh-Hans", "shows the key \"sure\""},
      {"English text in English", white, black, "OK", 200, "en", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setLanguage(c.language);
    Screen s(c.back, c.text, c.shown, c.width);
    if (std::string(c.what).find("plain label") != std::string::npos) {
      // The same title in Qt's own label, which cuts what does not fit.
      auto* plain = new QLabel(c.shown, s.backdrop);
      plain->setObjectName("titleLabel");
      plain->setGeometry(s.label->geometry());
      plain->setFont(s.label->font());
      plain->setAlignment(Qt::AlignCenter);
      plain->show();
      delete s.label;
    }
    // A screen that asks for a name to lose its end (the kit's default is its middle).
    if (std::string(c.what).find("loses the end") != std::string::npos) s.label->setLineBreakMode(Qt::ElideRight);
    settle();
    const ::testing::AssertionResult r = legible(&s.window, "fixture");
    if (std::string(c.expected).empty()) {
      EXPECT_TRUE(r);
    } else {
      ASSERT_FALSE(r);
      const std::string m = r.message();
      EXPECT_NE(m.find("screen \"fixture\""), std::string::npos) << m;
      EXPECT_NE(m.find("titleLabel"), std::string::npos) << m;
      EXPECT_NE(m.find(c.expected), std::string::npos) << m;
    }
  }
}

TEST_F(LegibilityTest, LargeTextNeedsLessContrastAndTinyTextFails) {
  // Grey #949494 on white: 3.03, enough for large text only.
  for (int size : {15, 24}) {
    Screen s(Qt::white, QColor(0x94, 0x94, 0x94), "Front", 200);
    s.label->setFontSize(size);
    settle();
    EXPECT_EQ(bool(legible(&s.window, "fixture")), size == 24) << size;
  }
  Screen tiny(Qt::white, Qt::black, "Front", 200);
  tiny.label->setFontSize(7);
  settle();
  const auto r = legible(&tiny.window, "fixture");
  ASSERT_FALSE(r);
  EXPECT_NE(std::string(r.message()).find("7 points high"), std::string::npos) << r.message();
}

TEST_F(LegibilityTest, ShrunkTextsPassAndWidgetsCutByTheirRowFail) {
  // The kit's shrinking label draws whole what fits at a smaller size: legible. What still
  // does not fit at its least size is shortened, and that is a fault where it loses its end.
  for (int width : {150, 60}) {
    Screen shrunk(Qt::white, Qt::black, "Front door lock of the house", width);
    shrunk.label->setAdjustsFontSizeToFitWidth(true);
    shrunk.label->setLineBreakMode(Qt::ElideRight);
    neighbourAfter(shrunk.label);
    settle();
    EXPECT_EQ(bool(legible(&shrunk.window, "fixture")), width == 150) << width;
  }

  // A switch that runs over the edge of its row, and a button whose picture covers its title.
  Screen s(Qt::white, Qt::black, "Row", 200);
  auto* row = new View(s.backdrop);
  row->setGeometry(0, 80, 240, 40);
  auto* sw = new Switch(row);
  sw->setObjectName("alarmSwitch");
  sw->setGeometry(210, 5, 51, 31);
  auto* b = new Button(s.backdrop);
  b->setObjectName("backButton");
  b->setGeometry(0, 0, 80, 40);
  QPixmap arrow(24, 24);
  arrow.fill(Qt::darkGray);
  b->setImage(arrow);
  b->setTitle("Back");
  b->setTitleColor(Qt::black);
  b->setTitleEdgeInsets({0, -48, 0, 0});
  row->show();
  sw->show();
  b->show();
  settle();
  const auto r = legible(&s.window, "fixture");
  ASSERT_FALSE(r);
  const std::string m = r.message();
  EXPECT_NE(m.find("alarmSwitch: cut by"), std::string::npos) << m;
  EXPECT_NE(m.find("backButton \"Back\": its picture covers"), std::string::npos) << m;
}

TEST_F(LegibilityTest, TextsOfTheTablesAreNeverShortenedAndNamesOnlyInTheirMiddle) {
  setLanguage("en");
  // A list of two model names that differ only at their end, in rows narrower than the names.
  struct Case {
    const char* what;
    Qt::TextElideMode mode;
    QString first, second;
    const char* expected;  // empty: legible
  };
  const Case cases[] = {
      {"names lose their end and read the same", Qt::ElideRight, "SAMPLE-DVD-100", "SAMPLE-DVD-110", "reads \""},
      {"names lose their end", Qt::ElideRight, "SAMPLE-DVD-100", "SAMPLE-DVD-110", "loses its end"},
      {"names lose their middle and read apart", Qt::ElideMiddle, "SAMPLE-DVD-100", "SAMPLE-DVD-110", ""},
      {"a text of the string tables loses its middle", Qt::ElideMiddle, "Enter a new device name", "SAMPLE-DVD-110",
       "a text of the string tables is cut"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Screen s(Qt::white, Qt::black, "Models", 200);
    int y = 70;
    for (const QString& name : {c.first, c.second}) {
      auto* row = new Label(name, s.backdrop);
      row->setObjectName("modelLabel");
      row->setGeometry(10, y, 78, 20);
      row->setFontSize(15);
      row->setTextColor(Qt::black);
      row->setLineBreakMode(c.mode);
      row->show();
      neighbourAfter(row);
      y += 24;
    }
    settle();
    expectVerdict(legible(&s.window, "fixture"), c.expected);
  }
}

// A wrapped label leaves no character of a word alone on a line: the kit's label wraps such a
// text narrower, into lines of even length; a label that wraps at its whole width, or one too
// narrow for two characters a line, fails.
TEST_F(LegibilityTest, AWrappedLabelLeavesNoCharacterAlone) {
  const QString alarm = QStringLiteral("允许低电量报警");
  const int sixCharacters = [&] {  // as wide as the first six: the seventh would wrap alone
    QFont f;
    f.setPixelSize(15);
    return QFontMetrics(f).horizontalAdvance(alarm.left(6)) + 2;
  }();
  struct Case {
    const char* what;
    QString text;
    int width;
    bool kit;
    const char* expected;  // empty: legible
  };
  const Case cases[] = {
      {"the kit's label wraps into even lines", alarm, sixCharacters, true, ""},
      {"a label wrapped at its whole width", alarm, sixCharacters, false, "wraps a character alone onto a line"},
      {"a character a line", alarm, 16, true, "wraps a character alone onto a line"},
      {"one character alone is its whole text", QStringLiteral("警"), 16, false, ""},
      {"words wrap at their spaces", QStringLiteral("On: low battery alarm"), 120, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Screen s(Qt::white, Qt::black, "Alarms", 200);
    QLabel* l = c.kit ? new Label(c.text, s.backdrop) : new QLabel(c.text, s.backdrop);
    l->setObjectName("itemLabel");
    l->setWordWrap(true);
    QPalette ink = l->palette();
    ink.setColor(QPalette::WindowText, Qt::black);
    l->setPalette(ink);
    if (auto* kit = qobject_cast<Label*>(l)) {
      kit->setNumberOfLines(0);
      kit->setTextColor(Qt::black);
    }
    QFont f = l->font();
    f.setPixelSize(15);
    l->setFont(f);
    l->setGeometry(10, 75, c.width, 44);
    l->show();
    settle();
    expectVerdict(legible(&s.window, "fixture"), c.expected, "itemLabel");
  }
}

// A name takes the room its row gives it: shortened or shrunk while its label could grow into
// empty room beside it (to the next control that shows, or the row's edge), it fails, and the
// failure says how many points were free. A row 240 wide: a picture at its left (15 to 55), the
// name label from 63, and a switch at its right.
TEST_F(LegibilityTest, ANameIsShortenedOnlyWhereItsRowHasNoMoreRoom) {
  setLanguage("en");
  const QString name = "Living room colour light";
  struct Case {
    const char* what;
    QString text;
    int left, width;     // the label's frame in the row (width 0: the name's own width less `lacks`)
    int lacks;           // with width 0
    int gapToSwitch;     // where the switch starts, after the label's end (0: no switch)
    bool switchHidden, pictureHidden, shrinks;
    const char* expected;  // empty: legible
    // A text in the switch's place (a record's operation): in a label up to the row's end,
    // or (`besideWhole`) in one of its own width that ends at the row's margin, the name's
    // label up to 8 points before it.
    const char* beside = nullptr;
    bool besideWhole = false;
  };
  const Case cases[] = {
      {"cut in half the row, the rest of it empty", name, 63, 90, 0, 0, false, false, false,
       "71 points beside it are free (8 to its left, 87 to its right"},
      {"cut in the room up to the switch", name, 63, 110, 0, 8, false, false, false, ""},
      {"cut before the place of a hidden switch", name, 63, 110, 0, 8, true, false, false,
       "51 points beside it are free (8 to its left, 67 to its right"},
      {"cut beside the place of a hidden picture", name, 63, 110, 0, 8, false, true, false,
       "47 points beside it are free (63 to its left, 8 to its right"},
      {"shrunk in half the row", name, 63, 90, 0, 0, false, false, true, "shrunk to"},
      {"shrunk in the room up to the switch", name, 63, 110, 0, 8, false, false, true, ""},
      {"whole in half the row", "Lamp", 63, 90, 0, 0, false, false, false, ""},
      {"a text of the tables shrunk in half the row", "Enter a new device name", 63, 150, 0, 0, false, false, true, ""},
      // A few points of a row's slack beside it, less than its row's room worth taking, and less
      // than one more of its characters in its label: together more than that character.
      {"a row's slack beside a name that lacks more", "Porch light", 63, 0, 30, 14, false, false, false,
       "points of its room unused"},
      {"a row's slack that the name lacks less than", "Porch light", 63, 0, 4, 14, false, false, false,
       "6 points beside it are free"},
      {"cut before a short text whose label runs on to the row's end", name, 63, 90, 0, 8, false, false, false,
       "beyond its neighbours", "Open"},
      {"shrunk before a short text whose label runs on to the row's end", name, 63, 90, 0, 8, false, false, true,
       "beyond its neighbours", "Open"},
      {"cut before a text that ends at the row's margin", name, 63, 0, 0, 8, false, false, false, "", "Open", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Screen s(Qt::white, Qt::black, "Devices", 200);
    auto* row = new View(s.backdrop);
    row->setGeometry(0, 80, 240, 40);
    auto* picture = new View(row);
    picture->setBackgroundColor(Qt::darkGray);
    picture->setGeometry(15, 0, 40, 40);
    picture->setVisible(!c.pictureHidden);
    auto* label = new Label(c.text, row);
    label->setObjectName("nameLabel");
    label->setFontSize(15);
    label->setTextColor(Qt::black);
    label->setAdjustsFontSizeToFitWidth(c.shrinks);
    int width = c.width ? c.width : QFontMetrics(label->font()).horizontalAdvance(c.text) - c.lacks;
    if (c.beside) {
      auto* beside = new Label(c.beside, row);
      beside->setFontSize(15);
      beside->setTextColor(Qt::black);
      const int besideWidth = QFontMetrics(beside->font()).horizontalAdvance(c.beside) + 1;
      if (c.besideWhole) width = 240 - 16 - besideWidth - c.gapToSwitch - c.left;
      const int x = c.left + width + c.gapToSwitch;
      beside->setGeometry(x, 5, c.besideWhole ? besideWidth : 240 - x, 30);
    }
    label->setGeometry(c.left, 5, width, 30);
    label->show();
    if (c.gapToSwitch && !c.beside) {
      auto* sw = new Switch(row);
      sw->setGeometry(c.left + width + c.gapToSwitch, 5, 51, 31);
      sw->setVisible(!c.switchHidden);
    }
    row->show();
    settle();
    expectVerdict(legible(&s.window, "fixture"), c.expected, "nameLabel \"");
  }
}

// Beside a kit button, a name's room runs up to what the button draws (its word), less one gap:
// the rest of its frame (a tap area wider than its word) is room too. A row 240 wide: a "Back"
// button at its left, its frame `after` points past its word, then the name up to the row's edge
// less the edge's gap. And a text of a screen's title view on the navigation bar has the bar's
// room beside that view: a view narrower than the room, the bar centring it, leaves room free.
TEST_F(LegibilityTest, ATapFrameBeyondItsWordAndTheBarBesideATitleViewAreRoom) {
  setLanguage("en");
  struct RowCase {
    const char* what;
    int after;          // the button's frame past its word
    bool overTheFrame;  // the name starts one gap after the word, over the frame's end
    const char* expected;
    bool ground = false;  // the button fills its frame with a colour
  };
  const RowCase rows[] = {
      {"after a frame 20 past its word", 20, false, "points beside it are free (8 to its left, 16 to its right"},
      {"one gap after the word, over the frame", 20, true, ""},
      {"after a frame that ends at its word", 0, false, ""},
      {"after a frame 4 past its word (a row's slack)", 4, false, ""},
      {"after a frame 20 past its word, filled with its ground", 20, false, "", true},
  };
  for (const RowCase& c : rows) {
    SCOPED_TRACE(c.what);
    Screen s(Qt::white, Qt::black, "Devices", 200);
    auto* row = new View(s.backdrop);
    row->setGeometry(0, 80, 240, 40);
    auto* back = new Button(row);
    back->setObjectName("back");
    back->setTitle("Back");
    back->setTitleColor(Qt::black);
    back->setFontSize(16);
    back->setContentHorizontalAlignment(Button::AlignLeft);
    if (c.ground) back->setBackgroundColor(QColor(0xE0, 0xE0, 0xE0));
    const int word = QFontMetrics(back->titleFont()).horizontalAdvance("Back") + 1;
    back->setGeometry(8, 5, word + c.after, 30);
    auto* label = new Label("Living room colour light by the door", row);
    label->setObjectName("nameLabel");
    label->setFontSize(15);
    label->setTextColor(Qt::black);
    label->setLineBreakMode(Qt::ElideMiddle);
    const int left = 8 + word + 8 + (c.overTheFrame ? 0 : c.after);
    label->setGeometry(left, 5, 240 - 16 - left, 30);
    row->show();
    settle();
    ASSERT_NE(label->drawnText(), label->text()) << "the case needs a name that does not fit";
    expectVerdict(legible(&s.window, "fixture"), c.expected, "nameLabel \"");
  }

  struct BarCase {
    const char* what;
    bool roomWide;  // else 120 wide, centred by the bar
    const char* expected;
  };
  for (const BarCase& c : {BarCase{"a title view narrower than the room", false, "points beside it are free"},
                           BarCase{"a title view as wide as the room", true, ""}}) {
    SCOPED_TRACE(c.what);
    Window w;
    auto* below = new ViewController;
    below->setTitle("Devices");
    auto* nav = new NavigationController(below);
    w.setRootViewController(nav);
    w.resize(375, 667);
    w.show();
    auto* top = new ViewController;
    nav->pushViewController(top, false);
    settle();
    NavigationBar* bar = nav->navigationBar();
    auto* view = new QWidget;
    view->setObjectName("titleView");
    view->resize(c.roomWide ? bar->titleRoom().width() : 120, NavigationBar::kBarHeight);
    auto* name = new Label(QString(25, 'W') + "1", view);
    name->setObjectName("titleName");
    name->setFontSize(14);
    name->setTextColor(Qt::white);
    name->setLineBreakMode(Qt::ElideMiddle);
    name->setGeometry(view->rect());
    top->navigationItem()->setTitleView(view);
    settle();
    ASSERT_EQ(bar->titleWidget(), view);
    ASSERT_NE(name->drawnText(), name->text()) << "the case needs a name that does not fit";
    expectVerdict(legible(&w, "fixture"), c.expected, "titleName \"");
  }
}

// What the kit does by default with one line that does not fit, for a label and a button's
// title: a name (any text that is not a text of the string tables) loses its middle; a text of
// the tables, also with its placeholders filled in, shrinks and shows whole.
TEST_F(LegibilityTest, ByDefaultANameLosesItsMiddleAndATextOfTheTablesShowsWhole) {
  setLanguage("en");
  struct Case {
    const char* what;
    QString text;
    bool name;  // else a text of the string tables
  };
  const Case cases[] = {
      {"a device name", "MMMMMMMMMMMMMMMMM1", true},
      {"a name in Chinese", QString::fromUtf8("\xE5\xAE\xA2\xE5\x8E\x85\xE5\x90\x8A\xE7\x81\xAF\xE5\xB7\xA6\xE4\xBE\xA7\xE4\xB8\x80"), true},
      {"a text of the tables", "Enter a new device name", false},
      {"a text of the tables with its placeholder filled", "Learned key Power", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Screen s(Qt::white, Qt::black, "Names", 200);
    auto* label = new Label(c.text, s.backdrop);
    label->setObjectName("nameLabel");
    label->setFontSize(15);
    label->setTextColor(Qt::black);
    auto* button = new Button(s.backdrop);
    button->setObjectName("nameButton");
    button->setTitle(c.text);
    button->setTitleColor(Qt::black);
    // Too narrow for the text at 15 points, wide enough for it at the least size.
    const int width = QFontMetrics(label->font()).horizontalAdvance(c.text) * 2 / 3;
    label->setGeometry(10, 70, width, 20);
    button->setGeometry(10, 92, width, 24);
    label->show();
    button->show();
    neighbourAfter(label);
    settle();
    for (const auto& [drawn, font] : {std::pair{label->drawnText(), label->fittedFont()},
                                       std::pair{button->drawnTitle(), button->titleFont()}}) {
      if (c.name) {
        EXPECT_NE(drawn, c.text);
        EXPECT_TRUE(drawn.contains(QChar(0x2026))) << drawn.toStdString();
        EXPECT_EQ(drawn.left(1), c.text.left(1)) << drawn.toStdString();    // its beginning
        EXPECT_EQ(drawn.right(1), c.text.right(1)) << drawn.toStdString();  // and its end show
        EXPECT_EQ(font.pixelSize(), 15);
      } else {
        EXPECT_EQ(drawn, c.text);
        EXPECT_LT(font.pixelSize(), 15);
        EXPECT_GE(font.pixelSize(), lintel::platform::kLeastFontSize);
      }
    }
    EXPECT_EQ(label->lineBreakMode(), Qt::ElideMiddle);
    EXPECT_EQ(button->titleLineBreakMode(), Qt::ElideMiddle);
    EXPECT_TRUE(legible(&s.window, "fixture"));
  }
}

TEST_F(LegibilityTest, ADisabledControlIsReadLikeAnyOtherUnlessItsGreyIsTheMessage) {
  setLanguage("en");
  // Grey #BCBCBC on white is 1.9:1, #909090 is 3.2:1.
  struct Case {
    const char* what;
    QString title;
    QColor grey;
    bool legibleExpected;
  };
  const Case cases[] = {
      {"a stored delay on a disabled button", "15", QColor(0xBC, 0xBC, 0xBC), false},
      {"a stored delay at 3.2:1", "15", QColor(0x90, 0x90, 0x90), false},
      {"an action that cannot be used now, at 3.2:1", "Rename", QColor(0x90, 0x90, 0x90), true},
      {"an action that cannot be used now, at 1.9:1", "Rename", QColor(0xBC, 0xBC, 0xBC), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Screen s(Qt::white, Qt::black, "Delay", 200);
    auto* b = new Button(s.backdrop);
    b->setObjectName("delayButton");
    b->setGeometry(10, 80, 100, 30);
    b->setFontSize(15);
    b->setTitle(c.title);
    b->setTitleColor(Qt::black);
    b->setTitleColor(c.grey, StateDisabled);
    b->setEnabled(false);
    b->show();
    settle();
    const auto r = legible(&s.window, "fixture");
    EXPECT_EQ(bool(r), c.legibleExpected) << r.message();
    if (!c.legibleExpected) {
      EXPECT_NE(std::string(r.message()).find("delayButton"), std::string::npos) << r.message();
    }
  }
}

TEST_F(LegibilityTest, HeldButtonsAreReadInTheirPressedState) {
  using lintel::testing::legibleWhileHeld;
  setLanguage("en");
  // A blue title (#0066CC, 5.6:1 on white) under a finger: at 40 % it reads 1.9:1.
  struct Case {
    const char* what;
    QColor ground;
    std::optional<QColor> heldColour;  // none: the kit's own pressed look
    bool legibleExpected;
    bool fades;  // the kit's pressed title fades (where it still reads)
  };
  const QColor blue(0x00, 0x66, 0xCC);
  const Case cases[] = {
      {"a held title at 40 %", Qt::white, QColor(0x00, 0x66, 0xCC, 102), false, false},
      {"a held title in a darker blue", Qt::white, QColor(0x00, 0x40, 0x80), true, false},
      {"the kit's pressed look on white", Qt::white, std::nullopt, true, true},
      // 4.6:1 at rest: no fade would still read, so it keeps its colour.
      {"the kit's pressed look on a pale grey", QColor(0xE8, 0xE8, 0xE8), std::nullopt, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Screen s(c.ground, Qt::black, "Remote", 200);
    auto* b = new Button(s.backdrop);
    b->setObjectName("keyButton");
    b->setGeometry(10, 80, 120, 30);
    b->setTitle("Power");
    b->setTitleColor(blue);
    if (c.heldColour) b->setTitleColor(*c.heldColour, StateHighlighted);
    b->show();
    settle();
    EXPECT_TRUE(legible(&s.window, "fixture"));  // at rest
    const auto r = legibleWhileHeld(&s.window, "fixture");
    EXPECT_EQ(bool(r), c.legibleExpected) << r.message();
    if (!c.legibleExpected) {
      const std::string m = r.message();
      EXPECT_NE(m.find("with its buttons held"), std::string::npos) << m;
      EXPECT_NE(m.find("keyButton \"Power\": contrast"), std::string::npos) << m;
      EXPECT_EQ(m.find("titleLabel"), std::string::npos) << m;  // what holding does not change is not repeated
    }
    EXPECT_FALSE(b->isDown());  // let go after the check
    if (!c.heldColour) {
      // The kit shows the press where it can: the title fades, as far as it reads.
      lintel::testing::windowPress(b);
      EXPECT_TRUE(b->isDown());
      EXPECT_EQ(b->drawnTitleColor().alphaF() < 1.0f, c.fades) << b->drawnTitleColor().alphaF();
      lintel::testing::windowRelease(b);
    }
  }
}

// A list of minutes whose current row marks itself white on blue: lit as a selected row, the
// kit's grey under its white number reads 1.4:1, unless the row takes no selection.
TEST_F(LegibilityTest, ASelectedRowReadsAsEveryOther) {
  using lintel::testing::legibleWhileHeld;
  struct Minutes : TableViewDataSource {
    TableViewCell::SelectionStyle markedStyle = TableViewCell::SelectionDefault;
    int tableViewNumberOfRowsInSection(TableView*, int) override { return 4; }
    TableViewCell* tableViewCellForRowAtIndexPath(TableView* tv, IndexPath ip) override {
      TableViewCell* cell = tv->dequeueReusableCellWithIdentifier("minute");
      if (!cell) cell = new TableViewCell(TableViewCell::StyleDefault, "minute");
      cell->textLabel()->setText(QString::number(ip.row));
      const bool marked = ip.row == 2;
      cell->textLabel()->setTextColor(marked ? Qt::white : Qt::black);
      cell->setBackgroundColor(marked ? QColor(0x1F, 0x6F, 0xB8) : Qt::white);
      cell->setSelectionStyle(marked ? markedStyle : TableViewCell::SelectionDefault);
      return cell;
    }
  };
  for (auto style : {TableViewCell::SelectionDefault, TableViewCell::SelectionNone}) {
    SCOPED_TRACE(style == TableViewCell::SelectionNone ? "the marked row takes no selection" : "the kit's grey");
    QWidget window;
    window.resize(240, 200);
    Minutes minutes;
    minutes.markedStyle = style;
    auto* list = new TableView(TableViewStyle::Plain, &window);
    list->setObjectName("theTimeTableView");
    list->setGeometry(0, 0, 240, 176);
    list->setDataSource(&minutes);
    window.show();
    list->reloadData();
    settle();
    ASSERT_TRUE(legible(&window, "minutes")) << "at rest";
    const auto r = legibleWhileHeld(&window, "minutes");
    if (style == TableViewCell::SelectionNone) {
      EXPECT_TRUE(r) << r.message();
    } else {
      ASSERT_FALSE(r);
      const std::string m = r.message();
      EXPECT_NE(m.find("rows lit as selected"), std::string::npos) << m;
      EXPECT_NE(m.find("\"2\": contrast"), std::string::npos) << m;
      EXPECT_EQ(m.find("\"1\": contrast"), std::string::npos) << m;  // black on the grey reads
    }
    for (TableViewCell* c : list->findChildren<TableViewCell*>()) EXPECT_FALSE(c->isHighlighted());
    list->setDataSource(nullptr);
  }
}

TEST_F(LegibilityTest, APressedTitleOverAPictureKeepsItsColourAndAPressedPictureItsTransparency) {
  // A round picture (transparent corners) on a button over a red ground, held through the window.
  Screen s(Qt::red, Qt::white, "Keys", 200);
  QImage round(40, 40, QImage::Format_ARGB32);
  round.fill(Qt::transparent);
  {
    QPainter p(&round);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::blue);
    p.drawEllipse(QRect(0, 0, 40, 40));
  }
  auto* key = new Button(s.backdrop);
  key->setObjectName("roundKey");
  key->setGeometry(10, 70, 40, 40);
  key->setImage(QPixmap::fromImage(round));
  key->setImageScalesToFit(true);
  key->show();
  // A title over a picture: the kit cannot tell what lies under it and keeps its colour.
  auto* picture = new ImageView(s.backdrop);
  picture->setGeometry(100, 70, 120, 40);
  QPixmap stripes(120, 40);
  stripes.fill(Qt::darkGreen);
  picture->setImage(stripes);
  picture->show();
  auto* over = new Button(s.backdrop);
  over->setObjectName("overPicture");
  over->setGeometry(100, 70, 120, 40);
  over->setTitle("Open");
  over->setTitleColor(Qt::white);
  over->show();
  settle();

  lintel::testing::windowPress(key);
  ASSERT_TRUE(key->isDown());
  const QImage held = s.window.grab().toImage();
  EXPECT_EQ(held.pixelColor(10 + 1, 70 + 1), QColor(Qt::red));    // the corner shows the ground
  EXPECT_EQ(held.pixelColor(10 + 38, 70 + 38), QColor(Qt::red));  // and the other
  EXPECT_NE(held.pixelColor(10 + 20, 70 + 20), QColor(Qt::red));  // the picture is drawn
  lintel::testing::windowRelease(key);

  lintel::testing::windowPress(over);
  ASSERT_TRUE(over->isDown());
  EXPECT_EQ(over->drawnTitleColor(), QColor(Qt::white));
  lintel::testing::windowRelease(over);
}

// A title under a view drawn later is read when that view only tints it (a tile's whole-tile
// touch button, black at 10 % faded to 10 %), and left unread under one that hides it (a
// dimmed backdrop). The title here is a name cut at its end, a fault whenever it is read.
TEST_F(LegibilityTest, ATitleUnderAFaintTouchSurfaceIsReadAndUnderABackdropIsNot) {
  setLanguage("en");
  struct Case {
    const char* what;
    QColor cover;
    double alpha;
    bool read;
  };
  const Case cases[] = {
      {"a tile's touch button", QColor(0, 0, 0, 25), 0.1, true},
      {"a clear touch button", Qt::transparent, 1, true},
      {"a dimmed backdrop", QColor(0, 0, 0, 102), 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Screen s(Qt::white, Qt::black, "MMMMMMMMMMMMMMMMM1", 80);
    s.label->setLineBreakMode(Qt::ElideRight);
    auto* cover = new Button(s.backdrop);
    cover->setObjectName("butt");
    cover->setGeometry(s.backdrop->rect());
    cover->setBackgroundColor(c.cover);
    setAlpha(cover, c.alpha);
    cover->show();
    settle();
    const auto r = legible(&s.window, "fixture");
    if (c.read) {
      ASSERT_FALSE(r);
      EXPECT_NE(std::string(r.message()).find("loses its end"), std::string::npos) << r.message();
    } else {
      EXPECT_TRUE(r) << r.message();
    }
  }
}

// A text cut by the foot of a page that scrolls (a remote's last row of keys in a low window)
// is judged by what lies over the part of it that shows: under a dimmed backdrop over the
// whole window it is not read, though the middle of its box lies below the window where no
// backdrop reaches; with no backdrop, or with the page laid over the backdrop, it is read and
// a poor contrast fails.
TEST_F(LegibilityTest, ATextCutByThePagesFootIsJudgedWhereItShows) {
  enum Backdrop { None, OverTheWindow, UnderThePage };
  struct Case {
    const char* what;
    QColor text;
    Backdrop backdrop;
    const char* expected;  // empty: legible
  };
  const Case cases[] = {
      {"black under a backdrop over the window", Qt::black, OverTheWindow, ""},
      {"grey under a backdrop over the window", QColor(0x6d, 0x6d, 0x6d), OverTheWindow, ""},
      {"grey with no backdrop", QColor(0x6d, 0x6d, 0x6d), None, "contrast 2."},
      {"grey on a page laid over the backdrop", QColor(0x6d, 0x6d, 0x6d), UnderThePage, "contrast 2."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QWidget window;
    window.resize(240, 200);
    auto* page = new QScrollArea(&window);
    page->setObjectName("page");
    page->setFrameShape(QFrame::NoFrame);
    page->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    page->setGeometry(window.rect());
    auto* content = new QWidget;
    content->resize(page->viewport()->width(), 400);
    content->setStyleSheet("background: #a9b5bf;");
    page->setWidget(content);
    // Its box 30 high from 188: its middle lies below the window.
    auto* label = new Label("Volume", content);
    label->setObjectName("volumeLabel");
    label->setGeometry(20, 188, 100, 30);
    label->setFontSize(15);
    label->setTextColor(c.text);
    label->setAlignment(Qt::AlignCenter);
    if (c.backdrop != None) {
      auto* dim = new View(&window);
      dim->setObjectName("dimmedBackdrop");
      dim->setBackgroundColor(QColor(0, 0, 0, 102));
      dim->setGeometry(window.rect());
      if (c.backdrop == UnderThePage) page->raise();
    }
    window.show();
    settle();
    ASSERT_GT(QRect(label->mapTo(&window, QPoint(0, 0)), label->size()).center().y(), window.height());
    expectVerdict(legible(&window, "fixture"), c.expected, "volumeLabel \"Volume\": ");
  }
}

namespace {

// A view that scrolls its content by a range of its own, which may stop short of the content
// (as a list that keeps a part of its page out of reach).
class ShortRangeView : public QAbstractScrollArea {
 public:
  QWidget* content = new QWidget(viewport());
  void scrollContentsBy(int, int) override {
    content->move(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
  }
};

}  // namespace

// A text or control cut by a scroll view's viewport is scrolled only where that view brings
// it into sight: in a direction the view scrolls and within its range. A column wider than a
// view that scrolls up and down is cut at its side; the same column in a view that scrolls
// sideways, and a column whose foot the view scrolls to, are not. Read by the legibility check
// and by the resize pass's check that every control lies whole in the window.
TEST_F(LegibilityTest, AScrollViewCutsWhatItCannotScrollIntoSight) {
  setLanguage("en");
  struct Case {
    const char* what;
    Qt::ScrollBarPolicy sideways;
    QSize column;
    QPoint at;        // where the label and, beneath it, the button lie in the column
    int range = -1;   // a vertical range of the view's own (a QAbstractScrollArea), or none
    bool cut;
  };
  const Case cases[] = {
      {"a column wider than a view that scrolls up and down", Qt::ScrollBarAlwaysOff, {400, 200}, {280, 20}, -1, true},
      {"the same column in a view that scrolls sideways", Qt::ScrollBarAsNeeded, {400, 200}, {280, 20}, -1, false},
      {"a row below the foot, brought up by scrolling", Qt::ScrollBarAlwaysOff, {240, 600}, {20, 480}, -1, false},
      {"a row cut by the foot, brought up by scrolling", Qt::ScrollBarAlwaysOff, {240, 600}, {20, 185}, -1, false},
      {"a row past the view's range", Qt::ScrollBarAlwaysOff, {240, 600}, {20, 480}, 100, true},
      {"a row within the view's range", Qt::ScrollBarAlwaysOff, {240, 600}, {20, 230}, 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QWidget window;
    window.resize(240, 200);
    QAbstractScrollArea* scroll = nullptr;
    QWidget* column = nullptr;
    if (c.range < 0) {
      auto* area = new QScrollArea(&window);
      column = new QWidget;
      column->resize(c.column);
      area->setWidget(column);
      scroll = area;
    } else {
      auto* area = new ShortRangeView;
      area->setParent(&window);
      column = area->content;
      column->resize(c.column);
      scroll = area;
    }
    scroll->setObjectName("scrollView");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(c.sideways);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setGeometry(window.rect());
    column->setStyleSheet("background: white;");
    auto* label = new Label("Snapshots", column);
    label->setObjectName("titleLabel");
    label->setGeometry(c.at.x(), c.at.y(), 100, 30);
    label->setTextColor(Qt::black);
    auto* button = new Button(column);
    button->setObjectName("alarmButton");
    button->setGeometry(c.at.x(), c.at.y() + 30, 100, 30);
    window.show();
    settle();
    if (c.range >= 0) scroll->verticalScrollBar()->setRange(0, c.range);

    const auto read = legible(&window, "fixture");
    const auto placed = lintel::testing::detail::ResizedForPicture::whole(&window, "fixture");
    if (c.cut) {
      ASSERT_FALSE(read);
      EXPECT_NE(std::string(read.message()).find("titleLabel \"Snapshots\": "), std::string::npos) << read.message();
      EXPECT_NE(std::string(read.message()).find("scrollView"), std::string::npos) << read.message();
      ASSERT_FALSE(placed);
      EXPECT_NE(std::string(placed.message()).find("alarmButton at "), std::string::npos) << placed.message();
      EXPECT_NE(std::string(placed.message()).find("no scrolling brings it whole into sight"), std::string::npos)
          << placed.message();
    } else {
      EXPECT_TRUE(read) << read.message();
      EXPECT_TRUE(placed) << placed.message();
    }
  }
}

// A text composed of the table's words and a name: the check fails one whose words are cut or
// whose name loses its start or its end, and passes one whose name loses only its middle, on
// one line or under its words on a second. First the check on the texts as drawn (the titles a
// user met), then on labels: the kit's own drawing of a composed text passes, a label that
// shortens the whole text as one fails.
TEST_F(LegibilityTest, AComposedTextKeepsItsWordsAndBothEndsOfItsName) {
  setLanguage("en");
  using lintel::testing::legibility::composedFault;
  using lintel::testing::legibility::composedSegments;
  struct Drawn {
    QString text, drawn;
    const char* expected;  // empty: legible
  };
  const QString name = "MMMMMMMMMMMMMMMMM1";
  const Drawn drawn[] = {
      {"Scene timers: " + name, "Scene time\u2026MMMMMMMMMM1", "its words \"Scene timers\" are cut"},
      {"Main sensor: Temperature and humidity", "Main sensor: \u2026 and humidity", "its words \"Temperature and humidity\" are cut"},
      {"Scene timers: " + name, "Scene timers: \u2026MMMMMMMMMMMMM1", "loses its start"},
      {name + " is on", "\u2026MMMMMMM1 is on", "loses its start"},
      {"Learned key " + name, "Learned key MMMMMMMMMMMMMMMMM\u2026", "loses its end"},
      {"Scene timers: " + name, "Scene timers: MMMMM\u2026MMMM1", ""},
      {"Scene timers: " + name, "Scene timers\nMMMMMMMM\u2026MMMMMM1", ""},
      {"Learned key " + name, "Learned key\n" + name, ""},
      {"Main sensor: Temperature and humidity", "Main sensor\nTemperature and humidity", ""},
      {name + " [Notice]", "MMMMMMMMMMMMMMMMM1 [Not\u2026", "its words \"[Notice]\" are cut"},
      {name + " [Notice]", "MMMMMMMMMMMM\u2026 [Notice]", "loses its end"},
      {name + " [Notice]", "MMMMM\u2026MMMM1 [Notice]", ""},
      // A notice: the name in brackets before the words, a lock's user between them.
      {"  [" + name + "] The door closed", "  [MMMMMMMMMMMMMMMM\u2026] The door closed", "loses its end"},
      {"  [" + name + "] The door closed", "  [MMMMMMMM\u2026MMMMMM1] The door closed", ""},
      {"[" + name + "] The door closed", "[MMMMMMMM\u2026MMMMMM1] The door clo\u2026", "its words \"The door closed\" are cut"},
      {"[Front]" + name + "-- Fingerprint", "[Front]MMMMMMMMMMM\u2026-- Fingerprint", "loses its end"},
      {"[Front]" + name + "-- Fingerprint", "[Front]MMMMM\u2026MMMM1-- Fingerprint", ""},
  };
  for (const Drawn& d : drawn) {
    SCOPED_TRACE(d.drawn.toStdString());
    const auto segments = composedSegments(d.text, "en");
    ASSERT_FALSE(segments.empty());
    const std::string fault = composedFault(segments, d.drawn);
    if (std::string(d.expected).empty())
      EXPECT_EQ(fault, "");
    else
      EXPECT_NE(fault.find(d.expected), std::string::npos) << fault;
  }
  EXPECT_TRUE(composedSegments("Scene timers", "en").empty());  // a whole text of the table
  EXPECT_TRUE(composedSegments(name, "en").empty());            // a name alone
  EXPECT_TRUE(composedSegments(name + " [" + name + "]", "en").empty());  // no table text in the brackets
  EXPECT_TRUE(composedSegments("[" + name + "] " + name, "en").empty());  // no table text after the name

  // Labels 150 points wide, one line high (20) or two (44): the kit's composed text, and the
  // same words and a name set as one plain text.
  const QString other = "MMMMMMMMMMMMMMMMM2";
  struct Case {
    const char* what;
    QString text;
    int height;
    bool twoLines;        // the kit's text takes two lines
    const char* expected;  // empty: legible
  };
  const Case cases[] = {
      {"the kit: words over the name", composedText("sceneTiming", name), 44, true, ""},
      {"the kit: one line, the name's middle lost", composedText("sceneTiming", name), 20, false, ""},
      {"the kit: a placeholder filled, two lines", composedText("studyTest", name), 44, true, ""},
      {"the kit: two texts of the table", composedTexts("selectMainItem", "humiture"), 44, true, ""},
      // (Another name: the kit knows the texts it composed by their words and name.)
      {"one plain text loses its words", "Scene timers: " + other, 44, false, "its words \"Scene timers\" are cut"},
      {"a filled text of the table loses the name's end", "Learned key " + other, 44, false, "loses its end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Screen s(Qt::white, Qt::black, "Titles", 200);
    auto* label = new Label(c.text, s.backdrop);
    label->setObjectName("composedLabel");
    label->setGeometry(10, 70, 150, c.height);
    label->setFontSize(17, true);
    label->setTextColor(Qt::black);
    label->setAlignment(Qt::AlignCenter);
    label->setAdjustsFontSizeToFitWidth(true);
    label->show();
    neighbourAfter(label);
    settle();
    const QString shown = label->drawnText();
    EXPECT_EQ(shown.contains('\n'), c.twoLines) << shown.toStdString();
    const auto r = legible(&s.window, "fixture");
    if (std::string(c.expected).empty()) {
      EXPECT_TRUE(r) << r.message();
      EXPECT_GE(label->fittedFont().pixelSize(), kLeastFontSize);
    } else {
      ASSERT_FALSE(r) << shown.toStdString();
      EXPECT_NE(std::string(r.message()).find(c.expected), std::string::npos) << r.message();
    }
  }

  // A button's composed title: one line, its words whole and the name's middle lost.
  Screen s(Qt::white, Qt::black, "Titles", 200);
  auto* button = new Button(s.backdrop);
  button->setObjectName("composedButton");
  button->setTitle(composedText("studyTest", name));
  button->setTitleColor(Qt::black);
  button->setGeometry(10, 70, 150, 30);
  button->show();
  settle();
  const QString title = button->drawnTitle();
  EXPECT_TRUE(title.startsWith("Learned key M")) << title.toStdString();
  EXPECT_TRUE(title.endsWith("1")) << title.toStdString();
  EXPECT_TRUE(title.contains(QChar(0x2026))) << title.toStdString();
  EXPECT_TRUE(lintel::testing::composedTextReads(button->currentTitle(), title));
  EXPECT_TRUE(legible(&s.window, "fixture"));
}

namespace {

// Plain squares for a grid of the kit.
class Squares : public CollectionViewDataSource {
 public:
  int count = 12;
  int collectionViewNumberOfItemsInSection(CollectionView*, int) override { return count; }
  CollectionViewCell* collectionViewCellForItemAtIndexPath(CollectionView* cv, IndexPath ip) override {
    auto* c = cv->dequeueReusableCellWithReuseIdentifier("square", ip);
    c->setBackgroundColor(QColor(80, 80, 80));
    return c;
  }
};

}  // namespace

// The resize passes' check that a window's grids, lists and pages keep up with it: a grid left
// at the width of another window (its items leave a band where more of them would fit), or
// with its items sized for another window, fails, and so does one whose items touch each other
// or the window's edge; a grid that fills its window, a grid centred on purpose and a grid with
// fewer items than fit pass. A page whose control lies below the
// window with nothing to scroll it fails, and so does one that scrolls only with the wheel; a
// page with the kit's scroll bar passes.
// A text drawn past its label's frame or past the window's edge is cut: a word wider than a
// wrapping label among them. The kit's wrapping label shortens such a word in its middle (a
// name) or shrinks it (the tables' words), as one line does.
TEST_F(LegibilityTest, ATextDrawnPastItsFrameOrTheWindowFails) {
  setLanguage("en");
  const QString name = "MMMMMMMMMMMMMMMMM1";
  struct Case {
    const char* what;
    QString shown;
    int width;
    bool qtLabel;           // Qt's own wrapping label instead of the kit's
    Qt::TextElideMode mode;  // the kit label's
    bool panelAlone;         // the picture is of a panel wider than its window, the label past the window's edge
    const char* expected;    // empty: legible
  };
  const Case cases[] = {
      {"a word wider than Qt's wrapping label", name, 100, true, Qt::ElideMiddle, false, "without an ellipsis"},
      {"the kit's wrapping label shortens a name in its middle", "Front " + name, 100, false, Qt::ElideMiddle, false, ""},
      {"a wrapping label that cuts a name's end", name, 100, false, Qt::ElideRight, false, "loses its end"},
      {"the tables' word shrinks in a wrapping label", "Instructions", 60, false, Qt::ElideMiddle, false, ""},
      {"a panel grabbed alone, its name past the window", "Front door", 150, false, Qt::ElideMiddle, true,
       "past the window's right edge"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Screen s(Qt::white, Qt::black, c.shown, c.width);
    s.label->setGeometry(10, 20, c.width, 80);
    s.label->setNumberOfLines(0);
    s.label->setLineBreakMode(c.mode);
    if (c.qtLabel) {
      auto* plain = new QLabel(c.shown, s.backdrop);
      plain->setObjectName("titleLabel");
      plain->setGeometry(s.label->geometry());
      plain->setFont(s.label->font());
      plain->setAlignment(Qt::AlignCenter);
      plain->setWordWrap(true);
      plain->show();
      delete s.label;
      s.label = nullptr;
    }
    if (c.panelAlone) {
      s.backdrop->setGeometry(0, 0, 400, 120);
      s.label->move(200, 20);
    } else if (s.label) {
      neighbourAfter(s.label);  // the row gives the label no more room
    }
    settle();
    expectVerdict(legible(c.panelAlone ? static_cast<QWidget*>(s.backdrop) : &s.window, "bounds"), c.expected, "titleLabel");
    if (!s.label || c.mode != Qt::ElideMiddle || c.panelAlone) continue;
    // What the kit draws: the name keeps both ends; the tables' word stays whole, smaller.
    const QString drawn = s.label->drawnText();
    if (c.shown == "Instructions") {
      EXPECT_EQ(drawn, c.shown);
      EXPECT_LT(s.label->fittedFont().pixelSize(), 15);
      EXPECT_GE(s.label->fittedFont().pixelSize(), kLeastFontSize);
    } else {
      EXPECT_TRUE(drawn.startsWith("Front MMM") && drawn.endsWith("M1") && drawn.contains(QChar(0x2026))) << drawn.toStdString();
      EXPECT_EQ(s.label->fittedFont().pixelSize(), 15);
    }
  }
}

TEST_F(LegibilityTest, AGridOrPageLeftAsAnotherWindowHadItFails) {
  using lintel::testing::detail::GridsAsOpened;
  using lintel::testing::detail::ResizedForPicture;
  struct GridCase {
    const char* what;
    QSize window;
    QRect grid;
    double side;
    int count;
    const char* fault;  // empty: passes
    double spacing = 10, inset = 5;  // between items; the sides' section inset
  };
  const GridCase grids[] = {
      {"a grid that fills its window", {1280, 1024}, {0, 0, 1280, 1024}, 80, 40, ""},
      {"a grid left at a phone's width in a maximised window", {1280, 1024}, {0, 0, 375, 1024}, 80, 40,
       "collectionView: a band of 910 beside items 80 wide (5 left of them, 910 right, in 1280), and item 4 on the next line"},
      {"a grid of a phone's width centred in a wide window", {1280, 1024}, {452, 0, 375, 1024}, 80, 40, ""},
      {"a grid with fewer items than fit", {1280, 1024}, {0, 0, 375, 1024}, 80, 3, ""},
      {"one item to a line in a grid that fits them", {375, 667}, {0, 0, 375, 667}, 245, 6, ""},
      // Tiles need a gap between them and a margin from the window's edges.
      {"neighbours that touch", {375, 667}, {0, 0, 375, 667}, 91.25, 8, "collectionView: items 0 and 1 touch", 0},
      {"items against the window's edge", {375, 667}, {0, 0, 375, 667}, 80, 8,
       "collectionView: item 0 touches the window's left edge", 10, 0},
      {"a grid without insets inside the window's edges", {375, 667}, {10, 0, 355, 667}, 80, 8, "", 10, 0},
  };
  for (const GridCase& c : grids) {
    SCOPED_TRACE(c.what);
    Squares squares;
    squares.count = c.count;
    QWidget window;
    window.resize(c.window);
    auto* grid = new CollectionView(&window);
    grid->setGeometry(c.grid);
    grid->registerCellClass("square", [] { return new CollectionViewCell; });
    FlowLayout layout;
    layout.itemSize = QSizeF(c.side, c.side);
    layout.minimumInteritemSpacing = c.spacing;
    layout.sectionInset = EdgeInsets{10, c.inset, 10, c.inset};
    grid->setLayout(layout);
    grid->setDataSource(&squares);
    grid->reloadData();
    window.show();
    settle();
    const auto shown = ResizedForPicture::upToDate(&window, "fixture");
    if (*c.fault) {
      ASSERT_FALSE(shown);
      EXPECT_NE(std::string(shown.message()).find(c.fault), std::string::npos) << shown.message();
    } else {
      EXPECT_TRUE(shown) << shown.message();
    }
  }

  // Opened maximised and restored: the items keep the width worked out for the larger window,
  // one to a line with a band beside them narrower than one of them. Against the grid as it
  // was opened at this size, they are sized for another window.
  {
    Squares squares;
    QWidget window;
    window.resize(375, 667);
    auto* grid = new CollectionView(&window);
    grid->setGeometry(window.rect());
    grid->registerCellClass("square", [] { return new CollectionViewCell; });
    grid->setDataSource(&squares);
    FlowLayout layout;
    layout.itemSize = QSizeF(87.5, 87.5);  // three to a line at 375
    layout.sectionInset = EdgeInsets{0, 5, 0, 5};
    grid->setLayout(layout);
    window.show();
    settle();
    GridsAsOpened::noted().clear();
    GridsAsOpened::record(&window, "gallery");
    std::vector<std::string> faults;
    GridsAsOpened::compare(&window, "gallery", faults);
    EXPECT_TRUE(faults.empty());
    layout.itemSize = QSizeF(249.75, 249.75);  // four to a line at 1024
    grid->setLayout(layout);
    EXPECT_TRUE(ResizedForPicture::upToDate(&window, "gallery"));  // no band fits another item
    GridsAsOpened::compare(&window, "gallery", faults);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find("items 250 wide where, opened at this size, it lays them 88 wide"), std::string::npos)
        << faults[0];
    GridsAsOpened::noted().clear();
  }

  // Pages at 568 x 320: a control below the window, with no scroll view or in one that scrolls
  // only with the wheel, and in a page with the kit's scroll bar.
  enum class Page { Fixed, WheelOnly, KitPage };
  struct PageCase {
    const char* what;
    Page page;
    const char* whole;     // the fault of whole() (empty: none)
    const char* upToDate;  // the fault of upToDate() (empty: none)
  };
  const PageCase pages[] = {
      {"a switch below the window, nothing scrolls", Page::Fixed, "alarmSwitch at 20,400 60 x 30: lies wholly outside the window", ""},
      {"a switch below in a page that scrolls only with the wheel", Page::WheelOnly, "",
       "pageScrollView (568 x 320, 200 more below or above): scrolls only with the wheel, no scroll bar shows and a drag "
       "does not move it; out of sight: alarmSwitch"},
      {"a switch below in a page with the kit's scroll bar", Page::KitPage, "", ""},
  };
  for (const PageCase& c : pages) {
    SCOPED_TRACE(c.what);
    QWidget window;
    window.resize(568, 320);
    QWidget* page = &window;
    if (c.page != Page::Fixed) {
      auto* scroll = new QScrollArea(&window);
      scroll->setObjectName("pageScrollView");
      if (c.page == Page::KitPage) {
        setUpVerticalPage(scroll);
      } else {
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      }
      scroll->setGeometry(window.rect());
      page = new QWidget;
      page->resize(568, 520);
      scroll->setWidget(page);
    }
    auto* toggle = new Switch(page);
    toggle->setObjectName("alarmSwitch");
    toggle->setGeometry(20, 400, 60, 30);
    window.show();
    settle();
    const auto placed = ResizedForPicture::whole(&window, "fixture");
    const auto shown = ResizedForPicture::upToDate(&window, "fixture");
    for (const auto& [result, fault] : {std::pair{placed, c.whole}, std::pair{shown, c.upToDate}}) {
      if (*fault) {
        ASSERT_FALSE(result);
        EXPECT_NE(std::string(result.message()).find(fault), std::string::npos) << result.message();
      } else {
        EXPECT_TRUE(result) << result.message();
      }
    }
  }
}

// What the check reads where it used to look away: a field that cannot be edited or focused is
// read as a label (what it cuts stays cut); a text whose colour shows nowhere is left unread only
// under a backdrop or while it fades, and is read at the strength it is drawn at otherwise; a
// neighbour over a part of a text hides that part; a box that holds text lets nothing behind it
// read through.
TEST_F(LegibilityTest, ReadsWhatNoBackdropOrPopUpHides) {
  setLanguage("en");
  const QString name = "MMMMMMMMMMMMMMMMM1";
  enum Over { Nothing, Dim, HalfUnderPicture, Fading, TextBox, OpaqueTextBox, UnderBar, UnderBarInKey };
  struct Case {
    const char* what;
    bool field;         // the text in a line edit (else a label)
    bool editable;      // the field can be edited and focused
    double strength;    // the label's alpha
    Over over;
    const char* expected;  // empty: legible
  };
  const Case cases[] = {
      {"a read-only field showing the end of a long name", true, false, 1, Nothing,
       "a field that cannot be edited or focused loses its start"},
      {"the same field where the user can edit it (it scrolls)", true, true, 1, Nothing, ""},
      {"a text at half strength", false, false, 0.5, Nothing, "drawn at 50 % of its strength"},
      {"the same text under a dimmed backdrop", false, false, 0.5, Dim, ""},
      {"the same text fading in", false, false, 0.5, Fading, ""},
      {"a label half under a picture beside it", false, false, 1, HalfUnderPicture, "covered by sidePicture over"},
      {"a label under a translucent box that holds text", false, false, 1, TextBox, "reads through messageBox"},
      {"a label under an opaque box that holds text", false, false, 1, OpaqueTextBox, ""},
      {"a label wholly under a button's opaque face beside it (a bar over a call's buttons)", false, false, 1, UnderBar,
       "covered by talkBar over 100 %"},
      {"a key's title wholly under a button's opaque face beside the key", false, false, 1, UnderBarInKey,
       "covered by the control talkBar"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Screen s(Qt::white, Qt::black, c.field ? "Name" : "Living room", 200);
    QWidget* text = s.label;
    if (c.field) {
      auto* field = new QLineEdit(s.backdrop);
      field->setObjectName("nameField");
      field->setGeometry(10, 80, 120, 30);
      field->setFrame(false);
      QFont f = field->font();
      f.setPixelSize(15);
      field->setFont(f);
      field->setText(name);  // the cursor at its end, as after setText
      field->setReadOnly(!c.editable);
      field->setFocusPolicy(c.editable ? Qt::StrongFocus : Qt::NoFocus);
      field->show();
      text = field;
    }
    if (c.strength < 1) setAlpha(text, c.strength);
    AnimationId fade = 0;
    if (c.over == Fading) fade = animate(5, {animateAlpha(text, 1)});
    if (c.over == Dim) {
      auto* dim = new View(&s.window);
      dim->setObjectName("dimmedBackdrop");
      dim->setGeometry(s.window.rect());
      dim->setBackgroundColor(QColor(0, 0, 0, 102));
      dim->show();
    }
    if (c.over == HalfUnderPicture) {
      auto* picture = new ImageView(s.backdrop);
      picture->setObjectName("sidePicture");
      const QRect label = s.label->geometry();
      picture->setGeometry(label.center().x(), label.y(), label.width() / 2, label.height());
      QPixmap square(30, 30);
      square.fill(Qt::darkGreen);
      picture->setImage(square);
      picture->setContentMode(ImageView::ScaleToFill);
      picture->show();
    }
    if (c.over == UnderBarInKey) {
      auto* key = new Button(s.backdrop);
      key->setObjectName("soundOffKey");
      key->setGeometry(s.label->geometry());
      s.label->setParent(key);
      s.label->setGeometry(key->rect());
      s.label->show();
      key->show();
    }
    if (c.over == UnderBar || c.over == UnderBarInKey) {
      auto* bar = new Button(s.backdrop);
      bar->setObjectName("talkBar");
      bar->setGeometry(QRect(s.label->mapTo(s.backdrop, QPoint(0, 0)), s.label->size()).adjusted(-4, -4, 4, 4));
      bar->setBackgroundColor(QColor(0x33, 0x99, 0xff));
      bar->show();
    }
    if (c.over == TextBox || c.over == OpaqueTextBox) {
      auto* box = new View(&s.window);
      box->setObjectName("messageBox");
      box->setGeometry(0, 20, 240, 80);
      box->setBackgroundColor(c.over == TextBox ? QColor(255, 255, 255, 200) : QColor(Qt::white));
      auto* message = new Label("Upgrading", box);
      message->setObjectName("messageLabel");
      message->setGeometry(10, 0, 200, 20);
      message->setTextColor(Qt::black);
      box->show();
    }
    settle();
    const auto r = legible(&s.window, "fixture");
    if (fade) cancelAnimation(fade);
    if (std::string(c.expected).empty()) {
      EXPECT_TRUE(r) << r.message();
    } else {
      ASSERT_FALSE(r);
      EXPECT_NE(std::string(r.message()).find(c.expected), std::string::npos) << r.message();
    }
  }
}

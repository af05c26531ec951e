// The legibility check itself (support/legibility.h), on a small screen: a label over a
// coloured view, a kit button with a picture, a switch in a row.
#include <QPainter>

#include "platform/strings.h"
#include "platform/ui/controls.h"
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
      {"the kit's label elides", white, black, "Front door lock of the house", 60, "zh-Hans", ""},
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

TEST_F(LegibilityTest, ElidedTextsPassAndWidgetsCutByTheirRowFail) {
  // The kit's shrinking label elides what still does not fit at its least size: legible.
  // (A label that shrinks below 9 points would not be.)
  Screen elided(Qt::white, Qt::black, "Front door lock of the house", 60);
  elided.label->setAdjustsFontSizeToFitWidth(true);
  settle();
  EXPECT_TRUE(legible(&elided.window, "fixture"));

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

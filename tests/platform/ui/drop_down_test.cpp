// The kit's drop-down lists (platform/ui/drop_down.h) and the screenshots' check that a shown
// list lies beside its field (support/drop_downs.h).
#include <QLineEdit>

#include "platform/ui/controls.h"
#include "platform/ui/drop_down.h"
#include "platform/ui/window.h"
#include "support/drop_downs.h"
#include "support/ui_test.h"

using namespace lintel::platform;
using lintel::testing::dropDownBesideItsField;
using lintel::testing::dropDownsBesideTheirFields;
using lintel::testing::UiTest;

namespace {

class DropDownTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window = std::make_unique<Window>();
    window->resize(375, 667);
    window->makeKeyAndVisible();
    screen = new View;
    screen->setObjectName(QStringLiteral("screen"));
    screen->setBackgroundColor(Qt::white);
    screen->setGeometry(0, 64, 375, 603);
    window->addSubview(screen);
    field = new Button(screen);
    field->setObjectName(QStringLiteral("field"));
    field->setTitle(QStringLiteral("00"));
    field->setGeometry(40, 100, 90, 40);
    field->show();
    list = new View(screen);
    list->setObjectName(QStringLiteral("list"));
    list->setBackgroundColor(Qt::lightGray);
    list->hide();
    settle();
  }
  void TearDown() override {
    window.reset();
    UiTest::TearDown();
  }
  std::unique_ptr<Window> window;
  View* screen = nullptr;
  Button* field = nullptr;
  View* list = nullptr;
};

}  // namespace

// Below the field where the room takes the list, else above, else the larger side shortened;
// as wide as the field, moved sideways into the room; never over the field.
TEST(DropDownFrame, BesideItsFieldInTheRoom) {
  const QRect room(0, 0, 300, 400);
  struct Case {
    const char* what;
    QRect field;
    int wanted;
    QRect frame;
  } cases[] = {
      {"room below", {10, 50, 80, 40}, 176, {10, 90, 80, 176}},
      {"room above only", {10, 300, 80, 40}, 176, {10, 124, 80, 176}},
      {"neither: the larger side, below", {10, 150, 80, 40}, 300, {10, 190, 80, 210}},
      {"neither: the larger side, above", {10, 250, 80, 40}, 300, {10, 0, 80, 250}},
      {"sticking out on the right", {260, 50, 80, 40}, 100, {220, 90, 80, 100}},
      {"field above the room (a bar's title)", {0, -44, 150, 44}, 100, {0, 0, 150, 100}},
  };
  for (const Case& c : cases) {
    const QRect frame = dropDownFrame(c.field, c.wanted, room);
    EXPECT_EQ(frame, c.frame) << c.what;
    EXPECT_FALSE(frame.intersects(c.field)) << c.what;
    EXPECT_TRUE(room.contains(frame)) << c.what;
  }
}

// A shown list follows its field as the field moves and the window changes size, and closes
// where its field goes out of sight.
TEST_F(DropDownTest, AListFollowsItsFieldAndClosesWhereItGoes) {
  int closed = 0;
  showDropDown(list, field, 4 * 44, [&] {
    ++closed;
    list->hide();
  });
  ASSERT_TRUE(list->isVisible());
  EXPECT_EQ(list->geometry(), QRect(40, 140, 90, 176));
  EXPECT_EQ(dropDownFieldOf(list), field);
  EXPECT_TRUE(dropDownsBesideTheirFields(window.get(), "opened"));
  // The field low in the screen: the list goes above it.
  field->move(40, 500);
  settle();
  EXPECT_EQ(list->geometry(), QRect(40, 324, 90, 176));
  EXPECT_TRUE(dropDownsBesideTheirFields(window.get(), "moved"));
  // A window too low for either side: the larger one, shortened.
  field->move(40, 150);
  window->resize(568, 320);
  screen->setGeometry(0, 64, 568, 256);
  settle();
  EXPECT_EQ(list->geometry(), QRect(40, 0, 90, 150));
  EXPECT_TRUE(dropDownsBesideTheirFields(window.get(), "low window"));
  EXPECT_EQ(closed, 0);
  // The field out of the window: the list closes.
  field->move(40, 400);
  settle();
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(list->isVisible());
}

// The check fails a list over its own field, one outside the window, and one whose field is out
// of sight.
TEST_F(DropDownTest, TheCheckFailsAListOverItsFieldOrOutOfTheWindow) {
  list->show();
  list->setGeometry(40, 105, 90, 176);  // over 35 of the field's 40 points
  auto over = dropDownBesideItsField(list, field, window.get());
  EXPECT_FALSE(over);
  EXPECT_NE(std::string(over.message()).find("covers 35 of the 40 points"), std::string::npos) << over.message();
  list->setGeometry(40, 500, 90, 176);  // below the window's edge
  auto outside = dropDownBesideItsField(list, field, window.get());
  EXPECT_FALSE(outside);
  EXPECT_NE(std::string(outside.message()).find("outside the window"), std::string::npos) << outside.message();
  list->setGeometry(40, 140, 90, 176);
  EXPECT_TRUE(dropDownBesideItsField(list, field, window.get()));
  // Placed by hand against the window's left edge, 2 points from it: nearer than the kit's
  // margin; 4 points in passes.
  field->move(2, 100);
  list->setGeometry(2, 140, 90, 176);
  auto edge = dropDownBesideItsField(list, field, window.get());
  EXPECT_FALSE(edge);
  EXPECT_NE(std::string(edge.message()).find("(4 points inside its edges"), std::string::npos) << edge.message();
  field->move(4, 100);
  list->setGeometry(4, 140, 90, 176);
  EXPECT_TRUE(dropDownBesideItsField(list, field, window.get()));
  field->move(40, 700);  // below the window's edge
  auto unseen = dropDownBesideItsField(list, field, window.get());
  EXPECT_FALSE(unseen);
  EXPECT_NE(std::string(unseen.message()).find("not in sight"), std::string::npos) << unseen.message();
}

// A button that takes no focus acts on the first click while a field is being edited: the press
// ends the edit and the click goes on.
TEST_F(DropDownTest, AButtonActsOnTheFirstClickWhileAFieldIsEdited) {
  auto* edit = new QLineEdit(screen);
  edit->setGeometry(40, 300, 200, 40);
  edit->show();
  field->setFocusPolicy(Qt::NoFocus);
  int clicks = 0;
  QObject::connect(field, &Button::touchUpInside, [&] { ++clicks; });
  QApplication::setActiveWindow(window.get());
  lintel::testing::windowClick(edit);
  ASSERT_TRUE(edit->hasFocus());
  lintel::testing::windowClick(field);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(edit->hasFocus());
}

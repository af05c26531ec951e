// The users of a lock: the list from the users file, the edit screen's save and delete, read
// back with Python's plistlib.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "MainInterface/DetailViewControllers/DoorLock/DoorLockUserManagerViewController.h"
#include "MainInterface/DetailViewControllers/DoorLock/LockRecordText.h"
#include "MainInterface/DetailViewControllers/DoorLock/UserEditingViewController.h"
#include "lock_screens_stage.h"
#include "platform/qt/localized_text.h"
#include "support/name_room.h"
#include "support/screen_checks.h"
#include "support/ui_test.h"

using lintel::platform::Button;
using namespace locktest;

namespace {

class LockUsersTest : public LockScreensTest {
 protected:
  // The device is set before the push, so the screen knows its lock when it appears. Each call
  // builds a new list screen and points users at it.
  void openUsers() {
    users = new DoorLockUserManagerViewController;
    users->setCurrentDeviceInfo(lock);
    push(users);
  }
  // (left, right) of every row.
  std::vector<std::pair<QString, QString>> rows() {
    std::vector<std::pair<QString, QString>> out;
    auto* table = users->userTableView();
    for (int i = 0; i < table->numberOfRowsInSection(0); ++i) {
      // The cast is unchecked: it relies on every row of this table being a DoorLockUserCell.
      auto* cell = static_cast<DoorLockUserCell*>(table->cellForRowAtIndexPath({0, i}));
      out.emplace_back(cell->userNameLabel()->text(), cell->userNickNameLabel()->text());
    }
    return out;
  }
  // Taps row `row` and lets the edit screen slide in.
  UserEditingViewController* edit(int row) {
    auto* cell = users->userTableView()->cellForRowAtIndexPath({0, row});
    lintel::testing::windowClick(cell);
    // The wait has to come before the top screen is read, as the tap only starts the slide.
    advance(400);
    // Gives null when the tap did not bring up an editor, so callers assert on the result before
    // using it.
    return qobject_cast<UserEditingViewController*>(nav->topViewController());
  }
  // Parsing the file outside the app's own code means that a fault shared by its writer and reader
  // cannot hide here.
  QJsonValue usersFile() { return readByPython(DoorLockTools::usersFilePath(lock->uId())); }

  // Null until openUsers() has run; rows() and edit() both need it.
  DoorLockUserManagerViewController* users = nullptr;
};

TEST_F(LockUsersTest, UsersAreListedByNumber) {
  // Saved as 10, 2, 1 to tell the orders apart: sorting the numbers as text would put 10 before 2,
  // and keeping the order of saving would put it first.
  saveLockUser(*lock, "10", "Tenant");
  saveLockUser(*lock, "2", lintel::doorlock::defaultLockUserNickname("2"));
  saveLockUser(*lock, "1", "Grandma");
  openUsers();
  using Row = std::pair<QString, QString>;
  EXPECT_EQ(rows(), (std::vector<Row>{{"1号用户", "Grandma"}, {"2号用户", "2号用户"}, {"10号用户", "Tenant"}}));
  EXPECT_EQ(nav->navigationBar()->titleWidget()->property("text").toString(), text("DoorLockUserManager"));
  EXPECT_TRUE(lintel::testing::shownInside(find<QWidget>("nickNameLabel"), window.get()));
  lintel::testing::screenshot(window.get(), "lock_users");
}

// A nickname takes its row from one gap beside the user's number to 20 points before the row's end,
// at 320, 375 and maximised: drawn whole where that holds it, else keeping both its ends.
TEST_F(LockUsersTest, ANicknameTakesTheRowBesideTheNumber) {
  // The two nicknames differ only in their last character, so shortening that dropped the end
  // would make the rows look alike. The comparison of the drawn texts below depends on this.
  saveLockUser(*lock, "1", "WWWWWWWWWWWWWWWWW1");
  saveLockUser(*lock, "2", "WWWWWWWWWWWWWWWWW2");
  openUsers();
  for (QSize size : lintel::testing::kNameRoomSizes) {
    window->resize(size);
    settle();
    QStringList drawn;
    for (int r = 0; r < 2; ++r) {
      auto* cell = static_cast<DoorLockUserCell*>(users->userTableView()->cellForRowAtIndexPath({0, r}));
      ASSERT_NE(cell, nullptr);
      const lintel::platform::Label* number = cell->userNameLabel();
      const lintel::platform::Label* nick = cell->userNickNameLabel();
      SCOPED_TRACE(testing::Message() << size.width() << " " << number->text().toStdString());
      EXPECT_EQ(number->drawnText(), number->text());
      // QRect::right() is x + width - 1, so the + 1 gives the true edge before the gap of 8 is
      // added.
      EXPECT_EQ(nick->x(), number->geometry().right() + 1 + 8);  // one gap
      EXPECT_EQ(nick->geometry().right() + 1, cell->width() - 20);
      EXPECT_TRUE(lintel::testing::nameReadsInItsRoom(nick));
      drawn << nick->drawnText();
    }
    EXPECT_NE(drawn[0], drawn[1]);
    lintel::testing::screenshot(window.get(), QString("lock_users_long_nicknames_%1").arg(size.width()));
  }
  // The loop leaves the window at the last of the sizes, and this check uses that width: the
  // nickname must then be drawn uncut.
  if (!lintel::testing::longNamesPass()) {  // maximised
    auto* cell = static_cast<DoorLockUserCell*>(users->userTableView()->cellForRowAtIndexPath({0, 0}));
    EXPECT_EQ(cell->userNickNameLabel()->drawnText(), "WWWWWWWWWWWWWWWWW1");
  }
}

TEST_F(LockUsersTest, ALockWithoutUsersFileListsNobodyAndDeletingWritesNothing) {
  openUsers();
  // A missing file gives no dictionary at all, which differs from the empty one left after the
  // last user is deleted.
  EXPECT_FALSE(users->userDict().has_value());
  EXPECT_TRUE(rows().empty());
  // There is no row to tap, so the editor is built by hand, with its device and user set before it
  // is pushed.
  auto* screen = UserEditingViewController::initWithUser("3");
  screen->setCurrentDeviceInfo(lock);
  screen->setUserID("3");
  push(screen);
  lintel::testing::tap(find<Button>("cancelButton"));
  advance(400);
  // Deleting a user who was never stored must not create the file as a side effect.
  EXPECT_FALSE(std::filesystem::exists(DoorLockTools::usersFilePath(lock->uId())));
  EXPECT_EQ(nav->topViewController(), users);
}

TEST_F(LockUsersTest, AnEmptyNicknameIsSavedAndShownEmpty) {
  saveLockUser(*lock, "4", "Aunt");
  saveLockUser(*lock, "5", "Uncle");
  openUsers();
  // Rows are ordered by number, so row 0 is user 4.
  UserEditingViewController* screen = edit(0);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->userID(), "4");
  QLineEdit* field = screen->userNickNameTextField();
  EXPECT_EQ(field->text(), "Aunt");
  EXPECT_TRUE(field->hasFocus());
  lintel::testing::screenshot(window.get(), "lock_user_edit");
  EXPECT_TRUE(lintel::testing::shownInside(find<QWidget>("sureButton"), window.get()));
  field->selectAll();
  QTest::keyClick(field, Qt::Key_Backspace);
  lintel::testing::tap(find<Button>("sureButton"));
  advance(400);
  EXPECT_EQ(nav->topViewController(), users);
  // Saving an empty nickname keeps the user's key with an empty string; it neither removes the
  // user nor touches user 5.
  EXPECT_EQ(usersFile(), (QJsonObject{{"4", ""}, {"5", "Uncle"}}));
  using Row = std::pair<QString, QString>;
  // The empty nickname is shown as it is, without falling back to the default "4号用户" in the right
  // column.
  EXPECT_EQ(rows(), (std::vector<Row>{{"4号用户", ""}, {"5号用户", "Uncle"}}));
}

TEST_F(LockUsersTest, DeletingTheOnlyUserLeavesAnEmptyFileAndNoRows) {
  saveLockUser(*lock, "7", "Nanny");
  openUsers();
  ASSERT_NE(edit(0), nullptr);
  lintel::testing::tap(find<Button>("cancelButton"));
  advance(400);
  EXPECT_EQ(nav->topViewController(), users);
  // The file stays behind as an empty dictionary rather than being removed.
  EXPECT_EQ(usersFile(), QJsonObject{});
  EXPECT_TRUE(rows().empty());
}

TEST_F(LockUsersTest, ADoubleClickOnSaveOrDeleteLeavesOnlyTheEditor) {
  saveLockUser(*lock, "6", "Niece");
  openUsers();
  // Taken with the list on top, so a return to this depth shows that exactly one screen was
  // popped.
  const std::size_t depth = nav->viewControllers().size();
  // Save has to come first: delete removes the only user, and then there would be no row left to
  // open.
  for (bool save : {true, false}) {
    SCOPED_TRACE(save);
    UserEditingViewController* screen = edit(0);
    ASSERT_NE(screen, nullptr);
    Button* button = save ? screen->sureButton() : screen->cancelButton();
    // The double click goes to the window at the button's position, not to the button itself, so
    // the second press lands on whatever takes input there by then. If it popped again, the list
    // would go too.
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, lintel::testing::windowPoint(button));
    advance(400);
    EXPECT_EQ(nav->topViewController(), users);
    EXPECT_EQ(nav->viewControllers().size(), depth);
  }
  EXPECT_EQ(usersFile(), QJsonObject{});
}

TEST_F(LockUsersTest, BackChangesNothingAndARenameShowsOnReturn) {
  saveLockUser(*lock, "8", "Cousin");
  openUsers();
  UserEditingViewController* screen = edit(0);
  ASSERT_NE(screen, nullptr);
  // The typed text is added to the field but never saved, so leaving with the back button must
  // drop it from both the file and the row.
  QTest::keyClicks(screen->userNickNameTextField(), " typed");
  lintel::testing::tap(find<Button>("comeBackButton"));
  advance(400);
  EXPECT_EQ(usersFile(), (QJsonObject{{"8", "Cousin"}}));
  using Row = std::pair<QString, QString>;
  EXPECT_EQ(rows(), (std::vector<Row>{{"8号用户", "Cousin"}}));

  screen = edit(0);
  ASSERT_NE(screen, nullptr);
  // Clears the old nickname first, so that the field holds just the typed text with its leading
  // and trailing spaces.
  screen->userNickNameTextField()->setText(QString());
  QTest::keyClicks(screen->userNickNameTextField(), "  Big Cousin ");
  QTest::keyClick(screen->userNickNameTextField(), Qt::Key_Return);  // closes the keyboard only
  EXPECT_FALSE(screen->userNickNameTextField()->hasFocus());
  EXPECT_EQ(nav->topViewController(), screen);
  lintel::testing::tap(find<Button>("sureButton"));
  advance(400);
  EXPECT_EQ(rows(), (std::vector<Row>{{"8号用户", "  Big Cousin "}}));  // as typed
}

}  // namespace

// The user screens' grey page holds, and the white field and buttons stand out on it.
TEST_F(LockUsersTest, TheUserEditorsFieldAndButtonsStandOnItsGreyPage) {
  saveLockUser(*lock, "4", "Aunt");
  openUsers();
  const QColor grey(216, 216, 216);
  // Grabs the whole window and maps the widget's point into it, so the colour is the one finally
  // seen there, including what a parent paints behind a transparent child.
  const auto pixel = [&](QWidget* w, QPoint p) { return window->grab().toImage().pixelColor(w->mapTo(window.get(), p)); };
  QWidget* page = users->view();
  EXPECT_EQ(pixel(page, QPoint(page->width() / 2, 4)), grey);  // the headings' band, above the table
  UserEditingViewController* screen = edit(0);
  ASSERT_NE(screen, nullptr);
  // A point near the bottom left corner, to show that the grey reaches the page's edges.
  EXPECT_EQ(pixel(screen->view(), QPoint(3, screen->view()->height() - 4)), grey);
  for (QWidget* w : {static_cast<QWidget*>(screen->userNickNameTextField()), find<QWidget>("sureButton"),
                     find<QWidget>("cancelButton")}) {
    ASSERT_NE(w, nullptr);
    SCOPED_TRACE(w->objectName().toStdString());
    // Two pixels in from the left edge at half height, to sample the widget's own background.
    EXPECT_EQ(pixel(w, QPoint(2, w->height() / 2)), QColor(Qt::white));
  }
  lintel::testing::screenshot(window.get(), "lock_user_edit_page");
}

// The editor's heading starts where its field's text does, off the window's edge, and keeps
// that inset on the right too, in the narrowest window and maximised, in both languages.
TEST_F(LockUsersTest, TheEditorsHeadingIsInsetLikeItsFieldsText) {
  // Puts the language back when the test ends, including when a failed ASSERT returns early. It
  // must be created before the first setLanguage(), since it remembers the language current at
  // that moment.
  struct Restore {
    std::string language = lintel::platform::currentLanguage();
    ~Restore() { lintel::platform::setLanguage(language); }
  } restore;
  saveLockUser(*lock, "4", "Aunt");
  for (const char* language : {"zh-Hans", "en"}) {
    lintel::platform::setLanguage(language);
    // The list and editor are built anew after each language change, so their texts are looked up
    // in that language.
    openUsers();
    UserEditingViewController* screen = edit(0);
    ASSERT_NE(screen, nullptr);
    // Ends on 375 x 667, so the screenshot and the next language's screens use that size.
    for (QSize size : {QSize(320, 568), QSize(1280, 1024), QSize(375, 667)}) {
      SCOPED_TRACE(std::string(language) + " " + std::to_string(size.width()) + " x " + std::to_string(size.height()));
      window->resize(size);
      settle();
      lintel::platform::Label* heading = screen->userNickNameLabel();
      QLineEdit* field = screen->userNickNameTextField();
      ASSERT_TRUE(heading && field);
      EXPECT_EQ(heading->text(), lintel::platform::text("userNickName"));
      // Where the heading's words are drawn, and where the field's text starts.
      const QFontMetrics fm(heading->fittedFont());
      // Measures the words rather than the label's frame: the same font, alignment and contents
      // rectangle as the label give the place where the text falls inside it.
      const QRect words = fm.boundingRect(heading->contentsRect(), int(heading->alignment()), heading->drawnText());
      const int left = heading->mapTo(window.get(), words.topLeft()).x();
      const int right = heading->mapTo(window.get(), words.topRight()).x();
      // With the cursor at position 0, the middle of its rectangle marks where the field's text
      // begins. The comparison allows 4 points, as the cursor has a width of its own.
      field->setCursorPosition(0);
      const int fieldText = field->mapTo(window.get(), field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center()).x();
      EXPECT_GE(left, 20) << "the heading's words start at x " << left;
      EXPECT_NEAR(left, fieldText, 4) << "the field's text starts at x " << fieldText;
      EXPECT_LE(right, window->width() - 20);
      EXPECT_EQ(heading->drawnText(), heading->text());
    }
    lintel::testing::screenshot(window.get(), QStringLiteral("lock_user_edit_heading_%1").arg(language));
    // Two pops, first the editor and then the list, take the stack back to where it was before the
    // next language pushes its own pair.
    nav->popViewControllerAnimated(false);
    settle();
    nav->popViewControllerAnimated(false);
    settle();
  }
}

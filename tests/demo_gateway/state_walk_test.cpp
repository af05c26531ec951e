// The state walk: the real application against the demo household (demo_app_fixture.h), walked
// by a pass that reaches the states itself. From a tab of the hub (in normal or manager mode)
// it presses every control that shows and takes a press (buttons, switches, rows, tiles,
// segments, keys, fields, typed into after the press; a long press where a control has one),
// depth first, through the window at window coordinates, and notes each state it reaches: the
// screen on top (its class) and the pop-ups over it (alerts, sheets, menus, drop-downs,
// keypads, panels, toasts: each a new view that covers controls the press left reachable).
// States of one screen class and one set of pop-ups count once (per mode), under the title the
// screen opened with, the alert's title and the menu's name (the household's names and a
// counter such as "1/2" left out). Rows and tiles of one kind are left once two of them led to
// no screen class or pop-up not seen before, and so is a family of five or more controls side by
// side (a remote's keys, a menu's items) once two of them led to no new state.
// In each new state it runs every check of the screen passes (lintel::testing::screenshot) with
// the window at the walk's size and then resized to each other size while the state shows; then
// it goes back (Back, Cancel, Close, an alert's first button, Escape, a touch beside the pop-up;
// when none brings the state before back, or the screen came back under another title, the
// application is started anew and the presses that led there are made again) and goes on. A
// state that moves on by itself (a learning the demo answers) is walked from the state it went
// to, or noted and checked where the walk finds it on its way back (and walked from there when it
// is a screen of a class not seen before: a learned key's result).
//
// StateWalkInOneRun (what the CTest entries run, a part each, state_walk_parts.sh): every tab of
// a mode (or the tabs LINTEL_WALK_TABS names; LINTEL_WALK_INFRARED=only or without takes the
// device tab's transponder tile alone or leaves it) in one program run, a state reached from an earlier tab not walked
// again; each new state is also opened at one other size (the press that brought it made again
// with the window at that size; the sizes in turn). StateWalk.ReachesEveryStateAndChecksIt/<tab>:
// one tab alone, walked a second time with the window opened at one other size. The cost of each
// part is printed at the end.
//
// A door viewer rings (as scripts/ring rings it) from the viewer tab, so the ring panel and the
// call screen are walked too. With LINTEL_LONG_NAMES=1 every name of the household is at the
// longest the application accepts (support/long_names.h) before the login.
//
// Each run writes the states it reached to LINTEL_WALK_RECORDS (a folder) when set;
// StateWalkCoverage reads them all and fails on a screen class of the application that no run
// reached (the list below, with the reason for each one left out).
//
// The double-press step (on in StateWalkInOneRun unless LINTEL_WALK_PRESSES=single; in the
// one-tab walk with LINTEL_WALK_PRESSES=double): a control whose press led somewhere or reached
// the demo (the first of its kind in a state) is pressed again there and then, twice within
// 100 ms and three times, and the step fails where one action brought more than one screen,
// more than one pop-up, a call screen left without its call, more than one call, learning,
// login, save or upgrade at the demo, or a learning or save at the gateway that one press of the
// control does not send (a later click on what the first one uncovered). Keys, switches and
// steppers are left out, by kind.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextStream>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Common/MessageTips.h"
#include "Common/ZqSettingAlertView.h"
#include "MainInterface/DetailViewControllers/Automation/LYSegmentView.h"
#include "MainInterface/DetailViewControllers/Device/EquipListCell.h"
#include "MainInterface/DetailViewControllers/IR/Data/IRDeviceInformation.h"
#include "MainInterface/DetailViewControllers/IR/Data/IRTransponderStore.h"
#include "MainInterface/DetailViewControllers/DoorLock/KeyBoardView.h"
#include "demo_app_fixture.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/backdrop.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/controls.h"
#include "platform/ui/drop_down.h"
#include "platform/ui/fading.h"
#include "platform/ui/gestures.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/table_view.h"
#include "platform/ui/window.h"
#include "app/QtTranslations.h"
#include "support/long_names.h"
#include "support/outside_services.h"

namespace {

namespace ui = lintel::platform;

// LINTEL_WALK_TRACE=1: each press, each way back and each new start, as the walk makes them.
bool tracing() {
  static const bool on = [] {
    const char* v = std::getenv("LINTEL_WALK_TRACE");
    return v && *v && std::string(v) != "0";
  }();
  return on;
}
void trace(const std::string& line) {
  if (!tracing()) return;
  std::printf("trace: %s\n", line.c_str());
  std::fflush(stdout);
}

QString localized(const char* key) { return QString::fromStdString(lintel::platform::localizedString(key)); }

// The sizes every state is checked at; the walk opens its window at the first of them.
const QSize kWalkSize(375, 667);
// What the walk types into a field it presses (a name, a number, a wrong password alike).
const QString kTyped = QStringLiteral("1234");
const std::vector<QSize> kSizes = {{375, 667}, {320, 568}, {568, 280}, {375, 900}, {1280, 400}};

// The screen classes of the application a user reaches, and those left out with the reason.
// (A screen is known by its class's meta-object: the remotes matched by brand, of a television,
// a DVD player, a set-top box, an IP set-top box, a fan and a projector, are one class,
// IRMatchRemoteViewController, built by a constructor of each kind; the walk reaches each kind
// it can from its own brand list, a state under its own title.)
const std::vector<const char*> kScreenClasses = {
    "AboutViewController", "AddDeviceToSceneViewController", "AddLinkedViewController", "AlarmInfoViewController",
    "BindSceneSwitchDeviceViewController", "DeviceHistoryViewController", "DeviceManageViewController",
    "DeviceViewController", "DiviradDetailViewController", "DoorLockUserManagerViewController",
    "EditSceneIRDeviceBtnViewController", "EditTimerViewController", "GroupColorPicker", "GroupEditViewController",
    "GroupShowViewController", "GroupViewController", "HelpHtmlViewController", "IRAddDeviceViewController",
    "IRDeviceViewController", "IRMatchAirConditionViewController", "IRMatchRemoteViewController",
    "IRMatchTrademarkViewController", "IRStudyAirConditionViewController", "IRStudyDVDViewController",
    "IRStudyELampViewController", "IRStudyFanViewController", "IRStudyProjectorViewController",
    "IRStudySetTopBoxViewController", "IRStudySuccessViewController", "IRStudyTelevisionViewController",
    "IRStudyTheCustomViewController", "LockHistoryViewController", "PicShowController", "PushSetViewController",
    "SceneEditViewController", "SceneIRBtnViewController", "SceneIRDevViewController", "SceneViewController",
    "SelectMainItemViewController", "SensorAlertViewController", "SensorInformationViewController",
    "SetDeviceTimerViewController", "SettingChooseViewController", "ShowGatewayIRDataViewController",
    "ShowIRDevicesViewController", "ShowLinkedViewController", "ShowSceneTimerViewController",
    "SingleDeviceColorPicker", "SnapshotViewController", "TheDoorLockViewController", "UserEditingViewController",
    "VideoPlayViewController", "VisitorlogViewController", "YKAddDeviceViewController", "YKDiviradViewController",
    "YKVideoCallController",
};
// Left out: the reason each is not reached by the walk (a case of its own program takes it).
const std::map<std::string, const char*> kLeftOut = {
    {"ViewController", "the login screen: the walk starts logged in, and a log out ends it (demo_app_tests logs in)"},
    {"RCodeScannerViewController", "the login screen's QR scanner: before the login (login_screen_tests)"},
    {"InstructionsViewController", "the login screen's first-run pages: before the login (login_screen_tests)"},
    {"HelpInfoViewController",
     "the login screen's help: before the login (login_screen_tests); the About tab's menu that would open it "
     "too is shown by no control"},
    {"IRSceneViewController", "the infrared rooms: no screen of the application opens it (rooms_test)"},
    {"IRAddSceneViewController", "a new infrared room: only the infrared rooms open it (rooms_test)"},
    {"DoorLockHistoryViewController",
     "no screen of the application opens it: the lock's records open in LockHistoryViewController "
     "(lock_history_screen_test)"},
};

// ---- what takes a press ----------------------------------------------------------------------

template <class T>
bool hasChild(const QWidget* w) {
  for (QObject* o : w->children())
    if (qobject_cast<T*>(o)) return true;
  return false;
}

bool takesAPress(const QWidget* w) {
  if (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const ui::TableViewCell*>(w) ||
      qobject_cast<const ui::CollectionViewCell*>(w) || qobject_cast<const QLineEdit*>(w) ||
      qobject_cast<const LYOneItemView*>(w))
    return true;
  return hasChild<ui::TapGestureRecognizer>(w) || hasChild<ui::LongPressGestureRecognizer>(w);
}

// The control a press at that widget reaches (itself or its nearest parent that takes a press).
QWidget* pressedBy(QWidget* hit, QWidget* window) {
  for (QWidget* w = hit; w && w != window; w = w->parentWidget())
    if (takesAPress(w)) return w;
  return nullptr;
}

QString ownTextOf(const QWidget* w) {
  if (auto* b = qobject_cast<const ui::Button*>(w)) return b->currentTitle();
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
  if (auto* f = qobject_cast<const QLineEdit*>(w)) return f->placeholderText();
  for (const QLabel* l : w->findChildren<QLabel*>())
    if (l->isVisible() && !l->text().isEmpty()) return l->text();
  return {};
}
// A control's words; for one without (a tile's picture button), its tile's name.
QString textOf(const QWidget* w) {
  const QString own = ownTextOf(w);
  if (!own.isEmpty() || qobject_cast<const QLineEdit*>(w) || !w->parentWidget()) return own;
  for (const QLabel* l : w->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
    if (l->isVisible() && !l->text().isEmpty()) return l->text();
  return {};
}

// The words that name a control in its id: a tile by its device (names may be alike, and
// tiles come in another order after a new start); a long text by both its ends (the longest
// names differ only at one end).
QString idText(const QWidget* w) {
  if (auto* tile = qobject_cast<const ModeItemView*>(w->parentWidget()); tile && tile->butt() == w && tile->theDeviceInfo())
    return QStringLiteral("device %1").arg(tile->theDeviceInfo()->uId());
  const QString t = textOf(w);
  return t.size() > 24 ? t.left(12) + QStringLiteral("...") + t.right(12) : t;
}

// The controls of one class side by side in one view: a remote's keys, a menu's items, a
// keypad's digits.
std::string familyOf(const QWidget* w) {
  const QWidget* parent = w->parentWidget();
  return std::string(w->metaObject()->className()) + " in " +
         (parent ? std::string(parent->metaObject()->className()) + "#" + parent->objectName().toStdString() + " " +
                       QString::number(quintptr(parent), 16).toStdString()
                 : std::string("(none)"));
}

// What kind of control: the double-press step leaves out what a user repeats on purpose.
std::string kindOf(const QWidget* w) {
  if (qobject_cast<const ui::Switch*>(w)) return "switch";
  for (const QWidget* p = w; p; p = p->parentWidget())
    if (qobject_cast<const KeyBoardView*>(p)) return "key";
  if (qobject_cast<const QLineEdit*>(w)) return "field";
  if (qobject_cast<const ui::TableViewCell*>(w)) return "row";
  if (qobject_cast<const ui::CollectionViewCell*>(w)) return "tile";
  if (qobject_cast<const LYOneItemView*>(w)) return "segment";
  const QString name = w->objectName();
  if (name.contains("Segment") || name.contains("segment")) return "segment";
  if (name.contains("plus", Qt::CaseInsensitive) || name.contains("minus", Qt::CaseInsensitive) ||
      name.contains("stepper", Qt::CaseInsensitive) || name.contains("increase", Qt::CaseInsensitive) ||
      name.contains("decrease", Qt::CaseInsensitive))
    return "stepper";
  return "button";
}

// The kind of device a control's row or tile stands for ("" for a control of no device).
std::string deviceKindBehind(const QWidget* w) {
  for (const QWidget* p = w; p; p = p->parentWidget()) {
    std::shared_ptr<DeviceInfo> d;
    if (auto* row = qobject_cast<const EquipListCell*>(p)) d = row->currentDeviceInfo();
    if (auto* tile = qobject_cast<const ModeItemView*>(p)) d = tile->theDeviceInfo();
    if (d) return " (device kind " + std::to_string(d->deviceId()) + ")";
  }
  return {};
}

bool insideACell(const QWidget* w) {
  for (const QWidget* p = w; p; p = p->parentWidget())
    if (qobject_cast<const ui::TableViewCell*>(p) || qobject_cast<const ui::CollectionViewCell*>(p)) return true;
  return false;
}

// A name for a pop-up: its class, and its object name or its nearest parent's.
std::string popUpName(const QWidget* w) {
  std::string name = w->metaObject()->className();
  for (const QWidget* p = w; p && !p->isWindow(); p = p->parentWidget())
    if (!p->objectName().isEmpty()) return name + "#" + p->objectName().toStdString();
  return name;
}

// Where the walk's time goes, by part (reported at its end).
std::map<std::string, qint64>& costs() {
  static std::map<std::string, qint64> c;
  return c;
}
class Cost {
 public:
  explicit Cost(const char* part) : part_(part) { t_.start(); }
  ~Cost() { costs()[part_] += t_.elapsed(); }
  Cost(const Cost&) = delete;
  Cost& operator=(const Cost&) = delete;

 private:
  const char* part_;
  QElapsedTimer t_;
};

struct Findings {
  std::string context;  // the state and size being checked
  std::map<std::string, std::vector<std::string>> byState;
};
Findings& findings() {
  static Findings f;
  return f;
}

// Notes each failed expectation under the state the walk was checking.
class FindingsListener : public ::testing::EmptyTestEventListener {
  void OnTestPartResult(const ::testing::TestPartResult& r) override {
    if (!r.failed()) return;
    std::string message = r.message();
    if (message.size() > 1500) message = message.substr(0, 1500) + " ...";
    findings().byState[findings().context.empty() ? std::string("(walk)") : findings().context].push_back(message);
  }
};

}  // namespace

struct WalkCase {
  const char* name;
  int tab;
  bool manager;
  QSize openedAt;  // the second walk's window
};

class StateWalkBase : public DemoApp {
 protected:
  WalkCase case_{};  // the tab and mode walked now
  struct Step {
    std::string control;  // a control's id, or "ring" (the door viewer rings)
    bool longPress = false;
    std::string kind;
    std::string family;  // the controls side by side in one view (a remote's keys, a menu's items)
    std::string group;   // rows and tiles: their kind (of device, for a device's)
  };
  struct Control {
    QPointer<QWidget> w;
    QPoint at;  // in w's coordinates
    std::string id;
    std::string kind;
    bool longPress = false;
    std::string family;
    std::string deviceKind;  // of the device its row or tile stands for (read while it shows)
  };
  struct Reached {
    std::string key;
    std::vector<Step> path;
    QSize openedAt;
    bool manager = false;
  };
  // Whether the state `key` is new to the walk (in the mode walked: a manager's screens show
  // other controls), noting it.
  // A state counts under the title its screen opened with and its alert's title too, the names
  // of the household left out (the question how to add a television is not the one for a fan,
  // and the brand list of the one leads elsewhere than that of the other; the screen of one
  // light is that of another; a list filtered by a press is the list it was). A screen opened
  // from a device's row or tile counts per kind of device (`deviceKind`): one screen class
  // shows each kind's own controls (a scene's step of a colour light has a delay list, that of
  // a device of no known kind a Back only).
  bool firstTime(const std::string& key, const std::string& deviceKind = {}) {
    const std::string mode = case_.manager ? "manager: " : "";
    classNew_ = screensAndPopUps_.insert(mode + key).second;
    return reached_.insert(mode + key + deviceKind + titled()).second;
  }
  std::string titled() {
    QString opened;
    if (ui::ViewController* vc = shownScreen()) {
      auto at = openedTitles_.find(vc);
      if (at == openedTitles_.end() || !at->second.first)
        at = openedTitles_.insert_or_assign(vc, std::pair{QPointer<QObject>(vc), screenTitle()}).first;
      opened = at->second.second;
    }
    QStringList titles{opened};
    for (const ui::AlertView* a : window()->findChildren<ui::AlertView*>())
      if (a->isVisible()) titles << a->title();
    // A menu by its name (a screen's filter menu and its settings menu show on one backing).
    for (const ZqSettingAlertView* m : window()->findChildren<ZqSettingAlertView*>())
      if (m->isVisible() && !m->objectName().isEmpty()) titles << m->objectName();
    QString t = titles.join(QStringLiteral(" / "));
    for (const QString& name : names_)
      if (!name.isEmpty()) t.replace(name, QStringLiteral("<name>"));
    return t.trimmed().isEmpty() ? std::string() : " [" + t.toStdString() + "]";
  }

  void SetUp() override {
    DemoApp::SetUp();
    if (HasFatalFailure()) return;
    ui::setAnimationSpeed(0);
    nameTheHousehold();
    furnishTheInfraredRoom();
  }
  // The transponder's room holds an air conditioner, as after a user matched one: its own
  // screen opens from the room's tile only (the devices added by the walk go with each new
  // start's new home). Its code is none: its keys send nothing, and the screen shows as it is.
  void furnishTheInfraredRoom() {
    auto room = std::make_shared<IRSceneInfo>();
    room->setIRSceneName("SceneName");  // the room the infrared screens make for a transponder without one
    auto conditioner = std::make_shared<IRAirCondition>();
    conditioner->setIRDevName(lintel::testing::longName("Air conditioner"));
    conditioner->setIsCreatedByStudy(false);
    conditioner->setIsStudySuccess(true);
    room->IRSceneDeviceArray().push_back(conditioner);
    const auto uid = demo().gateway().household().transponderUid();
    ASSERT_TRUE(IRTransponderStore(IRTransponderStore::iRUStringForUid(uid)).writeDatasToLocal({room}));
  }
  void TearDown() override {
    letTheHudGo();
    DemoApp::TearDown();
    ui::setAnimationSpeed(1.0);
  }

  // Eight more saved accounts beside the demo's, as on a phone that has reached nine gateways:
  // the account switch offers nine, more than its alert shows at once.
  void moreSettings(lintel::platform::UserDefaults& settings) override {
    lintel::platform::Array accounts = settings.arrayForKey(DetailTabBarViewController::kSavedAccountsKey);
    accounts_.clear();
    for (const char* other : {"bob", "carol", "dave", "erin", "frank", "grace", "heidi", "ivan"}) {
      const std::string name = lintel::testing::longName(other);
      accounts_ << QString::fromStdString(name);
      accounts.push_back(lintel::platform::Value(lintel::platform::Dictionary{
          {"usernamekey", lintel::platform::Value(name)}, {"userpasskey", lintel::platform::Value("p")}}));
    }
    settings.setObject(lintel::platform::Value(std::move(accounts)), DetailTabBarViewController::kSavedAccountsKey);
  }
  // The long-names run: every name of the demo household at the longest accepted.
  void nameTheHousehold() {
    if (lintel::testing::longNamesPass()) {
      demo().gateway().renameAll([](const std::string& n) { return lintel::testing::longName(n); });
      demo().viewers().renameAll(
          [](const QString& n) { return QString::fromStdString(lintel::testing::longName(n.toStdString())); });
    }
    // The names as they are (the longest first: one may hold another), and what the walk types.
    QStringList names{kTyped};
    names << accounts_;
    demo().gateway().renameAll([&](const std::string& n) {
      names << QString::fromStdString(n);
      return n;
    });
    demo().viewers().renameAll([&](const QString& n) {
      names << n;
      return n;
    });
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    names_ = names;
  }

  ui::Window* kit() const { return qobject_cast<ui::Window*>(window()); }

  // The HUD is the process's and its fades end on its views in the window: a window closed
  // while a fade is still due leaves the fade's end nothing to work on. The walk ends a window
  // as a user ends the application, once the HUD has gone (or a while has passed).
  void letTheHudGo() {
    if (!window()) return;
    waitFor([&] { return !shown<QWidget>("hudShade"); }, 8000);
    settle(300);
  }

  // ---- the state ------------------------------------------------------------------------------

  std::string screenClass() const {
    ui::Window* w = kit();
    if (!w || !w->topViewController()) return "(none)";
    return lintel::testing::detail::CoveredScreen::shownClass(w->topViewController());
  }
  // The pop-ups that show now: alerts and sheets, views over the screens, and the views the
  // walk saw cover controls after a press.
  std::vector<std::string> popUps() const {
    std::set<std::string> out;
    ui::Window* w = kit();
    if (!w) return {};
    std::set<const QWidget*> screens;
    if (w->rootViewController() && w->rootViewController()->isViewLoaded()) screens.insert(w->rootViewController()->view());
    for (ui::ViewController* vc : w->presentedViewControllers())
      if (vc->isViewLoaded()) screens.insert(vc->view());
    for (QObject* o : w->children()) {
      auto* c = qobject_cast<QWidget*>(o);
      if (!c || !c->isVisible() || c == w->statusBar() || screens.count(c) || c->width() < 40 || c->height() < 30) continue;
      if (w->liesAboveStatusBar(c)) continue;  // a tip
      out.insert(popUpName(c));
    }
    for (QWidget* c : w->findChildren<QWidget*>()) {
      if (!c->isVisible()) continue;
      if (qobject_cast<ui::AlertView*>(c) || qobject_cast<ui::ActionSheet*>(c) || qobject_cast<KeyBoardView*>(c) ||
          qobject_cast<MessageTipView*>(c) || known_.count(popUpName(c)) || ui::dropDownFieldOf(c))
        out.insert(popUpName(c));
    }
    return {out.begin(), out.end()};
  }
  // The title of the screen on top (its navigation bar's title, or the words of the view shown
  // in its place). A screen that shows another part of itself under another title (the device
  // list filtered by a kind) is not the state it was, though of the same class and pop-ups.
  // A counter in it ("3/12", the remote a matching screen shows) is the screen's place in what
  // it steps through, the same screen with the same controls: it is left out.
  QString screenTitle() const {
    static const QRegularExpression counter(QStringLiteral("\\d+\\s*/\\s*\\d+"));
    return titleOf(shownScreen()).replace(counter, QStringLiteral("#/#"));
  }
  // The screen whose title the navigation bar shows: the one on top of a navigation stack (the
  // tabs of the hub show the hub's); a screen on no stack, itself.
  ui::ViewController* shownScreen() const {
    ui::Window* w = kit();
    if (!w || !w->topViewController()) return nullptr;
    ui::ViewController* vc = w->topViewController();
    ui::ViewController* shown = nullptr;
    for (;;) {
      if (auto* nav = qobject_cast<ui::NavigationController*>(vc); nav && nav->topViewController()) {
        vc = nav->topViewController();
        if (!titleOf(vc).isEmpty()) shown = vc;
      } else if (auto* tab = qobject_cast<ui::TabBarController*>(vc); tab && tab->selectedViewController()) {
        vc = tab->selectedViewController();
      } else {
        break;
      }
    }
    return shown ? shown : vc;
  }
  static QString titleOf(ui::ViewController* vc) {
    if (!vc) return {};
    ui::NavigationItem* item = vc->navigationItem();
    if (!item) return {};
    QString t = item->title();
    if (QWidget* v = item->titleView()) {
      t = ownTextOf(v);
      for (QWidget* c : v->findChildren<QWidget*>())
        if (t.isEmpty() && c->isVisible()) t = ownTextOf(c);
    }
    return t;
  }
  std::string stateKey() const {
    std::string key = screenClass();
    for (const std::string& p : popUps()) key += " + " + p;
    return key;
  }

  // Waits until what a press started has settled: no activity indicator, and the same state
  // at two looks a moment apart.
  void settleAfterPress() {
    Cost cost("settling after a press");
    settle(60);
    checkLoadingBoxes();
    // The loading HUD goes by itself once what it waits for has come: a state is what stays.
    waitFor([&] { return !shown<QWidget>("activityBackdrop") && !shown<QWidget>("hudShade"); }, 8000);
    QElapsedTimer t;
    t.start();
    // A pop-up that leaves by itself goes within the 200 ms the state must stay the same; the
    // ring panel after an answer goes 250 ms after the press, once the call screen shows.
    auto ringPanelLeaving = [&] {
      return shown<QWidget>("ConnectView") && window()->findChild<QWidget*>("YKVideoView") &&
             window()->findChild<QWidget*>("YKVideoView")->isVisible();
    };
    std::string was = stateKey();
    QElapsedTimer same;
    same.start();
    while (t.elapsed() < 4000 && (same.elapsed() < 200 || ringPanelLeaving())) {
      settle(50);
      const std::string now = stateKey();
      if (now != was) same.restart();
      was = now;
    }
  }

  // A loading box goes by itself once what it waits for has come, so no state holds it: its
  // words are read once per text, over the window as it shows then, at the size of the moment.
  void checkLoadingBoxes() {
    auto inABox = [](const QWidget* label) {
      if (label->objectName() == QLatin1String("hudLabel")) return true;
      for (const QWidget* p = label; p; p = p->parentWidget())
        if (p->objectName() == QLatin1String("activityBackdrop")) return true;
      return false;
    };
    for (const char* name : {"messageLabel", "hudLabel"}) {
      for (QWidget* label : window()->findChildren<QWidget*>(QLatin1String(name))) {
        const QString words = textOf(label);
        if (!inABox(label) || !label->isVisible() || words.trimmed().isEmpty() || ui::isFading(label)) continue;
        if (!loadingBoxesRead_.insert(words.toStdString()).second) continue;
        Cost cost("checks");
        const std::string size = sizeText(window()->size());
        findings().context = "the loading box \"" + words.toStdString() + "\", at " + size;
        lintel::testing::screenshot(window(), QString::fromStdString("walk loading box " + words.toStdString() + " " + size));
        ++pictures_;
        findings().context.clear();
      }
    }
  }

  // ---- the controls ---------------------------------------------------------------------------

  static bool inAnAlert(const QWidget* w) {
    for (const QWidget* p = w; p; p = p->parentWidget())
      if (qobject_cast<const ui::AlertView*>(p)) return true;
    return false;
  }
  bool leftAlone(const QWidget* w) const {
    const QString name = w->objectName();
    if (name.startsWith("tabBarItem")) return true;  // the walk is per tab
    if (name == "exitButton") return true;            // leaves manager mode
    for (const QWidget* p = w; p; p = p->parentWidget())
      if (kit() && p == kit()->statusBar()) return true;
    // What ends the walk: a log out, a switch to another account, the viewer unbound.
    static const QStringList words = {localized("logout"), QStringLiteral("退出登录"), QStringLiteral("Log out")};
    const QString text = textOf(w);
    for (const QString& word : words)
      if (!word.isEmpty() && text == word) return true;
    if (inAnAlert(w) && (accounts_.contains(text) || text == QLatin1String(lintel::demo::DemoHousehold::kAccount)))
      return true;
    return skipped_.count(name.toStdString()) > 0;
  }

  std::vector<Control> controls() const {
    std::vector<Control> out;
    QWidget* win = window();
    if (!win) return out;
    // A dialog that is a window of its own (Qt's file chooser) keeps the presses from the
    // application's window while it shows; its own controls are Qt's.
    for (QWidget* c : win->findChildren<QWidget*>())
      if (c->isWindow() && c->isVisible() && c->isModal()) return out;
    const QRect area = win->rect();
    for (QWidget* w : win->findChildren<QWidget*>()) {
      if (!w->isVisible() || !w->isEnabled() || !takesAPress(w) || leftAlone(w)) continue;
      if (confirmsARemoval(w) && !isAWayOut(w)) continue;
      if (w->width() < 4 || w->height() < 4) continue;
      const QPoint candidates[] = {w->rect().center(), QPoint(std::min(12, w->width() / 2), w->height() / 2),
                                   QPoint(std::max(0, w->width() - 12), w->height() / 2),
                                   QPoint(w->width() / 2, std::min(8, w->height() / 2))};
      for (QPoint p : candidates) {
        const QPoint at = w->mapTo(win, p);
        if (!area.contains(at)) continue;
        if (pressedBy(win->childAt(at), win) != w) continue;
        Control c{w, p, {}, kindOf(w), false, familyOf(w), deviceKindBehind(w)};
        out.push_back(c);
        if (hasChild<ui::LongPressGestureRecognizer>(w) ||
            (w->parentWidget() && hasChild<ui::LongPressGestureRecognizer>(w->parentWidget()))) {
          c.longPress = true;
          c.family += " (long press)";
          out.push_back(c);
        }
        break;
      }
    }
    // Ids: class, object name and text, numbered in reading order where they repeat.
    std::sort(out.begin(), out.end(), [&](const Control& a, const Control& b) {
      const QPoint pa = a.w->mapTo(win, a.at), pb = b.w->mapTo(win, b.at);
      return std::make_pair(pa.y(), pa.x()) < std::make_pair(pb.y(), pb.x());
    });
    std::map<std::string, int> seen;
    for (Control& c : out) {
      std::string base = std::string(c.w->metaObject()->className()) + "#" + c.w->objectName().toStdString() + " \"" +
                         idText(c.w).toStdString() + "\"" + (c.longPress ? " (long press)" : "");
      c.id = base + " @" + std::to_string(seen[base]++);
    }
    return out;
  }
  // The controls of the state, those a list shows when scrolled included (each list of the
  // window scrolled through, a page at a time, and put back).
  std::vector<Control> controlsScrolledThrough() {
    Cost cost("scrolling through the lists");
    std::vector<Control> out = controls();
    std::set<std::string> ids;
    for (const Control& c : out) ids.insert(c.id);
    for (const QPointer<QAbstractScrollArea>& a : scrollAreas()) {
      QPointer<QScrollBar> bar = a ? a->verticalScrollBar() : nullptr;
      if (!bar || !a->isVisible() || bar->maximum() <= bar->minimum()) continue;
      const int was = bar->value();
      for (int v = bar->minimum();; v = std::min(bar->maximum(), v + std::max(40, bar->pageStep() * 3 / 4))) {
        bar->setValue(v);
        settle(60);
        for (const Control& c : controls())
          if (ids.insert(c.id).second) out.push_back(c);
        if (!bar || v >= bar->maximum()) break;
      }
      if (!bar) continue;
      bar->setValue(was);
      settle(60);
    }
    return out;
  }
  // The lists of the window, held so that one that goes while the walk scrolls another (a
  // pop-up that closes by itself) is seen gone.
  std::vector<QPointer<QAbstractScrollArea>> scrollAreas() const {
    std::vector<QPointer<QAbstractScrollArea>> out;
    for (QAbstractScrollArea* a : window()->findChildren<QAbstractScrollArea*>()) out.emplace_back(a);
    return out;
  }

  // The control of that id; else, for a control with an object name whose title changed (a
  // menu's button that shows the choice made), the one of that class and name at that place.
  std::optional<Control> find(const std::string& id, bool waitForIt = false) {
    if (std::optional<Control> c = findShown(id)) return c;
    if (std::optional<Control> c = findScrolled(id); c || !waitForIt) return c;
    // Not there yet, on a way the walk went before: a list that a new start fills once its
    // answer has come.
    Cost cost("waiting for a control to come");
    std::optional<Control> c;
    waitFor([&] { return (c = findShown(id)).has_value(); }, 3000);
    return c ? c : findScrolled(id);
  }
  std::optional<Control> findScrolled(const std::string& id) {
    Cost cost("scrolling to a control out of sight");
    // Out of sight in a list: the lists of the window scrolled through, a page at a time.
    for (const QPointer<QAbstractScrollArea>& a : scrollAreas()) {
      QPointer<QScrollBar> bar = a ? a->verticalScrollBar() : nullptr;
      if (!bar || !a->isVisible() || bar->maximum() <= bar->minimum()) continue;
      const int was = bar->value();
      for (int v = bar->minimum(); bar && v <= bar->maximum(); v += std::max(40, bar->pageStep() / 2)) {
        bar->setValue(v);
        settle(60);
        if (findShown(id)) {
          settle(400);  // at rest before the press (a list that still moves takes a press as a stop)
          if (std::optional<Control> c = findShown(id)) return c;
        }
      }
      if (!bar) continue;
      bar->setValue(bar->maximum());
      settle(60);
      if (std::optional<Control> c = findShown(id)) return c;
      if (!bar) continue;
      bar->setValue(was);
      settle(60);
    }
    return std::nullopt;
  }
  std::optional<Control> findShown(const std::string& id) const {
    const std::vector<Control> all = controls();
    for (const Control& c : all)
      if (c.id == id) return c;
    auto loose = [](const std::string& i) {
      const auto quote = i.find(" \"");
      const auto at = i.rfind(" @");
      return quote == std::string::npos || at == std::string::npos ? i : i.substr(0, quote) + i.substr(at);
    };
    if (id.find("# ") != std::string::npos) return std::nullopt;  // no object name
    // A tile named by its device is that device's or none (another list shows other devices).
    if (id.find("#butt \"device ") != std::string::npos) return std::nullopt;
    for (const Control& c : all)
      if (loose(c.id) == loose(id) && c.id.find("(long press)") == id.find("(long press)")) return c;
    return std::nullopt;
  }
  // A confirmation of what ends the walk's ground (a removal, a deletion, a log out): only its
  // way out is pressed.
  bool confirmsARemoval(const QWidget* w) const {
    static const QStringList words = {"remove", "delete", "dele", "logout", "unbind", "clear", "reset"};
    static const QStringList texts = {QStringLiteral("删除"), QStringLiteral("移除"), QStringLiteral("解绑"),
                                      QStringLiteral("退出"), QStringLiteral("清空"), QStringLiteral("Delete"),
                                      QStringLiteral("Remove"), QStringLiteral("Log out")};
    for (const QWidget* p = w; p; p = p->parentWidget()) {
      if (!qobject_cast<const ui::AlertView*>(p) && !qobject_cast<const ui::ActionSheet*>(p) &&
          !qobject_cast<const ui::Backdrop*>(p))  // a confirmation of a screen's own over a backdrop
        continue;
      for (const QString& word : words)
        if (p->objectName().contains(word, Qt::CaseInsensitive)) return true;
      for (const QLabel* l : p->findChildren<QLabel*>())
        for (const QString& t : texts)
          if (l->isVisible() && l->text().contains(t)) return true;
      return false;
    }
    return false;
  }

  void press(const Control& c) {
    if (!c.w) return;
    QPointer<QWindow> win = window()->windowHandle();
    const QPoint at = c.w->mapTo(window(), c.at);
    if (c.longPress) {
      // Held past the recognizer's own minimum (a tile's is 0.8 s), with room for a busy loop.
      double minimum = 0.5;
      for (const QWidget* v : {c.w.data(), c.w->parentWidget()})
        if (v)
          for (auto* r : v->findChildren<ui::LongPressGestureRecognizer*>(Qt::FindDirectChildrenOnly))
            minimum = std::max(minimum, r->minimumPressDuration());
      QTest::mousePress(win, Qt::LeftButton, {}, at);
      settle(int(minimum * 1000) + 400);
      if (win) QTest::mouseRelease(win, Qt::LeftButton, {}, at);
    } else {
      QTest::mousePress(win, Qt::LeftButton, {}, at);
      if (win) QTest::mouseRelease(win, Qt::LeftButton, {}, at);
    }
    // A field is typed into, as a user does after a press there: a name or a number, so that
    // what its screen saves or sends with it (a new scene, a password) is reached too.
    auto* field = qobject_cast<QLineEdit*>(c.w.data());
    if (field && win && field->isVisible() && field->isEnabled() && !field->isReadOnly() && field->hasFocus()) {
      field->selectAll();
      QTest::keyClicks(field, kTyped);
    }
  }
  // The views a press brought that cover controls it left: pop-ups from now on.
  // What a press at points of a grid over the window reached before a press.
  std::vector<std::pair<QPoint, QPointer<QWidget>>> hits() const {
    std::vector<std::pair<QPoint, QPointer<QWidget>>> out;
    QWidget* win = window();
    for (int i = 1; i < 10; ++i)
      for (int j = 1; j < 14; ++j) {
        const QPoint p(win->width() * i / 10, win->height() * j / 14);
        out.push_back({p, win->childAt(p)});
      }
    return out;
  }
  void notePopUps(const std::set<QWidget*>& before, const std::vector<Control>& controlsBefore,
                  const std::vector<std::pair<QPoint, QPointer<QWidget>>>& hitsBefore) {
    QWidget* win = window();
    for (QWidget* w : win->findChildren<QWidget*>()) {
      if (!w->isVisible() || before.count(w)) continue;
      if (w->parentWidget() && w->parentWidget() != win && !before.count(w->parentWidget())) continue;  // not a root
      if (w->width() < 40 || w->height() < 30 || insideACell(w) || qobject_cast<QScrollBar*>(w)) continue;
      bool covers = false;
      // Over what still shows beside it (a list over rows, a panel over the screen).
      for (const auto& [p, was] : hitsBefore) {
        QWidget* hit = win->childAt(p);
        if (!hit || !(hit == w || w->isAncestorOf(hit)) || !was || !was->isVisible() || was->isAncestorOf(w)) continue;
        covers = true;
        break;
      }
      for (const Control& c : controlsBefore) {
        if (!c.w || !c.w->isVisible() || c.w == w || w->isAncestorOf(c.w)) continue;
        QWidget* hit = win->childAt(c.w->mapTo(win, c.at));
        if (hit && (hit == w || w->isAncestorOf(hit))) {
          covers = true;
          break;
        }
      }
      if (covers) known_.insert(popUpName(w));
    }
  }
  std::set<QWidget*> visibleWidgets() const {
    std::set<QWidget*> out;
    for (QWidget* w : window()->findChildren<QWidget*>())
      if (w->isVisible()) out.insert(w);
    return out;
  }

  // ---- starting, going back -------------------------------------------------------------------

  void resizeWindow(QSize s) {
    if (window()->size() == s) return;
    window()->resize(s);
    settle(150);
  }
  // The hub's tab, logged in as the case says, the window at `size`.
  bool start(QSize size) {
    Cost cost("starts (login, mode, tab)");
    resizeWindow(size);
    logIn();
    if (HasFatalFailure()) return false;
    if (case_.manager) {
      enterManagerMode();
      if (HasFatalFailure()) return false;
      settleAfterPress();
      // The password prompt's pop-ups are gone once the hub is in manager mode.
    }
    if (case_.tab == 3) {
      EXPECT_TRUE(viewerCloudUp());
    }
    openTab(case_.tab);
    if (HasFatalFailure()) return false;
    settleAfterPress();
    // The scene tab's tiles come with the gateway's answer: its controls are those with them.
    if (case_.tab == 1) {
      waitFor([&] {
        for (const Control& c : controls())
          if (c.id.find("#butt \"") != std::string::npos) return true;
        return false;
      }, 8000);
      settleAfterPress();
    }
    // The first visits' offline push questions: each is a state (the push alert), then "cancel".
    if (case_.tab == 3) waitForDemo("\"method\":\"bdylist\"");
    if (case_.tab == 2 || case_.tab == 3) {
      if (case_.tab == 2) letThePushQuestionCome();
      waitFor([&] { return shown<ui::AlertView>() != nullptr; }, case_.tab == 3 ? 3000 : 1500);
      if (QWidget* question = shown<ui::AlertView>()) {
        const std::string key = stateKey();
        if (firstTime(key)) {
          log_.push_back({key, {}, window()->size(), case_.manager});
          checkState(key);
        }
        // "Never ask again" where it is offered (else Cancel): a question that came back on
        // every visit of the tab would lie under the screens and pop-ups the walk opens next.
        QWidget* answer = question->findChild<QWidget*>("alertButton2");
        if (!answer || textOf(answer) != localized("pushNeverAsk")) answer = question->findChild<QWidget*>("alertButton0");
        if (answer) click(answer);
        waitFor([&] { return !shown<ui::AlertView>(); }, 3000);
      }
    }
    settleAfterPress();
    return true;
  }
  // The application anew (a new demo household too), and the presses that led to `key`.
  bool restart(const std::vector<Step>& path, const std::string& key) {
    Cost cost("restarts (new start and the presses again)");
    trace("restart for " + key + " (now " + stateKey() + ")");
    replayedAll_ = false;
    if (++restarts_ - restartsBefore_ > kMaxRestarts) return false;  // per tab
    findings().context.clear();
    const QSize size = window() ? window()->size() : kWalkSize;
    letTheHudGo();
    DemoApp::TearDown();
    DemoApp::SetUp();
    if (HasFatalFailure()) return false;
    ui::setAnimationSpeed(0);
    nameTheHousehold();
    furnishTheInfraredRoom();
    if (HasFatalFailure() || !start(size)) return false;
    for (const Step& s : path) {
      if (!replay(s)) return false;
    }
    replayedAll_ = true;
    return stateKey() == key;
  }
  bool replay(const Step& s) {
    if (s.control == "ring") return ring();
    if (s.control == "wait") {  // a state that moves on by itself (s.kind): until it has
      waitFor([&] { return stateKey() != s.kind; }, 8000);
      settleAfterPress();
      return true;
    }
    std::optional<Control> c = find(s.control, true);
    if (!c) {
      if (tracing()) {
        std::string all;
        for (const Control& k : controls()) all += "\n    " + k.id;
        trace("no " + s.control + " in " + stateKey() + " among:" + all);
      }
      return false;
    }
    press(*c);
    settleAfterPress();
    return true;
  }
  bool ring() {
    if (!demo().viewers().ring()) return false;
    const bool panel = waitOnScreen<QWidget>("ConnectView", 10000) != nullptr;
    settleAfterPress();
    return panel;
  }
  // Back to the state `key` by what a user does: Back, Cancel, Close, Hang up, Escape, a touch
  // beside the pop-up.
  static bool isAWayOut(const QWidget* w) {
    static const QStringList backWords = {localized("cancel"), localized("close"), localized("hangup"),
                                          QStringLiteral("取消"), QStringLiteral("Cancel"), QStringLiteral("返回"),
                                          QStringLiteral("Back"), QStringLiteral("关闭"), QStringLiteral("Close")};
    return backWords.contains(textOf(w).trimmed());
  }
  bool goBack(const std::string& key) {
    Cost cost("going back");
    if (stateKey() == key) return true;
    auto done = [&] {
      const std::string now = stateKey();
      return now == key || std::find(ancestors_.begin(), ancestors_.end(), now) != ancestors_.end();
    };
    for (int attempt = 0; attempt < 4 && !done(); ++attempt) {
      const std::vector<Control> all = controls();
      const Control* chosen = nullptr;
      // A pop-up's own way out first, then the navigation bar's Back.
      for (const Control& c : all)
        if (!c.longPress && isAWayOut(c.w)) {
          chosen = &c;
          break;
        }
      // An alert's own first button, its cancel button, whatever its words ("Discard").
      if (!chosen)
        for (const Control& c : all)
          if (!chosen && !c.longPress && c.w->objectName() == "alertButton0")
            for (const QWidget* p = c.w; p; p = p->parentWidget())
              if (qobject_cast<const ui::AlertView*>(p)) {
                chosen = &c;
                break;
              }
      if (!chosen)
        for (const Control& c : all)
          if (c.w->objectName() == "backButton" && !c.longPress) {
            chosen = &c;
            break;
          }
      if (!chosen)
        for (const Control& c : all)
          if (c.w->objectName() == "ringButton1000" || c.w->objectName() == "liveButton10000") {
            chosen = &c;
            break;
          }
      // A message tip (a call refused as too soon, a picture filed) goes at a touch anywhere on it.
      if (!chosen)
        for (MessageTipView* tip : window()->findChildren<MessageTipView*>())
          if (tip->isVisible() && tip->tipView()) {
            trace("back by a touch on the message tip");
            QTest::mouseClick(window()->windowHandle(), Qt::LeftButton, {}, lintel::testing::windowPoint(tip->tipView()));
            settleAfterPress();
            break;
          }
      if (!chosen && done()) break;
      if (chosen) {
        trace("back by " + chosen->id);
        press(*chosen);
        settleAfterPress();
        continue;
      }
      trace("back by Escape");
      // To a dialog that is a window of its own (Qt's file chooser) where one shows.
      QWidget* dialog = nullptr;
      for (QWidget* c : window()->findChildren<QWidget*>())
        if (c->isWindow() && c->isVisible()) dialog = c;
      if (dialog)
        QTest::keyClick(dialog, Qt::Key_Escape);
      else
        QTest::keyClick(window()->windowHandle(), Qt::Key_Escape);
      settleAfterPress();
      if (done()) break;
      // A touch beside the pop-up (on its backdrop, or on the view of the pop-up's own that
      // covers the window).
      const QPoint corners[] = {{6, 30}, {window()->width() - 6, window()->height() - 6}, {6, window()->height() - 6}};
      for (QPoint p : corners) {
        QWidget* hit = window()->childAt(p);
        if (hit && !pressedBy(hit, window()) && inAPopUp(hit)) {
          trace("back by a touch on " + describe(hit));
          QTest::mouseClick(window()->windowHandle(), Qt::LeftButton, {}, p);
          settleAfterPress();
          break;
        }
      }
    }
    return stateKey() == key;
  }

  // ---- checks ---------------------------------------------------------------------------------

  static std::string sizeText(QSize s) { return std::to_string(s.width()) + " x " + std::to_string(s.height()); }
  // A toast is read as the user reads it: risen, at the strength it holds while it shows (0.9).
  // One still rising, fading out, or faded and about to go (its removal still queued) is
  // waited for, until it holds or has gone.
  void waitForToastsAtRest() {
    auto atRest = [&] {
      for (QWidget* t : window()->findChildren<QWidget*>(QStringLiteral("toastLabel")))
        if (t->isVisible() && ui::alpha(t) < 0.85) return false;
      return true;
    };
    if (atRest()) return;
    Cost cost("toasts waited for at rest");
    waitFor(atRest, 4000);
  }
  void checkAt(const std::string& key, const std::string& how) {
    Cost cost("checks");
    waitForToastsAtRest();
    const std::string size = sizeText(window()->size());
    findings().context = key + ", " + how + " " + size;
    const QString name = QString::fromStdString("walk " + key + " " + how + " " + size);
    // A dialog that is a window of its own (Qt's file chooser) is checked as the window it is:
    // the application's window does not draw it.
    QWidget* target = window();
    for (QWidget* c : window()->findChildren<QWidget*>())
      if (c->isWindow() && c->isVisible()) target = c;
    lintel::testing::screenshot(target, name);
    EXPECT_TRUE(popUpListsInTheRoom(name));
    ++pictures_;
    findings().context.clear();
  }
  // A list that came with a press over the screen and that the screen lays by hand (the kit's
  // drop-downs have their own check in every screenshot) keeps the room a drop-down keeps:
  // 4 points inside the window's edges, below the status bar.
  ::testing::AssertionResult popUpListsInTheRoom(const QString& name) {
    QWidget* win = window();
    std::vector<std::string> faults;
    for (QWidget* c : win->findChildren<QWidget*>()) {
      if (!c->isVisible() || !qobject_cast<QAbstractScrollArea*>(c) || ui::dropDownFieldOf(c) || !known_.count(popUpName(c)))
        continue;
      lintel::testing::detail::outsideTheRoom(c, win, popUpName(c), faults);
    }
    if (faults.empty()) return ::testing::AssertionSuccess();
    auto r = ::testing::AssertionFailure() << "screen \"" << name.toStdString() << "\": a list laid over it by hand:";
    for (const std::string& f : faults) r << "\n  " << f;
    return r;
  }
  void checkState(const std::string& key) {
    const QSize opened = window()->size();
    checkAt(key, "opened at");
    if (!resizeThrough_) return;
    for (QSize s : kSizes) {
      if (s == opened) continue;
      resizeWindow(s);
      checkAt(key, "resized to");
    }
    resizeWindow(opened);
  }

  // ---- the walk -------------------------------------------------------------------------------

  static constexpr int kMaxDepth = 7;
  static constexpr int kMaxRestarts = 80;
  static constexpr int kMaxPressesPerState = 120;
  static constexpr int kMaxOfAKind = 4;
  static constexpr int kLargeFamily = 5;
  static constexpr int kFruitlessOfAFamily = 2;
  static constexpr int kFruitlessOfAKind = 2;

  bool overBudget() const { return budget_.isValid() && budget_.elapsed() > budgetMs_; }

  // Back to `key` (reached by `path`, whose step i was pressed in the state keys[i]): where the
  // walk is now in one of those states (a Back pressed, a pop-up closed by its own button),
  // the steps from there are pressed again; else the user's ways back; else a new start.
  bool comeBack(const std::vector<Step>& path, const std::vector<std::string>& keys, const std::string& key) {
    // A toast goes by itself: the state under it is the one to come back from.
    if (key.find("#toastLabel") == std::string::npos && stateKey().find("#toastLabel") != std::string::npos) {
      Cost cost("toasts waited out");
      waitFor([&] { return stateKey().find("#toastLabel") == std::string::npos; }, 5000);
    }
    // A state that came by itself since the press (a learning the demo answered) and was never
    // reached: noted and checked where it shows, before the way back (a toast waited out first).
    // A screen of a class not seen before (a learned key's result) is walked from there too: its
    // controls are the user's next presses.
    if (const std::string now = stateKey(); now != key && firstTime(now)) {
      const bool newScreen = classNew_ && now.find(" + ") == std::string::npos;
      // Reached by the last press and a wait for the state it led to to move on.
      std::vector<Step> next = lastPress_.path;
      std::vector<std::string> nextKeys = lastPress_.keys;
      next.push_back({"wait", false, lastPress_.ledTo, {}, {}});
      nextKeys.push_back(lastPress_.ledTo);
      log_.push_back({now, next, window()->size(), case_.manager});
      std::printf("walk: %s%s  <-  (by itself, on the way back to %s)\n", case_.manager ? "(manager) " : "", now.c_str(),
                  key.c_str());
      std::fflush(stdout);
      checkState(now);
      if (newScreen && int(nextKeys.size()) < kMaxDepth) walk(next, nextKeys, now, int(nextKeys.size()), screenTitle());
    }
    // There: the state, its screen under the title it had (a press that filtered a list and
    // left the screen as it was otherwise is undone by a new start).
    auto there = [&] {
      if (stateKey() != key) return false;
      if (titles_.empty() || screenTitle() == titles_.back()) return true;
      trace("back in " + key + " under another title: \"" + screenTitle().toStdString() + "\" (was \"" +
            titles_.back().toStdString() + "\")");
      return false;
    };
    auto forward = [&]() {
      const std::string now = stateKey();
      if (now == key) return there();
      for (std::size_t i = path.size(); i-- > 0;) {
        if (keys[i] != now) continue;
        trace("forward from " + now);
        for (std::size_t j = i; j < path.size(); ++j)
          if (!replay(path[j])) return false;
        return there();
      }
      return false;
    };
    if (forward()) return true;
    if (stateKey() != key) {
      ancestors_ = keys;
      const bool back = goBack(key);
      ancestors_.clear();
      if ((back && there()) || forward()) return true;
    }
    if (!restart(path, key)) return false;
    // A title the new start did not bring back is not the state's own (it comes with what an
    // answer fills in): the one it shows now is.
    if (!titles_.empty()) titles_.back() = screenTitle();
    return true;
  }

  // Where the walk cannot come back to `key` though a new start made every press that led
  // there: the state moves on by itself (a learning the demo answers, a call that ends) to
  // the state that shows now, which is walked as reached from `key` by a wait.
  void movedOnByItself(const std::vector<Step>& path, const std::vector<std::string>& keys, const std::string& key,
                       int depth) {
    const std::string now = stateKey();
    if (!replayedAll_ || path.empty() || now == key) {
      ADD_FAILURE() << "the walk lost the state " << key << " and could not come back to it";
      return;
    }
    trace("moves on by itself: " + key + " -> " + now);
    movedOn_.push_back(key + " -> " + now);
    if (!firstTime(now)) return;
    std::vector<Step> next = path;
    next.push_back({"wait", false, key, {}, {}});
    log_.push_back({now, next, window()->size(), case_.manager});
    std::printf("walk: %s%s  <-  (by itself from %s)\n", case_.manager ? "(manager) " : "", now.c_str(), key.c_str());
    std::fflush(stdout);
    checkState(now);
    std::vector<std::string> nextKeys = keys;
    nextKeys.push_back(key);
    if (depth + 1 < kMaxDepth) walk(next, nextKeys, now, depth + 1, screenTitle());
  }

  // Walks the state `key` (under `title`), reached by `path`.
  void walk(const std::vector<Step>& path, const std::vector<std::string>& keys, const std::string& key, int depth,
            const QString& title) {
    titles_.push_back(title);
    struct Pop {
      std::vector<QString>& t;
      ~Pop() { t.pop_back(); }
    } pop{titles_};
    // There first (opening it at another size may have left another state showing): its
    // controls are the ones to press.
    if (!comeBack(path, keys, key)) {
      movedOnByItself(path, keys, key, depth);
      return;
    }
    std::vector<Step> steps;
    // Rows and tiles of one kind beyond the fourth seldom lead anywhere the first did not; and
    // once two of a kind led to no screen or pop-up the walk had not seen (titles aside: the
    // screen of another brand, another light's page), the rest of that kind is left.
    // (Rows of devices are of a kind per kind of device: the infrared transponder's row of a
    // scene opens other screens than a light's.)
    std::map<std::string, int> ofAKind;
    for (const Control& c : controlsScrolledThrough()) {
      const std::string group =
          c.id.substr(0, c.id.find(" \"")) + c.deviceKind + (c.longPress ? " (long press)" : "");
      // A tile (each opens its own screen: every one is pressed), by its id; a device's tile
      // is of the kind of its device. (A scene's tiles are not of a kind: "All on" and "All
      // off" lead nowhere new, the user's scenes to their menus.)
      const bool aTile = c.id.find("#butt \"") != std::string::npos;
      const bool aDevicesTile = c.id.find("#butt \"device ") != std::string::npos;
      if (++ofAKind[group] <= kMaxOfAKind || c.kind == "key" || aTile)
        steps.push_back({c.id, c.longPress, c.kind, c.family,
                         c.kind == "row" || c.kind == "tile" || aDevicesTile ? group : std::string()});
    }
    // A save last: what it keeps changes the screen it leaves for (a device saved in a scene
    // opens as the scene's member, to be looked at only), and the controls beside it are to be
    // pressed on the screen as it was.
    std::stable_partition(steps.begin(), steps.end(),
                          [](const Step& s) { return s.control.find("#saveButton ") == std::string::npos; });
    // The device tab cut in two parts side by side: the infrared transponder's tile alone (its
    // screens are the deepest), or every control of the tab but that tile.
    if (depth == 0 && case_.tab == 2 && !infrared_.empty()) {
      const std::string tile =
          "#butt \"device " + std::to_string(demo().gateway().household().transponderUid()) + "\"";
      const bool only = infrared_.rfind("only", 0) == 0;
      std::erase_if(steps, [&](const Step& s) { return (s.control.find(tile) != std::string::npos) != only; });
    }
    // "only:0,1,2": of the kinds of device the transponder adds, those tiles alone (the
    // infrared screens cut in two parts in turn).
    if (const auto colon = infrared_.find(':'); colon != std::string::npos && key == "IRAddDeviceViewController") {
      const QStringList kinds = QString::fromStdString(infrared_.substr(colon + 1)).split(',');
      std::erase_if(steps, [&](const Step& s) {
        if (s.control.rfind("ItemButton#tile", 0) != 0) return false;
        const std::string n = s.control.substr(15, s.control.find(' ') - 15);
        return !kinds.contains(QString::fromStdString(n));
      });
    }
    // The ring first: the ring panel and the call screen are the viewer tab's own states.
    if (depth == 0 && case_.tab == 3) steps.insert(steps.begin(), Step{"ring", false, "ring", {}, {}});
    if (int(steps.size()) > kMaxPressesPerState) steps.resize(kMaxPressesPerState);
    // A large family of controls (a remote's keys, a menu's items) whose first presses led
    // nowhere the walk had not been is left there: its other members run the same handler.
    // (Rows and tiles have their own rule above: a row of another device leads elsewhere. A
    // keypad's keys are typed with: its OK comes after its digits.)
    std::map<std::string, int> familySize, fruitless, groupFruitless;
    for (const Step& s : steps)
      if (s.group.empty() && s.kind != "key") ++familySize[s.family];
    if (tracing()) {
      std::string all;
      for (const Step& s : steps) all += "\n    " + s.control + (s.longPress ? " (long)" : "");
      trace("controls of " + key + ":" + all);
    }
    for (const Step& step : steps) {
      if (overBudget()) return;
      if (!step.group.empty() && groupFruitless[step.group] >= kFruitlessOfAKind) {
        trace("left: " + step.control + " (others of its kind led nowhere new)");
        continue;
      }
      if (!step.family.empty() && familySize[step.family] >= kLargeFamily && fruitless[step.family] >= kFruitlessOfAFamily) {
        trace("left: " + step.control + " (its family led nowhere new " + std::to_string(fruitless[step.family]) +
              " times)");
        continue;
      }
      if (!comeBack(path, keys, key)) {
        movedOnByItself(path, keys, key, depth);
        return;
      }
      std::vector<Control> before = controls();
      const std::set<QWidget*> visible = visibleWidgets();
      const auto hitsBefore = hits();
      ++presses_;
      Step pressed = step;
      std::string pressedKind;  // the kind of device of the row or tile pressed
      const std::size_t markBefore = demoMark();
      if (step.control == "ring") {
        if (!ring()) continue;
      } else {
        // (A list's rows come with an answer: a list filled anew after the way back may still be
        // waiting for it.)
        std::optional<Control> c = find(step.control, step.kind == "row");
        if (!c) {  // gone with an earlier press (a list filled again)
          if (tracing()) {
            std::string all;
            for (const Control& k : controls()) all += "\n    " + k.id;
            trace("no " + step.control + " in " + stateKey() + " among:" + all);
          }
          continue;
        }
        pressed.control = c->id;  // found by its place where its words changed: as it is now
        pressedKind = c->deviceKind;
        press(*c);
        settleAfterPress();
      }
      if (screenClass() == key.substr(0, key.find(" + "))) notePopUps(visible, before, hitsBefore);
      const std::string now = stateKey();
      const bool reachedTheDemo = demoMark() > markBefore;
      lastPress_.path = path;
      lastPress_.path.push_back(pressed);
      lastPress_.keys = keys;
      lastPress_.keys.push_back(key);
      lastPress_.ledTo = now;
      // What the gateway heard of the press itself: a burst of it may send no other action.
      std::set<std::string> sentByOnePress;
      for (const auto& [action, line] : actionsSince(markBefore))
        if (action->atOnce) sentByOnePress.insert(action->part);
      trace("press " + step.control + (step.longPress ? " (long)" : "") + " in " + key + " -> " + now);
      const bool newScreen = screenClass() != key.substr(0, key.find(" + "));
      const bool fresh = now != key && firstTime(now, newScreen ? pressedKind : std::string());
      const bool newScreenOrPopUp = fresh && classNew_;
      if (!fresh) ++fruitless[step.family];
      if (!newScreenOrPopUp && !step.group.empty()) ++groupFruitless[step.group];
      if (now == key && !reachedTheDemo) continue;
      std::vector<Step> next = path;
      next.push_back(pressed);
      if (fresh) {
        log_.push_back({now, next, window()->size(), case_.manager});
        std::printf("walk: %s%s  <-  %s%s\n", case_.manager ? "(manager) " : "", now.c_str(), pressed.control.c_str(),
                    titled().c_str());
        std::fflush(stdout);
        const QString title = screenTitle();
        checkState(now);
        if (oneOpenedAtPerState_) openedAtAnotherSize(path, keys, key, pressed, now);
        std::vector<std::string> nextKeys = keys;
        nextKeys.push_back(key);
        if (depth + 1 < kMaxDepth) walk(next, nextKeys, now, depth + 1, title);
      }
      if (!comeBack(path, keys, key)) {
        movedOnByItself(path, keys, key, depth);
        return;
      }
      // Twice and three times: each control that led somewhere or reached the demo (what
      // leads nowhere and sends nothing once does neither twice), the first of its kind in
      // this state (rows and tiles of one kind run one handler).
      if (doublePresses_ && step.control != "ring" && !step.longPress && step.kind != "key" && step.kind != "switch" &&
          step.kind != "stepper" && pressedTwice_.insert(key + " | " + kindId(pressed.control)).second) {
        for (int times : {2, 3}) {
          if (overBudget()) return;
          pressedAgain(key, pressed, times, sentByOnePress);
          if (!comeBack(path, keys, key)) {
            movedOnByItself(path, keys, key, depth);
            return;
          }
          callScreenGone(key, pressed, times);
        }
      }
    }
  }

  // ---- the double-press step --------------------------------------------------------------

  // The screens on the stack the user sees (presented ones, and each navigation stack on top).
  int screensShown() const {
    ui::Window* w = kit();
    if (!w) return 0;
    int n = int(w->presentedViewControllers().size());
    for (ui::ViewController* vc = w->topViewController(); vc;) {
      if (auto* nav = qobject_cast<ui::NavigationController*>(vc)) {
        n += int(nav->viewControllers().size());
        vc = nav->topViewController();
      } else if (auto* tab = qobject_cast<ui::TabBarController*>(vc)) {
        vc = tab->selectedViewController();
      } else {
        break;
      }
    }
    return n;
  }
  // The pop-ups that show, counted by kind (a keypad and its backdrop are one of each).
  std::map<std::string, int> popUpsShown() const {
    std::map<std::string, int> n;
    for (QWidget* c : window()->findChildren<QWidget*>())
      if (c->isVisible() && (qobject_cast<ui::AlertView*>(c) || qobject_cast<ui::ActionSheet*>(c) ||
                             qobject_cast<KeyBoardView*>(c) || qobject_cast<MessageTipView*>(c) ||
                             known_.count(popUpName(c)) || ui::dropDownFieldOf(c)))
        ++n[popUpName(c)];
    return n;
  }
  int callScreens() const {
    int n = 0;
    for (QWidget* c : window()->findChildren<QWidget*>("YKVideoView"))
      if (c->isVisible()) ++n;
    return n;
  }
  // What one action may start once at the demo: a call, a learning, a login, a save, an upgrade.
  // `atOnce`: the gateway hears it from the press itself (one frame, noted as it comes), so a
  // single press that led on has sent it by the time its state settled; the rest come later
  // (a call through the viewer's cloud, a login after a new connection, an upgrade's checksum
  // after its pieces).
  struct Action {
    std::string what;
    std::string part;
    bool atOnce;
  };
  static const std::vector<Action>& actions() {
    static const std::vector<Action> a = {
        {"call", "the phone took the call over", false},
        {"learning", "learn a key with", true},
        {"login", "login as ", false},
        {"save", "store infrared code", true},
        {"save", "new scene ", true},
        {"save", "new timer ", true},
        {"save", "rename ", true},
        {"save", "is now called", false},
        {"save", "keeps its new motion-alarm settings", false},
        {"upgrade", "firmware checksum", false},
    };
    return a;
  }
  // The lines the demo noted since `mark` that tell of an action, each with its action.
  std::vector<std::pair<const Action*, std::string>> actionsSince(std::size_t mark) {
    std::vector<std::pair<const Action*, std::string>> found;
    const auto lines = demoLines();
    for (std::size_t i = mark; i < lines.size(); ++i)
      for (const Action& a : actions())
        if (lines[i].find(a.part) != std::string::npos) found.emplace_back(&a, lines[i]);
    return found;
  }
  void pressedAgain(const std::string& key, const Step& step, int times, const std::set<std::string>& sentByOnePress) {
    Cost cost("double and triple presses");
    std::optional<Control> c = find(step.control);
    if (!c || !c->w) return;
    const int screensBefore = screensShown();
    const std::map<std::string, int> popUpsBefore = popUpsShown();
    const std::size_t mark = demoMark();
    QPointer<QWindow> win = window()->windowHandle();
    const QPoint at = c->w->mapTo(window(), c->at);
    // At the speed a user sees: what a press starts to close or slide away is still there,
    // under the finger, for the second press (the walk otherwise ends animations at once).
    ui::setAnimationSpeed(1.0);
    // Within 100 ms: two presses 40 ms apart, three in 80 ms, in real time and by the events'
    // own time stamps (QTest otherwise puts half a second between a release and the next press,
    // and the application would not read them as one hurried burst).
    for (int i = 0; i < times && win; ++i) {
      if (i) {
        settle(40);
        QTest::lastMouseTimestamp -= QTest::mouseDoubleClickInterval;
      }
      QTest::mousePress(win, Qt::LeftButton, {}, at, i ? 40 : -1);
      if (win) QTest::mouseRelease(win, Qt::LeftButton, {}, at, 1);
    }
    settleAfterPress();
    // Calls and learnings answer a moment later: where the presses reached the demo, it has
    // its time to hear a second one (what reached it by then was sent by the first press).
    if (demoMark() > mark) {
      settle(700);
      settleAfterPress();
    }
    ui::setAnimationSpeed(0);
    const std::string how = "pressed " + std::string(times == 2 ? "twice" : "three times") + " within 100 ms: " +
                            step.control + " in " + key;
    findings().context = key + ", " + (times == 2 ? "double" : "triple") + " press of " + step.control;
    const int screens = screensShown() - screensBefore;
    EXPECT_LE(screens, 1) << how << ": " << screens << " screens pushed or presented";
    for (const auto& [kind, n] : popUpsShown()) {
      const auto was = popUpsBefore.find(kind);
      const int opened = n - (was == popUpsBefore.end() ? 0 : was->second);
      EXPECT_LE(opened, 1) << how << ": " << opened << " pop-ups " << kind << " opened";
    }
    EXPECT_LE(callScreens(), 1) << how << ": " << callScreens() << " call screens";
    std::map<std::string, int> counts;
    const auto sent = actionsSince(mark);
    for (const auto& [action, line] : sent) ++counts[action->what];
    std::string counted;
    for (const auto& [what, n] : counts) counted += " " + what + " " + std::to_string(n);
    trace(how + ": screens +" + std::to_string(screens) + ", call screens " + std::to_string(callScreens()) + "," +
          counted);
    for (const auto& [what, n] : counts)
      EXPECT_LE(n, 1) << how << ": the demo received " << n << " of " << what << " for one action:" << demoLinesFrom(mark);
    // Nor an action one press does not send (a later click on what the first one uncovered).
    for (const auto& [action, line] : sent)
      EXPECT_TRUE(!action->atOnce || sentByOnePress.count(action->part))
          << how << ": the demo received " << action->what << " (\"" << line << "\"), which one press does not send";
    // One Hang up ends the call the presses made: no call screen stays behind without a call.
    if (callScreens() > 0) {
      for (QWidget* hangUp : window()->findChildren<QWidget*>("liveButton10000"))
        if (hangUp->isVisible() && pressedBy(window()->childAt(lintel::testing::windowPoint(hangUp)), window()) == hangUp) {
          lintel::testing::windowClick(hangUp);
          settleAfterPress();
          EXPECT_EQ(callScreens(), 0) << how << ": after one Hang up a call screen stays without its call";
          break;
        }
    }
    findings().context.clear();
  }
  // Back where it was pressed, no call screen stays without its call.
  void callScreenGone(const std::string& key, const Step& step, int times) {
    // (In the call's own states the call screen is the state's.)
    if (key.find("YKVideoView") != std::string::npos || key.rfind("YKVideoCallController", 0) == 0) return;
    findings().context = key + ", after the " + std::string(times == 2 ? "double" : "triple") + " press of " + step.control;
    EXPECT_EQ(callScreens(), 0) << "a call screen stays after its call was hung up (" << step.control << " pressed "
                                << times << " times in " << key << ")";
    findings().context.clear();
  }

  // The state opened with the window at another size than the walk's: the press that brought
  // it made again from the state before with the window at that size (the sizes in turn, a
  // size per state), checked where it opened.
  void openedAtAnotherSize(const std::vector<Step>& path, const std::vector<std::string>& keys, const std::string& key,
                           const Step& step, const std::string& now) {
    Cost cost("states opened at another size");
    const QSize walkSize = window()->size();
    const QSize size = kSizes[1 + openedTurn_++ % (kSizes.size() - 1)];
    if (!comeBack(path, keys, key)) return;
    resizeWindow(size);
    const bool there = stateKey() == key && replay(step) && stateKey() == now;
    trace("opened at " + sizeText(size) + ": " + now + (there ? "" : " (not reached: " + stateKey() + ")"));
    if (there) checkAt(now, "opened at");
    resizeWindow(walkSize);
  }

  // A control's kind in its screen: class and object name (a row of a list, whatever it shows).
  static std::string kindId(const std::string& id) {
    const auto quote = id.find(" \"");
    return quote == std::string::npos ? id : id.substr(0, quote) + (id.find("(long press)") != std::string::npos ? " (long)" : "");
  }

  void walkFrom(QSize size, bool resizeThrough) {
    resizeThrough_ = resizeThrough;
    if (!shareStates_) reached_.clear();
    restartsBefore_ = restarts_;
    if (window()->size() != size || !log_.empty()) {
      // A new application, opened at that size.
      DemoApp::TearDown();
      DemoApp::SetUp();
      ASSERT_FALSE(HasFatalFailure());
      ui::setAnimationSpeed(0);
      nameTheHousehold();
      furnishTheInfraredRoom();
      ASSERT_FALSE(HasFatalFailure());
    }
    ASSERT_TRUE(start(size));
    const std::string root = stateKey();
    if (firstTime(root)) {
      log_.push_back({root, {}, size, case_.manager});
      checkState(root);
    }
    walk({}, {}, root, 0, screenTitle());
  }

  void report(const std::string& record) {
    std::map<std::string, std::vector<std::string>> byScreen;
    for (const Reached& r : log_)
      byScreen[r.key.substr(0, r.key.find(" + "))].push_back((r.manager ? "(manager) " : "") + r.key + " (opened at " +
                                                               sizeText(r.openedAt) + ")");
    std::printf("walk: %zu states, %d presses, %d pictures checked, %d restarts\n", log_.size(), presses_, pictures_, restarts_);
    for (const auto& [part, ms] : costs()) std::printf("walk: cost %s: %lld ms (nested parts counted in each)\n", part.c_str(), (long long)ms);
    for (const auto& [screen, states] : byScreen) {
      std::printf("walk: screen %s: %zu states\n", screen.c_str(), states.size());
      for (const std::string& s : states) std::printf("walk:   %s\n", s.c_str());
    }
    for (const std::string& m : movedOn_) std::printf("walk: moved on by itself: %s\n", m.c_str());
    std::printf("walk: findings by state:\n");
    for (const auto& [state, messages] : findings().byState) {
      std::printf("walk: FINDING %s: %zu failures\n", state.c_str(), messages.size());
      for (const std::string& m : messages) std::printf("  %s\n", m.c_str());
    }
    std::fflush(stdout);
    if (const char* dir = std::getenv("LINTEL_WALK_RECORDS"); dir && *dir) {
      QDir().mkpath(dir);
      QFile f(QString(dir) + "/" + QString::fromStdString(record) + (lintel::testing::longNamesPass() ? ".long_names" : "") +
              ".txt");
      if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QTextStream out(&f);
        for (const Reached& r : log_) out << QString::fromStdString(r.key) << "\n";
      }
    }
  }

  // Whether `w` lies in a pop-up: a view over the screens or one the walk saw cover controls.
  bool inAPopUp(const QWidget* w) const {
    ui::Window* k = kit();
    for (const QWidget* p = w; p && p != k; p = p->parentWidget()) {
      if (lintel::testing::dimsLikeABackdrop(p) || known_.count(popUpName(p))) return true;
      if (p->parentWidget() == k) {
        if (p == k->statusBar()) return false;
        if (k->rootViewController() && k->rootViewController()->isViewLoaded() && p == k->rootViewController()->view())
          return false;
        for (ui::ViewController* vc : k->presentedViewControllers())
          if (vc->isViewLoaded() && p == vc->view()) return false;
        return true;
      }
    }
    return false;
  }

  std::vector<std::string> ancestors_;  // the states a way back may come to, before the one sought
  std::vector<QString> titles_;          // the titles of the states walked now, the innermost last
  QStringList names_;                    // the household's names
  QStringList accounts_;                 // the other saved accounts (a press on one switches to it)
  std::map<const QObject*, std::pair<QPointer<QObject>, QString>> openedTitles_;  // each screen's first title
  std::set<std::string> reached_;
  // The screen classes and pop-ups reached (titles aside), and whether the last state noted was
  // new to it: what a press of a row, a tile or a family's member must bring for its kind to
  // be pressed on.
  std::set<std::string> screensAndPopUps_;
  bool classNew_ = false;
  // The walk's last press: the steps to it (it the last), the states each was pressed in, and
  // the state it led to (what a state that came by itself came from).
  struct {
    std::vector<Step> path;
    std::vector<std::string> keys;
    std::string ledTo;
  } lastPress_;
  std::set<std::string> known_;    // pop-ups seen covering controls
  std::set<std::string> skipped_;  // object names of controls left alone
  std::vector<Reached> log_;
  bool resizeThrough_ = true;
  bool shareStates_ = false;          // the states reached by the tabs walked before count as reached
  std::string infrared_;              // the device tab: "only" its transponder's tile, "without" it
  bool oneOpenedAtPerState_ = false;  // each new state also opened at another size (in turn)
  int openedTurn_ = 0;
  bool replayedAll_ = false;
  std::vector<std::string> movedOn_;  // states the walk found moved on by themselves  // the last new start made every press of its path
  std::set<std::string> pressedTwice_;  // state and control kind
  std::set<std::string> loadingBoxesRead_;  // the loading boxes' words checked
  bool doublePresses_ = [] {
    const char* v = std::getenv("LINTEL_WALK_PRESSES");
    return v && std::string(v) == "double";
  }();
  int presses_ = 0, pictures_ = 0, restarts_ = 0, restartsBefore_ = 0;
  QElapsedTimer budget_;
  qint64 budgetMs_ = 25 * 60 * 1000;
};

// The tabs and modes walked: the normal mode's tabs first, then the manager's.
const std::vector<WalkCase> kCases = {
    {"Area", 0, false, {320, 568}},          {"Scene", 1, false, {568, 280}},
    {"Devices", 2, false, {375, 900}},       {"DoorViewer", 3, false, {568, 280}},
    {"About", 4, false, {1280, 400}},        {"AreaManager", 0, true, {1280, 400}},
    {"SceneManager", 1, true, {320, 568}},   {"DevicesManager", 2, true, {568, 280}},
    {"DoorViewerManager", 3, true, {320, 568}}, {"AboutManager", 4, true, {375, 900}},
};

void startBudget(QElapsedTimer& budget, qint64& ms) {
  budget.start();
  if (const char* b = std::getenv("LINTEL_WALK_BUDGET_S")) ms = qint64(std::atoi(b)) * 1000;
}

// One tab and mode alone (to look at one; CI runs the walk below): walked at the walk's size,
// then once more with the window opened at the case's other size.
class StateWalk : public StateWalkBase, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(StateWalk, ReachesEveryStateAndChecksIt) {
  case_ = GetParam();
  startBudget(budget_, budgetMs_);
  walkFrom(kWalkSize, true);
  if (!HasFatalFailure() && !overBudget()) walkFrom(case_.openedAt, false);
  report(case_.name);
  EXPECT_FALSE(overBudget()) << "the walk did not finish within its budget";
}

INSTANTIATE_TEST_SUITE_P(Tabs, StateWalk, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

// Every tab in both modes in one program run: a state reached from an earlier tab (in the same
// mode) is not walked again; each new state is checked at every size (opened at the walk's
// size and resized to each other) and opened at one other size (the sizes in turn); every
// control that led somewhere or reached the demo is also pressed twice and three times there
// and then (LINTEL_WALK_PRESSES=single leaves that out).
class StateWalkInOneRun : public StateWalkBase {};

TEST_F(StateWalkInOneRun, EveryTabInBothModes) {
  startBudget(budget_, budgetMs_);
  shareStates_ = true;
  oneOpenedAtPerState_ = true;
  const char* presses = std::getenv("LINTEL_WALK_PRESSES");
  doublePresses_ = !(presses && std::string(presses) == "single");
  // LINTEL_WALK_MODE=normal or manager: that mode's tabs alone (two programs side by side).
  const char* mode = std::getenv("LINTEL_WALK_MODE");
  const std::string only = mode ? mode : "";
  // LINTEL_WALK_TABS=Area,Scene: those tabs alone (by their names without "Manager"; a walk
  // cut in parts side by side, each part's records of its own).
  const char* tabsWanted = std::getenv("LINTEL_WALK_TABS");
  const QStringList tabs = tabsWanted && *tabsWanted ? QString(tabsWanted).split(',') : QStringList();
  // LINTEL_WALK_INFRARED=only or without: the device tab's transponder tile alone, or all but it;
  // only:0,1,2: the transponder's tile alone, and of the kinds of device it adds those tiles.
  const char* infrared = std::getenv("LINTEL_WALK_INFRARED");
  infrared_ = infrared ? infrared : "";
  ASSERT_TRUE(infrared_.empty() || infrared_.rfind("only", 0) == 0 || infrared_ == "without")
      << "LINTEL_WALK_INFRARED=" << infrared_;
  for (const WalkCase& c : kCases) {
    if ((only == "normal" && c.manager) || (only == "manager" && !c.manager)) continue;
    if (!tabs.isEmpty() && !tabs.contains(QString(c.name).remove("Manager"))) continue;
    case_ = c;
    QElapsedTimer since;
    since.start();
    const std::size_t states = log_.size();
    walkFrom(kWalkSize, true);
    std::printf("walk: tab %s: %zu new states in %lld s\n", c.name, log_.size() - states, (long long)since.elapsed() / 1000);
    std::fflush(stdout);
    if (HasFatalFailure() || overBudget()) break;
  }
  report((only.empty() ? "all" : only) + "_" + (tabs.isEmpty() ? std::string("tabs") : tabs.join('_').toStdString()) +
         (infrared_.empty() ? std::string() : "_infrared_" + QString::fromStdString(infrared_).replace(QRegularExpression("[:,]"), "_").toStdString()));
  EXPECT_FALSE(overBudget()) << "the walk did not finish within its budget";
}

// Every screen class of the application is reached by some case of the walk (their records in
// LINTEL_WALK_RECORDS).
TEST(StateWalkCoverage, EveryScreenOfTheApplicationIsReached) {
  const char* dir = std::getenv("LINTEL_WALK_RECORDS");
  if (!dir || !*dir) GTEST_SKIP() << "LINTEL_WALK_RECORDS names no folder of the walk's records";
  std::set<std::string> screens;
  const QStringList files = QDir(dir).entryList({"*.txt"}, QDir::Files);
  ASSERT_FALSE(files.isEmpty()) << "no records of the walk in " << dir;
  for (const QString& name : files) {
    QFile f(QString(dir) + "/" + name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    for (const QByteArray& line : f.readAll().split('\n')) {
      const std::string key = line.toStdString();
      if (!key.empty()) screens.insert(key.substr(0, key.find(" + ")));
    }
  }
  std::vector<std::string> missing;
  for (const char* c : kScreenClasses)
    if (!screens.count(c)) missing.push_back(c);
  std::string list;
  for (const std::string& m : missing) list += "\n  " + m;
  EXPECT_TRUE(missing.empty()) << missing.size() << " screen classes reached by no case of the walk (" << files.size()
                               << " records):" << list;
  for (const auto& [screen, why] : kLeftOut) std::printf("walk: left out %s: %s\n", screen.c_str(), why);
}

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  lintel::testing::TempDir home;
  ::setenv("LINTEL_HOME", home.path().c_str(), 1);
  if (!std::getenv("LINTEL_LANG")) ::setenv("LINTEL_LANG", "zh-Hans", 1);
  lintel::testing::isolateOutsideServices();
  auto app = std::make_unique<QApplication>(argc, argv);
  auto mainQueue = std::make_unique<lintel::platform::QtMainQueue>();
  // As lintel's main() does: Qt's own dialogs and menus (the file chooser) in the application's
  // language.
  loadQtTranslations();
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new FindingsListener);
  const int rc = RUN_ALL_TESTS();
  app.reset();
  mainQueue.reset();
  return rc;
}

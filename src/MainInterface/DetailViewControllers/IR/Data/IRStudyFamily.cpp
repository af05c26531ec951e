// The learning family's members: each remote type's key table, its grid, titles, tags and the
// rule that marks a saved device complete.
#include <algorithm>

#include "MainInterface/DetailViewControllers/IR/Data/IRStudyCore.h"

namespace lintel::ir {

namespace {

// Short forms for the tables below. The values are negative, so gridKeyFrame can tell them from
// the real columns 0 to 3.
constexpr int C = IRRemoteKey::kCentre;
constexpr int L = IRRemoteKey::kLeftOfCentre;
constexpr int R = IRRemoteKey::kRightOfCentre;

// Tags identify the learned codes and do not follow the layout, so moving a key means changing its
// row and column but not its tag. The 25 keys use tags 1 to 25 once each; the two labels have tag
// 0. The highest row, 7, makes keyFrame reckon with eight rows.
constexpr IRRemoteKey kTelevisionKeys[] = {
    {"powerBtn", 6, "power", false, 0, 0},
    {"oneBtn", 8, "1", true, 1, 0},
    {"twoBtn", 9, "2", true, 1, 1},
    {"threeBtn", 10, "3", true, 1, 2},
    {"muteBtn", 7, "mute", false, 1, 3},
    {"fourBtn", 11, "4", true, 2, 0},
    {"fiveBtn", 12, "5", true, 2, 1},
    {"sixBtn", 13, "6", true, 2, 2},
    {"menuBtn", 3, "menu", false, 2, 3},
    {"sevenBtn", 14, "7", true, 3, 0},
    {"eightBtn", 15, "8", true, 3, 1},
    {"nineBtn", 16, "9", true, 3, 2},
    {"sureBtn", 21, "sure", false, 3, 3},
    {"typeBtn", 17, "-/--", true, 4, 0},
    {"zeroBtn", 18, "0", true, 4, 1},
    {"tel2videoBtn", 19, "telAndVideo", false, 4, 2},
    {"backBtn", 20, "goback", false, 4, 3},
    {"volumeUpBtn", 5, "volUp", false, 5, 0},
    {"upBtn", 22, "up", false, 5, C},
    {"channelUpBtn", 2, "channelUp", false, 5, 3},
    {"volumeLabel", 0, "vol", false, 6, 0, true},
    {"leftBtn", 23, "left", false, 6, 1},
    {"rightBtn", 24, "right", false, 6, 2},
    {"channelLabel", 0, "channel", false, 6, 3, true},
    {"volumeDownBtn", 1, "volDown", false, 7, 0},
    {"downBtn", 25, "down", false, 7, C},
    {"channelDownBtn", 4, "channelDown", false, 7, 3},
};

// Seven rows. The arrows and the sure key form a cross around the centre: the side keys use L and
// R, which lie one key and one gap from C and so do not line up with the four columns above.
constexpr IRRemoteKey kDVDKeys[] = {
    {"powerBtn", 6, "power", false, 0, 0},
    {"onoffboxBtn", 17, "onoffbox", false, 0, 3},
    {"suspendBtn", 15, "suspend", false, 1, 0},
    {"playBtn", 9, "play", false, 1, 1},
    {"stopBtn", 12, "stopShow", false, 1, 2},
    {"muteBtn", 7, "mute", false, 1, 3},
    {"previousBtn", 11, "previousSong", false, 2, 0},
    {"theNextBtn", 13, "nextSong", false, 2, 1},
    {"fastForwardBtn", 10, "fastForward", false, 2, 2},
    {"fastBackwardBtn", 8, "fastBackward", false, 2, 3},
    {"titleBtn", 16, "title", false, 3, 0},
    {"standardBtn", 14, "standard", false, 3, 1},
    {"menuBtn", 18, "menu", false, 3, 2},
    {"backBtn", 19, "goback", false, 3, 3},
    {"upBtn", 2, "up", false, 4, C},
    {"leftBtn", 1, "left", false, 5, L},
    {"sureBtn", 3, "sure", false, 5, C},
    {"rightBtn", 5, "right", false, 5, R},
    {"downBtn", 4, "down", false, 6, C},
};

// Six rows, the fewest of the tables, with every key on a plain grid column. That is why the fan's
// grid can afford wider row gaps.
constexpr IRRemoteKey kFanKeys[] = {
    {"powerBtn", 1, "power", false, 0, 0},
    {"swayBtn", 3, "sway", false, 0, 3},
    {"oneBtn", 8, "1", true, 1, 0},
    {"twoBtn", 9, "2", true, 1, 1},
    {"threeBtn", 10, "3", true, 1, 2},
    {"modeBtn", 4, "mode", false, 1, 3},
    {"fourBtn", 11, "4", true, 2, 0},
    {"fiveBtn", 12, "5", true, 2, 1},
    {"sixBtn", 13, "6", true, 2, 2},
    {"coldBtn", 18, "colding", false, 2, 3},
    {"sevenBtn", 14, "7", true, 3, 0},
    {"eightBtn", 15, "8", true, 3, 1},
    {"nineBtn", 16, "9", true, 3, 2},
    {"lightBtn", 6, "light", false, 3, 3},
    {"sleepBtn", 17, "sleep", false, 4, 0},
    {"negativeIonsBtn", 7, "negativeions", false, 4, 1},
    {"timingBtn", 5, "time", false, 4, 2},
    {"windSpeedUpBtn", 2, "windSpeedUp", false, 4, 3},
    {"windSpeedDownBtn", 19, "windSpeedDown", false, 5, 0},
    {"lowBtn", 20, "low", false, 5, 1},
    {"middleBtn", 21, "middle", false, 5, 2},
    {"highBtn", 22, "high", false, 5, 3},
};

// Eight rows with tags 1 to 22. The volume label sits between its two keys in row 4, side by side,
// where the television stacks them in a column.
constexpr IRRemoteKey kProjectorKeys[] = {
    {"openBtn", 1, "open", false, 0, 0},
    {"closeBtn", 2, "close", false, 0, 3},
    {"computerBtn", 3, "computer", false, 1, 0},
    {"videoBtn", 4, "video", false, 1, 1},
    {"signalBtn", 5, "signal", false, 1, 2},
    {"muteBtn", 19, "mute", false, 1, 3},
    {"zoomUpBtn", 6, "zoomUp", false, 2, 0},
    {"zoomDownBtn", 7, "zoomDown", false, 2, 1},
    {"autoBtn", 20, "auto", false, 2, 2},
    {"lightBtn", 22, "thelight", false, 2, 3},
    {"framesUpBtn", 8, "frameUp", false, 3, 0},
    {"framesDownBtn", 9, "frameDown", false, 3, 1},
    {"suspendBtn", 21, "suspend", false, 3, 2},
    {"exitBtn", 16, "exit", false, 3, 3},
    {"volumeUpBtn", 17, "volUp", false, 4, 0},
    {"volumeLael", 0, "vol", false, 4, 1, true},
    {"volumeDownBtn", 18, "volDown", false, 4, 2},
    {"menuBtn", 10, "menu", false, 4, 3},
    {"upBtn", 12, "up", false, 5, C},
    {"leftBtn", 13, "left", false, 6, L},
    {"sureBtn", 11, "sure", false, 6, C},
    {"rightBtn", 14, "right", false, 6, R},
    {"downBtn", 15, "down", false, 7, C},
};

// Serves device types 3 and 5 alike. Columns 0 and 3 of row 4 are left empty; positions come from
// the row and column of an entry, so a gap needs no filler.
constexpr IRRemoteKey kSetTopBoxKeys[] = {
    {"standbyBtn", 1, "standby", false, 0, 0},
    {"oneBtn", 2, "1", true, 1, 0},
    {"twoBtn", 3, "2", true, 1, 1},
    {"threeBtn", 4, "3", true, 1, 2},
    {"advertisingBtn", 11, "advertisingMainPage", false, 1, 3},
    {"fourBtn", 5, "4", true, 2, 0},
    {"fiveBtn", 6, "5", true, 2, 1},
    {"sixBtn", 7, "6", true, 2, 2},
    {"menuBtn", 23, "menu", false, 2, 3},
    {"sevenBtn", 8, "7", true, 3, 0},
    {"eightBtn", 9, "8", true, 3, 1},
    {"nineBtn", 10, "9", true, 3, 2},
    {"sureBtn", 16, "sure", false, 3, 3},
    {"zeroBtn", 12, "0", true, 4, 1},
    {"backBtn", 13, "goback", false, 4, 2},
    {"volumeUpBtn", 19, "volUp", false, 5, 0},
    {"upBtn", 14, "up", false, 5, C},
    {"channelUpBtn", 21, "channelUp", false, 5, 3},
    {"volumeLabel", 0, "vol", false, 6, 0, true},
    {"leftBtn", 15, "left", false, 6, 1},
    {"rightBtn", 17, "right", false, 6, 2},
    {"channelLabel", 0, "channel", false, 6, 3, true},
    {"volumeDowmBtn", 20, "volDown", false, 7, 0},
    {"downBtn", 18, "down", false, 7, C},
    {"channelDownBtn", 22, "channelDown", false, 7, 3},
};

// Eight rows with tags 1 to 23; the complete key takes the next tag, 24, so a new lamp key needs a
// tag that avoids it.
constexpr IRRemoteKey kLampKeys[] = {
    {"allOnBtn", 1, "allOn", false, 0, 0},
    {"allOffBtn", 2, "allOff", false, 0, 3},
    {"onBtn", 3, "open", false, 1, 0},
    {"lightUpBtn", 4, "brighten", false, 1, 1},
    {"lightDownBtn", 5, "darken", false, 1, 2},
    {"offBtn", 6, "close", false, 1, 3},
    {"oneBtn", 7, "1", true, 2, 0},
    {"twoBtn", 8, "2", true, 2, 1},
    {"threeBtn", 9, "3", true, 2, 2},
    {"studyBtn", 10, "study", false, 2, 3},
    {"fourBtn", 11, "4", true, 3, 0},
    {"fiveBtn", 12, "5", true, 3, 1},
    {"sixBtn", 13, "6", true, 3, 2},
    {"preventTheftBtn", 14, "preventionOfThievery", false, 3, 3},
    {"aBtn", 15, "A", true, 4, 0},
    {"bBtn", 16, "B", true, 4, 1},
    {"cBtn", 17, "C", true, 4, 2},
    {"dBtn", 18, "D", true, 4, 3},
    {"time1Btn", 19, "time1", false, 5, C},
    {"time2Btn", 20, "time2", false, 6, L},
    {"time3Btn", 21, "time3", false, 6, C},
    {"time4Btn", 22, "time4", false, 6, R},
    {"settingBtn", 23, "setting", false, 7, C},
};

// Key heights and row gaps, fractions of H: use mode, then create mode.
constexpr IRStudyGrid kTelevisionGrid{0.10, 0.08, 1.0 / 45, 0.028};
// In each grid the rows and the gaps around them add up to the full height H. For eight rows in
// use mode that is 8 * 0.10 + 9 / 45 = 1; create mode counts the complete key as a ninth row, here
// 9 * 0.10 + 10 * 0.01 = 1. Adding a row to a table therefore calls for new fractions.
constexpr IRStudyGrid kSetTopBoxGrid{0.10, 0.10, 1.0 / 45, 0.01};
constexpr IRStudyGrid kDVDGrid{0.10, 0.10, 0.3 / 8, 0.2 / 9};
// The six fan rows give 6 * 0.10 + 7 * 0.4 / 7 = 1 in use mode. The final true takes the column
// gap from the current width, so it grows when the screen is turned.
constexpr IRStudyGrid kFanGrid{0.10, 0.10, 0.4 / 7, 0.3 / 8, true};

// One entry per device type, found by its type and not by its position. The custom member has no
// key table, font key or save picture; its tags 1 to 50 match the five by ten places of
// customKeyFrame, and its -1 selects the rule that every key must be learned.
constexpr IRStudyMember kMembers[] = {
    {"IRStudyDVDViewController", 1, "smartDVD", "studyDVD", 1, 19, 30, 21, kDVDKeys, kDVDGrid, "powerBtn",
     "save_btn_icon_normal", true, false},
    {"IRStudyFanViewController", 2, "smartFan", "studyFan", 1, 22, 30, 21, kFanKeys, kFanGrid, "powerBtn",
     "asave_btn_icon_normal", false, false},
    {"IRStudySetTopBoxViewController", 5, "smartSet", "studySet", 1, 23, 30, 17, kSetTopBoxKeys, kSetTopBoxGrid,
     "standbyBtn", "asave_btn_icon_normal", false, false},
    {"IRStudyProjectorViewController", 4, "smartPro", "studyPro", 1, 22, 30, 17, kProjectorKeys, kTelevisionGrid,
     "openBtn", "asave_btn_icon_normal", false, false},
    {"IRStudyTelevisionViewController", 6, "smartTel", "studyTel", 1, 25, 30, 17, kTelevisionKeys,
     kTelevisionGrid, "powerBtn", "asave_btn_icon_normal", false, false},
    {"IRStudyELampViewController", 7, "smartLam", "studyLam", 1, 23, 24, 22, kLampKeys, kTelevisionGrid,
     "allOnBtn", "asave_btn_icon_normal", false, true},
    {"IRStudyTheCustomViewController", 8, "smartCom", "studyCom", 1, 50, 0, -1, {}, kTelevisionGrid, nullptr,
     nullptr, false, true},
};

}  // namespace

// The pointer leads into the constant table, so it stays valid and must not be freed. For type 3
// the member found still says deviceType 5, so a caller that needs the original type has to keep
// it.
const IRStudyMember* studyMemberForType(std::int64_t deviceType) {
  if (deviceType == 3) deviceType = 5;  // IP set-top boxes are learned as set-top boxes
  for (const auto& m : kMembers)
    if (m.deviceType == deviceType) return &m;
  return nullptr;
}

bool isStudyComplete(const IRStudyMember& member, const IRKeyList& keys) {
  // The negative case must come first, because -1 turned into a size would be larger than any
  // list. An empty custom list is not complete. The other members count dictionaries whether or
  // not they are marked learned: a television with 17 is incomplete, with 18 complete.
  if (member.completeAbove < 0) return keys.size() > 0 && keys.studiedCount() == keys.size();
  return keys.size() > std::size_t(member.completeAbove);
}

namespace {

struct Columns {
  double gap, width;
};
// Four columns share what five gaps leave. With W and the shorter side both 320 the gap is 16 and
// a key (320 - 80) / 4 = 60 wide; at W = 568 the gap stays 16 and the keys grow to 122, while the
// fan gets a gap of 28.4 and keys of 106.5.
Columns columnsOf(const IRStudyMember& member, double W, double shorterSide) {
  const double g = 0.05 * (member.grid.columnGapFromWidth ? W : shorterSide);
  return {g, (W - 5 * g) / 4};
}

}  // namespace

IRKeyRect completeKeyFrame(const IRStudyMember& member, double W, double H, double shorterSide) {
  const Columns c = columnsOf(member, W, shorterSide);
  // This is the unshrunk height. keyFrame derives the room for the rows from this frame's top, so
  // shrinking it here as well would make the two depend on each other.
  const double h = member.grid.keyHeightCreate * H;
  return {(W - c.width) / 2, H - 10 - h, c.width, h};
}

IRKeyRect keyFrame(const IRStudyMember& member, const IRRemoteKey& key, bool create, double W, double H,
                   double shorterSide) {
  const Columns c = columnsOf(member, W, shorterSide);
  double h = (create ? member.grid.keyHeightCreate : member.grid.keyHeightUse) * H;
  const double gap = std::max(kLeastRowGap, (create ? member.grid.rowGapCreate : member.grid.rowGapUse) * H);
  // A member without a table would give zero rows and a division by zero below.
  if (create && !member.keys.empty()) {
    int rows = 0;
    for (const auto& k : member.keys) rows = std::max(rows, k.row + 1);
    const double completeTop = completeKeyFrame(member, W, H, shorterSide).y;
    // Solves rows * h + (rows + 1) * gap = completeTop for h and takes it only when it is smaller.
    // Set-top box, H = 600: the complete key's top is 600 - 10 - 60 = 530 and the gap 6, so h =
    // (530 - 54) / 8 = 59.5 instead of 60. The outer max keeps a very short window from giving a
    // negative height.
    h = std::max(0.0, std::min(h, (completeTop - (rows + 1) * gap) / rows));
  }
  return gridKeyFrame(key, W, c.gap, h, gap);
}

IRKeyRect gridKeyFrame(const IRRemoteKey& key, double W, double columnGap, double keyHeight, double rowGap) {
  const double width = (W - 5 * columnGap) / 4;
  const double centred = (W - width) / 2;
  double x = 0;
  // With W = 320 and a gap of 16 the columns start at 16, 92, 168 and 244, while the places around
  // the centre start at 54, 130 and 206.
  switch (key.column) {
    case IRRemoteKey::kCentre: x = centred; break;
    case IRRemoteKey::kLeftOfCentre: x = centred - columnGap - width; break;
    case IRRemoteKey::kRightOfCentre: x = centred + columnGap + width; break;
    default: x = columnGap + key.column * (width + columnGap); break;
  }
  return {x, rowGap + key.row * (keyHeight + rowGap), width, keyHeight};
}

// Six column gaps and eleven row gaps frame the keys. With W = 320 and H = 500, key 7 falls in
// column 2 of row 1: x = 8 + 2 * 62.4 = 132.8 and y = 10 + 49 = 59. An index of 50 or more lands
// below the area.
IRKeyRect customKeyFrame(std::size_t index, double W, double H) {
  const double g = 0.025 * W;
  const double w = (W - 6 * g) / 5;
  const double gap = 0.02 * H;
  const double k = (H - 11 * gap) / 10;
  return {g + double(index % 5) * (g + w), gap + double(index / 5) * (gap + k), w, k};
}

}  // namespace lintel::ir

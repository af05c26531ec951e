/*
 * Hands the room, index, transponder and mode to the members that the remote and learning screens
 * read back, and sets the localized title.
 */
#include "MainInterface/DetailViewControllers/IR/Study/IRStudyScreen.h"

#include "platform/strings.h"

IRStudyScreen::IRStudyScreen(const char* titleKey, std::shared_ptr<IRSceneInfo> room, std::ptrdiff_t index,
                             const std::shared_ptr<DeviceInfo>& transponder, bool isCreate)
    : room_(std::move(room)), index_(index), transponder_(transponder), isCreate_(isCreate) {
  setTitle(QString::fromStdString(lintel::platform::localizedString(titleKey)));
}

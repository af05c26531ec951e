// The hub that the lock record screens work with: its refresh-delegate slot, its history
// flag, its account and its gateway link. The application sets it when it connects its hub
// (tests set their own); the screens hold it weakly and do without one.
#pragma once

class DetailTabBarViewController;

DetailTabBarViewController* lockRecordsHub();
void setLockRecordsHub(DetailTabBarViewController* hub);

// Ties the process's hub to the application delegate, the door-viewer model and the push
// model: fills the hub's neighbours and registers the hub with the application delegate (the
// one that exists at the time; the hub connected last is the one it reads). The process's hub
// is connected when it is made.
#pragma once

class AppDelegate;
class DetailTabBarViewController;

void connectHubToApplication(DetailTabBarViewController* hub);
// Registers the hub connected last (when one is) with `delegate`: an application delegate made
// after the hub (the process's next one) reads the same hub.
void connectApplicationDelegateToHub(AppDelegate& delegate);

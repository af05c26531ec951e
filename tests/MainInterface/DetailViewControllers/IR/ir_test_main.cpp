#define LINTEL_UI_TEST_MAIN
#include "support/ui_test.h"

// The kit look's details (dark window, green buttons).
#include "look_checks.h"

// The programming-tool look's details (light window, white framed buttons).
#include "look_checks.h"

// The kit look's main page: controls apart.
#include "layout_apart_checks.h"

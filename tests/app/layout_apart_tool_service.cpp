// The programming tool's main page with the service entry: controls apart.
#include "layout_apart_checks.h"

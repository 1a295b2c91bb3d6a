/*
 * Exposes the TOOL_VARIANT and SERVICE_MODE build macros as linkable bool constants.
 */
#include "window/BuildSettings.h"

extern const bool ToolVariant = TOOL_VARIANT != 0;
extern const bool ServiceMode = SERVICE_MODE != 0;

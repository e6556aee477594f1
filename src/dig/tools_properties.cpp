#include "dig/tools_properties.h"

// ToolsProperties holds content data only; the digging hand reads it.

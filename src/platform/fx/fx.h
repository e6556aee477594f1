#pragma once
// The small presentation components in one include: renderers, outline highlight, off-screen
// target indicator, lights, cameras, line renderer, spline path mover, timeline player.

#include "platform/fx/camera.h"
#include "platform/fx/light.h"
#include "platform/fx/line_renderer.h"
#include "platform/fx/outline.h"
#include "platform/fx/renderers.h"
#include "platform/fx/spline_path_mover.h"
#include "platform/fx/target_indicator.h"
#include "platform/fx/timeline_player.h"

#pragma once

#include "core/commands/canvas_port.h"

namespace command_util {

// The repaint at the end of a command is an optional step: a failure there must not
// turn an applied change into a failed (and therefore unrecorded) command.
inline void refresh(CanvasPort& canvas) {
    try {
        canvas.refresh_view();
    } catch (...) {
    }
}

inline void repaint(CanvasPort& canvas) {
    try {
        canvas.request_repaint();
    } catch (...) {
    }
}

}  // namespace command_util

// Window snap: when a move ends near an edge of the work area, the window's
// visible frame is moved onto that edge.
#pragma once

namespace plat {
class Window;
}

namespace app {

struct SnapRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The snap distance in pixels for a display of dpi dots per inch (0 counts
// as 96): 20 at 96 DPI.
int snap_distance(int dpi);

// The new top-left of window after a move, for the work area and distance.
// An edge closer than distance to the same edge of the work area snaps to
// it; the right and bottom edges win over the left and top.
void snap_position(const SnapRect& window, const SnapRect& work, int distance, int* left, int* top);

// Applies the snap to the main window (nothing while Shift, Ctrl or Alt is
// held).
void snap_window(plat::Window& window);

}  // namespace app

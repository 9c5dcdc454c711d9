#include "window_rectangle.h"

namespace quorl {

SMALL_RECT windowToHandBack(const SMALL_RECT& inForce) {
    return SMALL_RECT{inForce.Left, inForce.Top, static_cast<SHORT>(inForce.Right + 1),
                      static_cast<SHORT>(inForce.Bottom + 1)};
}

bool sameWindow(const SMALL_RECT& a, const SMALL_RECT& b) {
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

}  // namespace quorl

#pragma once
// What a translucent window looks like where no compositing manager blends
// it: its pixels laid over what the program's own windows beneath it show.
//
// Without a compositing manager an X server shows the pixels of a per-pixel
// alpha window as they are, alpha dropped: a window of dark translucent
// pixels becomes a black silhouette. The backend presents instead the window
// already blended over the windows of ours it covers; where none of ours lies
// beneath, the pixels are blended over black. Only windows of this process are
// known; another program's window in between is not seen through.
#include "platform/base/Types.h"
#include "platform/winsys/Backend.h"

#include <vector>

namespace win {

// `top`: a per-pixel alpha view (premultiplied pixels scaled by its constant
// alpha). `beneath`: the views under it, bottom first. Returns a new opaque
// 32-bit bitmap of `top`'s size (the caller deletes it), 0 when `top` has no
// pixels.
HBITMAP FlattenOver(const TopLevelView& top, const std::vector<TopLevelView>& beneath);

}  // namespace win

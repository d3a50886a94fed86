#pragma once

#include "base/json_value.h"

// Where the board was last panned and zoomed to: board point (px, py) shows at
// (offsetX + px * scale, offsetY + py * scale) in the view.
struct StickyViewport {
  double scale = 1;
  double offsetX = 0;
  double offsetY = 0;

  Json toJson() const;
  // A missing scale, or one not above 0, is 1; anything but an object is the default viewport.
  static StickyViewport fromJson(const Json& json);
};

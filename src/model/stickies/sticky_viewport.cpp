/*
 * Converts the board's pan and zoom to and from a JSON object of three numbers.
 */
#include "model/stickies/sticky_viewport.h"

#include <cmath>

Json StickyViewport::toJson() const {
  Json json = Json::object();
  json["scale"] = scale;
  json["offsetX"] = offsetX;
  json["offsetY"] = offsetY;
  return json;
}

StickyViewport StickyViewport::fromJson(const Json& json) {
  StickyViewport viewport;
  const double scale = readJsonDouble(json, "scale", 1);
  // NaN already fails the comparison with 0; the finite check is what turns infinity into 1.
  viewport.scale = scale > 0 && std::isfinite(scale) ? scale : 1;
  viewport.offsetX = readJsonDouble(json, "offsetX", 0);
  viewport.offsetY = readJsonDouble(json, "offsetY", 0);
  return viewport;
}

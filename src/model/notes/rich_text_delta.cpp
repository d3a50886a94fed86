/*
 * Copies operation maps unchanged and in order between a JSON list and a delta; an element dropped
 * on reading is absent when the delta is written back.
 */
#include "model/notes/rich_text_delta.h"

RichTextDelta parseRichTextDelta(const Json& value) {
  RichTextDelta delta;
  if (!value.is_array()) {
    return delta;
  }
  delta.reserve(value.size());
  for (const Json& element : value) {
    if (element.is_object()) {
      delta.push_back(element);
    }
  }
  return delta;
}

Json richTextDeltaToJson(const RichTextDelta& delta) {
  Json list = Json::array();
  for (const Json& operation : delta) {
    list.push_back(operation);
  }
  return list;
}

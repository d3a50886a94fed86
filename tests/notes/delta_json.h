#pragma once

#include <string>
#include <string_view>

#include "model/notes/delta.h"

// A delta written as its JSON text, and read from one, for comparing deltas as text.
inline std::string deltaJson(const RichTextDelta& delta) { return richTextDeltaToJson(delta).dump(); }
inline RichTextDelta deltaFromJson(std::string_view json) { return parseRichTextDelta(Json::parse(json)); }

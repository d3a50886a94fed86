#pragma once

#include <vector>

#include "base/json_value.h"

// A rich-text delta as the note records hold it: the operation maps exactly as they were
// read ({"insert": text or embed object, "attributes": {...}}), neither checked nor
// interpreted. Delta (delta.h) is the typed form used to build and normalise them.
using RichTextDelta = std::vector<Json>;

// The delta a JSON value stands for: the object elements of a list, in order; anything
// that is not a list gives an empty delta.
RichTextDelta parseRichTextDelta(const Json& value);
Json richTextDeltaToJson(const RichTextDelta& delta);

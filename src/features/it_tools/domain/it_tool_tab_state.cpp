/*
 * Writes the fields that tab records share into JSON and reads typed fields back. The readers go
 * through present, so a missing key and an explicit null both count as absent, while a value of
 * the wrong kind throws ItToolTabStateReadError. The outcome and the runs are written by separate
 * calls but read back together by readOutcome.
 */
#include "features/it_tools/domain/it_tool_tab_state.h"

#include "base/json_shape.h"

void ItToolTabState::addRun(ITToolRunRecord run) {
  // The newest run goes to the front, so the cut below drops the oldest.
  runs.insert(runs.begin(), std::move(run));
  if (runs.size() > kMaxRuns) runs.resize(kMaxRuns);
}

void ItToolTabState::writeOutcome(Json& json) const {
  json["error"] = error ? ::toJson(*error) : Json(nullptr);
  json["resultLabel"] = ::toJson(resultLabel);
}

void ItToolTabState::writeRuns(Json& json) const { json["runs"] = recordsToJson(runs); }

const Json* ItToolTabStateJson::present(const char* key) const {
  const Json* value = jsonField(object_, key);
  return value && !value->is_null() ? value : nullptr;
}

namespace {

[[noreturn]] void wrongKind(const char* key, const char* wanted) {
  throw ItToolTabStateReadError(std::string("tab record field \"") + key + "\" is not " + wanted);
}

}  // namespace

QString ItToolTabStateJson::text(const char* key, const QString& fallback) const {
  return optionalText(key).value_or(fallback);
}

std::optional<QString> ItToolTabStateJson::optionalText(const char* key) const {
  const Json* value = present(key);
  if (!value) return std::nullopt;
  if (!value->is_string()) wrongKind(key, "a text");
  return fromJsonString(*value);
}

QString ItToolTabStateJson::trimmedOr(const char* key, const QString& fallback) const {
  const QString trimmed = text(key).trimmed();
  // Blank text counts as missing, so a field of spaces gives the fallback.
  return trimmed.isEmpty() ? fallback : trimmed;
}

bool ItToolTabStateJson::flag(const char* key, bool fallback) const {
  const Json* value = present(key);
  if (!value) return fallback;
  if (!value->is_boolean()) wrongKind(key, "a boolean");
  return value->get<bool>();
}

qint64 ItToolTabStateJson::integer(const char* key, qint64 fallback) const {
  const Json* value = present(key);
  if (!value) return fallback;
  if (value->is_number_integer()) return value->get<qint64>();
  if (value->is_number_float()) {
    // The negated test also catches NaN, for which both comparisons are false.
    const double number = value->get<double>();
    // Out-of-range numbers would be undefined as integers; they read as the default.
    if (!(number > -9.0e18 && number < 9.0e18)) return fallback;
    // The cast drops the fraction: 2.9 reads as 2 and -2.9 as -2.
    return static_cast<qint64>(number);
  }
  wrongKind(key, "a number");
}

void ItToolTabStateJson::readOutcome(ItToolTabState& state, const QString& resultLabelFallback) const {
  const QString error = text("error").trimmed();
  state.error = error.isEmpty() ? std::nullopt : std::optional<QString>(error);
  state.resultLabel = text("resultLabel", resultLabelFallback);
  // Cleared before the lookup, so a record without runs ends with an empty list.
  state.runs.clear();
  const Json* runs = present("runs");
  if (!runs) return;
  if (!runs->is_array()) wrongKind("runs", "a list");
  for (const Json& run : *runs) {
    // An entry that is not an object is skipped, but a field of the wrong kind inside an object
    // still throws.
    if (!run.is_object()) continue;
    const ItToolTabStateJson fields(run);
    state.runs.push_back({fields.text("time"), fields.text("result"), fields.text("detail")});
  }
}

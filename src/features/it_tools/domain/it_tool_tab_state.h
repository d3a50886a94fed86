#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "base/json_value.h"
#include "model/it_tools/it_tool_run_record.h"

// A stored tab record that cannot be read: a value of another JSON kind than its field has.
// It abandons the whole restore of the runtime file.
class ItToolTabStateReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The working values of one tab of a tab tool. Each tool's record (in its folder under tools/)
// adds its fields; every record ends with the outcome of the last action and its runs. The
// tool cards and the editor listeners change a record in place, on the UI thread.
class ItToolTabState {
 public:
  virtual ~ItToolTabState() = default;

  static constexpr std::size_t kMaxRuns = 8;

  std::optional<QString> error;  // the last failed action's message
  QString resultLabel = QStringLiteral("未运行");
  std::vector<ITToolRunRecord> runs;  // newest first

  // The record as the runtime file keeps it: its fields in declaration order, except those
  // that can hold a credential, which stay in memory only.
  virtual Json toJson() const = 0;
  // An independent copy (texts are shared until changed), for a save made off the UI thread.
  virtual std::shared_ptr<ItToolTabState> clone() const = 0;

  // Puts a run in front and keeps the newest kMaxRuns.
  void addRun(ITToolRunRecord run);

 protected:
  // "error", "resultLabel" (and, for JSON tabs, what goes between) and "runs".
  void writeOutcome(Json& json) const;
  void writeRuns(Json& json) const;
};

// A record type's clone, written once.
template <typename Derived>
class ItToolTabStateOf : public ItToolTabState {
 public:
  std::shared_ptr<ItToolTabState> clone() const override {
    return std::make_shared<Derived>(static_cast<const Derived&>(*this));
  }
};

// A stored record read strictly: a missing key or null takes the default, any other kind
// than the field's throws ItToolTabStateReadError.
class ItToolTabStateJson {
 public:
  explicit ItToolTabStateJson(const Json& object) : object_(object) {}

  QString text(const char* key, const QString& fallback = QString()) const;
  // The text, or none when the key is missing or null.
  std::optional<QString> optionalText(const char* key) const;
  // The text trimmed; fallback when that is empty.
  QString trimmedOr(const char* key, const QString& fallback) const;
  bool flag(const char* key, bool fallback) const;
  // A number cut toward zero to an integer.
  qint64 integer(const char* key, qint64 fallback) const;
  // Reads "error" (a blank text is none, else trimmed), "resultLabel" and "runs" into state.
  void readOutcome(ItToolTabState& state, const QString& resultLabelFallback = QStringLiteral("未运行")) const;

 private:
  const Json* present(const char* key) const;
  const Json& object_;
};

// A record of an input and an output text only (the Base64 and cron tabs).
template <typename Derived>
class ItToolInputOutputTabState : public ItToolTabStateOf<Derived> {
 public:
  QString input;
  QString output;

  static std::shared_ptr<Derived> fromJson(const Json& json) {
    const ItToolTabStateJson fields(json);
    auto state = std::make_shared<Derived>();
    state->input = fields.text("input");
    state->output = fields.text("output");
    fields.readOutcome(*state);
    return state;
  }
  Json toJson() const override {
    Json json = Json::object();
    json["input"] = ::toJson(input);
    json["output"] = ::toJson(output);
    this->writeOutcome(json);
    this->writeRuns(json);
    return json;
  }
};

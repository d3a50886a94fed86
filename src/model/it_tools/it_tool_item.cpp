/*
 * Converts one catalogue tool, including its run history, to and from JSON. Both directions use
 * the same keys, so a key changed in one must be changed in the other. Tags and notes are cleaned
 * up while reading only; toJson writes them as they are held.
 */
#include "model/it_tools/it_tool_item.h"

#include "base/json_shape.h"

namespace {

// A missing key or a value that is not an array gives an empty list. Entries " a ", "  " and "a"
// give "a", "a": blank ones go, duplicates and order stay.
QStringList readTrimmedTexts(const Json& json, const char* key) {
  QStringList out;
  const Json* array = jsonField(json, key);
  if (!array || !array->is_array()) {
    return out;
  }
  for (const Json& item : *array) {
    const QString text = jsonTextForm(item).trimmed();
    if (!text.isEmpty()) {
      out.append(text);
    }
  }
  return out;
}

}  // namespace

Json ITToolItem::toJson() const {
  Json json = Json::object();
  json["id"] = ::toJson(id);
  json["title"] = ::toJson(title);
  json["summary"] = ::toJson(summary);
  json["status"] = ::toJson(status);
  json["favorite"] = favorite;
  json["platform"] = ::toJson(platform);
  json["runMode"] = ::toJson(runMode);
  json["tags"] = toJsonArray(tags);
  json["templateLabel"] = ::toJson(templateLabel);
  // The key differs from the field name because "template" is a reserved word in C++.
  json["template"] = ::toJson(templateText);
  json["outputPreview"] = ::toJson(outputPreview);
  json["safeInputHint"] = ::toJson(safeInputHint);
  json["lastRunAt"] = ::toJson(lastRunAt);
  json["lastEditedAt"] = ::toJson(lastEditedAt);
  json["owner"] = ::toJson(owner);
  json["notes"] = toJsonArray(notes);
  json["recentRuns"] = recordsToJson(recentRuns);
  return json;
}

ITToolItem ITToolItem::fromJson(const Json& json) {
  ITToolItem item;
  item.id = readJsonString(json, "id");
  item.title = readJsonString(json, "title");
  item.summary = readJsonString(json, "summary");
  item.status = readJsonString(json, "status", defaultStatus());
  item.favorite = readJsonBool(json, "favorite", false);
  item.platform = readJsonString(json, "platform");
  item.runMode = readJsonString(json, "runMode");
  item.tags = readTrimmedTexts(json, "tags");
  item.templateLabel = readJsonString(json, "templateLabel");
  item.templateText = readJsonString(json, "template");
  item.outputPreview = readJsonString(json, "outputPreview");
  item.safeInputHint = readJsonString(json, "safeInputHint");
  item.lastRunAt = readJsonString(json, "lastRunAt");
  item.lastEditedAt = readJsonString(json, "lastEditedAt");
  item.owner = readJsonString(json, "owner");
  item.notes = readTrimmedTexts(json, "notes");
  // The runs are taken in stored order without sorting, so newest first holds only if they were
  // stored that way.
  for (const Json* run : readJsonObjectList(json, "recentRuns")) {
    item.recentRuns.push_back(ITToolRunRecord::fromJson(*run));
  }
  return item;
}

/*
 * Maps a Redis database plan to and from JSON; reading ends in normalizeResourceRedisDatabasePlan,
 * which cleans the texts and leaves the range as read.
 */
#include "model/resources/resource_redis_database_plan.h"

#include "model/resources/resource_text.h"

Json ResourceRedisDatabasePlan::toJson() const {
  Json json = Json::object();
  json["id"] = ::toJson(id);
  json["hostId"] = ::toJson(hostId);
  json["name"] = ::toJson(name);
  json["startDatabase"] = startDatabase;
  json["endDatabase"] = endDatabase;
  json["note"] = ::toJson(note);
  json["createdAt"] = ::toJson(createdAt);
  json["updatedAt"] = ::toJson(updatedAt);
  return json;
}

ResourceRedisDatabasePlan ResourceRedisDatabasePlan::fromJson(const Json& json) {
  ResourceRedisDatabasePlan plan;
  plan.id = readJsonString(json, "id");
  plan.hostId = readJsonString(json, "hostId");
  plan.name = readJsonString(json, "name");
  // The fallback is -1 rather than 0 because 0 is a real Redis database number, so a missing end
  // stays distinguishable from database 0.
  plan.startDatabase = readJsonInt(json, "startDatabase", -1);
  plan.endDatabase = readJsonInt(json, "endDatabase", -1);
  plan.note = readJsonString(json, "note");
  plan.createdAt = readJsonString(json, "createdAt");
  plan.updatedAt = readJsonString(json, "updatedAt");
  return normalizeResourceRedisDatabasePlan(std::move(plan));
}

// No field gets a substitute value here: a name of blanks becomes empty, and isValid then refuses
// the plan.
ResourceRedisDatabasePlan normalizeResourceRedisDatabasePlan(ResourceRedisDatabasePlan value) {
  value.id = value.id.trimmed();
  value.hostId = value.hostId.trimmed();
  value.name = normalizeResourceText(value.name);
  value.note = value.note.trimmed();
  return value;
}

/*
 * Maps an allocated Redis database number to and from JSON, with no normalising step after the
 * read.
 */
#include "model/resources/resource_redis_database_usage.h"

Json ResourceRedisDatabaseUsage::toJson() const {
  Json json = Json::object();
  json["id"] = ::toJson(id);
  json["planId"] = ::toJson(planId);
  json["hostId"] = ::toJson(hostId);
  json["database"] = database;
  json["allocationStrategy"] = ::toJson(allocationStrategy);
  json["allocatedAt"] = ::toJson(allocatedAt);
  json["note"] = ::toJson(note);
  return json;
}

ResourceRedisDatabaseUsage ResourceRedisDatabaseUsage::fromJson(const Json& json) {
  // Fields are filled by position, so this order must follow the struct's declaration. A missing
  // database number becomes -1, because 0 is a real one.
  return {readJsonString(json, "id"),
          readJsonString(json, "planId"),
          readJsonString(json, "hostId"),
          readJsonInt(json, "database", -1),
          readJsonString(json, "allocationStrategy"),
          readJsonString(json, "allocatedAt"),
          readJsonString(json, "note")};
}

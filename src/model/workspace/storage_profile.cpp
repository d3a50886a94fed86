/*
 * Stores the data root as an object with the single key "path" and reads it back.
 */
#include "model/workspace/storage_profile.h"

Json StorageProfile::toJson() const {
  Json json = Json::object();
  // The leading :: is needed: a plain toJson would find this member function, which takes no
  // argument.
  json["path"] = ::toJson(path);
  return json;
}

StorageProfile StorageProfile::fromJson(const Json& json, const StorageProfile& fallback) {
  return StorageProfile{readJsonString(json, "path", fallback.path)};
}

StorageProfile StorageProfile::fromJson(const Json& json) { return fromJson(json, StorageProfile{}); }

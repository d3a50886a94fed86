/*
 * Maps one run entry to three JSON texts and back; fromJson fills the fields in their declaration
 * order.
 */
#include "model/it_tools/it_tool_run_record.h"

Json ITToolRunRecord::toJson() const {
  Json json = Json::object();
  json["time"] = ::toJson(time);
  json["result"] = ::toJson(result);
  json["detail"] = ::toJson(detail);
  return json;
}

ITToolRunRecord ITToolRunRecord::fromJson(const Json& json) {
  return {readJsonString(json, "time"), readJsonString(json, "result"), readJsonString(json, "detail")};
}

/*
 * Maps a password entry to and from a JSON object, field by field and under the same keys in both
 * directions. Texts pass straight through the shared readers, while tags go through readTags,
 * which accepts more than strings.
 */
#include "model/passwords/password_entry.h"

namespace {

// Numbers and booleans are kept as their JSON text: [" a ", 7, null, ""] gives "a" and "7".
// Repeats stay.
QStringList readTags(const Json& json) {
  QStringList tags;
  const Json* value = jsonField(json, "tags");
  if (!value || !value->is_array()) {
    return tags;
  }
  for (const Json& item : *value) {
    if (item.is_null()) {
      continue;
    }
    // dump() on a string would keep its quotes and escapes, so strings take the other route.
    const QString text = (item.is_string() ? fromJsonString(item) : QString::fromStdString(item.dump())).trimmed();
    if (!text.isEmpty()) {
      tags.append(text);
    }
  }
  return tags;
}

}  // namespace

// The leading :: is needed because the member toJson hides the free functions of that name. The
// object carries the password in clear text.
Json PasswordEntry::toJson() const {
  Json json = Json::object();
  json["id"] = ::toJson(id);
  json["vaultId"] = ::toJson(vaultId);
  json["groupPath"] = ::toJson(groupPath);
  json["title"] = ::toJson(title);
  json["account"] = ::toJson(account);
  json["password"] = ::toJson(password);
  json["website"] = ::toJson(website);
  json["notes"] = ::toJson(notes);
  json["tags"] = toJsonArray(tags);
  json["favorite"] = favorite;
  json["updatedAt"] = ::toJson(updatedAt);
  json["lastUsedAt"] = ::toJson(lastUsedAt);
  return json;
}

PasswordEntry PasswordEntry::fromJson(const Json& json) {
  PasswordEntry entry;
  entry.id = readJsonString(json, "id");
  entry.vaultId = readJsonString(json, "vaultId");
  entry.groupPath = readJsonString(json, "groupPath");
  entry.title = readJsonString(json, "title");
  entry.account = readJsonString(json, "account");
  entry.password = readJsonString(json, "password");
  entry.website = readJsonString(json, "website");
  entry.notes = readJsonString(json, "notes");
  entry.tags = readTags(json);
  entry.favorite = readJsonBool(json, "favorite", false);
  entry.updatedAt = readJsonString(json, "updatedAt");
  entry.lastUsedAt = readJsonString(json, "lastUsedAt");
  return entry;
}

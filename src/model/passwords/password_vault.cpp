/*
 * Copies a vault with new texts and maps it to and from JSON.
 */
#include "model/passwords/password_vault.h"

// Starts from a full copy, so a field added to the struct later is carried over without a change
// here.
PasswordVault PasswordVault::copyWith(const QString& newName, const QString& newDescription) const {
  PasswordVault copy = *this;
  copy.name = newName;
  copy.description = newDescription;
  return copy;
}

Json PasswordVault::toJson() const {
  Json json = Json::object();
  json["id"] = ::toJson(id);
  json["name"] = ::toJson(name);
  json["description"] = ::toJson(description);
  json["format"] = ::toJson(format);
  json["storageFileName"] = ::toJson(storageFileName);
  return json;
}

PasswordVault PasswordVault::fromJson(const Json& json) {
  PasswordVault vault;
  vault.id = readJsonString(json, "id");
  vault.name = readJsonString(json, "name");
  vault.description = readJsonString(json, "description");
  // A vault that names no format counts as KDBX, so a "plaintext" vault must say so in its JSON.
  vault.format = readJsonString(json, "format", QStringLiteral("kdbx"));
  vault.storageFileName = readJsonString(json, "storageFileName");
  return vault;
}

/*
 * Declares the record of a resource on a host, with its JSON mapping and the normalising step that
 * fromJson ends with.
 */
#pragma once

#include <QString>
#include <QStringList>

#include "base/json_value.h"
#include "model/resources/resource_type.h"

// A service, database or other resource running on a host.
struct ResourceEntry {
  QString id;
  QString hostId;
  QString name;
  ResourceType type = ResourceType::Other;
  QString technology;
  QString project;
  QString deploy;
  QString note;
  QStringList tags;
  QString createdAt;
  QString updatedAt;

  Json toJson() const;
  static ResourceEntry fromJson(const Json& json);
  // Tests for emptiness only, so a name of blanks fails only after normalising has trimmed it.
  bool isValid() const { return !id.isEmpty() && !name.isEmpty(); }
};

ResourceEntry normalizeResourceEntry(ResourceEntry value);

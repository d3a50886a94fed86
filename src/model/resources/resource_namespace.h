#pragma once

#include <QString>

#include "base/json_value.h"

// A named group of hosts and port plans; hosts and plans refer to it by name.
struct ResourceNamespace {
  QString id;
  QString name;
  QString createdAt;
  QString updatedAt;

  Json toJson() const;
  // Lenient, then normalised; never throws.
  static ResourceNamespace fromJson(const Json& json);
  // Whether a read keeps the record.
  bool isValid() const { return !id.isEmpty(); }
};

ResourceNamespace normalizeResourceNamespaceEntry(ResourceNamespace value);

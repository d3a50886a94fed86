#pragma once

#include <QString>
#include <QStringList>

#include "base/json_value.h"

// A registered machine; it names its namespace by the namespace's name.
struct ResourceHost {
  QString id;
  QString namespaceName;  // stored as "namespace"
  QString name;
  QStringList aliases;
  QString note;
  QString createdAt;
  QString updatedAt;

  Json toJson() const;
  static ResourceHost fromJson(const Json& json);
  bool isValid() const { return !id.isEmpty() && !name.trimmed().isEmpty(); }
};

ResourceHost normalizeResourceHost(ResourceHost value);

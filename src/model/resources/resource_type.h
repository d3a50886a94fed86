#pragma once

#include <QString>

enum class ResourceType { Service, Database, Middleware, Application, Other };

QString toStorageName(ResourceType type);
// The type whose stored name equals the text exactly (case-sensitive), else Other.
ResourceType toResourceType(const QString& text);

// How a free number inside a range is chosen, for ports and Redis databases alike.
enum class ResourcePortAllocationStrategy { Sequential, Random };

QString toStorageName(ResourcePortAllocationStrategy strategy);
QString displayLabel(ResourcePortAllocationStrategy strategy);
// Stored instead of a strategy name when the user asked for one particular number.
inline QString specifiedAllocationStrategy() { return QStringLiteral("specified"); }

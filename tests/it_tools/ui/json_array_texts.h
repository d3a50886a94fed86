#pragma once

#include <QString>
#include <utility>

// An array of n small objects a line each, and the same formatted with two-space indentation.
inline std::pair<QString, QString> jsonArrayOf(int n) {
  QString compact = QStringLiteral("[");
  QString formatted = QStringLiteral("[\n");
  for (int i = 0; i < n; ++i) {
    const QString id = QString::number(i);
    const QString separator = i + 1 < n ? QStringLiteral(",") : QString();
    compact += QStringLiteral("{\"id\":") + id + QStringLiteral(",\"name\":\"工具") + id + QStringLiteral("\"}") + separator + u'\n';
    formatted += QStringLiteral("  {\n    \"id\": ") + id + QStringLiteral(",\n    \"name\": \"工具") + id +
                 QStringLiteral("\"\n  }") + separator + u'\n';
  }
  compact += u']';
  formatted += u']';
  return {compact, formatted};
}

/*
 * Cleans the texts of the resource records; the namespace and list forms build on
 * normalizeResourceText, so equal input gives equal names wherever they are compared.
 */
#include "model/resources/resource_text.h"

#include <QSet>

#include "model/resources/resource_namespace.h"

QString normalizeResourceText(const QString& text) {
  QString out;
  out.reserve(text.size());
  bool pendingBlank = false;
  for (const QChar ch : text) {
    if (ch.isSpace()) {
      // White space only sets a flag, and only once there is output, so leading blanks vanish;
      // trailing ones are never written because no character follows. "  a \n b " gives "a b".
      pendingBlank = !out.isEmpty();
      continue;
    }
    if (pendingBlank) {
      out.append(u' ');
      pendingBlank = false;
    }
    out.append(ch);
  }
  return out;
}

QString normalizeResourceNamespace(const QString& text) {
  const QString normalized = normalizeResourceText(text);
  return normalized.isEmpty() ? defaultResourceNamespaceName() : normalized;
}

QStringList normalizeResourceTextList(const QStringList& items) {
  QStringList out;
  QSet<QString> seen;
  for (const QString& item : items) {
    const QString normalized = normalizeResourceText(item);
    // The comparison is case-sensitive: "Web" and "web" both stay.
    if (normalized.isEmpty() || seen.contains(normalized)) {
      continue;
    }
    seen.insert(normalized);
    out.append(normalized);
  }
  return out;
}

QString resolveResourceNamespaceSelection(const std::vector<ResourceNamespace>& namespaces, const QString& selection) {
  const QString trimmed = selection.trimmed();
  if (trimmed.isEmpty() || trimmed == allResourceNamespaces()) {
    return allResourceNamespaces();
  }
  // A selection whose namespace has since been removed or renamed finds no match and falls back to
  // all.
  for (const ResourceNamespace& item : namespaces) {
    if (item.name == trimmed) {
      return trimmed;
    }
  }
  return allResourceNamespaces();
}

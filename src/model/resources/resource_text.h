#pragma once

#include <QString>
#include <QStringList>
#include <vector>

struct ResourceNamespace;

// The filter value that selects every namespace.
inline QString allResourceNamespaces() { return QStringLiteral("全部"); }
// The namespace a host or plan falls back to when it names none.
inline QString defaultResourceNamespaceName() { return QStringLiteral("默认"); }

// Trimmed, with every run of white space (line breaks and the ideographic space included)
// collapsed into one blank.
QString normalizeResourceText(const QString& text);
// normalizeResourceText, with an empty result becoming the default namespace name.
QString normalizeResourceNamespace(const QString& text);
// Each item normalised; empty items and repeats (after normalising) dropped, first one kept.
QStringList normalizeResourceTextList(const QStringList& items);

// The namespace filter to keep for a wanted selection: the trimmed selection when a namespace
// has exactly that name, else the "all namespaces" value.
QString resolveResourceNamespaceSelection(const std::vector<ResourceNamespace>& namespaces, const QString& selection);

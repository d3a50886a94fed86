#pragma once

// Helpers shared by the navigator storage's source files.

#include <QString>
#include <QStringList>

#include "base/json_value.h"

namespace navigation_detail {

QString slashed(QString text);
// A list element as text: a text as it is, null empty, anything else its JSON form.
QString elementText(const Json& element);
// An entry's text: empty when missing or null; NavigationMetadataError for another type.
QString entryText(const Json& entry, const char* key);
// An entry's list as texts ("/" for "\"): empty when missing or null; NavigationMetadataError
// when neither a list nor null.
QStringList entryTextList(const Json& entry, const char* key);
const Json& mapOrEmpty(const Json& metadata, const char* map);
const Json& entryOf(const Json& metadata, const char* map, const QString& id);
// Without blank texts and repeats, in order.
QStringList distinctNonBlank(const QStringList& list);

// The names of the folders in a folder, in name order; a missing folder has none, one that
// cannot be listed throws FileSystemError.
QStringList listFolders(const QString& folder);
QStringList listFiles(const QString& folder);
// Deletes a file, a link (never what it points to) or a folder with everything in it.
void removeEntry(const QString& path);

}  // namespace navigation_detail

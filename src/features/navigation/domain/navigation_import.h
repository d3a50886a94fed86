#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "features/navigation/infrastructure/navigation_module_storage.h"

// The tags typed into one field: split at every ASCII comma, each trimmed, empty ones and later
// repeats dropped, in the order typed.
QStringList splitNavTags(const QString& text);

// A pasted list of links, one a line: "title | address", "title https://address", or the
// address alone (its host, without "www.", becomes the title). Blank lines are skipped; every
// draft gets the same tags.
std::vector<NavItemDraft> parseNavImportDrafts(const QString& text, const QStringList& tags);

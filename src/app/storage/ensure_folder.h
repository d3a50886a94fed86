#pragma once

#include <QString>

// Creates folder with any missing parents; throws FileSystemError when it cannot.
void ensureFolder(const QString& folder);

#pragma once

#include <QString>

// Creates folder with any missing parents; throws FileSystemError when it cannot.
void ensureFolder(const QString& folder);

// The same for a folder of this user alone: every folder it creates gets mode 0700, and an
// existing folder of this user that others may enter is closed to them. Throws
// FileSystemError when it cannot, or when the folder belongs to another user.
void ensurePrivateFolder(const QString& folder);

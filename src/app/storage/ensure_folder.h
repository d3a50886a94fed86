#pragma once

#include <QString>

// Creates folder with any missing parents; throws FileSystemError when it cannot.
void ensureFolder(const QString& folder);

// Whether the folder itself may be a link to a folder.
enum class PrivateFolderLinks { follow, refuse };

// The same for a folder of this user alone: every folder it creates gets mode 0700, and an
// existing folder of this user that others may enter is closed to them. Throws
// FileSystemError when it cannot, or when the folder belongs to another user. With
// PrivateFolderLinks::refuse the folder must be a real directory, not a link another user
// may have planted in its place (its parents may still be links).
void ensurePrivateFolder(const QString& folder, PrivateFolderLinks links = PrivateFolderLinks::follow);

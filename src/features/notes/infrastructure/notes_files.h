#pragma once

#include <QString>
#include <functional>

// File-system steps of the notes tree: free bundle names, moves that never replace, deletions
// and copies that never follow links, and the test seams of reads and writes.
namespace notes_fs {

// As StorageFs::nextAvailableName for a file, but a candidate is taken also while its sidecar,
// trash meta file or attachment folder exists, so a moved bundle never lands on leftovers of
// another.
QString nextAvailableBundleName(const QString& directory, const QString& fileName,
                                const QString& excludingName = QString());

// Renames without ever replacing an existing entry; throws FileSystemError.
void renameNoReplace(const QString& from, const QString& to);
void makeDirectories(const QString& directory);
// Deletes a file, or a directory with everything in it; links are removed, never followed.
void removeTree(const QString& path);
// Copies a folder's contents; linked folders inside the source are skipped, never entered.
void copyDirectoryRecursive(const QString& source, const QString& target);

bool isFile(const QString& path);       // a non-directory entry (a link to a file counts)
bool isDirectory(const QString& path);  // a real directory, not a link to one

// Test seam: a non-zero errno returned for a path makes reading that file or listing that
// folder fail with it, as a permission problem would (tests may run with root's rights).
using ReadFaultInjector = std::function<int(const QString& path)>;
void setReadFaultInjector(ReadFaultInjector injector);
int injectedReadFault(const QString& path);

// Test seam: runs on the writer's thread with a note's path right before a queued content
// write replaces the file, so a test can hold a write at its most delicate point.
using BeforeReplaceHook = std::function<void(const QString& path)>;
void setBeforeReplaceHook(BeforeReplaceHook hook);
void runBeforeReplaceHook(const QString& path);

}  // namespace notes_fs

#pragma once

#include <QString>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

struct PickedFileSystemPath;

// A folder chosen in the host's picker, as the bootstrap keeps it.
struct DirectoryAccessSelection {
  QString path;
  std::optional<QString> bookmarkBase64;

  static DirectoryAccessSelection fromPicked(const PickedFileSystemPath& picked);
  bool operator==(const DirectoryAccessSelection&) const = default;
};

// Folder access for the screens that pick a data root.
class DesktopDirectoryAccess {
 public:
  // Asks the user for a folder; none when cancelled. Failures reach the caller.
  QCoro::Task<std::optional<DirectoryAccessSelection>> pickDataRoot() const;
};

// Stands for the right to open files with the system (the diagnostics export uses it).
class DesktopFileOpenShare {};

struct DesktopPlatformCapabilities {
  std::shared_ptr<const DesktopDirectoryAccess> directoryAccess = std::make_shared<DesktopDirectoryAccess>();
  std::shared_ptr<const DesktopFileOpenShare> fileOpenShare = std::make_shared<DesktopFileOpenShare>();
};

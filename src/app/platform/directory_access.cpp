/*
 * Asks for a folder through pickDirectorySelection and copies the picked path and bookmark into
 * the type the callers keep; a cancelled pick stays an empty optional.
 */
#include "app/platform/directory_access.h"

#include "app/platform/directory_picker.h"

DirectoryAccessSelection DirectoryAccessSelection::fromPicked(const PickedFileSystemPath& picked) {
  return DirectoryAccessSelection{picked.path, picked.bookmarkBase64};
}

QCoro::Task<std::optional<DirectoryAccessSelection>> DesktopDirectoryAccess::pickDataRoot() const {
  auto task = pickDirectorySelection();
  const auto picked = co_await std::move(task);
  if (!picked) {
    co_return std::nullopt;
  }
  co_return DirectoryAccessSelection::fromPicked(*picked);
}

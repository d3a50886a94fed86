/*
 * Asks the host over one method channel for folders, files and folder bookmarks, and turns its
 * loosely typed answers into PickedFileSystemPath. Answers that carry a path go through
 * pickedPathFromPlatformResult, which checks their shape. A missing or blank path reads as no
 * choice, while a path or bookmark of the wrong type inside a map throws. The calls differ in how
 * they treat a host error: the pickers let it through, bookmarkTypedDirectory turns it into a
 * runtime_error, and activateMacOSDirectoryBookmark turns it into none.
 */
#include "app/platform/directory_picker.h"

#include <QVariantMap>
#include <stdexcept>

#include "app/platform/host_channels.h"

namespace {

std::optional<QString> normalizeSelectedPath(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) {
    return std::nullopt;
  }
  return trimmed;
}

// Both keys are sent in each case; an invalid QVariant stands for no initial directory.
QVariantMap pickerArguments(const std::optional<QString>& initialDirectory, const QString& prompt) {
  return QVariantMap{{QStringLiteral("initialDirectory"), initialDirectory ? QVariant(*initialDirectory) : QVariant()},
                     {QStringLiteral("prompt"), prompt}};
}

std::optional<QString> nonBlank(const std::optional<QString>& text) {
  if (!text) {
    return std::nullopt;
  }
  const QString trimmed = text->trimmed();
  if (trimmed.isEmpty()) {
    return std::nullopt;
  }
  return trimmed;
}

QVariantMap bookmarkArguments(const QString& bookmark) {
  return QVariantMap{{QStringLiteral("bookmarkBase64"), bookmark}};
}

}  // namespace

// Takes two shapes: a plain text, which is a path without a bookmark, or a map with "path" and an
// optional "bookmarkBase64". A map with the path " /a " and a blank bookmark gives "/a" and no
// bookmark.
std::optional<PickedFileSystemPath> pickedPathFromPlatformResult(const QVariant& answer) {
  if (answer.isNull()) {
    return std::nullopt;
  }
  if (isHostText(answer)) {
    const auto path = normalizeSelectedPath(answer.toString());
    if (!path) {
      return std::nullopt;
    }
    return PickedFileSystemPath{*path, std::nullopt};
  }
  // An answer of another type, such as a number or a list, counts as no choice and not as an
  // error.
  if (answer.typeId() != QMetaType::QVariantMap) {
    return std::nullopt;
  }
  const QVariantMap map = answer.toMap();
  const QVariant pathValue = map.value(QStringLiteral("path"));
  const QVariant bookmarkValue = map.value(QStringLiteral("bookmarkBase64"));
  // A missing key and a null value are alike here: both pass this check and become a blank path
  // below. The two type checks run before the path is judged, so a bookmark of the wrong type
  // throws even when the path is blank.
  if (!pathValue.isNull() && !isHostText(pathValue)) {
    throw HostAnswerTypeError("The picked path is not a text");
  }
  if (!bookmarkValue.isNull() && !isHostText(bookmarkValue)) {
    throw HostAnswerTypeError("The picked bookmark is not a text");
  }
  const auto path = normalizeSelectedPath(pathValue.toString());
  if (!path) {
    return std::nullopt;
  }
  const QString bookmark = bookmarkValue.toString().trimmed();
  return PickedFileSystemPath{*path, bookmark.isEmpty() ? std::nullopt : std::optional<QString>(bookmark)};
}

QCoro::Task<std::optional<PickedFileSystemPath>> pickDirectorySelection(std::optional<QString> initialDirectory,
                                                                        QString confirmButtonText) {
  // Nothing is caught here, so a host error reaches the caller and stays distinct from a cancelled
  // pick, which comes back as none.
  auto task = invokeHostMethod(kDirectoryPickerChannel, QStringLiteral("pickDirectory"),
                               pickerArguments(initialDirectory, confirmButtonText));
  const QVariant answer = co_await std::move(task);
  co_return pickedPathFromPlatformResult(answer);
}

QCoro::Task<std::optional<PickedFileSystemPath>> pickFileSelection(QString prompt,
                                                                   std::optional<QString> initialDirectory) {
  auto task =
      invokeHostMethod(kDirectoryPickerChannel, QStringLiteral("pickFile"), pickerArguments(initialDirectory, prompt));
  const QVariant answer = co_await std::move(task);
  co_return pickedPathFromPlatformResult(answer);
}

QCoro::Task<std::optional<QString>> pickFilePath(std::optional<QString> initialDirectory) {
  auto task = pickFileSelection(QStringLiteral("选择本地应用"), std::move(initialDirectory));
  const auto picked = co_await std::move(task);
  if (!picked) {
    co_return std::nullopt;
  }
  // Only the path is passed on; a bookmark that came with it is dropped.
  co_return picked->path;
}

QCoro::Task<PickedFileSystemPath> bookmarkTypedDirectory(QString path) {
  QVariant answer;
  try {
    auto task = invokeHostMethod(kDirectoryPickerChannel, QStringLiteral("bookmarkDirectory"),
                                 QVariantMap{{QStringLiteral("path"), path.trimmed()}});
    answer = co_await std::move(task);
  } catch (const HostPlatformError& error) {
    // Callers get the host's message alone, without the host's error type.
    throw std::runtime_error(error.error().message.toStdString());
  }
  // Read outside the try block, so an answer of the wrong type leaves as HostAnswerTypeError and
  // is not rewritten.
  const std::optional<PickedFileSystemPath> picked = pickedPathFromPlatformResult(answer);
  // A path without a bookmark is a failure here, although the pickers accept one.
  if (!picked || !picked->bookmarkBase64) {
    throw std::runtime_error("The host gave no access to the folder.");
  }
  co_return *picked;
}

QCoro::Task<std::optional<PickedFileSystemPath>> activateMacOSDirectoryBookmark(std::optional<QString> bookmarkBase64) {
  // A blank bookmark ends the call before the host is asked.
  const auto bookmark = nonBlank(bookmarkBase64);
  if (!bookmark) {
    co_return std::nullopt;
  }
  QVariant answer;
  try {
    auto task = invokeHostMethod(kDirectoryPickerChannel, QStringLiteral("activateDirectoryBookmark"),
                                 bookmarkArguments(*bookmark));
    answer = co_await std::move(task);
  } catch (const HostPlatformError&) {
    // A host error means the bookmark gives no access now, and the caller sees the same none as
    // for a blank bookmark. A malformed answer still throws, since it is read after the try block.
    co_return std::nullopt;
  }
  co_return pickedPathFromPlatformResult(answer);
}

QCoro::Task<std::optional<PickedFileSystemPath>> activateMacOSExportDirectoryBookmark(
    std::optional<QString> bookmarkBase64) {
  const auto bookmark = nonBlank(bookmarkBase64);
  if (!bookmark) {
    co_return std::nullopt;
  }
  // The optional form can come back without an answer, which ends as none below. Unlike the
  // activation above, nothing is caught here, so an exception from the call reaches the caller.
  auto task = invokeOptionalHostMethod(kDirectoryPickerChannel, QStringLiteral("activateExportDirectoryBookmark"),
                                       bookmarkArguments(*bookmark));
  const auto answer = co_await std::move(task);
  if (!answer) {
    co_return std::nullopt;
  }
  co_return pickedPathFromPlatformResult(*answer);
}

QCoro::Task<void> clearMacOSExportDirectoryAccess() {
  // The result is dropped, so a missing answer passes unnoticed, while an exception would still
  // reach the caller.
  auto task = invokeOptionalHostMethod(kDirectoryPickerChannel, QStringLiteral("clearActiveExportDirectoryAccess"));
  co_await std::move(task);
}

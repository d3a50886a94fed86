/*
 * Answers the calls of the directory picker channel: it shows a file dialog, makes Base64 tokens
 * from folder paths and turns such tokens back into folders. A token goes through decodeBase64,
 * resolveBookmark and accessCheck_ in that order, and a folder that passes is kept in one of the
 * two active slots. Picking or bookmarking a folder fills no slot; that takes a separate activate
 * call with the returned token. Only the two picks suspend, until the dialog finishes.
 */
#include "host/directory_picker_channel_handler.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringDecoder>

#include <qcoro/qcorosignal.h>

namespace {

QString panelPrompt(const std::optional<QVariantMap>& arguments, const QString& fallback) {
  const QString prompt = arguments ? hostTextArgument(*arguments, QStringLiteral("prompt")).trimmed() : QString();
  return prompt.isEmpty() ? fallback : prompt;
}

// A missing, blank or no longer existing path gives none, so the dialog keeps its own starting
// folder.
std::optional<QString> initialDirectory(const std::optional<QVariantMap>& arguments) {
  if (!arguments) {
    return std::nullopt;
  }
  const QString path = hostTextArgument(*arguments, QStringLiteral("initialDirectory")).trimmed();
  if (path.isEmpty() || !QFileInfo::exists(path)) {
    return std::nullopt;
  }
  return path;
}

// Without a bookmark the key is left out altogether, not sent as an empty string.
QVariantMap pathAnswer(const QString& path, const QString& bookmark = {}) {
  QVariantMap answer{{QStringLiteral("path"), path}};
  if (!bookmark.isEmpty()) {
    answer.insert(QStringLiteral("bookmarkBase64"), bookmark);
  }
  return answer;
}

// The token's bytes, or none when the text is not standard Base64.
std::optional<QByteArray> decodeBase64(const QString& text) {
  for (const QChar c : text) {
    // toLatin1() below cannot represent every character, so other text is refused before the
    // conversion could alter it.
    if (c.unicode() > 0x7f) {
      return std::nullopt;
    }
  }
  // By default Qt skips characters that are not Base64; with this option a line break or blank
  // inside the token refuses it.
  auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok) {
    return std::nullopt;
  }
  return decoded.decoded;
}

// On success path is set and failure is empty; otherwise path is empty and failure holds the
// reason.
struct ResolvedFolder {
  std::optional<QString> path;
  QString failure;
};

// A token names a folder when it holds an absolute UTF-8 path of an existing directory.
ResolvedFolder resolveBookmark(const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8);
  const QString path = decoder(bytes);
  // The text is decoded when assigned to the QString above, so hasError() has to be asked after
  // it. An embedded null character is refused because the system's file calls would end the path
  // there.
  if (decoder.hasError() || bytes.isEmpty() || path.contains(QChar(0)) || !QDir::isAbsolutePath(path)) {
    return {std::nullopt, QStringLiteral("The bookmark does not name an absolute path.")};
  }
  // One spelling per folder lets the slots be compared as text: "/data/a/../b/" becomes "/data/b".
  // Symbolic links are not resolved.
  const QString folder = QDir::cleanPath(path);
  if (!QFileInfo(folder).isDir()) {
    return {std::nullopt, QStringLiteral("No folder exists at ") + folder + u'.'};
  }
  return {folder, {}};
}

// The default accessCheck_. For a directory the execute permission is the right to enter it, so
// listing and entering are both required.
bool isAccessible(const QString& folder) {
  const QFileInfo info(folder);
  return info.isReadable() && info.isExecutable();
}

}  // namespace

OrvikDirectoryPickerChannelHandler::OrvikDirectoryPickerChannelHandler(QWidget* dialogParent)
    : dialogParent_(dialogParent), accessCheck_(isAccessible) {}

// The stored function holds this object's bare address, so the channel's handler must be cleared
// before the object is destroyed, as MainHostWindow's destructor does.
void OrvikDirectoryPickerChannelHandler::registerOn(HostChannels& channels) {
  channels.setHostHandler(QStringLiteral("orvik.directoryPicker"),
                          [this](HostMethodCall call) { return handleMethodCall(std::move(call)); });
}

// Reversed by decodeBase64 and resolveBookmark: "/tmp" gives "L3RtcA==". The path is not checked
// here, so callers pass an absolute one.
QString OrvikDirectoryPickerChannelHandler::bookmarkFor(const QString& absolutePath) {
  return QString::fromLatin1(absolutePath.toUtf8().toBase64());
}

// The call is taken by value: the coroutine keeps its own copy, so the reference to the method
// name stays valid while a pick is suspended.
QCoro::Task<HostAnswer> OrvikDirectoryPickerChannelHandler::handleMethodCall(HostMethodCall call) {
  const QString& method = call.method;
  if (method == QLatin1String("pickDirectory") || method == QLatin1String("pickFile")) {
    auto picking = pick(method == QLatin1String("pickFile") ? Panel::file : Panel::directory, call.arguments);
    co_return co_await std::move(picking);
  }
  if (method == QLatin1String("activateDirectoryBookmark")) {
    co_return activateDirectoryBookmark(call.arguments);
  }
  if (method == QLatin1String("bookmarkDirectory")) {
    co_return bookmarkDirectory(call.arguments);
  }
  if (method == QLatin1String("activateExportDirectoryBookmark")) {
    co_return activateExportDirectoryBookmark(call.arguments);
  }
  if (method == QLatin1String("clearActiveDirectoryAccess")) {
    activeDirectory_.reset();
    co_return HostAnswer::ofValue();
  }
  if (method == QLatin1String("clearActiveExportDirectoryAccess")) {
    activeExportDirectory_.reset();
    co_return HostAnswer::ofValue();
  }
  co_return HostAnswer::notImplemented();
}

QCoro::Task<HostAnswer> OrvikDirectoryPickerChannelHandler::pick(Panel panel, std::optional<QVariantMap> arguments) {
  // Shown and awaited, never exec(): a nested event loop inside a channel call would run other
  // calls and timers underneath this one.
  QPointer<QFileDialog> dialog = new QFileDialog(dialogParent_);
  dialog->setObjectName(QStringLiteral("hostPickerDialog"));
  if (panel == Panel::directory) {
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setLabelText(QFileDialog::Accept, panelPrompt(arguments, QStringLiteral("选择文件夹")));
  } else {
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setLabelText(QFileDialog::Accept, panelPrompt(arguments, QStringLiteral("选择文件")));
  }
  if (const auto start = initialDirectory(arguments)) {
    dialog->setDirectory(*start);
  }
  dialog->setWindowModality(Qt::ApplicationModal);
  dialog->show();
  auto finished = qCoro(dialog.data(), &QDialog::finished);
  const int result = co_await std::move(finished);
  // The dialog can be destroyed while this waits, for instance together with its parent window;
  // that is answered like a cancel, with no value.
  if (!dialog) {
    co_return HostAnswer::ofValue();
  }
  const QStringList selected = dialog->selectedFiles();
  dialog->hide();
  // Resumed from inside the dialog's own signal: it goes once that call has returned.
  dialog->deleteLater();
  // Cancelling is a normal outcome, not an error.
  if (result != QDialog::Accepted || selected.isEmpty()) {
    co_return HostAnswer::ofValue();
  }
  const QString chosen = QFileInfo(selected.constFirst()).absoluteFilePath();
  // A file gets no token, since resolveBookmark accepts directories only.
  if (panel == Panel::file) {
    co_return HostAnswer::ofValue(pathAnswer(chosen));
  }
  co_return HostAnswer::ofValue(pathAnswer(chosen, bookmarkFor(chosen)));
}

// Blank or undecodable text is answered with no value, while a decodable token that names no
// existing folder is an error. A failed activation leaves the earlier active folder in place.
HostAnswer OrvikDirectoryPickerChannelHandler::activateDirectoryBookmark(const std::optional<QVariantMap>& arguments) {
  if (!arguments) {
    return HostAnswer::ofError(QStringLiteral("invalid_args"), QStringLiteral("Expected bookmark arguments."));
  }
  const QString text = hostTextArgument(*arguments, QStringLiteral("bookmarkBase64")).trimmed();
  if (text.isEmpty()) {
    return HostAnswer::ofValue();
  }
  const auto bytes = decodeBase64(text);
  if (!bytes) {
    return HostAnswer::ofValue();
  }
  const ResolvedFolder resolved = resolveBookmark(*bytes);
  if (!resolved.path) {
    return HostAnswer::ofError(QStringLiteral("bookmark_resolve_failed"),
                               QStringLiteral("Failed to resolve a security-scoped bookmark."), resolved.failure);
  }
  // A folder that is already active skips the access check, though resolveBookmark has just
  // confirmed that it still exists. An empty slot never equals a resolved path, so the first
  // activation is checked.
  if (activeDirectory_ != resolved.path) {
    if (!accessCheck_(*resolved.path)) {
      return HostAnswer::ofError(QStringLiteral("access_denied"),
                                 QStringLiteral("Failed to start accessing the selected directory."), *resolved.path);
    }
    activeDirectory_ = resolved.path;
  }
  return HostAnswer::ofValue(pathAnswer(*resolved.path));
}

HostAnswer OrvikDirectoryPickerChannelHandler::bookmarkDirectory(const std::optional<QVariantMap>& arguments) {
  const QString path = arguments ? hostTextArgument(*arguments, QStringLiteral("path")).trimmed() : QString();
  // resolveBookmark would refuse a relative path too, but its message speaks of a bookmark, which
  // this caller never gave.
  if (path.isEmpty() || !QDir::isAbsolutePath(path)) {
    return HostAnswer::ofError(QStringLiteral("not_a_folder"), QStringLiteral("The path is not a full folder path."));
  }
  // The path takes the same route as a decoded token, so the bookmark returned below holds the
  // cleaned path and activates to that same text.
  const ResolvedFolder resolved = resolveBookmark(path.toUtf8());
  if (!resolved.path) {
    return HostAnswer::ofError(QStringLiteral("not_a_folder"), resolved.failure);
  }
  if (!accessCheck_(*resolved.path)) {
    return HostAnswer::ofError(QStringLiteral("access_denied"), QStringLiteral("The folder ") + *resolved.path +
                                                                    QStringLiteral(" cannot be read or entered."));
  }
  return HostAnswer::ofValue(pathAnswer(*resolved.path, bookmarkFor(*resolved.path)));
}

// Works on its own slot and differs from the data root's call at the edges: missing arguments give
// no value instead of an error, the text is not trimmed, and an empty text decodes to no bytes and
// so ends as bookmark_resolve_failed.
HostAnswer OrvikDirectoryPickerChannelHandler::activateExportDirectoryBookmark(
    const std::optional<QVariantMap>& arguments) {
  if (!arguments) {
    return HostAnswer::ofValue();
  }
  const auto bytes = decodeBase64(hostTextArgument(*arguments, QStringLiteral("bookmarkBase64")));
  if (!bytes) {
    return HostAnswer::ofValue();
  }
  const ResolvedFolder resolved = resolveBookmark(*bytes);
  if (!resolved.path) {
    return HostAnswer::ofError(QStringLiteral("bookmark_resolve_failed"),
                               QStringLiteral("Failed to resolve export directory."));
  }
  if (activeExportDirectory_ != resolved.path) {
    if (!accessCheck_(*resolved.path)) {
      return HostAnswer::ofError(QStringLiteral("access_denied"), QStringLiteral("Failed to access export directory."));
    }
    activeExportDirectory_ = resolved.path;
  }
  return HostAnswer::ofValue(pathAnswer(*resolved.path));
}

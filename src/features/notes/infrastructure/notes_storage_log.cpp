/*
 * Writes notes storage failures to Qt's warning log and turns a captured exception into text by
 * rethrowing it, so the pointer passed in must not be null.
 */
#include "features/notes/infrastructure/notes_storage_log.h"

#include <QDebug>
#include <stdexcept>

#include "app/storage/storage_fs.h"

void logNotesError(const QString& name, const QString& message) {
  qWarning().noquote() << name << message;
}

QString describeError(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const FileSystemError& e) {
    return QString::fromUtf8(e.what());
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

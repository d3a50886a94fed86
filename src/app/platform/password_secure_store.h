#pragma once

#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

inline const QString kPasswordSecureStoreChannel = QStringLiteral("orvik.passwordSecureStore");

// Quick unlock keeps a data root's master password in the system's secret store. Every
// operation is neutral (false, none, nothing) when that store is unavailable.
QCoro::Task<bool> passwordQuickUnlockAvailable(QString rootPath);
QCoro::Task<std::optional<QString>> readPasswordQuickUnlock(QString rootPath);
// True only when the host reports that it stored the password.
QCoro::Task<bool> savePasswordQuickUnlock(QString rootPath, QString password);
QCoro::Task<void> clearPasswordQuickUnlock(QString rootPath);

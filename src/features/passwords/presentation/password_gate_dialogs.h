#pragma once

#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

class QWidget;

// The first failure of a new master password and its confirmation, or none when both are fine.
std::optional<QString> masterPasswordSetupError(const QString& password, const QString& confirmation);

// Asks for one password; answers it exactly as typed, or none when cancelled.
QCoro::Task<std::optional<QString>> showSinglePasswordInputDialog(QWidget* context, QString label,
                                                                  QString confirmLabel, QString title);
// Asks for a new master password twice; answers it exactly as typed, or none when cancelled.
QCoro::Task<std::optional<QString>> showMasterPasswordSetupDialog(QWidget* context);

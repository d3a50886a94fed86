#pragma once

#include <QPointer>
#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/shell/dialog_parts.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;
class ShellServices;
class WorkspaceController;

// Pieces the register's dialogs share.
namespace resource_dialogs {

// "取消" and a filled button with the label; while busy both are disabled and the filled one
// reads the label followed by "中…".
class BusyActions {
 public:
  BusyActions(QDialog* dialog, const QString& label);
  QHBoxLayout* row() const { return actions_.row; }
  QPushButton* confirm() const { return actions_.confirm; }
  QPushButton* cancel() const { return actions_.cancel; }
  void setBusy(bool busy);
  bool busy() const { return busy_; }

 private:
  DialogActions actions_;
  QString label_;
  bool busy_ = false;
};

// Nothing when the trimmed text reads as a whole number from 1 to 65535, else "请输入 1-65535".
std::optional<QString> validatePortNumber(const QString& text);
// Nothing for 0 to 1023, else "请输入 0-1023".
std::optional<QString> validateRedisDatabaseNumber(const QString& text);

// A labelled field of a dialog's column with its error line under it.
struct LabelledField {
  QLineEdit* edit = nullptr;
  QLabel* error = nullptr;
};
LabelledField addLineField(QWidget* body, QVBoxLayout* column, const QString& label, const QString& hint,
                           const QString& text, const QString& objectName);
QPlainTextEdit* addNoteField(QWidget* body, QVBoxLayout* column, const QString& label, const QString& text,
                             const QString& objectName);
QComboBox* addChoiceField(QWidget* body, QVBoxLayout* column, const QString& label, const QString& objectName);

// The yes/no question of the delete and release flows: "取消" and "确认删除"; true only when
// confirmed.
QCoro::Task<bool> confirm(QWidget* context, QString title, QString message);

// Shows the text in the snack bar of the shell's window (not the toast).
void showMessage(ShellServices& services, const QString& text);

// Waits until the change just made is written (or its write failed, which the controller logs
// and keeps for another try): a dialog shows its busy label meanwhile.
QCoro::Task<void> settle(QPointer<WorkspaceController> controller);

}  // namespace resource_dialogs

#pragma once

#include <QFrame>
#include <QPointer>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class AppUpdateController;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
struct AppUpdateSnapshot;

// The update address field with its save and clear buttons. Its text and saving state live
// as long as the page; a new address given from outside replaces text not yet saved.
class UpdateManifestUrlEditor : public QWidget {
  Q_OBJECT
 public:
  // Saves an address (none when blank); fails when it could not be stored.
  using ChangeAction = std::function<QCoro::Task<void>(std::optional<QString>)>;

  UpdateManifestUrlEditor(QString builtInUrl, ChangeAction change, QWidget* parent = nullptr);

  void setAddress(const std::optional<QString>& address);
  bool saving() const { return saving_; }
  QLineEdit* field() const { return field_; }
  QPushButton* saveButton() const { return save_; }
  QPushButton* clearButton() const { return clear_; }

  QCoro::Task<void> saveValue();
  QCoro::Task<void> clearValue();

 private:
  void setSaving(bool saving);

  ChangeAction change_;
  QLineEdit* field_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* clear_ = nullptr;
  bool saving_ = false;
};

// "版本更新": the status, the primary action, version chips, download progress, release
// notes, the last error and the address editor.
class SettingsUpdateCard : public QFrame {
  Q_OBJECT
 public:
  SettingsUpdateCard(QString builtInUrl, UpdateManifestUrlEditor::ChangeAction change,
                     std::function<void()> runPrimaryAction, QWidget* parent = nullptr);

  void showSnapshot(const AppUpdateSnapshot& snapshot, const QString& primaryLabel, const std::optional<QString>& address);

  static QString statusTitle(const AppUpdateSnapshot& snapshot);
  static QString statusBody(const AppUpdateSnapshot& snapshot);
  // "尚未检查", else the local time as "2026-03-03 09:05".
  static QString formatTimestamp(const std::optional<QDateTime>& at);

  QLabel* titleLabel() const { return title_; }
  QLabel* bodyLabel() const { return body_; }
  QPushButton* primaryButton() const { return primary_; }
  QProgressBar* progressBar() const { return progress_; }
  QLabel* errorLabel() const { return error_; }
  QWidget* notesBox() const { return notesBox_; }
  UpdateManifestUrlEditor* editor() const { return editor_; }
  QString chipValue(const QString& label) const;

 private:
  QLabel* title_ = nullptr;
  QLabel* body_ = nullptr;
  QPushButton* primary_ = nullptr;
  std::vector<std::pair<QString, QLabel*>> chips_;
  QProgressBar* progress_ = nullptr;
  QWidget* notesBox_ = nullptr;
  QVBoxLayout* notesLayout_ = nullptr;
  QLabel* error_ = nullptr;
  UpdateManifestUrlEditor* editor_ = nullptr;
};

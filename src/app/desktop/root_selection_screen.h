#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QPushButton;

// The data-root selection: a path field filled by the host's folder picker or typed, and
// "创建并打开", which is enabled while the field holds exactly the folder the picker returned
// together with an access bookmark, or a path typed (or set by a screen reader) that differs
// from the one the screen opened with. A typed path is confirmed without a bookmark: the
// confirm asks the host for one, which refuses what is no usable folder.
class RootSelectionScreen : public QWidget {
  Q_OBJECT
 public:
  using ConfirmHandler = std::function<QCoro::Task<void>(QString rootPath, std::optional<QString> rootBookmarkBase64)>;

  RootSelectionScreen(QString initialPath, ConfirmHandler onConfirm, std::optional<QString> message,
                      QWidget* parent = nullptr);

  // A new initial path while shown: the field takes it and the picked bookmark is forgotten.
  void setInitialPath(const QString& path);

  QLineEdit* pathField() const { return pathField_; }
  QPushButton* pickButton() const { return pickButton_; }
  QPushButton* confirmButton() const { return confirmButton_; }
  QLabel* messageLabel() const { return messageLabel_; }
  std::optional<QString> selectedBookmarkForCurrentInput() const;
  // The field's path when the user typed it rather than picked it, else none.
  std::optional<QString> typedPathForCurrentInput() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  static std::optional<QString> normalizedRootPath(const QString& text);
  void setRootPathText(const QString& path, std::optional<QString> bookmarkBase64);
  QCoro::Task<void> pickRootDirectory();
  QCoro::Task<void> confirmRootPath();
  void updateConfirmEnabled();

  static constexpr int cardMaxWidth = 560;

  QString initialPath_;
  QWidget* card_ = nullptr;
  ConfirmHandler onConfirm_;
  QLineEdit* pathField_ = nullptr;
  QPushButton* pickButton_ = nullptr;
  QPushButton* confirmButton_ = nullptr;
  QLabel* messageLabel_ = nullptr;
  std::optional<QString> pickedPath_;
  std::optional<QString> pickedBookmarkBase64_;
};

#pragma once

#include <QDialog>
#include <optional>

class QLineEdit;
class QPushButton;

// What "确认" hands back: the field's trimmed text and the bookmark that goes with it (the
// picked folder's, only while the text is still that folder).
struct DataRootSwitchChoice {
  QString path;
  std::optional<QString> bookmarkBase64;
};

// "设置数据根目录": warns what a switch does and lets the user pick the new root.
class DataRootSwitchDialog : public QDialog {
  Q_OBJECT
 public:
  DataRootSwitchDialog(const QString& initialPath, std::function<void(DataRootSwitchChoice)> confirm,
                       QWidget* parent);

  QLineEdit* field() const { return field_; }
  QPushButton* pickButton() const { return pick_; }
  // The picked path, when the picker gave one.
  void setRootPathText(const QString& path, const std::optional<QString>& bookmark);
  std::optional<QString> selectedBookmarkForCurrentInput() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void pickFolder();

  QLineEdit* field_ = nullptr;
  QPushButton* pick_ = nullptr;
  std::optional<QString> pickedPath_;
  std::optional<QString> pickedBookmark_;
  bool picking_ = false;
};

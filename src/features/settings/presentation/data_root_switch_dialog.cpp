/*
 * Asks for a new data root and hands the answer to the confirm callback; it switches nothing
 * itself. A click on the read-only field or on the pick button runs pickFolder, which awaits the
 * directory picker in a detached task and passes a result to setRootPathText. That method fills
 * the field and remembers the path together with its bookmark. On confirm the field's text is
 * compared with the remembered path, so a bookmark leaves the dialog only with the folder it was
 * given for.
 */
#include "features/settings/presentation/data_root_switch_dialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/diagnostics/detached_task.h"
#include "app/platform/directory_picker.h"
#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"

DataRootSwitchDialog::DataRootSwitchDialog(const QString& initialPath,
                                           std::function<void(DataRootSwitchChoice)> confirm, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("dataRootSwitchDialog"));
  setWindowTitle(QStringLiteral("设置数据根目录"));
  setAccessibleName(windowTitle());
  setMaximumWidth(520);
  setMinimumWidth(460);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(22, 20, 22, 18);
  column->setSpacing(12);
  auto* title = new QLabel(QStringLiteral("设置数据根目录"), this);
  setTextStyle(title, 18, QFont::Bold);
  column->addWidget(title);
  auto* text = new QLabel(
      QStringLiteral("切换数据根目录会让整个工作区切换到另一份本地数据集，现有数据不会被自动迁移或合并。"), this);
  text->setWordWrap(true);
  column->addWidget(text);
  auto* warning = new QLabel(QStringLiteral("切换后，应用会打开另一份本地数据集。\n这不会自动迁移或合并当前数据。\n"
                                            "如果你选择空文件夹，应用可能会在那里初始化新的数据集。\n"
                                            "旧数据仍保留在磁盘上，但不再是当前活动数据集。"),
                             this);
  warning->setObjectName(QStringLiteral("dataRootSwitchWarning"));
  warning->setWordWrap(true);
  setStyleRole(warning, QStringLiteral("warningNote"));
  column->addWidget(warning);
  auto* label = new QLabel(QStringLiteral("数据根目录"), this);
  setTextStyle(label, 12, QFont::DemiBold);
  column->addWidget(label);
  auto* row = new QHBoxLayout;
  field_ = new QLineEdit(initialPath, this);
  field_->setObjectName(QStringLiteral("dataRootSwitchField"));
  field_->setAccessibleName(QStringLiteral("数据根目录"));
  field_->setPlaceholderText(QStringLiteral("请选择本地数据存储根目录"));
  field_->setReadOnly(true);
  field_->installEventFilter(this);
  label->setBuddy(field_);
  pick_ = new QPushButton(QStringLiteral("选择文件夹"), this);
  pick_->setObjectName(QStringLiteral("dataRootSwitchPick"));
  pick_->setAccessibleName(pick_->text());
  pick_->setProperty("variant", "outlined");
  connect(pick_, &QPushButton::clicked, this, [this] { pickFolder(); });
  row->addWidget(field_, 1);
  row->addWidget(pick_);
  column->addLayout(row);
  auto* actions = new QHBoxLayout;
  actions->addStretch(1);
  auto* cancel = new QPushButton(QStringLiteral("取消"), this);
  cancel->setAccessibleName(cancel->text());
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* ok = new QPushButton(QStringLiteral("确认"), this);
  ok->setAccessibleName(ok->text());
  ok->setProperty("variant", "filled");
  ok->setDefault(true);
  // The button does not call accept(), so closing the dialog is up to the callback. A blank path
  // is passed on as an empty string, and the receiver has to deal with it.
  connect(ok, &QPushButton::clicked, this, [this, confirm] {
    confirm(DataRootSwitchChoice{field_->text().trimmed(), selectedBookmarkForCurrentInput()});
  });
  actions->addWidget(cancel);
  actions->addWidget(ok);
  column->addLayout(actions);
}

// Makes the read-only field act like the pick button. The release is still forwarded, so the line
// edit can finish its own mouse handling.
bool DataRootSwitchDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field_ && event->type() == QEvent::MouseButtonRelease) {
    pickFolder();
  }
  return QDialog::eventFilter(watched, event);
}

// A blank path changes nothing, so an earlier pick keeps its bookmark. The remembered copy is
// trimmed because the later comparison trims the field too: " /data " in the field still matches
// "/data".
void DataRootSwitchDialog::setRootPathText(const QString& path, const std::optional<QString>& bookmark) {
  if (path.trimmed().isEmpty()) {
    return;
  }
  field_->setText(path);
  field_->setCursorPosition(int(path.size()));
  pickedPath_ = path.trimmed();
  pickedBookmark_ = bookmark;
}

// Before a pick there is no bookmark, even if the field shows the initial path. After picking "/b"
// the bookmark of "/b" is returned until the field holds other text.
std::optional<QString> DataRootSwitchDialog::selectedBookmarkForCurrentInput() const {
  if (!pickedPath_ || field_->text().trimmed() != *pickedPath_) {
    return std::nullopt;
  }
  return pickedBookmark_;
}

void DataRootSwitchDialog::pickFolder() {
  if (picking_) {
    return;
  }
  // Set before the task starts, so a second click while the picker is open is ignored.
  picking_ = true;
  QPointer<DataRootSwitchDialog> self = this;
  const QString initial = field_->text().trimmed();
  // Pointer and start path are passed as parameters because a coroutine copies those into its
  // frame. Captures would live in the lambda object, which is gone once this statement ends.
  startDetached([](QPointer<DataRootSwitchDialog> dialog, QString start) -> QCoro::Task<void> {
    std::optional<PickedFileSystemPath> picked;
    try {
      auto pick = pickDirectorySelection(start.isEmpty() ? std::nullopt : std::optional(start),
                                         QStringLiteral("选择文件夹"));
      picked = co_await std::move(pick);
    } catch (...) {
      // Without this reset a failed picker would leave the field and button dead for the rest of
      // the dialog's life. The exception still goes on to the detached task.
      if (dialog) {
        dialog->picking_ = false;
      }
      throw;
    }
    // The dialog may have been destroyed while the picker was open.
    if (!dialog) {
      co_return;
    }
    dialog->picking_ = false;
    if (picked) {
      dialog->setRootPathText(picked->path, picked->bookmarkBase64);
    }
  }(self, initial));
}

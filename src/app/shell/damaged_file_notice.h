#pragma once

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "app/shell/app_theme.h"
#include "app/state/workspace_module_table.h"

// A band at the top of a module's page: a file of the module did not read cleanly at the load,
// which file, where its bytes were kept, and that the program leaves it unwritten. While the
// file is held, "重新开始" writes it anew from what the page shows (the kept copy stays);
// "知道了" closes the band. Texts are plain. Small enough to live in its header.
class DamagedFileNotice : public QFrame {
 public:
  explicit DamagedFileNotice(QWidget* parent = nullptr) : QFrame(parent) {
    setObjectName(QStringLiteral("damagedFileNotice"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor::fromRgba(AppColors::warningFill));
    colours.setColor(QPalette::WindowText, QColor::fromRgba(AppColors::warningText));
    setPalette(colours);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 8, 8);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("damagedFileNoticeText"));
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(text_, 1);
    startAnew_ = new QPushButton(QStringLiteral("重新开始"), this);
    startAnew_->setObjectName(QStringLiteral("damagedFileNoticeStartAnew"));
    startAnew_->setAccessibleName(startAnew_->text());
    startAnew_->setToolTip(QStringLiteral("以页面现有内容重新写入这个文件，原文件的副本仍然保留"));
    row->addWidget(startAnew_, 0, Qt::AlignTop);
    auto* dismiss = new QPushButton(QStringLiteral("知道了"), this);
    dismiss->setObjectName(QStringLiteral("damagedFileNoticeDismiss"));
    dismiss->setAccessibleName(dismiss->text());
    row->addWidget(dismiss, 0, Qt::AlignTop);
    QObject::connect(startAnew_, &QPushButton::clicked, this, [this] {
      if (onStartAnew_) onStartAnew_();
      closeBand();
    });
    QObject::connect(dismiss, &QPushButton::clicked, this, [this] { closeBand(); });
    hide();
  }

  // One line per notice, in the words of the module called label ("便签").
  static QStringList describe(const QString& label, const std::vector<WorkspaceLoadNotice>& notices) {
    QStringList lines;
    for (const WorkspaceLoadNotice& notice : notices) {
      if (notice.keptAsidePath.isEmpty()) {
        lines.append(QStringLiteral("%1文件无法读取，程序不会覆盖它：%2").arg(label, notice.problem));
      } else if (notice.keptAsidePath.contains(QStringLiteral(".too-large-"))) {
        lines.append(
            QStringLiteral("%1文件 %2 过大，未载入。原文件已移到：%3").arg(label, notice.file, notice.keptAsidePath));
      } else {
        lines.append(QStringLiteral("%1文件 %2 已损坏，未能完整读取。原文件的副本保存在：%3")
                         .arg(label, notice.file, notice.keptAsidePath));
      }
    }
    return lines;
  }

  // Shows the lines; startAnew (when set) is offered as "重新开始". Nothing to show hides it.
  void showLines(const QStringList& lines, std::function<void()> startAnew = {}) {
    onStartAnew_ = std::move(startAnew);
    QString text = lines.join(u'\n');
    if (onStartAnew_) {
      text += QStringLiteral("\n修好之前程序不会写入这个文件；点“重新开始”则以页面现有内容重新保存。");
    }
    text_->setText(text);
    text_->setAccessibleName(text);
    startAnew_->setVisible(static_cast<bool>(onStartAnew_));
    setVisible(!lines.isEmpty());
  }
  // Runs when the band is closed by either button (it is hidden then).
  void onClosed(std::function<void()> closed) { onClosed_ = std::move(closed); }

  QLabel* text() const { return text_; }
  QPushButton* startAnewButton() const { return startAnew_; }

 private:
  void closeBand() {
    hide();
    if (onClosed_) onClosed_();
  }

  QLabel* text_ = nullptr;
  QPushButton* startAnew_ = nullptr;
  std::function<void()> onStartAnew_;
  std::function<void()> onClosed_;
};

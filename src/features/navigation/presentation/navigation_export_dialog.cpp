/*
 * Asks which spaces go into the web page export and answers the ids of the ticked ones. The dialog
 * is put together in a builder callback handed to showDialogWithManagedTextControllers, and
 * closeWith carries the answer out of it. The check boxes hold the whole state: the chosen set,
 * the toggle's wording and the confirm button's enabling are worked out from them afresh whenever
 * they are needed.
 */
#include "features/navigation/presentation/navigation_export_dialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/shell/app_style_sheet.h"
#include "app/shell/dialog_parts.h"
#include "app/shell/managed_dialog.h"

QCoro::Task<std::optional<QSet<QString>>> showNavigatorExportDialog(QWidget* context, std::vector<NavSpace> spaces) {
  // The builder may capture by reference: spaces is a parameter of this coroutine, so it lives in
  // the coroutine's frame until the awaited task is done.
  auto task = showDialogWithManagedTextControllers<QSet<QString>>(
      context, [&](QWidget* parent, std::function<void(QSet<QString>)> closeWith) {
        auto* dialog = new QDialog(parent);
        dialog->setObjectName(QStringLiteral("navExportDialog"));
        dialog->setFixedWidth(380 + 48);
        QVBoxLayout* column = dialogColumn(dialog, QStringLiteral("导出为网页"), 12);
        auto* header = new QHBoxLayout();
        auto* hint = new QLabel(QStringLiteral("选择要导出的空间"), dialog);
        setStyleRole(hint, QStringLiteral("fieldText"));
        header->addWidget(hint);
        header->addStretch(1);
        QPushButton* toggleAll = dialogActionButton(QStringLiteral("取消全选"), dialog);
        toggleAll->setFlat(true);
        toggleAll->setEnabled(!spaces.empty());
        header->addWidget(toggleAll);
        column->addLayout(header);
        auto* scroll = new QScrollArea(dialog);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* body = new QWidget(scroll);
        auto* rows = new QVBoxLayout(body);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(4);
        std::vector<QCheckBox*> boxes;
        for (const NavSpace& space : spaces) {
          auto* box = new QCheckBox(space.name, body);
          box->setObjectName(QStringLiteral("nav-export-space-") + space.id);
          // The id travels with the box, so two spaces that share a name still answer separately.
          box->setProperty("spaceId", space.id);
          box->setChecked(true);
          box->setAccessibleName(space.name);
          auto* subtitle = new QLabel(QString::number(space.categoryIds.size()) + QStringLiteral(" 个分组"), body);
          setStyleRole(subtitle, QStringLiteral("choiceDetail"));
          rows->addWidget(box);
          rows->addWidget(subtitle);
          boxes.push_back(box);
        }
        rows->addStretch(1);
        scroll->setWidget(body);
        scroll->setMaximumHeight(360);
        column->addWidget(scroll, 1);
        const DialogActions actions = dialogActions(dialog, QStringLiteral("导出"));
        column->addLayout(actions.row);
        // The pointers are captured by value because the click handlers outlive the builder. A set
        // counts a repeated id once, so the comparisons with boxes.size() need distinct space ids.
        const auto chosen = [boxes] {
          QSet<QString> ids;
          for (QCheckBox* box : boxes) {
            if (box->isChecked()) ids.insert(box->property("spaceId").toString());
          }
          return ids;
        };
        // With three boxes, three ticks give "取消全选", two give "全选", and none also disables the
        // confirm button. No boxes at all never count as all.
        const auto refresh = [boxes, chosen, toggleAll, confirm = actions.confirm] {
          const qsizetype count = chosen().size();
          const bool all = !boxes.empty() && count == static_cast<qsizetype>(boxes.size());
          toggleAll->setText(all ? QStringLiteral("取消全选") : QStringLiteral("全选"));
          toggleAll->setAccessibleName(toggleAll->text());
          confirm->setEnabled(count > 0);
        };
        for (QCheckBox* box : boxes) QObject::connect(box, &QCheckBox::toggled, dialog, refresh);
        QObject::connect(toggleAll, &QPushButton::clicked, dialog, [boxes, chosen, refresh] {
          // Decided before the loop, because each box that changes runs refresh and alters the
          // count. With two of three ticked, the click ticks the third; the next click clears all
          // three.
          const bool all = static_cast<std::size_t>(chosen().size()) == boxes.size();
          for (QCheckBox* box : boxes) box->setChecked(!all);
          refresh();
        });
        QObject::connect(actions.confirm, &QPushButton::clicked, dialog, [chosen, closeWith] {
          const QSet<QString> ids = chosen();
          // An empty choice leaves the dialog open rather than answering an empty set.
          if (!ids.isEmpty()) closeWith(ids);
        });
        // The boxes were ticked before their signals were connected, so the first state has to be
        // worked out here.
        refresh();
        return dialog;
      });
  co_return co_await std::move(task);
}

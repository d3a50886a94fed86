/*
 * Shows a query field, a run button and a result field, and runs the local process query on a
 * click. runQuery() writes to two places: the tab's record, for which it schedules a save, and the
 * shared editors, which are on screen. The editors announce a changed error or label through
 * shownValuesChanged, and showShownValues() copies it into the card. The query runs inside the
 * click handler, and its failure ends as error text in both places.
 */
#include "features/it_tools/tools/local_port/presentation/local_port_tool_card.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shell/app_theme.h"
#include "app/shell/flow_layout.h"
#include "app/shell/section_card.h"
#include "app/shell/shell_services.h"
#include "app/state/workspace_controller.h"
#include "features/it_tools/domain/it_tool_network.h"
#include "features/it_tools/presentation/it_tool_card_frame.h"
#include "features/it_tools/presentation/it_tool_field_parts.h"
#include "features/it_tools/presentation/it_tools_ui_state.h"
#include "features/it_tools/tools/local_port/local_port_tool_tab_state.h"
#include "features/it_tools/tools/local_port/local_process_query.h"
#include "features/it_tools/tools/local_port/presentation/local_port_tool_editors.h"

namespace {

const ItToolCardRegistration localPortToolCardRegistration(
    "tool-local-port", [](ShellServices& services, ItToolsUiState& tools, QWidget* parent) -> ItToolCard* {
      return new LocalPortToolCard(services, tools, parent);
    });

}  // namespace

// The editors belong to the tool's shared state and may already hold values when this card is
// built; the constructor places them in its rows.
LocalPortToolCard::LocalPortToolCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent)
    : ItToolFramedCard(services, tools, QStringLiteral("tool-local-port"), parent),
      editors_(tools.editorsAs<LocalPortToolEditors>(QStringLiteral("tool-local-port"))) {
  auto* rowBox = new QWidget;
  auto* row = new FlowLayout(10, 8, rowBox);
  row->setContentsMargins(0, 0, 0, 0);
  editors_->query->setPlaceholderText(QStringLiteral("1380 / node / chrome / code"));
  row->addWidget(itToolLabelledField(QStringLiteral("PID / 进程名 / 应用名"), editors_->query, 260));
  run_ = makeItToolButton(QStringLiteral("分析"), ItToolButtonStyle::filled);
  run_->setIcon(glyphIcon(QStringLiteral("search"), Qt::white, 16));
  row->addWidget(itToolBesideFields(run_));
  body()->addWidget(rowBox);
  body()->addWidget(itToolNote(QStringLiteral("支持按 PID、进程名或应用名模糊匹配；命令行展示会默认做敏感参数脱敏。")));
  body()->addWidget(errorBox());
  makeItToolResultField(editors_->output, true);
  // Stretch 1 gives the spare height to the result section.
  body()->addWidget(new SectionCard(QStringLiteral("分析结果"), editors_->output, true), 1);
  setRunButton(run_);
  connect(run_, &QPushButton::clicked, this, &LocalPortToolCard::runQuery);
  connect(editors_, &ItToolEditors::shownValuesChanged, this, &LocalPortToolCard::showShownValues);
  // Needed once by hand, since values set before the connection above send this card no signal.
  showShownValues();
}

// Updates the frame first, then reads the error and label again. Query and output texts are not
// touched here.
void LocalPortToolCard::sync(const ItToolCardContext& context) {
  syncFrame(context);
  showShownValues();
}

// The result label serves as the output's placeholder, so it is visible only while the output is
// empty.
void LocalPortToolCard::showShownValues() {
  errorBox()->setMessage(editors_->shownError());
  editors_->output->setPlaceholderText(editors_->shownResultLabel());
}

// Checks the shown query, marks the run as started in record and editors, runs it and turns a
// failure into an error text. It does nothing without a shown tab or while a run is going on.
void LocalPortToolCard::runQuery() {
  const ItToolTabEntry* tab = tools().tabs().tab(shownTabId());
  if (!tab || running_) return;
  auto record =
      std::dynamic_pointer_cast<LocalPortToolTabState>(tools().tabs().ensureRecord(*tab, services().controller().state()));
  // The cast gives null when the tab's record is of another tool's type.
  if (!record) return;
  const QString query = editors_->query->text().trimmed();
  // Cleared before the query is checked, so even a rejected query leaves no earlier result on
  // screen.
  editors_->output->clear();
  // A query of spaces only is empty after trimming and ends here. running_ and the button have not
  // been changed yet, so nothing needs to be restored.
  if (query.isEmpty()) {
    record->error = QStringLiteral("请输入 PID、进程名或应用名。");
    record->resultLabel = QStringLiteral("未运行");
    editors_->setShownError(record->error);
    tools().scheduleSave();
    return;
  }
  running_ = true;
  setItToolRunButtonText(run_, true, QStringLiteral("分析"), QStringLiteral("分析中"));
  run_->setEnabled(false);
  // The record takes the trimmed query, so " node " is kept as "node".
  record->query = query;
  record->output.clear();
  // The error of an earlier run is dropped from the record here and from the screen below, so it
  // cannot stand beside the new run's label.
  record->error.reset();
  record->resultLabel = QStringLiteral("分析中");
  editors_->setShownError(std::nullopt);
  editors_->setShownResultLabel(QStringLiteral("分析中"));
  tools().scheduleSave();
  // The query has no return value and reports by throwing, so the text of the exception is what
  // the user gets to see.
  try {
    queryLocalProcessDetails(query);
  } catch (const ItToolNetworkError& failure) {
    record->output.clear();
    record->error = failure.text();
    record->resultLabel = QStringLiteral("分析失败");
    editors_->setShownError(record->error);
    tools().scheduleSave();
  }
  // Reached after the catch block too, so the button can be used again after a failed run.
  running_ = false;
  setItToolRunButtonText(run_, false, QStringLiteral("分析"), QStringLiteral("分析中"));
  run_->setEnabled(true);
}

/*
 * Shows the DNS tool's form and runs its lookup as a background job. A click reads the shared host
 * editor, starts lookupDns with copies of its inputs, and the completion handler writes the
 * outcome into the record of the tab that started it. The editors belong to the tool rather than
 * to one tab, so they are updated only while that tab is still loaded. Output text, error and
 * result label live in the record, and each path that changes it ends by scheduling a save.
 */
#include "features/it_tools/tools/dns/presentation/dns_tool_card.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shell/app_theme.h"
#include "app/shell/section_card.h"
#include "app/shell/shell_services.h"
#include "app/state/workspace_controller.h"
#include "base/date_time.h"
#include "features/it_tools/presentation/it_tool_card_frame.h"
#include "features/it_tools/presentation/it_tool_field_parts.h"
#include "features/it_tools/presentation/it_tools_ui_state.h"
#include "features/it_tools/tools/dns/dns_lookup.h"
#include "features/it_tools/tools/dns/dns_tool_tab_state.h"
#include "features/it_tools/tools/dns/presentation/dns_tool_editors.h"

namespace {

const ItToolCardRegistration dnsToolCardRegistration(
    "tool-dns", [](ShellServices& services, ItToolsUiState& tools, QWidget* parent) -> ItToolCard* {
      return new DnsToolCard(services, tools, parent);
    });

}  // namespace

DnsToolCard::DnsToolCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent)
    : ItToolFramedCard(services, tools, QStringLiteral("tool-dns"), parent),
      editors_(tools.editorsAs<DnsToolEditors>(QStringLiteral("tool-dns"))) {
  auto* row = new QHBoxLayout;
  row->setSpacing(10);
  editors_->host->setPlaceholderText(QStringLiteral("example.com"));
  row->addWidget(itToolLabelledField(QStringLiteral("Host"), editors_->host), 1);
  run_ = makeItToolButton(QStringLiteral("查询"), ItToolButtonStyle::filled);
  run_->setIcon(glyphIcon(QStringLiteral("travel_explore"), Qt::white, 16));
  row->addWidget(run_, 0, Qt::AlignBottom);
  body()->addLayout(row);
  body()->addWidget(errorBox());
  makeItToolResultField(editors_->output, false);
  body()->addWidget(new SectionCard(QStringLiteral("结果"), editors_->output, true), 1);
  setRunButton(run_);

  connect(run_, &QPushButton::clicked, this, &DnsToolCard::runLookup);
  connect(editors_, &ItToolEditors::shownValuesChanged, this, &DnsToolCard::showShownValues);
  // Follows the job runner rather than the click, so the button text also returns to normal when a
  // job fails or stops. The constructor parameter hides the accessor of the same name, hence
  // this->tools().
  connect(&tools.jobs(), &ItToolJobRunner::busyChanged, this, [this] {
    setItToolRunButtonText(run_, this->tools().jobs().isBusy(jobKey()), QStringLiteral("查询"), QStringLiteral("查询中"));
  });
  showShownValues();
}

void DnsToolCard::sync(const ItToolCardContext& context) {
  syncFrame(context);
  showShownValues();
}

// The result label is the placeholder of the output editor, so it is visible only while there is
// no report text.
void DnsToolCard::showShownValues() {
  errorBox()->setMessage(editors_->shownError());
  editors_->output->setPlaceholderText(editors_->shownResultLabel());
}

void DnsToolCard::runLookup() {
  const QString tabId = shownTabId();
  const ItToolTabEntry* tab = tools().tabs().tab(tabId);
  // The job key is the same for each DNS tab, so one running lookup blocks a second one from any
  // of them.
  if (!tab || tools().jobs().isBusy(jobKey())) return;
  auto record = std::dynamic_pointer_cast<DnsToolTabState>(tools().tabs().ensureRecord(*tab, services().controller().state()));
  if (!record) return;
  const QString host = editors_->host->text().trimmed();
  // A blank host starts no job. The message goes into the record as well as the box, so it stays
  // with the tab.
  if (host.isEmpty()) {
    record->error = QStringLiteral("请输入 Host。");
    record->resultLabel = QStringLiteral("未运行");
    editors_->setShownError(record->error);
    tools().scheduleSave();
    return;
  }
  editors_->setShownError(std::nullopt);

  // The card may be destroyed before the lookup ends; the pointer is then null and the outcome is
  // dropped.
  QPointer<DnsToolCard> self(this);
  // A copy for the job, so the task does not reach into the card for its resolver.
  const ItToolResolver resolver = resolver_;
  tools().jobs().startTask<DnsLookupReport>(
      jobKey(), tabId, [host, resolver](ItToolStopToken stop) { return lookupDns(host, resolver, std::move(stop)); },
      [self, record, tabId, host](ItToolJobOutcome<DnsLookupReport> outcome) {
        if (!self) return;
        DnsToolEditors* editors = self->editors_;
        // The user may have switched tabs meanwhile. The record is updated either way, the shared
        // editors only if they still show this tab.
        const bool shown = editors->loadedTabId() == tabId;
        if (outcome.value) {
          record->host = host;
          record->output = outcome.value->report;
          record->error.reset();
          record->resultLabel = QStringLiteral("%1 条结果").arg(outcome.value->count);
          // Two addresses for example.com give the run text "example.com / 2 results".
          record->addRun({currentTimestamp(), QStringLiteral("resolved"), QStringLiteral("%1 / %2 results").arg(host).arg(outcome.value->count)});
          if (shown) {
            editors->showEditorText(editors->output, record->output);
            editors->output->moveCursor(QTextCursor::Start);
            editors->setShownResultLabel(record->resultLabel);
            self->services().showPlanMessage(record->resultLabel);
          }
        } else {
          // The record's output is left alone here, so the last good report survives a failed
          // lookup.
          record->error = outcome.error;
          record->resultLabel = QStringLiteral("查询失败");
          if (shown) editors->setShownError(record->error);
        }
        self->tools().scheduleSave();
      });
}

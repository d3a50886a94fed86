/*
 * Turns the typed host, port and protocol into one network probe and files its outcome. A click on
 * the run button leads to runProbe, which checks the input, marks the record as running and starts
 * probePort as a job; the job's callback writes the result. Two places hold state: the tab's
 * record, which is saved, and the editors, which the tabs share and which may have moved to
 * another tab when a probe ends. Code that changes a value therefore updates the record and, where
 * that tab is shown, the editors, then schedules a save.
 */
#include "features/it_tools/tools/port/presentation/port_tool_card.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/flow_layout.h"
#include "app/shell/kit_chip.h"
#include "app/shell/section_card.h"
#include "app/shell/shell_services.h"
#include "app/state/workspace_controller.h"
#include "base/date_time.h"
#include "features/it_tools/presentation/it_tool_card_frame.h"
#include "features/it_tools/presentation/it_tool_field_parts.h"
#include "features/it_tools/presentation/it_tools_ui_state.h"
#include "features/it_tools/tools/port/presentation/port_tool_editors.h"

namespace {

const ItToolCardRegistration portToolCardRegistration(
    "tool-port", [](ShellServices& services, ItToolsUiState& tools, QWidget* parent) -> ItToolCard* {
      return new PortToolCard(services, tools, parent);
    });

// Auto-exclusion is off, so Qt does not keep the two chips apart; showShownValues sets both
// checked states from the editors' protocol.
QPushButton* portProtocolChip(const QString& text) {
  auto* chip = makeItToolButton(text, ItToolButtonStyle::outlined);
  chip->setCheckable(true);
  chip->setAutoExclusive(false);
  setStyleRole(chip, QStringLiteral("toolProtocol"));
  makeKitChip(chip);
  return chip;
}

}  // namespace

PortToolCard::PortToolCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent)
    : ItToolFramedCard(services, tools, QStringLiteral("tool-port"), parent),
      editors_(tools.editorsAs<PortToolEditors>(QStringLiteral("tool-port"))) {
  auto* rowBox = new QWidget;
  auto* row = new FlowLayout(10, 8, rowBox);
  row->setContentsMargins(0, 0, 0, 0);
  tcp_ = portProtocolChip(QStringLiteral("TCP"));
  udp_ = portProtocolChip(QStringLiteral("UDP"));
  auto* chips = new QWidget;
  auto* chipRow = new QHBoxLayout(chips);
  chipRow->setContentsMargins(0, 0, 0, 0);
  chipRow->setSpacing(8);
  chipRow->addWidget(tcp_);
  chipRow->addWidget(udp_);
  row->addWidget(itToolBesideFields(chips));
  editors_->host->setPlaceholderText(QStringLiteral("127.0.0.1"));
  editors_->port->setPlaceholderText(QStringLiteral("3000"));
  row->addWidget(itToolLabelledField(QStringLiteral("Host（默认本机）"), editors_->host, 240));
  row->addWidget(itToolLabelledField(QStringLiteral("Port"), editors_->port, 120));
  run_ = makeItToolButton(QStringLiteral("查询"), ItToolButtonStyle::filled);
  run_->setIcon(glyphIcon(QStringLiteral("network_check"), Qt::white, 16));
  row->addWidget(itToolBesideFields(run_));
  body()->addWidget(rowBox);
  body()->addWidget(itToolNote(QStringLiteral("Host 为空时默认使用 127.0.0.1。UDP 为尽力探测模式，未收到响应不等于端口关闭。")));
  body()->addWidget(errorBox());
  makeItToolResultField(editors_->output, false);
  body()->addWidget(new SectionCard(QStringLiteral("结果"), editors_->output, true), 1);
  setRunButton(run_);

  connect(tcp_, &QPushButton::clicked, this, [this] { setProtocol(QStringLiteral("tcp")); });
  connect(udp_, &QPushButton::clicked, this, [this] { setProtocol(QStringLiteral("udp")); });
  connect(run_, &QPushButton::clicked, this, &PortToolCard::runProbe);
  connect(editors_, &ItToolEditors::shownValuesChanged, this, &PortToolCard::showShownValues);
  // The job key is the same for every tab, so the button reads as running in each tab while one of
  // them probes.
  connect(&tools.jobs(), &ItToolJobRunner::busyChanged, this, [this] {
    setItToolRunButtonText(run_, this->tools().jobs().isBusy(jobKey()), QStringLiteral("查询"), QStringLiteral("查询中"));
  });
  showShownValues();
}

void PortToolCard::sync(const ItToolCardContext& context) {
  syncFrame(context);
  showShownValues();
}

// Draws the chips, the error and the result label from the editors and changes none of their
// values. The label is set as the output's placeholder, so it is seen while the output is empty
// and gives way to a report.
void PortToolCard::showShownValues() {
  tcp_->setChecked(editors_->protocol != QStringLiteral("udp"));
  udp_->setChecked(editors_->protocol == QStringLiteral("udp"));
  errorBox()->setMessage(editors_->shownError());
  editors_->output->setPlaceholderText(editors_->shownResultLabel());
}

void PortToolCard::setProtocol(const QString& protocol) {
  const QString chosen = protocol == QStringLiteral("udp") ? protocol : QStringLiteral("tcp");
  auto record = std::dynamic_pointer_cast<PortToolTabState>(tools().tabs().record(shownTabId()));
  // A click on the chip that is already chosen has made Qt uncheck it, so the chips are drawn
  // again even though there is nothing to save.
  if (record && record->protocol == chosen && editors_->protocol == chosen) {
    showShownValues();
    return;
  }
  // Without a record of the right type the choice still reaches the editors; runProbe later copies
  // it into the record it ensures.
  if (record) record->protocol = chosen;
  editors_->protocol = chosen;
  showShownValues();
  tools().scheduleSave();
}

void PortToolCard::runProbe() {
  const QString tabId = shownTabId();
  const ItToolTabEntry* tab = tools().tabs().tab(tabId);
  // The busy check covers the whole tool: a probe started from one tab keeps a second from
  // starting in another.
  if (!tab || tools().jobs().isBusy(jobKey())) return;
  auto record = std::dynamic_pointer_cast<PortToolTabState>(
      tools().tabs().ensureRecord(*tab, services().controller().state()));
  if (!record) return;
  const QString typedHost = editors_->host->text().trimmed();
  const QString host = typedHost.isEmpty() ? QString::fromUtf8(kPortProbeDefaultHost) : typedHost;
  const QString protocol = editors_->protocol == QStringLiteral("udp") ? QStringLiteral("udp") : QStringLiteral("tcp");
  const std::optional<int> port = parsePortProbePort(editors_->port->text());
  // Port text such as "70000" or "abc" ends here, before a job exists. The typed host and protocol
  // are not written to the record on this path.
  if (!port) {
    record->error = QString::fromUtf8(kPortProbeInvalidPort);
    record->resultLabel = QStringLiteral("未运行");
    editors_->output->clear();
    editors_->setShownError(record->error);
    tools().scheduleSave();
    return;
  }
  const auto setInputs = [record, protocol, host, port] {
    record->protocol = protocol;
    record->host = host;
    record->port = QString::number(*port);
  };
  setInputs();
  // The old report and error go before the job starts, so that they cannot be taken for the
  // outcome of the new probe.
  record->output.clear();
  record->error.reset();
  record->resultLabel = QStringLiteral("查询中");
  editors_->output->clear();
  editors_->setShownError(std::nullopt);
  editors_->setShownResultLabel(QStringLiteral("查询中"));
  tools().scheduleSave();

  QPointer<PortToolCard> self(this);
  const PortProbeEnv env = env_;
  // The probe gets copies of the inputs and of env, so it does not depend on the card or on later
  // typing. The callback holds the record by shared pointer and the card by QPointer, as the card
  // may be destroyed while the probe waits.
  tools().jobs().startTask<PortQueryResult>(
      jobKey(), tabId,
      [protocol, host, port = *port, env](ItToolStopToken stop) { return probePort(protocol, host, port, env, std::move(stop)); },
      [self, record, tabId, setInputs](ItToolJobOutcome<PortQueryResult> outcome) {
        if (!self) return;
        PortToolEditors* editors = self->editors_;
        // The editors may have loaded another tab meanwhile. The record takes the result either
        // way; the widgets and the message are touched just when they still show the tab that
        // started the probe.
        const bool shown = editors->loadedTabId() == tabId;
        if (outcome.value) {
          // Written a second time because the record can change during the wait, for example
          // through setProtocol, and the inputs must match the report stored beside them.
          setInputs();
          record->output = outcome.value->report;
          record->error.reset();
          record->resultLabel = outcome.value->resultLabel;
          // A run is added on success; the failure branch leaves the run list as it was.
          record->addRun({currentTimestamp(), outcome.value->runResult, outcome.value->runDetail});
          if (shown) {
            editors->showEditorText(editors->output, record->output);
            // Puts the caret at the start so that a long report opens at its first line.
            editors->output->moveCursor(QTextCursor::Start);
            editors->setShownResultLabel(record->resultLabel);
            self->services().showPlanMessage(record->resultLabel);
          }
        } else {
          record->output.clear();
          record->error = outcome.error;
          record->resultLabel = QStringLiteral("查询失败");
          if (shown) editors->setShownError(record->error);
        }
        self->tools().scheduleSave();
      });
}

/*
 * Keeps one set of host, port and output widgets for the tool's tabs, each bound to a field of the
 * tab record. The protocol has no widget here, so the load and reset hooks carry it.
 */
#include "features/it_tools/tools/port/presentation/port_tool_editors.h"

#include <QLineEdit>
#include <QPlainTextEdit>

PortToolEditors::PortToolEditors(ItToolsUiState& tools)
    : ItToolEditors(tools, QStringLiteral("tool-port")),
      host(addLineText(QStringLiteral("tool-port-host"), QStringLiteral("Host"), itToolField(&PortToolTabState::host), Listen::mirror)),
      port(addLineText(QStringLiteral("tool-port-port"), QStringLiteral("Port"), itToolField(&PortToolTabState::port), Listen::mirror)),
      output(addLongText(QStringLiteral("tool-port-output"), QStringLiteral("结果"), itToolField(&PortToolTabState::output), Listen::mirror)) {
}

void PortToolEditors::loadShownOptions(ItToolTabState& record) {
  // The cast is unchecked and relies on the record being a PortToolTabState.
  const auto& state = static_cast<const PortToolTabState&>(record);
  protocol = state.protocol;
}

void PortToolEditors::resetShownOptions() {
  // Must match the default in PortToolTabState, or an empty view and a new tab would differ.
  protocol = QStringLiteral("tcp");
}

namespace {

const ItToolEditorsRegistration registration("tool-port", [](ItToolsUiState& tools) { return new PortToolEditors(tools); });

}  // namespace

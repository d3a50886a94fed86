/*
 * Creates the host and output editors that the DNS tabs share and binds each one to the record
 * field of the same name. The static registration supplies their factory under the tool's id.
 */
#include "features/it_tools/tools/dns/presentation/dns_tool_editors.h"

#include <QLineEdit>
#include <QPlainTextEdit>

DnsToolEditors::DnsToolEditors(ItToolsUiState& tools)
    : ItToolEditors(tools, QStringLiteral("tool-dns")),
      host(addLineText(QStringLiteral("tool-dns-host"), QStringLiteral("Host"), itToolField(&DnsToolTabState::host), Listen::mirrorClearingError)),
      output(addLongText(QStringLiteral("tool-dns-output"), QStringLiteral("结果"), itToolField(&DnsToolTabState::output), Listen::mirror)) {
}

namespace {

const ItToolEditorsRegistration registration("tool-dns", [](ItToolsUiState& tools) { return new DnsToolEditors(tools); });

}  // namespace

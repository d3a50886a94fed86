/*
 * Creates the query and output editors of the local port tool and ties each to its field in
 * LocalPortToolTabState.
 */
#include "features/it_tools/tools/local_port/presentation/local_port_tool_editors.h"

#include <QLineEdit>
#include <QPlainTextEdit>

// The query is a single-line field and the output a long text. Both pointers are const, so they
// can be set only in this list.
LocalPortToolEditors::LocalPortToolEditors(ItToolsUiState& tools)
    : ItToolEditors(tools, QStringLiteral("tool-local-port")),
      query(addLineText(QStringLiteral("tool-local-port-query"), QStringLiteral("PID / 进程名 / 应用名"), itToolField(&LocalPortToolTabState::query), Listen::mirrorClearingError)),
      output(addLongText(QStringLiteral("tool-local-port-output"), QStringLiteral("分析结果"), itToolField(&LocalPortToolTabState::output), Listen::mirror)) {
}

namespace {

// The id must equal the one LocalPortToolCard passes to editorsAs.
const ItToolEditorsRegistration registration("tool-local-port", [](ItToolsUiState& tools) { return new LocalPortToolEditors(tools); });

}  // namespace

/*
 * Creates the URL tool's input and output editors and binds each to its field of UrlToolTabState.
 */
#include "features/it_tools/tools/url_encode/presentation/url_encode_tool_editors.h"

#include <QLineEdit>
#include <QPlainTextEdit>

UrlToolEditors::UrlToolEditors(ItToolsUiState& tools)
    : ItToolEditors(tools, QStringLiteral("tool-url-encode")),
      input(addLongText(QStringLiteral("tool-url-encode-input"), QStringLiteral("URL 输入"), itToolField(&UrlToolTabState::input), Listen::mirrorClearingError)),
      output(addLongText(QStringLiteral("tool-url-encode-output"), QStringLiteral("URL 输出"), itToolField(&UrlToolTabState::output), Listen::mirror)) {
}

namespace {

// UrlToolCard casts what this factory makes to UrlToolEditors, so the id and the type must stay in
// step.
const ItToolEditorsRegistration registration("tool-url-encode", [](ItToolsUiState& tools) { return new UrlToolEditors(tools); });

}  // namespace

/*
 * Ties each text field of the HTTP tool to the HttpToolTabState member it edits, through a member
 * pointer. The method has no text field here, so the load and reset overrides carry it by hand.
 */
#include "features/it_tools/tools/http/presentation/http_tool_editors.h"

#include <QLineEdit>
#include <QPlainTextEdit>

HttpToolEditors::HttpToolEditors(ItToolsUiState& tools)
    : ItToolEditors(tools, QStringLiteral("tool-http")),
      url(addLineText(QStringLiteral("tool-http-url"), QStringLiteral("URL"), itToolField(&HttpToolTabState::url), Listen::mirror)),
      headers(addLongText(QStringLiteral("tool-http-headers"), QStringLiteral("Headers"), itToolField(&HttpToolTabState::headers), Listen::mirror)),
      body(addLongText(QStringLiteral("tool-http-body"), QStringLiteral("Body"), itToolField(&HttpToolTabState::body), Listen::mirror)),
      response(addLongText(QStringLiteral("tool-http-response"), QStringLiteral("响应"), itToolField(&HttpToolTabState::response), Listen::mirror)) {
}

// The cast is unchecked: the record has to be an HttpToolTabState.
void HttpToolEditors::loadShownOptions(ItToolTabState& record) {
  const auto& state = static_cast<const HttpToolTabState&>(record);
  method = state.method;
}

// GET matches the default of a new record.
void HttpToolEditors::resetShownOptions() {
  method = QStringLiteral("GET");
}

namespace {

// Hands out a bare new object; the caller takes it from there.
const ItToolEditorsRegistration registration("tool-http", [](ItToolsUiState& tools) { return new HttpToolEditors(tools); });

}  // namespace

/*
 * Creates the five JWT editors, ties each to its field in JwtToolTabState, and carries the shown
 * mode and the epochs by which a card notices replaced texts.
 */
#include "features/it_tools/tools/jwt/presentation/jwt_tool_editors.h"

#include <QLineEdit>
#include <QPlainTextEdit>

// The editor pointers are const members, so they have to be set in this list, after the base class
// whose addLongText makes them. The output listens with mirror, the four input fields with
// mirrorClearingError.
JwtToolEditors::JwtToolEditors(ItToolsUiState& tools)
    : ItToolEditors(tools, QStringLiteral("tool-jwt")),
      input(addLongText(QStringLiteral("tool-jwt-input"), QStringLiteral("JWT Token"), itToolField(&JwtToolTabState::input), Listen::mirrorClearingError)),
      header(addLongText(QStringLiteral("tool-jwt-header"), QStringLiteral("Header"), itToolField(&JwtToolTabState::header), Listen::mirrorClearingError)),
      payload(addLongText(QStringLiteral("tool-jwt-payload"), QStringLiteral("Payload"), itToolField(&JwtToolTabState::payload), Listen::mirrorClearingError)),
      secret(addLongText(QStringLiteral("tool-jwt-secret"), QStringLiteral("Secret（alg=none 时可留空）"), itToolField(&JwtToolTabState::secret), Listen::mirrorClearingError)),
      output(addLongText(QStringLiteral("tool-jwt-output"), QStringLiteral("解析结果"), itToolField(&JwtToolTabState::output), Listen::mirror)) {
}

// The cast is unchecked, so the record must be a JwtToolTabState. All four epochs rise because
// another record's texts may now be shown.
void JwtToolEditors::loadShownOptions(ItToolTabState& record) {
  bumpFieldEpochs(true, true);
  const auto& state = static_cast<const JwtToolTabState&>(record);
  mode = state.mode;
}

// Returns to the mode a new record starts with; the epochs are not touched.
void JwtToolEditors::resetShownOptions() {
  mode = QStringLiteral("parse");
}

// Header and payload rise on each call, so (true, false) after generating raises three of the
// four. The signal comes last and once, so listeners see all the counters already raised.
void JwtToolEditors::bumpFieldEpochs(bool inputToo, bool secretToo) {
  ++headerEpoch;
  ++payloadEpoch;
  if (inputToo) ++inputEpoch;
  if (secretToo) ++secretEpoch;
  Q_EMIT shownValuesChanged();
}

namespace {

const ItToolEditorsRegistration registration("tool-jwt", [](ItToolsUiState& tools) { return new JwtToolEditors(tools); });

}  // namespace

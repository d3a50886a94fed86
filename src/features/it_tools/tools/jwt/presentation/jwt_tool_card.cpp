/*
 * Builds the JWT card around the shared "tool-jwt" editors and runs the parse or generate step on
 * their texts. The editors hold what is on screen, including the mode, while the tab's
 * JwtToolTabState record holds what the tab keeps; run() writes a successful result to both.
 * refresh() brings chips, titles, error text and scroll positions in line with the editors. It
 * then goes through arrange(), as resizeEvent() does, to pair the input section of the current
 * mode with the result section.
 */
#include "features/it_tools/tools/jwt/presentation/jwt_tool_card.h"

#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/shell/section_card.h"
#include "features/it_tools/presentation/it_tool_card_frame.h"
#include "features/it_tools/presentation/it_tools_ui_state.h"
#include "features/it_tools/tools/jwt/jwt_token.h"
#include "features/it_tools/tools/jwt/presentation/jwt_tool_editors.h"

namespace {

// The id must be the same string that the constructor below and the editors' registration use, as
// it links the card to its editors.
const ItToolCardRegistration jwtCard("tool-jwt", [](ShellServices& services, ItToolsUiState& tools, QWidget* parent) {
  return new JwtToolCard(services, tools, parent);
});

}  // namespace

// The editorsAs result is dereferenced at once, so the "tool-jwt" editors must exist as
// JwtToolEditors before a card is built. The card places these editors but keeps no texts of its
// own.
JwtToolCard::JwtToolCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent)
    : GeneratorToolCard(services, tools, QStringLiteral("tool-jwt"), parent),
      editors_(*tools.editorsAs<JwtToolEditors>(QStringLiteral("tool-jwt"))) {
  QWidget* controls = addFlowRow();
  parseChip_ = makeGeneratorToolChip(QStringLiteral("解析 Token"));
  generateChip_ = makeGeneratorToolChip(QStringLiteral("生成 Token"));
  runButton_ = makeItToolButton(QStringLiteral("解析"), ItToolButtonStyle::filled);
  auto* copy = makeItToolButton(QStringLiteral("复制输出"), ItToolButtonStyle::outlined);
  for (QWidget* widget : {static_cast<QWidget*>(parseChip_), static_cast<QWidget*>(generateChip_),
                          static_cast<QWidget*>(runButton_), static_cast<QWidget*>(copy)}) {
    controls->layout()->addWidget(widget);
  }
  connect(parseChip_, &QPushButton::clicked, this, [this] { setMode(QStringLiteral("parse")); });
  connect(generateChip_, &QPushButton::clicked, this, [this] { setMode(QStringLiteral("generate")); });
  connect(runButton_, &QPushButton::clicked, this, &JwtToolCard::run);
  connect(copy, &QPushButton::clicked, this, [this] {
    copyResult(editors_.output->toPlainText(), QStringLiteral("输出结果已复制。"), QStringLiteral("当前没有可复制的输出。"));
  });
  setRunButton(runButton_);
  body()->addWidget(errorBox());

  editors_.input->setPlaceholderText(QStringLiteral("eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9..."));
  editors_.input->setAccessibleName(QStringLiteral("Token 输入"));
  editors_.header->setPlaceholderText(QStringLiteral("{\"alg\":\"HS256\",\"typ\":\"JWT\"}"));
  editors_.header->setAccessibleName(QStringLiteral("Header JSON"));
  editors_.payload->setPlaceholderText(QStringLiteral("{\"sub\":\"demo-user\"}"));
  editors_.payload->setAccessibleName(QStringLiteral("Payload JSON"));
  editors_.secret->setPlaceholderText(QStringLiteral("HS256 需要 secret"));
  editors_.secret->setFixedHeight(92);
  styleGeneratorOutput(editors_.output);
  for (QPlainTextEdit* mono : {editors_.input, editors_.header, editors_.payload}) {
    QFont font(QStringLiteral("Consolas"));
    // The style hint lets Qt choose another fixed-width font where Consolas is not installed.
    font.setStyleHint(QFont::Monospace);
    mono->setFont(font);
  }

  // Both input sections are built up front, so a change of mode only swaps which one is placed and
  // shown and never rebuilds a field.
  parseCard_ = new SectionCard(QStringLiteral("Token 输入"), editors_.input, true);
  auto* generateBody = new QWidget;
  auto* generateLayout = new QVBoxLayout(generateBody);
  generateLayout->setContentsMargins(0, 0, 0, 0);
  generateLayout->setSpacing(8);
  // Header and payload share the spare height equally through stretch 1; the secret has a fixed
  // height and gets no stretch.
  generateLayout->addWidget(labelledGeneratorField(QStringLiteral("Header JSON"), editors_.header), 1);
  generateLayout->addWidget(labelledGeneratorField(QStringLiteral("Payload JSON"), editors_.payload), 1);
  generateLayout->addWidget(labelledGeneratorField(QStringLiteral("Secret（alg=none 时可留空）"), editors_.secret));
  generateCard_ = new SectionCard(QStringLiteral("生成参数"), generateBody, true);
  resultCard_ = new SectionCard(QStringLiteral("解析结果"), editors_.output, true);
  sections_ = addSectionsGrid();
  watchEditors(editors_);
}

// Redraws the card from the editors' state, not from the record. Any mode other than "generate" is
// shown as parsing.
void JwtToolCard::refresh() {
  const bool generate = editors_.mode == QLatin1String("generate");
  parseChip_->setChecked(!generate);
  generateChip_->setChecked(generate);
  runButton_->setText(generate ? QStringLiteral("生成") : QStringLiteral("解析"));
  runButton_->setAccessibleName(runButton_->text());
  setGeneratorSectionTitle(resultCard_, generate ? QStringLiteral("生成结果") : QStringLiteral("解析结果"));
  editors_.output->setPlaceholderText(editors_.shownResultLabel());
  errorBox()->setMessage(editors_.shownError());
  // A raised epoch shows that field afresh: from its top.
  const int epochs[4] = {editors_.inputEpoch, editors_.headerEpoch, editors_.payloadEpoch, editors_.secretEpoch};
  // Must keep the order of epochs and seenEpochs_, because one index links all three.
  QPlainTextEdit* fields[4] = {editors_.input, editors_.header, editors_.payload, editors_.secret};
  for (int i = 0; i < 4; ++i) {
    // After a successful parse, header and payload have risen, say from 3 to 4, and jump to the
    // top, while input and secret stay where the user scrolled them.
    if (epochs[i] == seenEpochs_[i]) continue;
    seenEpochs_[i] = epochs[i];
    fields[i]->verticalScrollBar()->setValue(0);
    fields[i]->horizontalScrollBar()->setValue(0);
  }
  // Clearing arranged_ gets arrange() past its early return, which compares the width but not the
  // mode.
  if (generate != generateShown_ || !arranged_) {
    generateShown_ = generate;
    arranged_ = false;
    arrange();
  }
}

// Safe to reach before the first refresh(): arrange() then places the parse pair, and refresh()
// places it again if the mode turns out to be "generate".
void JwtToolCard::resizeEvent(QResizeEvent* event) {
  GeneratorToolCard::resizeEvent(event);
  arrange();
}

// Places the sections only on the first call, after refresh() cleared arranged_, or when the width
// crosses the limit. The margins on both sides are taken off first, so the card itself must be at
// least 980 + 2 * kCardMargin wide for the side-by-side form.
void JwtToolCard::arrange() {
  const bool wide = width() - 2 * kCardMargin >= kSideBySideWidth;
  if (arranged_ && wide == sideBySide_) return;
  arranged_ = true;
  sideBySide_ = wide;
  SectionCard* input = generateShown_ ? generateCard_ : parseCard_;
  SectionCard* other = generateShown_ ? parseCard_ : generateCard_;
  // removeWidget() only takes the section out of the grid. It must be hidden as well, or it would
  // stay visible at its old place.
  sections_->removeWidget(other);
  other->hide();
  arrangeGeneratorPair(sections_, input, resultCard_, wide);
  // Undoes the hide() of an earlier pass, and comes after the placing because a widget shown
  // without a parent opens as its own window.
  input->show();
  resultCard_->show();
}

// Reduces any unknown request to "parse", so the mode passed on is one of two values. Without a
// shown record nothing happens.
void JwtToolCard::setMode(const QString& requested) {
  const QString mode = requested == QLatin1String("generate") ? requested : QStringLiteral("parse");
  if (auto record = shownRecordAs<JwtToolTabState>()) setChoice(*record, record->mode, editors_.mode, mode, editors_);
}

// Runs on the texts and mode on screen. It does nothing when no record is shown or the card is
// busy.
void JwtToolCard::run() {
  const QString tabId = shownTabId();
  auto record = shownRecordAs<JwtToolTabState>();
  if (!record || busy()) return;
  const bool generate = editors_.mode == QLatin1String("generate");
  const QString header = editors_.header->toPlainText();
  const QString payload = editors_.payload->toPlainText();
  const QString secret = editors_.secret->toPlainText();
  const JwtToolRun result = generate ? generateJwtToken(header, payload, secret) : parseJwtToken(editors_.input->toPlainText());
  // Stored before the outcome is looked at, so the record keeps the mode of the run even when the
  // run fails or the input is rejected.
  record->mode = generate ? QStringLiteral("generate") : QStringLiteral("parse");
  // A failed run keeps the typed header, payload and secret in the record. An outcome that is
  // neither failed nor succeeded sets none of these fields here.
  if (result.outcome.kind == GeneratorToolOutcome::Kind::failed) {
    record->header = header;
    record->payload = payload;
    record->secret = secret;
  } else if (result.outcome.succeeded()) {
    record->input = result.input;
    record->header = result.header;
    record->payload = result.payload;
    // Only generating uses the secret, so a parse leaves the record's secret as it was.
    if (generate) record->secret = secret;
    record->output = result.outcome.output;
    // Parsing read its text from the input editor, so that editor is left as typed; generating
    // puts result.input there.
    if (generate) {
      editors_.showEditorText(editors_.input, result.input);
    }
    editors_.showEditorText(editors_.header, result.header);
    editors_.showEditorText(editors_.payload, result.payload);
    // Comes after the new texts are set, since it emits shownValuesChanged and listeners should
    // find them in place. The input counts only when it was rewritten, the secret never, as a run
    // does not change its text.
    editors_.bumpFieldEpochs(generate, false);
  }
  applyOutcome(*record, tabId, editors_, editors_.output, result.outcome);
}

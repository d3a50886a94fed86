/*
 * Gives text tool cards their shared behaviour: the editors' error shown in the error box, buttons
 * disabled while a job runs, and output copied to the clipboard. sync draws the frame first, then
 * the buttons and the shown values; after that the editors' and the job runner's signals keep both
 * current. The free functions at the end build the small widgets such cards are made of.
 */
#include "features/it_tools/presentation/it_tool_text_card.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/flow_layout.h"

ItToolTextCard::ItToolTextCard(ShellServices& services, ItToolsUiState& tools, const QString& toolId,
                               ItToolEditors* editors, QWidget* parent)
    : ItToolFramedCard(services, tools, toolId, parent), editors_(editors) {
  // showShownValues is virtual, so the signal reaches a derived card's override.
  connect(editors_, &ItToolEditors::shownValuesChanged, this, [this] { showShownValues(); });
  connect(&tools.jobs(), &ItToolJobRunner::busyChanged, this, [this] { updateJobButtons(); });
}

void ItToolTextCard::sync(const ItToolCardContext& context) {
  syncFrame(context);
  updateJobButtons();
  showShownValues();
}

void ItToolTextCard::showShownValues() { errorBox()->setMessage(editors_->shownError()); }

void ItToolTextCard::showRecordOutcome(const ItToolTabState& record, bool showLabel) {
  // The error goes to the editors, not straight to the box, because showShownValues fills the box
  // from them.
  editors_->setShownError(record.error);
  if (showLabel) editors_->setShownResultLabel(record.resultLabel);
  tools().scheduleSave();
}

void ItToolTextCard::copyOutput(const QString& text) {
  const QString trimmed = text.trimmed();
  // Output of nothing but whitespace counts as empty and leaves the clipboard as it was.
  if (trimmed.isEmpty()) {
    services().showPlanMessage(QStringLiteral("当前没有可复制的输出。"));
    return;
  }
  QGuiApplication::clipboard()->setText(trimmed);
  if (isVisible()) services().showPlanMessage(QStringLiteral("输出结果已复制。"));
}

void ItToolTextCard::setEditorTextAtEnd(QWidget* editor, const QString& text) {
  if (auto* plain = qobject_cast<QPlainTextEdit*>(editor)) {
    // Setting the text again would clear the undo history, so equal text is left alone and only
    // the caret moves.
    if (plain->toPlainText() != text) plain->setPlainText(text);
    plain->moveCursor(QTextCursor::End);
  } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
    if (line->text() != text) line->setText(text);
    line->setCursorPosition(static_cast<int>(text.size()));
  }
}

void ItToolTextCard::addJobButton(QPushButton* button) {
  // Updating at once disables a button that is added while the shown tab's job is already running.
  // A button destroyed later leaves a null entry, which updateJobButtons skips.
  jobButtons_.emplace_back(button);
  updateJobButtons();
}

void ItToolTextCard::updateJobButtons() {
  const bool running = !shownTabId().isEmpty() && tools().jobs().isBusy(jobKey());
  for (const QPointer<QPushButton>& button : jobButtons_) {
    if (button) button->setEnabled(!running);
  }
}

QPushButton* makeItToolTextButton(const QString& text, ItToolButtonStyle style, const QString& icon) {
  QPushButton* button = makeItToolButton(text, style);
  const QColor tint = style == ItToolButtonStyle::filled ? QColor(Qt::white) : QColor(AppColors::seed);
  button->setIcon(glyphIcon(icon, tint, 16));
  return button;
}

void styleItToolCodeEditor(QPlainTextEdit* editor, bool readOnly) {
  QFont mono(QStringLiteral("Consolas"));
  mono.setStyleHint(QFont::Monospace);
  // The fallback replaces the whole font, so the pixel size has to be set after it.
  if (!QFontDatabase::hasFamily(QStringLiteral("Consolas"))) mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPixelSize(13);  // the cards' 12.5-point code face, in device-independent pixels
  editor->setFont(mono);
  editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // Long input without spaces, such as a Base64 line, has no word boundary to wrap at.
  editor->setWordWrapMode(QTextOption::WrapAnywhere);
  if (readOnly) {
    editor->setReadOnly(true);
    // setReadOnly resets the interaction flags, so keyboard selection must be added after it.
    editor->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  }
}

QWidget* makeItToolChipRow(const QStringList& labels, const std::function<void(int)>& pick) {
  auto* row = new QWidget;
  auto* flow = new FlowLayout(6, 6, row);
  flow->setContentsMargins(0, 0, 0, 0);
  for (int i = 0; i < labels.size(); ++i) {
    auto* chip = new QPushButton(labels[i]);
    chip->setObjectName(QStringLiteral("itToolExampleChip"));
    chip->setAccessibleName(labels[i]);
    chip->setCursor(Qt::PointingHandCursor);
    // pick and i are captured by value because the handler outlives this call.
    QObject::connect(chip, &QPushButton::clicked, row, [pick, i] { pick(i); });
    flow->addWidget(chip);
  }
  return row;
}

QWidget* makeItToolGreyNote(const QString& text) {
  auto* note = new QLabel(text);
  note->setTextFormat(Qt::PlainText);
  note->setWordWrap(true);
  setStyleRole(note, QStringLiteral("secondaryCaption"));
  return note;
}

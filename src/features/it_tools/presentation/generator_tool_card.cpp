/*
 * Builds the small widgets the generator cards share and brings the result of a run into the tab's
 * state. Each tab has a record, while the editors hold a second copy of the values for the tab
 * they have loaded; a change goes to the record and, where that tab is loaded, to the editors.
 * refresh() then redraws and requestSave() schedules the saving. Keeping the two apart lets a job
 * finish for a tab that is no longer shown without disturbing the one that is.
 */
#include "features/it_tools/presentation/generator_tool_card.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/flow_layout.h"
#include "app/shell/section_card.h"
#include "app/shell/shell_services.h"
#include "app/state/workspace_controller.h"
#include "base/date_time.h"
#include "base/strict_integer.h"
#include "features/it_tools/presentation/it_tool_card_frame.h"
#include "features/it_tools/presentation/it_tool_editors.h"
#include "features/it_tools/presentation/it_tools_ui_state.h"

QPushButton* makeGeneratorToolChip(const QString& text, QWidget* parent) {
  auto* chip = new QPushButton(text, parent);
  chip->setCheckable(true);
  chip->setAccessibleName(text);
  chip->setCursor(Qt::PointingHandCursor);
  chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setStyleRole(chip, QStringLiteral("toolChoice"));
  return chip;
}

QLabel* makeGeneratorToolNote(QWidget* parent) {
  auto* note = new QLabel(parent);
  note->setWordWrap(true);
  setTextStyle(note, 12);
  setStyleRole(note, QStringLiteral("secondary"));
  return note;
}

void setGeneratorSectionTitle(SectionCard* card, const QString& title) {
  // The title line is found by its object name; a card without such a label still gets the
  // accessible name.
  if (auto* line = card->findChild<QLabel*>(QStringLiteral("sectionCardTitle"))) line->setText(title);
  card->setAccessibleName(title);
}

void arrangeGeneratorPair(QGridLayout* grid, QWidget* first, QWidget* second, bool wide, int firstShare, int secondShare) {
  // Taking a widget out of the grid does not delete it, so the same two can be placed again in the
  // other arrangement.
  grid->removeWidget(first);
  grid->removeWidget(second);
  // Stretches belong to the grid and stay when its widgets leave. Without this reset the second
  // column's share from the wide form would keep claiming width in the stacked form.
  for (int i = 0; i < 2; ++i) {
    grid->setRowStretch(i, 0);
    grid->setColumnStretch(i, 0);
  }
  if (wide) {
    grid->addWidget(first, 0, 0);
    grid->addWidget(second, 0, 1);
    grid->setColumnStretch(0, firstShare);
    grid->setColumnStretch(1, secondShare);
    grid->setRowStretch(0, 1);
  } else {
    grid->addWidget(first, 0, 0);
    grid->addWidget(second, 1, 0);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(0, 1);
    grid->setRowStretch(1, 1);
  }
}

void styleGeneratorOutput(QPlainTextEdit* output) {
  output->setReadOnly(true);
  // Breaks at any character, so a long result without spaces still fits the width.
  output->setWordWrapMode(QTextOption::WrapAnywhere);
  output->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  QFont mono(QStringLiteral("Consolas"));
  // The hint makes Qt choose another monospaced font where Consolas is not installed.
  mono.setStyleHint(QFont::Monospace);
  mono.setPointSizeF(12.5);
  output->setFont(mono);
  setStyleRole(output, QStringLiteral("toolOutput"));
}

QWidget* labelledGeneratorField(const QString& label, QWidget* editor) {
  // Created without a parent, so the caller must place it in a layout or give it one. Adding the
  // editor to the layout makes the box its parent.
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  auto* name = new QLabel(label);
  setStyleRole(name, QStringLiteral("fieldName"));
  layout->addWidget(name);
  layout->addWidget(editor, 1);
  return box;
}

// With fallback 16, min 1 and max 64, "abc" stepped by +1 gives 17, "64" by +1 stays 64 and "1" by
// -1 stays 1. The sum is made in qint64, so a step at the edge of the int range does not wrap.
// Without a max only the lower bound holds.
QString stepGeneratorValue(const QString& text, int delta, const GeneratorStepperBounds& bounds) {
  qint64 value = parseStrictInteger(text.trimmed()).value_or(bounds.fallback);
  value = std::max<qint64>(value + delta, bounds.min);
  if (bounds.max) value = std::min<qint64>(value, *bounds.max);
  return QString::number(value);
}

QWidget* buildGeneratorStepperField(const QString& label, QLineEdit* editor, GeneratorStepperBounds bounds, int width) {
  auto* field = new QWidget;
  field->setFixedWidth(width);
  auto* row = new QHBoxLayout(field);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  auto* name = new QLabel(label);
  name->setFixedWidth(36);
  setTextStyle(name, 12, QFont::DemiBold);
  setStyleRole(name, QStringLiteral("secondary"));
  row->addWidget(name);
  // The field becomes the parent of the caller's editor and deletes it along with itself.
  editor->setParent(field);
  editor->setAccessibleName(label);
  editor->setPlaceholderText(QString());
  row->addWidget(editor, 1);
  auto* arrows = new QVBoxLayout;
  arrows->setSpacing(0);
  for (const auto& [glyph, delta, tip] : {std::tuple{QStringLiteral("expand_less"), 1, label + QStringLiteral(" 加一")},
                                          std::tuple{QStringLiteral("expand_more"), -1, label + QStringLiteral(" 减一")}}) {
    auto* arrow = new QToolButton(field);
    arrow->setIcon(glyphIcon(glyph, QColor(AppColors::iconGrey), 14));
    arrow->setToolTip(tip);
    arrow->setAccessibleName(tip);
    arrow->setAutoRaise(true);
    arrow->setFixedSize(20, 14);
    // The editor is the context object, so the connection ends with it. The bounds and the step
    // are copied because the locals are gone by the time of a click.
    QObject::connect(arrow, &QToolButton::clicked, editor, [editor, bounds, delta = delta] {
      editor->setText(stepGeneratorValue(editor->text(), delta, bounds));
      editor->setCursorPosition(int(editor->text().size()));
    });
    arrows->addWidget(arrow);
  }
  row->addLayout(arrows);
  return field;
}

GeneratorEntryList::GeneratorEntryList(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  empty_ = new QLabel;
  empty_->setTextFormat(Qt::PlainText);
  setStyleRole(empty_, QStringLiteral("hint"));
  empty_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  layout->addWidget(empty_);
  scroll_ = new QScrollArea;
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  rows_ = new QWidget;
  rowsLayout_ = new QVBoxLayout(rows_);
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->setSpacing(8);
  // The stretch stays the last item of the layout and keeps a few rows at the top; setEntries
  // relies on it being there.
  rowsLayout_->addStretch(1);
  scroll_->setWidget(rows_);
  layout->addWidget(scroll_, 1);
}

void GeneratorEntryList::setEntries(const QStringList& entries, bool numbered, const QString& emptyText) {
  // Done before the early return, since the empty text can change while the entries stay the same.
  empty_->setText(emptyText);
  empty_->setVisible(entries.isEmpty());
  scroll_->setVisible(!entries.isEmpty());
  // Unchanged entries keep their row widgets, and with them any text selected in a row.
  if (entries == entries_ && numbered == numbered_) return;
  entries_ = entries;
  numbered_ = numbered;
  // Removes from the front until only the stretch is left: three rows make a count of 4, which
  // falls to 1. takeAt gives up ownership, so the widget and its layout item are both deleted
  // here.
  while (rowsLayout_->count() > 1) {
    QLayoutItem* item = rowsLayout_->takeAt(0);
    delete item->widget();
    delete item;
  }
  for (int i = 0; i < entries.size(); ++i) {
    auto* row = new QFrame;
    row->setObjectName(QStringLiteral("generatorEntryRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 6, 8, 6);
    line->setSpacing(10);
    if (numbered) {
      auto* number = new QLabel(QString::number(i + 1) + u'.');
      setStyleRole(number, QStringLiteral("hint"));
      line->addWidget(number);
    }
    auto* value = new QLabel(entries[i]);
    value->setObjectName(QStringLiteral("generatorEntryValue"));
    value->setTextFormat(Qt::PlainText);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    value->setFont(QFont(QStringLiteral("Consolas"), 12));
    value->setWordWrap(true);
    line->addWidget(value, 1);
    auto* copy = makeItToolButton(QStringLiteral("复制"), ItToolButtonStyle::outlined);
    copy->setAccessibleDescription(QStringLiteral("第 %1 项").arg(i + 1));
    // The row keeps its index and reads the entry when clicked, with the range checked first.
    // onCopy may be unset; the number it gets counts from 1, so row 0 passes 1.
    connect(copy, &QPushButton::clicked, this, [this, i] {
      if (onCopy && i < entries_.size()) onCopy(entries_[i], i + 1);
    });
    line->addWidget(copy);
    // Inserting at i keeps the entries in order and in front of the stretch.
    rowsLayout_->insertWidget(i, row);
  }
}

GeneratorToolCard::GeneratorToolCard(ShellServices& services, ItToolsUiState& tools, const QString& toolId, QWidget* parent)
    : ItToolFramedCard(services, tools, toolId, parent) {}

void GeneratorToolCard::sync(const ItToolCardContext& context) {
  syncFrame(context);
  // Comes before the redraw so that refresh() finds a record with its parameters filled.
  fillShownDefaults();
  refresh();
}

QGridLayout* GeneratorToolCard::addSectionsGrid() {
  auto* grid = new QGridLayout;
  grid->setSpacing(10);
  body()->addLayout(grid, 1);
  return grid;
}

// An id without a tab gives null, so a caller that arrives with a late result must test for it.
std::shared_ptr<ItToolTabState> GeneratorToolCard::recordOf(const QString& tabId) const {
  const ItToolTabEntry* tab = tools().tabs().tab(tabId);
  if (!tab) return nullptr;
  return tools().tabs().ensureRecord(*tab, services().controller().state());
}

std::shared_ptr<ItToolTabState> GeneratorToolCard::shownRecord() const { return recordOf(shownTabId()); }

// Compares with the tab loaded in the editors, which is what a write would change. An empty id
// does not match, even if the editors have no tab loaded.
bool GeneratorToolCard::editorsShow(const ItToolEditors& editors, const QString& tabId) const {
  return !tabId.isEmpty() && editors.loadedTabId() == tabId;
}

void GeneratorToolCard::watchEditors(ItToolEditors& editors) {
  connect(&editors, &ItToolEditors::shownValuesChanged, this, [this] { refresh(); });
}

void GeneratorToolCard::requestSave() { tools().scheduleSave(); }

void GeneratorToolCard::toast(const QString& text) {
  if (isVisible()) services().showPlanMessage(text);
}

void GeneratorToolCard::applyOutcome(ItToolTabState& record, const QString& tabId, ItToolEditors& editors,
                                     QWidget* outputEditor, const GeneratorToolOutcome& outcome) {
  // Decided once, so the editor writes and the toast below go by the same answer.
  const bool shown = editorsShow(editors, tabId);
  switch (outcome.kind) {
    case GeneratorToolOutcome::Kind::invalid:
      record.error = outcome.message;
      // An invalid input counts as not run: the outcome's own label is ignored and no run is added
      // to the record.
      record.resultLabel = QStringLiteral("未运行");
      if (shown) editors.setShownError(outcome.message);
      break;
    case GeneratorToolOutcome::Kind::failed:
      record.error = outcome.message;
      record.resultLabel = outcome.resultLabel;
      if (shown) {
        editors.setShownError(outcome.message);
        editors.setShownResultLabel(outcome.resultLabel);
      }
      break;
    case GeneratorToolOutcome::Kind::succeeded:
      record.error.reset();
      record.resultLabel = outcome.resultLabel;
      // Only a success adds to the record's runs; a failure leaves just its error and label.
      record.addRun({currentTimestamp(), outcome.runResult, outcome.runDetail});
      if (shown) {
        // The record already holds the output: the editor only shows it.
        if (outputEditor) editors.showEditorText(outputEditor, outcome.output);
        editors.setShownError(std::nullopt);
        editors.setShownResultLabel(outcome.resultLabel);
      }
      break;
  }
  refresh();
  requestSave();
  // Failures get no toast, as their message is already set as the shown error.
  if (outcome.succeeded() && shown) toast(outcome.resultLabel);
}

void GeneratorToolCard::setChoice(ItToolTabState& record, QString& recordValue, QString& shownValue, const QString& value,
                                  ItToolEditors& editors) {
  // Both copies are compared because they can differ: with "A" shown but "B" in the record,
  // choosing "A" must still reach the record.
  if (shownValue == value && recordValue == value) {
    refresh();  // a chip pressed again shows its state again
    return;
  }
  recordValue = value;
  shownValue = value;
  // An error belongs to the options it arose with, so a new choice clears it in both places.
  record.error.reset();
  editors.setShownError(std::nullopt);
  refresh();
  requestSave();
}

void GeneratorToolCard::setOutputCase(ItToolTabState& record, bool& recordFlag, bool& shownFlag, QString& recordOutput,
                                      ItToolEditors& editors, QPlainTextEdit* output, bool uppercase, bool convertible) {
  // Pressing a checkable chip toggles it even when the case stays the same; the redraw lets it
  // show its real state again.
  if (shownFlag == uppercase) {
    refresh();
    return;
  }
  recordFlag = uppercase;
  const QString shown = output->toPlainText();
  // Converts the text on show instead of generating anew: "3fA" becomes "3FA" or "3fa". A blank
  // output, or convertible being false, leaves the text and its label alone and changes just the
  // flag.
  if (!shown.trimmed().isEmpty() && convertible) {
    recordOutput = uppercase ? shown.toUpper() : shown.toLower();
    editors.showEditorText(output, recordOutput);
    record.resultLabel = uppercase ? QStringLiteral("已切换为大写") : QStringLiteral("已切换为小写");
  }
  shownFlag = uppercase;
  record.error.reset();
  editors.setShownError(std::nullopt);
  // Without any output there is no result for a label to describe, so the shown one is left as it
  // is.
  if (!recordOutput.trimmed().isEmpty()) editors.setShownResultLabel(record.resultLabel);
  refresh();
  requestSave();
}

// The record is filled first and the field is then drawn from it. With a blank record value,
// fallback "32" and a blank field, both end as "32" and the answer is true. If the field alone is
// blank, it takes the record's value and the answer is false.
bool GeneratorToolCard::fillDefaults(ItToolEditors& editors, std::initializer_list<TextDefault> defaults) {
  bool changed = false;
  // When the editors have another tab loaded, the record still gets its defaults but no field is
  // touched.
  const bool shown = editorsShow(editors, shownTabId());
  for (const TextDefault& item : defaults) {
    if (item.recordValue->trimmed().isEmpty()) {
      *item.recordValue = QString::fromLatin1(item.fallback);
      changed = true;
    }
    if (shown && item.editor->text().trimmed().isEmpty()) editors.showEditorText(item.editor, *item.recordValue);
  }
  // Filling a field alone changes nothing that is stored, so it asks for no save.
  if (changed) requestSave();
  return changed;
}

void GeneratorToolCard::copyResult(const QString& text, const QString& confirm, const QString& empty) {
  // Whitespace around the text stays out of the clipboard, and a text of whitespace alone counts
  // as empty and leaves the clipboard as it was.
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) {
    toast(empty);
    return;
  }
  QGuiApplication::clipboard()->setText(trimmed);
  toast(confirm);
}

// The row comes back empty for the caller to fill; its place in the body follows the order of the
// calls.
QWidget* GeneratorToolCard::addFlowRow() {
  auto* row = new QWidget;
  new FlowLayout(8, 8, row);
  body()->addWidget(row);
  return row;
}

QLabel* GeneratorToolCard::addNote() {
  QLabel* note = makeGeneratorToolNote();
  body()->addWidget(note);
  return note;
}

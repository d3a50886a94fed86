/*
 * Lays out the time tool: a ticking clock, a free-text input with date fields below it, and the
 * formatted output. Edits reach refreshTimeToolPreview through the editors' previewWanted signal;
 * it lets refreshTimeTool update the loaded tab's record and then copies the outcome back into the
 * editors. The clock is independent of the tabs and runs only between showEvent and hideEvent. The
 * constructor builds the tiles and the work_ layout before it calls tick and showShownValues,
 * which rely on them.
 */
#include "features/it_tools/tools/time/presentation/time_tool_card.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/shell/app_style_sheet.h"
#include "app/shell/flow_layout.h"
#include "app/shell/section_card.h"
#include "base/clock.h"
#include "features/it_tools/presentation/it_tool_field_parts.h"
#include "features/it_tools/tools/time/time_tool_logic.h"

namespace {

// Registers the card's factory under "tool-time" during static initialization; the card is created
// only when the factory is called.
const ItToolCardRegistration timeToolCardRegistration(
    "tool-time", [](ShellServices& services, ItToolsUiState& tools, QWidget* parent) -> ItToolCard* {
      return new TimeToolCard(services, tools, parent);
    });

QFont timeToolMono(int pixels, QFont::Weight weight) {
  QFont mono(QStringLiteral("monospace"));
  mono.setStyleHint(QFont::Monospace);
  mono.setPixelSize(pixels);
  mono.setWeight(weight);
  return mono;
}

// A light panel: the label in small grey text over the selectable value.
QWidget* timeToolStatTile(const QString& label, QLabel*& value) {
  auto* tile = new QFrame;
  tile->setObjectName(QStringLiteral("timeToolStatTile"));
  tile->setMinimumWidth(180);
  auto* layout = new QVBoxLayout(tile);
  layout->setContentsMargins(10, 8, 10, 8);
  layout->setSpacing(2);
  auto* caption = new QLabel(label);
  setStyleRole(caption, QStringLiteral("secondaryCaption"));
  // The label is handed back through the reference so that the caller can change its text later,
  // while the tile, as its parent, owns it.
  value = new QLabel;
  value->setFont(timeToolMono(13, QFont::DemiBold));
  value->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The caption is a separate label, so the value carries its text as accessible name; otherwise a
  // screen reader would meet a bare number.
  value->setAccessibleName(label);
  layout->addWidget(caption);
  layout->addWidget(value);
  return tile;
}

// The digits hint only guides input methods such as on-screen keyboards. Other characters can
// still be typed or pasted, so whoever reads the field must cope with them.
QWidget* timeToolEditorField(QLineEdit* editor, const QString& label, int width = 72) {
  editor->setPlaceholderText(label);
  editor->setInputMethodHints(Qt::ImhDigitsOnly);
  return itToolLabelledField(label, editor, width);
}

// Stacks the widgets from top to bottom; fill alone has a stretch factor and so takes the spare
// height. A null fill is allowed and gives a column without a stretching part.
QWidget* timeToolColumn(std::initializer_list<QWidget*> top, QWidget* fill, std::initializer_list<QWidget*> bottom) {
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  for (QWidget* widget : top) layout->addWidget(widget);
  if (fill) layout->addWidget(fill, 1);
  for (QWidget* widget : bottom) layout->addWidget(widget);
  return box;
}

}  // namespace

// The static_cast depends on the editors registered for "tool-time" being TimeToolEditors; nothing
// checks it at run time. editors_ belongs to the base class and is therefore set before
// timeEditors_ reads it.
TimeToolCard::TimeToolCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent)
    : ItToolTextCard(services, tools, QStringLiteral("tool-time"), tools.editors(QStringLiteral("tool-time")), parent),
      timeEditors_(static_cast<TimeToolEditors*>(editors_)) {
  // The current time, ticking every second while the card is shown.
  auto* nowRow = new QWidget;
  auto* nowFlow = new FlowLayout(8, 8, nowRow);
  nowFlow->setContentsMargins(0, 0, 0, 0);
  const QStringList tileLabels{QStringLiteral("本地时间"), QStringLiteral("UTC 时间"), QStringLiteral("Unix 秒"), QStringLiteral("Unix 毫秒")};
  // The order of the labels must match tick(), which fills the tiles by index: local, UTC,
  // seconds, milliseconds.
  for (int i = 0; i < 4; ++i) nowFlow->addWidget(timeToolStatTile(tileLabels[i], tiles_[static_cast<std::size_t>(i)]));
  auto* useNow = makeItToolTextButton(QStringLiteral("使用当前时间"), ItToolButtonStyle::filled, QStringLiteral("access_time"));
  nowFlow->addWidget(useNow);
  body()->addWidget(new SectionCard(QStringLiteral("当前时间"), nowRow));
  body()->addWidget(errorBox());

  timeEditors_->input->setPlaceholderText(QStringLiteral("输入任意常见时间格式后会自动解析"));
  timeEditors_->input->setAccessibleName(QStringLiteral("自动解析输入"));
  styleItToolCodeEditor(timeEditors_->input, false);
  auto* fillNow = makeItToolTextButton(QStringLiteral("填入当前时间"), ItToolButtonStyle::outlined, QStringLiteral("schedule"));
  auto* clear = makeItToolTextButton(QStringLiteral("清空"), ItToolButtonStyle::outlined, QStringLiteral("refresh"));
  auto* inputButtons = new QWidget;
  auto* inputButtonRow = new QHBoxLayout(inputButtons);
  inputButtonRow->setContentsMargins(0, 0, 0, 0);
  inputButtonRow->setSpacing(6);
  inputButtonRow->addWidget(fillNow);
  inputButtonRow->addWidget(clear);
  inputButtonRow->addStretch(1);
  auto* inputSection = new SectionCard(
      QStringLiteral("自动解析输入"),
      timeToolColumn({makeItToolGreyNote(QStringLiteral("支持 10/13 位时间戳、ISO、yyyy-MM-dd HH:mm:ss、yyyy/MM/dd、20260413153045 等常见格式。"))},
                     timeEditors_->input, {inputButtons}),
      true);

  auto* fields = new QWidget;
  auto* fieldFlow = new FlowLayout(8, 8, fields);
  fieldFlow->setContentsMargins(0, 0, 0, 0);
  fieldFlow->addWidget(timeToolEditorField(timeEditors_->year, QStringLiteral("年"), 96));
  fieldFlow->addWidget(timeToolEditorField(timeEditors_->month, QStringLiteral("月")));
  fieldFlow->addWidget(timeToolEditorField(timeEditors_->day, QStringLiteral("日")));
  fieldFlow->addWidget(timeToolEditorField(timeEditors_->hour, QStringLiteral("时")));
  fieldFlow->addWidget(timeToolEditorField(timeEditors_->minute, QStringLiteral("分")));
  fieldFlow->addWidget(timeToolEditorField(timeEditors_->second, QStringLiteral("秒")));
  auto* adjustSection = new SectionCard(
      QStringLiteral("手动调整"),
      timeToolColumn({makeItToolGreyNote(QStringLiteral("自动解析后可以手动改年月日时分秒，结果区会立即更新。")), fields}, nullptr, {}));

  auto* left = new QWidget;
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  leftLayout->setSpacing(12);
  // The input section takes the spare height of the left column, while the fields below keep their
  // natural height.
  leftLayout->addWidget(inputSection, 1);
  leftLayout->addWidget(adjustSection);

  styleItToolCodeEditor(timeEditors_->output, true);
  auto* copy = makeItToolTextButton(QStringLiteral("复制输出"), ItToolButtonStyle::outlined, QStringLiteral("content_copy"));
  auto* copyRow = new QWidget;
  auto* copyLayout = new QHBoxLayout(copyRow);
  copyLayout->setContentsMargins(0, 0, 0, 0);
  copyLayout->addWidget(copy);
  copyLayout->addStretch(1);
  auto* outputSection = new SectionCard(QStringLiteral("多格式输出"), timeToolColumn({copyRow}, timeEditors_->output, {}), true);

  // A plain QBoxLayout, because resizeEvent switches its direction. The insertion order matters as
  // well: resizeEvent sets the stretch of index 0 for the inputs and of index 1 for the output.
  work_ = new QBoxLayout(QBoxLayout::LeftToRight);
  work_->setSpacing(12);
  work_->addWidget(left, 5);
  work_->addWidget(outputSection, 4);
  body()->addLayout(work_, 1);

  // The signal carries which side was edited, the free text or the date fields, and
  // refreshTimeToolPreview needs that to choose its source.
  connect(timeEditors_, &TimeToolEditors::previewWanted, this, &TimeToolCard::refreshTimeToolPreview);
  connect(useNow, &QPushButton::clicked, this, &TimeToolCard::applyCurrentTimeToTimeTool);
  connect(fillNow, &QPushButton::clicked, this, &TimeToolCard::applyCurrentTimeToTimeTool);
  connect(clear, &QPushButton::clicked, this, &TimeToolCard::clearTimeToolCard);
  connect(copy, &QPushButton::clicked, this, [this] { copyOutput(timeEditors_->output->toPlainText()); });
  clock_.setInterval(1000);
  connect(&clock_, &QTimer::timeout, this, &TimeToolCard::tick);
  // Fills the tiles before the card is first shown. In a constructor the virtual call below
  // resolves to this class's own override.
  tick();
  showShownValues();
}

QStringList TimeToolCard::currentTimeTiles() const {
  QStringList out;
  for (QLabel* tile : tiles_) out.append(tile->text());
  return out;
}

// Reads the layout's current direction, so it tells what the last resize chose, and true before
// any resize.
bool TimeToolCard::sideBySide() const { return work_->direction() == QBoxLayout::LeftToRight; }

void TimeToolCard::tick() {
  // One reading serves the four tiles, so they cannot disagree when a second turns over between
  // two updates.
  const qint64 now = currentEpochMicros();
  tiles_[0]->setText(formatTimeToolDateTime(timeToolLocalFields(now)));
  tiles_[1]->setText(formatTimeToolDateTime(timeToolUtcFields(now)));
  tiles_[2]->setText(QString::number(timeToolUnixSeconds(now)));
  tiles_[3]->setText(QString::number(timeToolUnixMillis(now)));
}

void TimeToolCard::showEvent(QShowEvent* event) {
  ItToolTextCard::showEvent(event);
  // The texts may be stale after a time hidden, and the timer's first timeout comes a full second
  // after start, so the tiles are refreshed right away.
  tick();
  clock_.start();
}

void TimeToolCard::hideEvent(QHideEvent* event) {
  clock_.stop();
  ItToolTextCard::hideEvent(event);
}

void TimeToolCard::resizeEvent(QResizeEvent* event) {
  ItToolTextCard::resizeEvent(event);
  // Compares the width left between the two side margins, not the card's full width. Side by side
  // the inputs and the output share it 5 to 4; stacked, they share the height 6 to 5.
  const bool wide = width() - 2 * kCardMargin >= kSideBySideWidth;
  work_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  work_->setStretch(0, wide ? 5 : 6);
  work_->setStretch(1, wide ? 4 : 5);
}

void TimeToolCard::showShownValues() {
  ItToolTextCard::showShownValues();
  // A placeholder is visible only while the output is empty, so the result label appears there
  // until there is text to show.
  timeEditors_->output->setPlaceholderText(editors_->shownResultLabel());
}

// Recomputes the loaded tab from what the editors hold now. The edited side decides what is
// parsed: the input text, or the six date fields.
void TimeToolCard::refreshTimeToolPreview(TimeToolEditors::RefreshSource source) {
  const QString tabId = timeEditors_->loadedTabId();
  // With no tab loaded, or no time record under its id, there is nowhere to put a result, and the
  // editors stay as they are.
  auto* record = tabId.isEmpty() ? nullptr : tools().tabs().recordAs<TimeToolTabState>(tabId);
  if (!record) return;
  const bool rewritten = refreshTimeTool(*record, timeEditors_->input->toPlainText(), timeEditors_->fieldTexts(),
                                         source == TimeToolEditors::RefreshSource::input ? TimeToolRefreshSource::input
                                                                                          : TimeToolRefreshSource::editor);
  // The date fields are written only when refreshTimeTool reports that it changed them, so typing
  // in a field is not overwritten without need.
  if (rewritten) timeEditors_->writeFields(*record);
  // On an error the output editor keeps its previous text, and the error is shown beside it.
  if (!record->error) setEditorTextAtEnd(timeEditors_->output, record->output);
  editors_->setShownError(record->error);
  editors_->setShownResultLabel(record->resultLabel);
  tools().scheduleSave();
}

// Writes only the input text and does not refresh anything itself; in this card the date fields
// and output follow through previewWanted.
void TimeToolCard::applyCurrentTimeToTimeTool() {
  setEditorTextAtEnd(timeEditors_->input, formatTimeToolDateTime(timeToolLocalFields(currentEpochMicros())));
}

void TimeToolCard::clearTimeToolCard() {
  // The flag stays up while the eight editors are emptied one after another and comes down before
  // the record is cleared. An early return added in between would leave it set.
  timeEditors_->timeLoading = true;
  timeEditors_->input->clear();
  timeEditors_->output->clear();
  for (QLineEdit* field : {timeEditors_->year, timeEditors_->month, timeEditors_->day, timeEditors_->hour,
                           timeEditors_->minute, timeEditors_->second}) {
    field->clear();
  }
  timeEditors_->timeLoading = false;
  // Without a shown record just the editors are emptied. Otherwise the record is cleared first, so
  // that the outcome shown is the cleared one.
  if (auto record = shownRecord<TimeToolTabState>()) {
    clearTimeTool(*record);
    showRecordOutcome(*record);
  }
}

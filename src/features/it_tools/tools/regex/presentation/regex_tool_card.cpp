/*
 * Runs regular expression searches in the background while the user edits, and shows the result
 * for the loaded tab. Edits, examples and the run button lead to refreshRegexToolPreview(), which
 * cancels the running search and either starts a new one or leaves it in pending_ until the old
 * one returns. startPreview() reads the editors, starts the job and handles its answer.
 * generation_ marks answers that newer input has overtaken, and a separate cancel flag for each
 * search tells the worker to stop.
 */
#include "features/it_tools/tools/regex/presentation/regex_tool_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "app/shell/section_card.h"
#include "features/it_tools/presentation/it_tool_large_text_view.h"
#include "features/it_tools/tools/regex/presentation/regex_tool_editors.h"

namespace {

const ItToolCardRegistration regexToolCardRegistration(
    "tool-regex", [](ShellServices& services, ItToolsUiState& tools, QWidget* parent) -> ItToolCard* {
      return new RegexToolCard(services, tools, parent);
    });

}  // namespace

RegexToolCard::RegexToolCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent)
    : ItToolTextCard(services, tools, QStringLiteral("tool-regex"), tools.editors(QStringLiteral("tool-regex")), parent),
      regexEditors_(static_cast<RegexToolEditors*>(editors_)) {
  auto* actions = new QHBoxLayout;
  actions->setSpacing(6);
  auto* run = makeItToolTextButton(QStringLiteral("运行"), ItToolButtonStyle::filled, QStringLiteral("play_arrow"));
  stop_ = makeItToolTextButton(QStringLiteral("停止"), ItToolButtonStyle::text, QStringLiteral("stop"));
  auto* copy = makeItToolTextButton(QStringLiteral("复制输出"), ItToolButtonStyle::outlined, QStringLiteral("content_copy"));
  auto* clear = makeItToolTextButton(QStringLiteral("清空"), ItToolButtonStyle::text, QStringLiteral("clear"));
  for (QPushButton* button : {run, stop_, copy, clear}) actions->addWidget(button);
  actions->addStretch(1);
  body()->addLayout(actions);
  QStringList labels;
  for (const RegexToolExample& example : regexToolExamples()) labels.append(example.label);
  // The chip index is the position in regexToolExamples(), because the labels are collected in
  // that order.
  body()->addWidget(makeItToolChipRow(labels, [this](int index) { applyRegexExample(index); }));
  body()->addWidget(errorBox());

  auto* work = new QVBoxLayout;
  work->setSpacing(12);
  auto* patternBox = new QWidget;
  auto* patternLayout = new QVBoxLayout(patternBox);
  patternLayout->setContentsMargins(0, 0, 0, 0);
  patternLayout->setSpacing(3);
  auto* patternLabel = new QLabel(QStringLiteral("Pattern"));
  patternLabel->setBuddy(regexEditors_->pattern);
  patternLayout->addWidget(patternLabel);
  regexEditors_->pattern->setPlaceholderText(QStringLiteral("(?<=.{3}).(?=.*@)"));
  regexEditors_->pattern->setMinimumHeight(40);
  QFont mono = regexEditors_->pattern->font();
  mono.setFamily(QStringLiteral("monospace"));
  // The hint lets Qt pick another fixed-width font where no family has the name set above.
  mono.setStyleHint(QFont::Monospace);
  regexEditors_->pattern->setFont(mono);
  patternLayout->addWidget(regexEditors_->pattern);
  patternBox->setFixedHeight(64);
  work->addWidget(patternBox);
  regexEditors_->sample->setPlaceholderText(QStringLiteral("输入待匹配文本"));
  styleItToolCodeEditor(regexEditors_->sample, false);
  styleItToolCodeEditor(regexEditors_->output, true);
  auto* panels = new QHBoxLayout;
  panels->setSpacing(12);
  panels->addWidget(new SectionCard(QStringLiteral("测试文本"), regexEditors_->sample, true), 1);
  panels->addWidget(new SectionCard(QStringLiteral("匹配结果"), regexEditors_->output, true), 1);
  work->addLayout(panels, 1);
  body()->addLayout(work, 1);

  slowNotice_ = new QTimer(this);
  slowNotice_->setSingleShot(true);
  connect(slowNotice_, &QTimer::timeout, this, [this] {
    // Shown only while the searching tab is the loaded one, so another tab does not display a
    // notice about a search that is not its own.
    if (!runningTabId_.isEmpty() && runningTabId_ == regexEditors_->loadedTabId()) editors_->setShownError(slowNoticeText());
  });

  connect(regexEditors_, &RegexToolEditors::previewWanted, this, [this] { refreshRegexToolPreview(); });
  connect(run, &QPushButton::clicked, this, &RegexToolCard::runRegexTool);
  connect(stop_, &QPushButton::clicked, this, &RegexToolCard::stopRegexToolPreview);
  connect(&tools.jobs(), &ItToolJobRunner::busyChanged, this, [this] { updateStopButton(); });
  connect(&services.controller(), &WorkspaceController::changed, this, [this] { stopPreviewOfClosedTab(); });
  connect(&tools, &ItToolsUiState::tabsChanged, this, [this] { stopPreviewOfClosedTab(); });
  connect(copy, &QPushButton::clicked, this, [this] { copyOutput(itToolShownText(regexEditors_->output)); });
  connect(clear, &QPushButton::clicked, this, &RegexToolCard::clearRegexToolCard);
  showShownValues();
  updateStopButton();
}

QString RegexToolCard::runningLabelText() { return QStringLiteral("匹配中..."); }

QString RegexToolCard::slowNoticeText() { return QStringLiteral("匹配已运行超过 5 秒，仍在进行；可点“停止”结束。"); }

void RegexToolCard::showShownValues() {
  ItToolTextCard::showShownValues();
  regexEditors_->output->setPlaceholderText(editors_->shownResultLabel());
  // The guard covers calls made before the constructor has created the button.
  if (stop_) updateStopButton();
}

void RegexToolCard::refreshRegexToolPreview(bool recordRun, bool showMessage) {
  const QString tabId = regexEditors_->loadedTabId();
  if (tabId.isEmpty()) return;
  // Raised before anything else, so that an answer from the search being cancelled no longer
  // matches and is dropped.
  ++generation_;
  cancelRunningPreview();
  PreviewRequest request{tabId, recordRun, showMessage};
  if (tools().jobs().isBusy(QStringLiteral("tool-regex-preview:") + tabId)) {
    // The running search is killed at once; this request starts when it returns. A waiting
    // "运行" keeps its record and toast.
    if (pending_ && pending_->tabId == tabId) {
      // Suppose "运行" is waiting with both flags set and the user types another letter. The new
      // request has them unset, and the merge keeps them, so the search that finally starts uses
      // the newest text and still counts as that run.
      request.recordRun |= pending_->recordRun;
      request.showMessage |= pending_->showMessage;
    }
    pending_ = request;
    return;
  }
  startPreview(request);
}

void RegexToolCard::startPreview(PreviewRequest request) {
  auto record = std::dynamic_pointer_cast<RegexToolTabState>(tools().tabs().record(request.tabId));
  // A request may have waited, and its tab may have closed or given way to another. The editors
  // then hold different text, so the request is dropped.
  if (!record || regexEditors_->loadedTabId() != request.tabId) return;
  const QString pattern = regexEditors_->pattern->text();
  const QString sample = regexEditors_->textOf(regexEditors_->sample);
  const quint64 generation = generation_;
  // The answer can arrive after the card is destroyed; the QPointer is null then.
  QPointer<RegexToolCard> self(this);
  const auto show = [self, request](RegexToolTabState& state, const std::optional<QString>& toast) {
    // The record is updated even if the user has moved to another tab; only the display is
    // skipped.
    if (!self || self->regexEditors_->loadedTabId() != request.tabId) return;
    if (itToolShownText(self->regexEditors_->output) != state.output) {
      self->regexEditors_->showEditorText(self->regexEditors_->output, state.output);
    }
    self->editors_->setShownError(state.error);
    self->editors_->setShownResultLabel(state.resultLabel);
    if (toast) self->services().showPlanMessage(*toast);
  };
  // A blank pattern needs no job: an empty preview is applied at once, with no run recorded and no
  // toast.
  if (pattern.trimmed().isEmpty()) {
    applyRegexToolPreview(*record, pattern, sample, RegexToolPreview{}, false, false, QString());
    show(*record, std::nullopt);
    tools().scheduleSave();
    return;
  }
  // Each search gets a flag of its own, shared by card and worker. Resetting one common flag for a
  // new search could let a cancelled one carry on.
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  cancelRunning_ = cancel;
  runningTabId_ = request.tabId;
  // The slow notice is set in the editors and not in the record, so the record's error can replace
  // it when a new search begins.
  if (editors_->shownError() == slowNoticeText()) editors_->setShownError(record->error);
  // The last answer's count would read as this search's until it answers.
  regexEditors_->showEditorText(regexEditors_->output, QString());
  editors_->setShownResultLabel(runningLabelText());
  slowNotice_->start(slowNoticeAfterMs_);
  tools().jobs().start<RegexToolPreview>(
      QStringLiteral("tool-regex-preview:") + request.tabId, request.tabId,
      [pattern, sample, cancel](const std::atomic<bool>& stop) {
        // Polled during the search; it ends when either the job runner or this card asks.
        return buildRegexToolPreview(pattern, sample, [&stop, &cancel] { return stop.load() || cancel->load(); });
      },
      [self, record, request, pattern, sample, generation, show](ItToolJobOutcome<RegexToolPreview> outcome) {
        if (!self) return;
        self->runningTabId_.clear();
        self->slowNotice_->stop();
        // If this search began at generation 4 and an edit raised it to 5, the answer is
        // discarded. The clean-up above and the waiting request below must still run, or the newer
        // text would not be searched.
        if (generation == self->generation_ && outcome.value) {
          const std::optional<QString> toast = applyRegexToolPreview(*record, pattern, sample, *outcome.value, request.recordRun,
                                                                     request.showMessage, currentTimestamp());
          show(*record, toast);
          self->tools().scheduleSave();
        }
        // Emptied before the start, so a request cannot run twice.
        if (std::optional<PreviewRequest> next = std::exchange(self->pending_, std::nullopt)) self->startPreview(*next);
      });
}

void RegexToolCard::applyRegexExample(int index) {
  const std::vector<RegexToolExample>& examples = regexToolExamples();
  if (index < 0 || index >= static_cast<int>(examples.size())) return;
  const RegexToolExample& example = examples[static_cast<std::size_t>(index)];
  auto record = shownRecord<RegexToolTabState>();
  setEditorTextAtEnd(regexEditors_->pattern, example.pattern);
  setEditorTextAtEnd(regexEditors_->sample, example.sample);
  if (record) {
    record->pattern = example.pattern;
    record->input = example.sample;
    record->error.reset();
  }
  // Comes after the editors are filled, because startPreview() takes the pattern and sample from
  // them.
  refreshRegexToolPreview();
  services().showPlanMessage(QStringLiteral("已填入 ") + example.label + QStringLiteral(" 示例。"));
}

void RegexToolCard::clearRegexToolCard() {
  regexEditors_->pattern->clear();
  regexEditors_->sample->clear();
  regexEditors_->output->clear();
  // Clearing the editors may itself ask for a preview. Raising the generation, cancelling and
  // emptying pending_ afterwards discards that request along with any older one.
  ++generation_;
  cancelRunningPreview();
  pending_.reset();
  if (auto record = shownRecord<RegexToolTabState>()) {
    clearRegexTool(*record);
    showRecordOutcome(*record);
  }
}

void RegexToolCard::stopRegexToolPreview() {
  // The stopped search reports itself ("已停止"); nothing waits behind it.
  pending_.reset();
  // generation_ stays unchanged here, unlike when clearing, so the stopped search's answer passes
  // the check in startPreview() and is shown.
  cancelRunningPreview();
}

void RegexToolCard::cancelRunningPreview() {
  // This only asks; the worker ends at its next poll. Setting the flag of a finished search has no
  // effect.
  if (cancelRunning_) cancelRunning_->store(true);
}

// Called on every workspace or tab change. A search whose tab is merely hidden goes on; one whose
// tab is gone is cancelled with whatever waits behind it.
void RegexToolCard::stopPreviewOfClosedTab() {
  if (!runningTabId_.isEmpty() && !tools().tabs().hasTab(runningTabId_)) {
    pending_.reset();
    cancelRunningPreview();
  }
}

void RegexToolCard::updateStopButton() {
  const QString tabId = regexEditors_->loadedTabId();
  // The key must be spelt as in startPreview(), or the button would stay disabled during a search.
  stop_->setEnabled(!tabId.isEmpty() && tools().jobs().isBusy(QStringLiteral("tool-regex-preview:") + tabId));
}

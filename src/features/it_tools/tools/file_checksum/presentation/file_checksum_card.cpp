/*
 * Lets the user choose a file, computes its digests in a background job and checks them against a
 * pasted value. Choosing a file or starting a run clears result_, and the finished job fills it
 * again. rebuildResultView then recreates the result widgets from result_, while refresh redraws
 * the frame around them, so a change of result_ needs both calls. The verdict is worked out from
 * the stored digests, without reading the file again.
 */
#include "features/it_tools/tools/file_checksum/presentation/file_checksum_card.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/diagnostics/detached_task.h"
#include "app/platform/directory_picker.h"
#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/flow_layout.h"
#include "app/shell/shell_services.h"
#include "app/state/workspace_controller.h"
#include "features/it_tools/domain/file_tool_outputs.h"
#include "features/it_tools/it_tools_actions.h"
#include "features/it_tools/presentation/file_drop_zone.h"
#include "features/it_tools/presentation/file_tool_card_parts.h"
#include "features/it_tools/presentation/file_tool_export.h"
#include "features/it_tools/presentation/it_tools_ui_state.h"

namespace {

// One digest: its name, the selectable hexadecimal text and "点击复制"; a click copies it.
class ChecksumDigestBox : public QPushButton {
 public:
  // The button itself has no text, so the algorithm and digest are also given as accessible name
  // and description for screen readers.
  ChecksumDigestBox(const QString& algorithm, const QString& digest, QWidget* parent) : QPushButton(parent) {
    setObjectName(QStringLiteral("checksumDigestBox"));
    setAccessibleName(algorithm);
    setAccessibleDescription(digest);
    setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(4);
    auto* head = new QHBoxLayout;
    auto* name = new QLabel(algorithm, this);
    name->setTextFormat(Qt::PlainText);
    setTextStyle(name, 13, QFont::Bold);
    auto* hint = new QLabel(QStringLiteral("点击复制"), this);
    setStyleRole(hint, QStringLiteral("note"));
    head->addWidget(name);
    head->addStretch(1);
    head->addWidget(hint);
    column->addLayout(head);
    auto* value = new QLabel(digest, this);
    value->setTextFormat(Qt::PlainText);
    value->setObjectName(QStringLiteral("checksumDigestText"));
    value->setWordWrap(true);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    value->setFont(QFont(QStringLiteral("monospace"), 10));
    setStyleRole(value, QStringLiteral("bodyText"));
    column->addWidget(value);
    // These two labels let the mouse through, so a click on them presses the button. The digest
    // label keeps its mouse events because its text can be selected.
    for (QLabel* label : {name, hint}) label->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  // A push button sizes itself by its own text and icon, which are unset here. Without these two
  // overrides the labels inside would be squeezed.
  QSize sizeHint() const override { return layout()->sizeHint(); }
  QSize minimumSizeHint() const override { return layout()->minimumSize(); }
};

}  // namespace

namespace {

// Describes the tool to the shared file card: drop area, single run action, texts. The options row
// is requested because the constructor puts the expected-value editor there.
FileToolDeclaration fileChecksumDeclaration() {
  return {.toolId = FileChecksumCard::kToolId,
          .dropGlyph = QStringLiteral("verified_user"),
          .dropText = QStringLiteral("拖入任意文件，或点击选择文件"),
          .dropNote = QStringLiteral("只读取，不修改文件"),
          .choosePrompt = QStringLiteral("选择待校验文件"),
          .chooseDiagnostic = QStringLiteral("it_tools.file_checksum_pick"),
          .optionsRow = true,
          .actions = {{FileToolActionRole::run, QStringLiteral("计算校验值"), QStringLiteral("shield"), true,
                       QStringLiteral("计算中...")}},
          .note = QString(),
          .waitingTitle = QStringLiteral("等待选择文件"),
          .hint = QStringLiteral("支持 SHA-256、SHA-1、MD5；大文件会以流式方式读取。"),
          .temporaryRoot = nullptr};
}

}  // namespace

FileChecksumCard::FileChecksumCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent)
    : FileToolCard(services, tools, fileChecksumDeclaration(), parent) {
  expected_ = new QLineEdit(optionsHost());
  expected_->setPlaceholderText(QStringLiteral("可选：粘贴期望校验值进行核对"));
  expected_->setAccessibleName(QStringLiteral("可选：粘贴期望校验值进行核对"));
  expected_->setFixedWidth(360);
  expected_->setClearButtonEnabled(true);
  optionsRow()->addWidget(expected_);
  placeActions();
  // Each keystroke renews the verdict. Before the first result there is no verdict label, and
  // refreshVerdict returns at once.
  connect(expected_, &QLineEdit::textChanged, this, [this] { refreshVerdict(); });

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  resultList_ = new QWidget(scroll);
  resultLayout_ = new QVBoxLayout(resultList_);
  resultLayout_->setContentsMargins(0, 0, 0, 0);
  resultLayout_->setSpacing(10);
  scroll->setWidget(resultList_);
  finishFrame(scroll);
  refresh();
}

bool FileChecksumCard::calculating() const { return jobRunning(); }

// takePaths passes an empty string here when its list is empty, which ends in the same message as
// a folder or a missing file. A refused path leaves the chosen file and its result as they were.
void FileChecksumCard::selectFileForChecksum(const QString& rawPath) {
  const QString path = rawPath.trimmed();
  if (path.isEmpty() || !QFileInfo(path).isFile()) {
    showFileToolToast(this, services(), QStringLiteral("请选择或拖入可访问的普通文件。"));
    return;
  }
  path_ = path;
  // The old digests belong to the previous file, so they go before anything is redrawn.
  result_.reset();
  rebuildResultView();
  refresh();
}

void FileChecksumCard::calculateFileChecksum() {
  // Needs a chosen file, a shown tab and no run in progress; otherwise the call does nothing.
  if (calculating() || path_.isEmpty() || shownTabId().isEmpty()) return;
  // Clearing first means that a failed run leaves no digests on screen that could pass for its
  // result.
  result_.reset();
  rebuildResultView();
  // The worker gets its own copy of the path and so never touches the card from its thread.
  const QString path = path_;
  QPointer<FileChecksumCard> self(this);
  tools().jobs().start<FileChecksumResult>(
      kToolId, shownTabId(),
      [path](const std::atomic<bool>& stop) { return FileChecksum::calculateOnWorker(path, &stop); },
      [self](ItToolJobOutcome<FileChecksumResult> outcome) {
        // The card can be gone by the time the job ends; nothing is shown or recorded then.
        if (!self) return;
        if (!outcome.value) {
          showFileToolToast(self, self->services(), QStringLiteral("文件校验失败，请确认文件仍可访问。"));
          self->refresh();
          return;
        }
        // The outcome's value is moved away here, so the code below takes the size from result_.
        self->result_ = std::move(*outcome.value);
        self->rebuildResultView();
        self->refresh();
        ItToolsActions(self->services().controller())
            .recordItToolRun(kToolId, QStringLiteral("success"),
                             QStringLiteral("已计算 ") + formatImageBytes(self->result_->size) +
                                 QStringLiteral(" 文件校验值"));
        showFileToolToast(self, self->services(), QStringLiteral("文件校验值已计算。"));
      });
  // Redraws right after the start so that the frame picks up the running state.
  refresh();
}

// Draws the frame from path_, result_ and the job state, and keeps no state of its own. Only the
// file name is shown as chosen, not its folder.
void FileChecksumCard::refresh() {
  drawFrame({.running = calculating(),
             .canRun = !path_.isEmpty(),
             .chosen = path_.isEmpty() ? QString() : QFileInfo(path_).fileName()});
  if (result_) {
    section()->showResult(QStringLiteral("文件校验结果"));
  } else {
    section()->showHint(QStringLiteral("等待选择文件"));
  }
}

void FileChecksumCard::rebuildResultView() {
  // takeAt hands over the layout item, so the item and its widget are both deleted. The closing
  // stretch has no widget, and deleting null does nothing.
  while (QLayoutItem* item = resultLayout_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  // The label was deleted in the loop above. Typing in the expected-value editor can reach
  // refreshVerdict at any later moment, so the pointer must not outlive it.
  verdict_ = nullptr;
  if (!result_) return;
  auto* title = new QLabel(QFileInfo(result_->path).fileName() + QStringLiteral(" / ") + formatImageBytes(result_->size),
                           resultList_);
  title->setTextFormat(Qt::PlainText);
  title->setObjectName(QStringLiteral("checksumFileLine"));
  title->setWordWrap(true);
  setTextStyle(title, 14, QFont::Bold);
  resultLayout_->addWidget(title);
  verdict_ = new QLabel(resultList_);
  verdict_->setTextFormat(Qt::PlainText);
  verdict_->setObjectName(QStringLiteral("checksumVerdict"));
  verdict_->setWordWrap(true);
  resultLayout_->addWidget(verdict_);
  for (const auto& [algorithm, digest] : result_->digests) {
    auto* box = new ChecksumDigestBox(algorithm, digest, resultList_);
    // The click handler runs long after this loop, so it holds copies of the name and the digest.
    const QString name = algorithm;
    const QString value = digest;
    connect(box, &QPushButton::clicked, this, [this, name, value] {
      QApplication::clipboard()->setText(value);
      showFileToolToast(this, services(), name + QStringLiteral(" 已复制。"));
    });
    resultLayout_->addWidget(box);
  }
  resultLayout_->addStretch(1);
  // A value pasted before the run is judged as soon as the digests exist.
  refreshVerdict();
}

void FileChecksumCard::refreshVerdict() {
  if (!verdict_ || !result_) return;
  // Blank text hides the verdict. Text made only of separators, such as "--", is not blank: it
  // matches no digest and shows the mismatch message.
  const QString expected = expected_->text().trimmed();
  if (expected.isEmpty()) {
    verdict_->hide();
    return;
  }
  // The user need not say which algorithm the value is from: the three digests are tried in turn
  // and the message names the one that matched.
  const std::optional<QString> match = result_->matchingAlgorithm(expected);
  if (match) {
    verdict_->setText(QStringLiteral("校验通过：与 ") + *match + QStringLiteral(" 一致。"));
    setStyleState(verdict_, "verdict", QStringLiteral("match"));
  } else {
    verdict_->setText(QStringLiteral("期望校验值未匹配当前文件。"));
    setStyleState(verdict_, "verdict", QStringLiteral("mismatch"));
  }
  verdict_->setAccessibleName(verdict_->text());
  verdict_->show();
}

namespace {

// Makes the card available under the tool's id, which has to stay equal to kToolId.
const ItToolCardRegistration fileChecksumCard("tool-file-checksum", [](ShellServices& services, ItToolsUiState& tools,
                                                                        QWidget* parent) -> ItToolCard* {
  return new FileChecksumCard(services, tools, parent);
});

}  // namespace

/*
 * Builds a QR code image from a text, a URL or Wi-Fi settings, shows it and exports it. The inputs
 * become a payload on the calling thread, a job renders that payload to an image file, and the
 * callback stores the result and redraws. The optional result_ is the centre of the state:
 * preview, copy, export and context menu work from it, and an edit drops it through
 * discardQrCodePreview so that a shown code matches the inputs. refresh derives the visible
 * fields, the buttons and the preview from the current state, so it has to follow each change of
 * that state.
 */
#include "features/it_tools/tools/qr_code/presentation/qr_code_card.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>
#include <cerrno>
#include <stdexcept>

#include "app/diagnostics/detached_task.h"
#include "app/shell/app_style_sheet.h"
#include "app/shell/flow_layout.h"
#include "app/shell/shell_services.h"
#include "app/state/workspace_controller.h"
#include "app/storage/storage_fs.h"
#include "features/it_tools/tools/qr_code/qr_code_payload.h"
#include "features/it_tools/it_tools_actions.h"
#include "features/it_tools/presentation/file_image_preview_dialog.h"
#include "features/it_tools/presentation/file_tool_card_parts.h"
#include "features/it_tools/presentation/file_tool_export.h"
#include "features/it_tools/presentation/it_tools_ui_state.h"

namespace {

constexpr int kQrSideColumnWidth = 240;
// Measured against the section, not the window: at 700 the image and the side column sit side by
// side, at 699 they are stacked.
constexpr int kQrWideLayoutWidth = 700;

// Puts a caption above a field and makes the new host widget the field's parent. Through labelOut
// the caller can keep the caption, which refresh needs in order to reword it for the URL type.
QWidget* qrLabelledField(const QString& label, QWidget* field, QWidget* parent, QLabel** labelOut = nullptr) {
  auto* host = new QWidget(parent);
  auto* column = new QVBoxLayout(host);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  QLabel* caption = makeFileToolFieldLabel(label, field, host);
  column->addWidget(caption);
  field->setParent(host);
  column->addWidget(field);
  if (labelOut) *labelOut = caption;
  return host;
}

// The drop and choose texts are empty because this tool takes typed input; takePaths ignores what
// it is given.
FileToolDeclaration qrCodeDeclaration() {
  return {.toolId = QrCodeCard::kToolId,
          .dropGlyph = QString(),
          .dropText = QString(),
          .dropNote = QString(),
          .choosePrompt = QString(),
          .chooseDiagnostic = QString(),
          .optionsRow = true,
          .actions = {{FileToolActionRole::run, QStringLiteral("生成二维码"), QStringLiteral("qr_code_2"), true,
                       QStringLiteral("生成中...")},
                      {FileToolActionRole::exportResults, QStringLiteral("导出 PNG"), QStringLiteral("download"), false,
                       QStringLiteral("导出中..."), false}},
          .note = QString(),
          .waitingTitle = QStringLiteral("等待输入内容"),
          .hint = QStringLiteral("支持文本、URL 与 Wi-Fi 配置；生成和导出都不会联网。"),
          .temporaryRoot = &QrCodeImageRenderer::temporaryRoot};
}

}  // namespace

// Builds the option fields, the result view and the connections, then calls refresh. That call
// must come last, since it uses widgets created throughout the constructor.
QrCodeCard::QrCodeCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent)
    : FileToolCard(services, tools, qrCodeDeclaration(), parent) {
  QWidget* rowHost = optionsHost();
  FlowLayout* row = optionsRow();

  // The second argument of each item is the value the code works with: buildQrCodePayload compares
  // it and refresh looks it up with findData, so the shown text can change without touching the
  // logic.
  contentTypeBox_ = new QComboBox;
  contentTypeBox_->addItem(QStringLiteral("文本"), QStringLiteral("text"));
  contentTypeBox_->addItem(QStringLiteral("URL"), QStringLiteral("url"));
  contentTypeBox_->addItem(QStringLiteral("Wi-Fi 配置"), QStringLiteral("wifi"));
  row->addWidget(qrLabelledField(QStringLiteral("内容类型"), contentTypeBox_, rowHost));

  content_ = new QLineEdit;
  content_->setMinimumWidth(320);
  contentField_ = qrLabelledField(QStringLiteral("要编码的文本"), content_, rowHost, &contentLabel_);
  row->addWidget(contentField_);

  // The Wi-Fi inputs share one host widget, so refresh can swap them with the content field by a
  // single setVisible call.
  wifiFields_ = new QWidget(rowHost);
  auto* wifiRow = new QHBoxLayout(wifiFields_);
  wifiRow->setContentsMargins(0, 0, 0, 0);
  wifiRow->setSpacing(10);
  ssid_ = new QLineEdit;
  ssid_->setMinimumWidth(180);
  wifiRow->addWidget(qrLabelledField(QStringLiteral("Wi-Fi 名称（SSID）"), ssid_, wifiFields_));
  password_ = new QLineEdit;
  password_->setEchoMode(QLineEdit::Password);
  password_->setMinimumWidth(160);
  password_->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
  wifiRow->addWidget(qrLabelledField(QStringLiteral("Wi-Fi 密码"), password_, wifiFields_));
  securityBox_ = new QComboBox;
  securityBox_->addItem(QStringLiteral("WPA/WPA2"), QStringLiteral("WPA"));
  securityBox_->addItem(QStringLiteral("WEP"), QStringLiteral("WEP"));
  securityBox_->addItem(QStringLiteral("无密码"), QStringLiteral("nopass"));
  wifiRow->addWidget(qrLabelledField(QStringLiteral("加密方式"), securityBox_, wifiFields_));
  hiddenChip_ = new QPushButton(QStringLiteral("隐藏网络"), wifiFields_);
  hiddenChip_->setCheckable(true);
  hiddenChip_->setAccessibleName(QStringLiteral("隐藏网络"));
  hiddenChip_->setCursor(Qt::PointingHandCursor);
  setStyleRole(hiddenChip_, QStringLiteral("toolToggle"));
  wifiRow->addWidget(hiddenChip_, 0, Qt::AlignBottom);
  row->addWidget(wifiFields_);

  placeActions();

  resultView_ = new QWidget(this);
  resultLayout_ = new QBoxLayout(QBoxLayout::LeftToRight, resultView_);
  resultLayout_->setContentsMargins(0, 0, 0, 0);
  resultLayout_->setSpacing(16);
  image_ = new QLabel(resultView_);
  image_->setObjectName(QStringLiteral("qrCodeImage"));
  image_->setAlignment(Qt::AlignCenter);
  image_->setMinimumSize(160, 160);
  // The label's size hint follows its pixmap. Ignoring the hint keeps a scaled image from
  // enlarging the label, which would in turn ask for a larger image.
  image_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  setStyleRole(image_, QStringLiteral("toolImageWhite"));
  // showResultImage scales into the contents rectangle, so these margins stay as a border around
  // the code: at the minimum of 160 they leave 128.
  image_->setContentsMargins(16, 16, 16, 16);
  image_->setCursor(Qt::PointingHandCursor);
  image_->setAccessibleName(QStringLiteral("二维码预览"));
  image_->installEventFilter(this);
  resultLayout_->addWidget(image_, 1);
  sideColumn_ = new QWidget(resultView_);
  sideColumn_->setFixedWidth(kQrSideColumnWidth);
  auto* side = new QVBoxLayout(sideColumn_);
  side->setContentsMargins(0, 0, 0, 0);
  side->setSpacing(8);
  length_ = new QLabel(sideColumn_);
  length_->setObjectName(QStringLiteral("qrCodeLength"));
  side->addWidget(length_);
  side->addWidget(makeFileToolNote(QStringLiteral("点击可放大预览；右键可复制、另存为或定位文件。"), sideColumn_));
  auto* copy = new FileToolActionButton(QStringLiteral("复制内容"), QStringLiteral("content_copy"), false, sideColumn_);
  side->addWidget(copy, 0, Qt::AlignLeft);
  side->addStretch(1);
  resultLayout_->addWidget(sideColumn_);
  finishFrame(resultView_);

  // Every edit or choice makes the shown code stale: it goes with its run folder.
  for (QLineEdit* editor : {content_, ssid_, password_}) {
    // No change function is passed, because the line edit already holds the new text when
    // textChanged arrives.
    connect(editor, &QLineEdit::textChanged, this, [this] { discardQrCodePreview(); });
  }
  // The comparison keeps a choice equal to the stored type from discarding a valid result. The new
  // type is assigned inside the discard, ahead of its refresh, which reads contentType_ to pick
  // the fields to show.
  connect(contentTypeBox_, &QComboBox::currentIndexChanged, this, [this] {
    const QString type = contentTypeBox_->currentData().toString();
    if (type != contentType_) discardQrCodePreview([this, type] { contentType_ = type; });
  });
  connect(securityBox_, &QComboBox::currentIndexChanged, this, [this] {
    const QString security = securityBox_->currentData().toString();
    if (security != wifiSecurity_) discardQrCodePreview([this, security] { wifiSecurity_ = security; });
  });
  connect(hiddenChip_, &QPushButton::toggled, this, [this](bool on) {
    if (on != wifiHidden_) discardQrCodePreview([this, on] { wifiHidden_ = on; });
  });
  // Copies the payload the image was made from, for Wi-Fi the whole encoded configuration, and
  // does nothing while there is no result.
  connect(copy, &QPushButton::clicked, this, [this] {
    if (!result_) return;
    QApplication::clipboard()->setText(result_->payload);
    showFileToolToast(this, this->services(), QStringLiteral("二维码内容已复制。"));
  });
  refresh();
}

bool QrCodeCard::generating() const { return jobRunning(); }

// Text and URL share one line edit, so switching between those types keeps what was typed. The
// Wi-Fi call takes its arguments in the order hidden, password, security, SSID; three of them are
// strings, so a swap would still compile.
QString QrCodeCard::buildQrCodePayload() const {
  if (contentType_ == QStringLiteral("url")) return QrCodePayload::url(content_->text());
  if (contentType_ == QStringLiteral("wifi")) {
    return QrCodePayload::wifi(wifiHidden_, password_->text(), wifiSecurity_, ssid_->text());
  }
  return QrCodePayload::text(content_->text());
}

// The order matters: the folder is read before the reset that forgets it, the change is applied
// before refresh draws from it, and the deletion starts after the view has let go of the image.
// With no result the folder is an empty string.
void QrCodeCard::discardQrCodePreview(const std::function<void()>& change) {
  const QString folder = result_ ? result_->outputDirectory : QString();
  if (change) change();
  result_.reset();
  refresh();
  startFileToolOutputDeletion(QrCodeImageRenderer::temporaryRoot(), folder);
}

QString QrCodeCard::qrCodeUnsafeFolderMessage() {
  return QStringLiteral("二维码生成失败：输出文件夹无法安全使用（它被换成了链接或不属于当前用户）。");
}

// Starts one render job unless one is running or no tab is shown. The payload is built here rather
// than in the job because that reads widgets, and a format error returns before the previous
// result is touched.
void QrCodeCard::generateQrCode() {
  if (generating() || shownTabId().isEmpty()) return;
  QString payload;
  try {
    payload = buildQrCodePayload();
  } catch (const QrCodeFormatError& error) {
    showFileToolToast(this, services(), error.message());
    return;
  }
  // Remembered before the reset, because the worker deletes the previous run's folder and result_
  // no longer knows it by then.
  const QString previous = result_ ? result_->outputDirectory : QString();
  result_.reset();
  // Taken now, since the user can pick another content type before the job ends and the run record
  // must name what was rendered.
  const bool wifi = contentType_ == QStringLiteral("wifi");
  QPointer<QrCodeCard> self(this);
  tools().jobs().start<QrCodeImageResult>(
      kToolId, shownTabId(),
      [payload, previous](const std::atomic<bool>&) {
        try {
          const FileToolTemporaryRoot& root = QrCodeImageRenderer::temporaryRoot();
          // The old output and the expired ones are cleared before the new image is rendered. All
          // three calls are inside the try, so a folder problem in the cleanup gets the same
          // message as one in the rendering.
          root.deleteTemporaryOutput(previous);
          root.cleanupExpiredTemporaryOutputs();
          return QrCodeImageRenderer::renderPreviewOnWorker(payload);
        } catch (const FileSystemError& error) {
          // A link, a file or another user's folder in place of the tool's own folder.
          if (error.osCode() == ELOOP || error.osCode() == ENOTDIR || error.osCode() == EPERM) {
            // The outcome carries an error as text, so this exact message is the mark by which the
            // callback recognises a folder problem. Other file errors are rethrown and end in the
            // general toast.
            throw std::runtime_error(qrCodeUnsafeFolderMessage().toStdString());
          }
          throw;
        }
      },
      [self, wifi](ItToolJobOutcome<QrCodeImageResult> outcome) {
        // The card may be gone when the job finishes; the callback then leaves without using it.
        if (!self) return;
        if (!outcome.value) {
          logFileToolFailure(QStringLiteral("it_tools.qr_code_render"),
                             std::make_exception_ptr(std::runtime_error(outcome.error.toStdString())));
          // result_ was emptied at the start, so this redraw ends the running state and shows the
          // waiting hint instead of the old code.
          self->refresh();
          showFileToolToast(self, self->services(),
                            outcome.error == qrCodeUnsafeFolderMessage() ? qrCodeUnsafeFolderMessage()
                                                                         : QStringLiteral("二维码生成失败，请缩短内容后重试。"));
          return;
        }
        // The result is stored before refresh, which decides from it whether there is an image to
        // show and export. The run is recorded after that, and on success alone.
        self->result_ = std::move(*outcome.value);
        self->refresh();
        ItToolsActions(self->services().controller())
            .recordItToolRun(kToolId, QStringLiteral("success"),
                             wifi ? QStringLiteral("生成 Wi-Fi 二维码") : QStringLiteral("生成二维码"));
        showFileToolToast(self, self->services(), QStringLiteral("二维码已生成。"));
      });
  // Runs once the job has been started, so that the frame is drawn as running and the old image is
  // cleared at once.
  refresh();
}

// Exports the current image and then points the result at the exported copy. The export works on a
// copy of the result, because an edit can reset result_ before the export ends.
void QrCodeCard::exportQrCode() {
  if (exporting() || !result_ || !result_->success()) return;
  const QrCodeImageResult current = *result_;
  QPointer<QrCodeCard> self(this);
  startExport<QString>(
      QStringLiteral("it_tools.qr_code_export"),
      [current](const QString& folder) {
        const QString written = QrCodeImageRenderer::exportImage(current.imagePath, folder);
        // The run folder goes once its image is safe in the export folder.
        QrCodeImageRenderer::temporaryRoot().deleteTemporaryOutput(current.outputDirectory);
        return written;
      },
      [self, current](QString written) {
        // The paths are compared because the result may have been discarded or replaced during the
        // export; a newer one must not be overwritten by the older image.
        if (self && self->result_ && self->result_->imagePath == current.imagePath) {
          // The run folder has been deleted by now, so preview, context menu and later redraws
          // need the path of the exported file. The payload is kept for copying.
          self->result_ = QrCodeImageResult{.payload = current.payload,
                                            .outputDirectory = QFileInfo(written).absolutePath(),
                                            .imagePath = written};
        }
        return QStringLiteral("二维码 PNG 已导出。");
      },
      QStringLiteral("二维码导出失败。"));
}

// Brings the whole card in line with contentType_, result_ and the job state. It changes none of
// them, so it can be called after any step.
void QrCodeCard::refresh() {
  const bool busy = generating();
  // Signals are blocked so that setting the index from code does not enter the handler that
  // discards the result.
  contentTypeBox_->blockSignals(true);
  contentTypeBox_->setCurrentIndex(contentTypeBox_->findData(contentType_));
  contentTypeBox_->blockSignals(false);
  const bool wifi = contentType_ == QStringLiteral("wifi");
  contentField_->setVisible(!wifi);
  wifiFields_->setVisible(wifi);
  contentLabel_->setText(contentType_ == QStringLiteral("url") ? QStringLiteral("完整 URL") : QStringLiteral("要编码的文本"));
  content_->setAccessibleName(contentLabel_->text());
  content_->setInputMethodHints(contentType_ == QStringLiteral("url") ? Qt::ImhUrlCharactersOnly : Qt::ImhNone);
  const bool succeeded = result_ && result_->success();
  drawFrame({.running = busy, .canRun = true, .exportable = succeeded});
  if (succeeded) {
    section()->showResult(QStringLiteral("二维码预览"));
    // The length counts UTF-16 units of the full payload, so an emoji outside the basic plane adds
    // 2, and a Wi-Fi code counts its whole configuration text and not just the typed fields.
    length_->setText(QStringLiteral("内容长度：<b>") + QString::number(result_->payload.size()) + QStringLiteral("</b>"));
    showResultImage();
  } else {
    section()->showHint(QStringLiteral("等待输入内容"));
    image_->clear();
  }
}

// Loads the image from disk and fits it into the label, keeping its shape: a square code in a room
// of 300 x 500 is drawn at 300 x 300. The room is capped at 1024 x 1024.
void QrCodeCard::showResultImage() {
  if (!result_) return;
  const QPixmap pixmap(result_->imagePath);
  const QSize room = image_->contentsRect().size().boundedTo(QSize(1024, 1024));
  if (pixmap.isNull() || room.isEmpty()) {
    // An unreadable file gets a message. A label with no room yet stays blank, and the Resize
    // event handled in eventFilter draws the image later.
    image_->setText(pixmap.isNull() ? QStringLiteral("无法预览当前图片。") : QString());
    return;
  }
  image_->setPixmap(pixmap.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void QrCodeCard::resizeEvent(QResizeEvent* event) {
  FileToolCard::resizeEvent(event);
  const bool wide = section()->width() >= kQrWideLayoutWidth;
  resultLayout_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  // The constructor fixed the column at 240. Stacked below the image it must be free to take the
  // full width, so both limits are opened, and both return to 240 in the wide layout.
  sideColumn_->setMinimumWidth(wide ? kQrSideColumnWidth : 0);
  sideColumn_->setMaximumWidth(wide ? kQrSideColumnWidth : QWIDGETSIZE_MAX);
}

bool QrCodeCard::eventFilter(QObject* watched, QEvent* event) {
  // A resize redraws the image from the file, not from the scaled pixmap, so repeated resizing
  // does not blur it. The event is not consumed, and the label still handles it itself.
  if (watched == image_ && event->type() == QEvent::Resize && result_) showResultImage();
  if (watched == image_ && result_ && result_->success()) {
    // A release of the left button opens the preview and is consumed. Other buttons pass through;
    // the file menu comes from the separate ContextMenu event, which the keyboard can raise too.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      showImagePreview(this, services(), {result_->imagePath}, 0);
      return true;
    }
    if (event->type() == QEvent::ContextMenu) {
      showImageFileContextMenu(this, services(), result_->imagePath, static_cast<QContextMenuEvent*>(event)->globalPos());
      return true;
    }
  }
  return FileToolCard::eventFilter(watched, event);
}

namespace {

// Registers the factory during static initialisation. The literal has to equal
// QrCodeCard::kToolId, which the card uses for its jobs and run records.
const ItToolCardRegistration qrCodeCard("tool-qr-code", [](ShellServices& services, ItToolsUiState& tools,
                                                            QWidget* parent) -> ItToolCard* {
  return new QrCodeCard(services, tools, parent);
});

}  // namespace

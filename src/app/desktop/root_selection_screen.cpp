/*
 * Builds the page for choosing the data root and decides when its path may be confirmed. A path
 * enters the field from the picker, from typing or from a new initial path; the picked path and
 * its bookmark are remembered beside the field, and comparing them with the current text tells a
 * pick from a typed path. Each text change re-evaluates the confirm button through those
 * comparisons. Picking and confirming are coroutines started detached from clicks, and confirming
 * hands the trimmed path and the bookmark, if one applies, to the handler given at construction.
 */
#include "app/desktop/root_selection_screen.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/diagnostics/detached_task.h"
#include "app/platform/directory_picker.h"
#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"

RootSelectionScreen::RootSelectionScreen(QString initialPath, ConfirmHandler onConfirm, std::optional<QString> message,
                                         QWidget* parent)
    : QWidget(parent), initialPath_(std::move(initialPath)), onConfirm_(std::move(onConfirm)) {
  setObjectName(QStringLiteral("rootSelectionScreen"));
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(24, 24, 24, 24);

  auto* card = new QFrame(this);
  card->setObjectName(QStringLiteral("rootSelectionCard"));
  card->setProperty("appCard", true);
  card_ = card;
  card->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
  card->setFixedWidth(cardMaxWidth);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(14);

  auto* title = new QLabel(QStringLiteral("设置数据根目录"), card);
  title->setObjectName(QStringLiteral("rootSelectionTitle"));
  setTextStyle(title, 20, QFont::Bold);
  column->addWidget(title);

  auto* explanation =
      new QLabel(QStringLiteral("Verdalis需要先选择一个本地数据根目录，然后才会加载工作区。复制这个目录到另一台机器后，"
                                "重新选择该目录即可继续使用。"),
                 card);
  explanation->setObjectName(QStringLiteral("rootSelectionExplanation"));
  explanation->setWordWrap(true);
  column->addWidget(explanation);

  const QString shownMessage = message.value_or(QString());
  auto* warning = new QFrame(card);
  warning->setObjectName(QStringLiteral("rootSelectionWarning"));
  setStyleRole(warning, QStringLiteral("warning"));
  auto* warningLayout = new QVBoxLayout(warning);
  warningLayout->setContentsMargins(12, 10, 12, 10);
  messageLabel_ = new QLabel(shownMessage, warning);
  // Plain text keeps a message with angle brackets or other markup characters as it is, instead of
  // letting the label read it as rich text.
  messageLabel_->setTextFormat(Qt::PlainText);
  messageLabel_->setObjectName(QStringLiteral("rootSelectionMessage"));
  messageLabel_->setWordWrap(true);
  messageLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  QPalette warningPalette = messageLabel_->palette();
  warningPalette.setColor(QPalette::WindowText, QColor::fromRgba(AppColors::warningText));
  messageLabel_->setPalette(warningPalette);
  warningLayout->addWidget(messageLabel_);
  // A missing message and one of blanks alone both hide the whole box, not just its label.
  warning->setVisible(!shownMessage.trimmed().isEmpty());
  column->addWidget(warning);

  auto* fieldLabel = new QLabel(QStringLiteral("数据根目录路径"), card);
  setTextStyle(fieldLabel, 12);
  column->addWidget(fieldLabel);
  pathField_ = new QLineEdit(card);
  pathField_->setObjectName(QStringLiteral("rootPathField"));
  pathField_->setPlaceholderText(QStringLiteral("请选择本地数据存储根目录"));
  pathField_->setAccessibleName(QStringLiteral("数据根目录路径"));
  pathField_->setCursor(Qt::PointingHandCursor);
  // The filter turns a left click in the field into a call for the folder picker, see eventFilter.
  pathField_->installEventFilter(this);
  fieldLabel->setBuddy(pathField_);
  column->addWidget(pathField_);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  pickButton_ = new QPushButton(glyphIcon(QStringLiteral("folder_open"), QColor::fromRgba(AppColors::seed), 18),
                                QStringLiteral("选择文件夹"), card);
  pickButton_->setObjectName(QStringLiteral("pickRootButton"));
  pickButton_->setProperty("variant", "outlined");
  pickButton_->setAccessibleName(QStringLiteral("选择文件夹"));
  confirmButton_ = new QPushButton(QStringLiteral("创建并打开"), card);
  confirmButton_->setObjectName(QStringLiteral("confirmRootButton"));
  confirmButton_->setProperty("variant", "filled");
  confirmButton_->setAccessibleName(QStringLiteral("创建并打开"));
  buttons->addWidget(pickButton_, 1);
  buttons->addWidget(confirmButton_, 1);
  column->addLayout(buttons);

  page->addStretch(1);
  page->addWidget(card, 0, Qt::AlignHCenter);
  page->addStretch(1);

  connect(pickButton_, &QPushButton::clicked, this, [this] { startDetached(pickRootDirectory()); });
  connect(confirmButton_, &QPushButton::clicked, this, [this] { startDetached(confirmRootPath()); });
  connect(pathField_, &QLineEdit::textChanged, this, [this] { updateConfirmEnabled(); });

  // Set after the connects, so a non-empty path already updates the button through textChanged. An
  // empty one changes no text and emits nothing, which is why the explicit update follows. Either
  // way the button starts disabled, as nothing is picked and the text is the initial path.
  pathField_->setText(initialPath_);
  updateConfirmEnabled();
}

// Surrounding blanks do not count: "  /data " gives "/data", and a field of blanks gives none.
std::optional<QString> RootSelectionScreen::normalizedRootPath(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) {
    return std::nullopt;
  }
  return trimmed;
}

// The bookmark belongs to one exact path, so it counts while the field still shows that path. Pick
// /a and type /ab, and there is none; delete the b again and the bookmark is back, because editing
// does not clear the pick.
std::optional<QString> RootSelectionScreen::selectedBookmarkForCurrentInput() const {
  if (!pickedPath_ || !pickedBookmarkBase64_) {
    return std::nullopt;
  }
  if (normalizedRootPath(pathField_->text()) != pickedPath_) {
    return std::nullopt;
  }
  return pickedBookmarkBase64_;
}

std::optional<QString> RootSelectionScreen::typedPathForCurrentInput() const {
  // What the screen was opened with (an attempted or configured path) is no new choice.
  const std::optional<QString> text = normalizedRootPath(pathField_->text());
  // Opened with /a and then picked /b: the texts "/a" and "/b" give none here, while "/c" comes
  // back as typed.
  if (!text || text == pickedPath_ || text == normalizedRootPath(initialPath_)) {
    return std::nullopt;
  }
  return text;
}

void RootSelectionScreen::updateConfirmEnabled() {
  const std::optional<QString> bookmark = selectedBookmarkForCurrentInput();
  // A picked path whose bookmark is missing or empty does not enable the button, and it does not
  // count as typed either.
  confirmButton_->setEnabled((bookmark && !bookmark->isEmpty()) || typedPathForCurrentInput());
}

void RootSelectionScreen::setRootPathText(const QString& path, std::optional<QString> bookmarkBase64) {
  // The pick is stored before the text changes, because setText runs updateConfirmEnabled through
  // textChanged and that compares the field with the pick. The explicit update at the end covers
  // picking the same path again, where the text stays but the bookmark may be new.
  pickedPath_ = path;
  pickedBookmarkBase64_ = std::move(bookmarkBase64);
  pathField_->setText(path);
  pathField_->setCursorPosition(int(path.size()));
  updateConfirmEnabled();
}

void RootSelectionScreen::setInitialPath(const QString& path) {
  if (path == initialPath_) {
    return;
  }
  initialPath_ = path;
  // When the field already shows the new path, the pick and its bookmark stay as they are.
  if (pathField_->text() != path) {
    setRootPathText(path, std::nullopt);
  }
}

QCoro::Task<void> RootSelectionScreen::pickRootDirectory() {
  // The screen can be destroyed while the picker is open, so the members are touched after the
  // wait only if this pointer is still set.
  QPointer<RootSelectionScreen> self = this;
  const QString start = pathField_->text().trimmed();
  auto pick = pickDirectorySelection(start.isEmpty() ? std::nullopt : std::optional<QString>(start),
                                     QStringLiteral("选择文件夹"));
  const std::optional<PickedFileSystemPath> picked = co_await std::move(pick);
  // A cancelled pick or a blank path leaves the field and the earlier pick unchanged.
  if (!self || !picked || picked->path.trimmed().isEmpty()) {
    co_return;
  }
  setRootPathText(picked->path, picked->bookmarkBase64);
}

QCoro::Task<void> RootSelectionScreen::confirmRootPath() {
  const std::optional<QString> bookmark = selectedBookmarkForCurrentInput();
  // A typed folder goes without a bookmark: the confirm asks the host for one, which checks it.
  if ((!bookmark && !typedPathForCurrentInput()) || !onConfirm_) {
    co_return;
  }
  auto confirm = onConfirm_(pathField_->text().trimmed(), bookmark);
  co_await std::move(confirm);
}

void RootSelectionScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The 48 are the page's left and right margins of 24 each. A width of 400 gives a card of 352,
  // 300 gives the minimum of 280, and 800 stops at 560.
  const int cardWidth = std::clamp(width() - 48, 280, cardMaxWidth);
  card_->setFixedWidth(cardWidth);
  // The page's layout would size the centred card for the page's width, where the wrapped
  // texts need fewer lines, and squeeze the message box; size it for its own width instead.
  card_->setFixedHeight(card_->layout()->totalHeightForWidth(cardWidth));
}

bool RootSelectionScreen::eventFilter(QObject* watched, QEvent* event) {
  // The release is swallowed once it has opened the picker. Key events and other mouse buttons
  // pass on, so a path can still be typed.
  if (watched == pathField_ && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    startDetached(pickRootDirectory());
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

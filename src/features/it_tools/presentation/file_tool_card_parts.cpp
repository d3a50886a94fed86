/*
 * Builds the shared widgets and frame logic of a file tool card. A subclass's constructor has the
 * frame lay out its actions and then its result section. Afterwards dropped or chosen paths,
 * button clicks and job changes arrive at the subclass's virtual methods, and its refresh passes a
 * state to drawFrame, which updates the drop zone and buttons. The result section switches one
 * stack between hint, failure and result. Image labels decode a bounded copy and rescale it on
 * resize, and paging keeps a position, its buttons and a list in step.
 */
#include "features/it_tools/presentation/file_tool_card_parts.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QImageReader>
#include <QPointer>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <QFileInfo>
#include <QSet>

#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/flow_layout.h"
#include "features/it_tools/domain/file_tool_outputs.h"
#include "features/it_tools/domain/image_transformer.h"
#include "features/it_tools/presentation/file_drop_zone.h"
#include "features/it_tools/presentation/file_tool_export.h"
#include "features/it_tools/presentation/file_tool_paging.h"
#include "features/it_tools/presentation/it_tool_card_frame.h"
#include "features/it_tools/presentation/it_tools_ui_state.h"

namespace {

// Used for both the glyph icon and the ring, so swapping one for the other does not move the
// button's text.
constexpr int kActionRingSize = 16;

}  // namespace

FileToolActionButton::FileToolActionButton(const QString& text, const QString& glyph, bool filled, QWidget* parent)
    : QPushButton(text, parent), label_(text), glyph_(glyph), filled_(filled) {
  setStyleRole(this, itToolButtonRole(filled ? ItToolButtonStyle::filled : ItToolButtonStyle::outlined));
  setCursor(Qt::PointingHandCursor);
  setIcon(glyphIcon(glyph, filled ? Qt::white : QColor::fromRgba(AppColors::seed), kActionRingSize));
  setIconSize(QSize(kActionRingSize, kActionRingSize));
  setAccessibleName(text);
  // The timer is created stopped; setBusy starts and stops it.
  spin_ = new QTimer(this);
  spin_->setInterval(60);
  connect(spin_, &QTimer::timeout, this, [this] {
    // A step of 30 degrees every 60 ms makes a full turn in 12 ticks, about 720 ms; the modulo
    // takes 330 back to 0.
    angle_ = (angle_ + 30) % 360;
    drawRing();
  });
}

// Going busy disables the button, but going idle does not enable it again: the caller has to call
// setEnabled afterwards, as drawFrame does. An empty busyText keeps the normal label, and label_
// brings that label back once the work ends.
void FileToolActionButton::setBusy(bool busy, const QString& busyText, bool ring) {
  busy_ = busy;
  ring_ = busy && ring;
  setText(busy && !busyText.isEmpty() ? busyText : label_);
  setAccessibleName(text());
  if (busy) setEnabled(false);
  if (ring_) {
    drawRing();
    // Starting an active QTimer restarts its interval, so frequent refreshes during a run would
    // keep delaying the next tick and the ring would stall.
    if (!spin_->isActive()) spin_->start();
  } else {
    spin_->stop();
    setIcon(glyphIcon(glyph_, filled_ ? Qt::white : QColor::fromRgba(AppColors::seed), kActionRingSize));
  }
}

void FileToolActionButton::drawRing() {
  const qreal scale = devicePixelRatioF();
  // The pixmap is allocated in device pixels but painted in logical ones: at a ratio of 2 it holds
  // 32 x 32 pixels while the drawing still uses 16 x 16 coordinates, which keeps the ring sharp.
  QPixmap pixmap(QSize(kActionRingSize, kActionRingSize) * scale);
  pixmap.setDevicePixelRatio(scale);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(filled_ ? tone(AppColors::white, 220) : QColor::fromRgba(AppColors::seed), 2, Qt::SolidLine,
                      Qt::RoundCap));
  // Qt counts arc angles in sixteenths of a degree, anticlockwise, so the negated start makes the
  // ring turn clockwise: angle_ 30 starts at -480. The span of 4320 is three quarters of a circle,
  // and the inset of 2 leaves room for the 2 px pen.
  painter.drawArc(QRectF(2, 2, kActionRingSize - 4, kActionRingSize - 4), -angle_ * 16, 270 * 16);
  painter.end();
  QIcon icon;
  icon.addPixmap(pixmap, QIcon::Normal);
  // A busy button is disabled, and without a pixmap for that mode Qt would derive a greyed one
  // from the normal ring.
  icon.addPixmap(pixmap, QIcon::Disabled);
  setIcon(icon);
}

namespace {

QLabel* fileToolCentredLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // Plain text keeps a message containing angle brackets or tags from being rendered as markup.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

}  // namespace

FileToolResultSection::FileToolResultSection(const QString& waitingTitle, const QString& hint, QWidget* resultView,
                                             QWidget* parent)
    : SectionCard(waitingTitle, new QStackedWidget, true, parent), resultView_(resultView) {
  // The stack is created in the base class's initialiser, before this class's members exist, so it
  // is fetched back from the card here.
  stack_ = qobject_cast<QStackedWidget*>(child());
  hint_ = fileToolCentredLabel(hint, stack_);
  hint_->setObjectName(QStringLiteral("fileToolHint"));
  setStyleRole(hint_, QStringLiteral("fileToolHint"));
  failure_ = fileToolCentredLabel(QString(), stack_);
  failure_->setObjectName(QStringLiteral("fileToolFailure"));
  setStyleRole(failure_, QStringLiteral("fileToolFailure"));
  stack_->addWidget(hint_);
  stack_->addWidget(failure_);
  // Adding the view to the stack reparents it, so from here on the stack owns the tool's result
  // view.
  stack_->addWidget(resultView_);
  stack_->setCurrentWidget(hint_);
}

void FileToolResultSection::showHint(const QString& title) {
  setTitle(title);
  stack_->setCurrentWidget(hint_);
}

void FileToolResultSection::showFailure(const QString& title, const QString& message) {
  setTitle(title);
  failure_->setText(message);
  stack_->setCurrentWidget(failure_);
}

void FileToolResultSection::showResult(const QString& title) {
  setTitle(title);
  stack_->setCurrentWidget(resultView_);
}

bool FileToolResultSection::showingResult() const { return stack_->currentWidget() == resultView_; }

QLabel* makeFileToolNote(const QString& text, QWidget* parent) {
  auto* note = new QLabel(text, parent);
  note->setTextFormat(Qt::PlainText);
  note->setWordWrap(true);
  setStyleRole(note, QStringLiteral("caption"));
  return note;
}

// The text also becomes the control's accessible name, so a screen reader announces a drop-down or
// input by its visible label. A null buddy is allowed and leaves a plain label.
QLabel* makeFileToolFieldLabel(const QString& text, QWidget* buddy, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setBuddy(buddy);
  setStyleRole(label, QStringLiteral("secondaryCaption"));
  if (buddy) buddy->setAccessibleName(text);
  return label;
}

QWidget* makeFileToolField(const QString& label, QWidget* control, QWidget* parent) {
  auto* field = new QWidget(parent);
  auto* row = new QHBoxLayout(field);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(makeFileToolFieldLabel(label, control, field));
  control->setParent(field);
  row->addWidget(control);
  return field;
}

// The stored size is compared with the bound before decoding, so a large image is scaled as it is
// read: 6000 x 4000 in a 2048 square becomes 2048 x 1365. Smaller images are not enlarged, and a
// format that reports no size is read in full. A file that cannot be decoded gives a null image.
QImage readPreviewImage(const QString& path, QSize bound) {
  QImageReader reader(path);
  reader.setAutoTransform(true);
  const QSize stored = reader.size();
  if (stored.isValid() && (stored.width() > bound.width() || stored.height() > bound.height()))
    reader.setScaledSize(stored.scaled(bound, Qt::KeepAspectRatio));
  return reader.read();
}

FileToolResultImage::FileToolResultImage(const QString& accessibleName, QWidget* parent) : QLabel(parent) {
  setAlignment(Qt::AlignCenter);
  setMinimumSize(160, 120);
  // The layout must ignore the pixmap's size hint; otherwise each newly fitted pixmap could push
  // the label's size, which would trigger another resize and another fit.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(accessibleName);
  setStyleRole(this, QStringLiteral("toolImage"));
}

bool FileToolResultImage::setImagePath(const QString& path) {
  // The path is kept even when decoding fails, so the context menu still works for such a file,
  // while a click for the preview needs a decoded pixmap.
  path_ = path;
  pixmap_ = path.isEmpty() ? QPixmap() : QPixmap::fromImage(readPreviewImage(path, kFileToolPreviewBound));
  if (pixmap_.isNull()) {
    setPixmap(QPixmap());
    setText(path.isEmpty() ? QString() : QStringLiteral("无法预览图片。"));
    return false;
  }
  fit();
  return true;
}

void FileToolResultImage::fit() {
  if (pixmap_.isNull()) return;
  // The label gets its final size only after the result shows: the image follows it.
  const QSize room = size().isEmpty() ? QSize(400, 300) : size();
  // Scaling starts from the decoded pixmap_ and not from the pixmap on show, so repeated resizes
  // do not add up to a blurred image. A 2048 x 1365 pixmap in a 400 x 300 room shows at 400 x 266;
  // a small one is enlarged.
  setPixmap(pixmap_.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void FileToolResultImage::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  fit();
}

void FileToolResultImage::mousePressEvent(QMouseEvent* event) {
  // Taken, so the release that opens the preview comes here too.
  if (event->button() == Qt::LeftButton && !pixmap_.isNull()) {
    event->accept();
    return;
  }
  QLabel::mousePressEvent(event);
}

void FileToolResultImage::mouseReleaseEvent(QMouseEvent* event) {
  // The release must still be over the label, so dragging off it before letting go cancels the
  // click.
  if (event->button() == Qt::LeftButton && !pixmap_.isNull() && rect().contains(event->position().toPoint())) {
    Q_EMIT previewRequested();
    return;
  }
  QLabel::mouseReleaseEvent(event);
}

void FileToolResultImage::contextMenuEvent(QContextMenuEvent* event) {
  if (path_.isEmpty()) return;
  Q_EMIT contextMenuRequested(event->globalPos());
}

// The base class reads declaration.toolId before the declaration is moved into declaration_,
// because bases are initialised first. The body must use declaration_, since the parameter has
// been moved from by then.
FileToolCard::FileToolCard(ShellServices& services, ItToolsUiState& tools, FileToolDeclaration declaration,
                           QWidget* parent)
    : ItToolFramedCard(services, tools, declaration.toolId, parent), declaration_(std::move(declaration)) {
  if (!declaration_.dropGlyph.isEmpty()) {
    dropZone_ = new FileDropZone(declaration_.dropGlyph, declaration_.dropText, declaration_.dropNote, this);
    body()->addWidget(dropZone_);
    connect(dropZone_, &FileDropZone::pathsDropped, this, [this](const QStringList& paths) { takePaths(paths); });
    connect(dropZone_, &FileDropZone::chooseRequested, this, [this] { chooseFile(); });
  }
  if (declaration_.optionsRow) {
    // The host is not in the body yet; placeActions adds it, so whatever a tool puts into body()
    // before that call sits above the options row.
    optionsHost_ = new QWidget(this);
    optionsRow_ = new FlowLayout(10, 8, optionsHost_);
    optionsRow_->setContentsMargins(0, 0, 0, 0);
  }
  connect(&tools.jobs(), &ItToolJobRunner::busyChanged, this, [this](const QString& key) {
    // The runner reports the busy changes of every tool by key, so those of other tools are
    // ignored.
    if (key == declaration_.toolId) refresh();
  });
}

void FileToolCard::chooseFile() {
  if (working()) return;
  chooseFileToolFile(this, declaration_.choosePrompt, [this](const QString& path) { takeChosenPath(path); },
                     declaration_.chooseDiagnostic);
}

void FileToolCard::placeActions() {
  // Once the buttons exist a further call does nothing, so finishFrame can call this whether or
  // not the tool's constructor already did.
  if (!actions_.empty()) return;
  QWidget* host = optionsHost_ ? optionsHost_ : this;
  for (const FileToolAction& action : declaration_.actions) {
    auto* button = new FileToolActionButton(action.text, action.glyph, action.filled, host);
    // Buttons are stored in declaration order: drawFrame and actionOf use the same index for
    // actions_ and declaration_.actions, so the two lists must stay parallel.
    actions_.push_back(button);
    switch (action.role) {
      case FileToolActionRole::run:
        connect(button, &QPushButton::clicked, this, [this] { runTool(); });
        break;
      case FileToolActionRole::exportResults:
        connect(button, &QPushButton::clicked, this, [this] { exportResults(); });
        break;
      // No click handler is connected for this role; the tool can reach the button through
      // action(index).
      case FileToolActionRole::other:
        break;
    }
  }
  if (optionsRow_) {
    for (FileToolActionButton* button : actions_) optionsRow_->addWidget(button);
    body()->addWidget(optionsHost_);
  } else {
    auto* row = new QHBoxLayout;
    for (FileToolActionButton* button : actions_) row->addWidget(button);
    row->addStretch(1);
    body()->addLayout(row);
  }
  if (!declaration_.note.isEmpty()) body()->addWidget(makeFileToolNote(declaration_.note, this));
}

void FileToolCard::finishFrame(QWidget* resultView) {
  placeActions();
  section_ = new FileToolResultSection(declaration_.waitingTitle, declaration_.hint, resultView, this);
  // The stretch of 1 gives the result section the height left over by the rows above it.
  body()->addWidget(section_, 1);
}

void FileToolCard::sync(const ItToolCardContext& context) {
  syncFrame(context);
  if (declaration_.temporaryRoot) {
    scheduleFileToolTemporaryCleanup(this, cleanupScheduled_, declaration_.temporaryRoot(),
                                     [self = QPointer<FileToolCard>(this)] {
                                       return self ? self->keptOutputFolder() : QString();
                                     });
  }
  refresh();
}

void FileToolCard::drawFrame(const FileToolFrameState& state) {
  if (dropZone_) {
    dropZone_->setBusy(state.running || state.reading);
    dropZone_->setChosen(state.chosen, state.chosen.isEmpty() ? QString() : declaration_.chosenPrefix);
  }
  for (size_t i = 0; i < actions_.size(); ++i) {
    const FileToolAction& declared = declaration_.actions[i];
    FileToolActionButton* button = actions_[i];
    if (declared.role == FileToolActionRole::run) {
      button->setBusy(state.running, state.progress.isEmpty() ? declared.busyText : state.progress, declared.busyRing);
      // This has to follow setBusy, which disables a busy button but leaves an idle one as it was.
      button->setEnabled(!state.running && state.canRun);
    } else if (declared.role == FileToolActionRole::exportResults) {
      button->setVisible(state.exportable);
      // The export's busy state comes from the card's own exporting_ flag, not from the state
      // passed in; startExport flips the flag and calls refresh so that it gets drawn.
      button->setBusy(exporting_, declared.busyText, declared.busyRing);
      button->setEnabled(!exporting_);
    }
  }
}

bool FileToolCard::jobRunning() const { return tools().jobs().isBusy(declaration_.toolId); }

// Answers the first action declared with the role, or null when there is none, so callers of
// runButton and exportButton must allow for null.
FileToolActionButton* FileToolCard::actionOf(FileToolActionRole role) const {
  for (size_t i = 0; i < actions_.size(); ++i) {
    if (declaration_.actions[i].role == role) return actions_[i];
  }
  return nullptr;
}

FileToolPaging::FileToolPaging(QAbstractButton* previous, QAbstractButton* next, QLabel* position, QListWidget* list,
                               QObject* parent)
    : QObject(parent), previous_(previous), next_(next), position_(position), list_(list) {
  if (previous_) connect(previous_, &QAbstractButton::clicked, this, [this] { go(index_ - 1); });
  if (next_) connect(next_, &QAbstractButton::clicked, this, [this] { go(index_ + 1); });
  if (list_) {
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
      // The list reports row -1 when it has no current row, and that must not be clamped to the
      // first page. A row equal to index_ is already current.
      if (row >= 0 && row != index_) go(row);
    });
  }
}

// Signals are blocked because clearing and refilling the list can change its current row, which
// would call go in the middle of the update. index_ stays as it was until draw clamps it to the
// new count.
void FileToolPaging::setRows(const QStringList& names) {
  count_ = int(names.size());
  if (!list_) return;
  list_->blockSignals(true);
  list_->clear();
  for (int i = 0; i < count_; ++i) list_->addItem(QString::number(i + 1) + QStringLiteral("  ") + names[i]);
  list_->blockSignals(false);
}

void FileToolPaging::go(int index) {
  if (count_ < 1) return;
  const int held = std::clamp(index, 0, count_ - 1);
  // Stepping past an end is dropped: with 3 rows at index 2, go(3) is held at 2 and nothing is
  // emitted. Asking for the current index exactly, go(2), still redraws and emits moved.
  if (held == index_ && held != index) return;
  index_ = held;
  draw();
  Q_EMIT moved();
}

// Brings the index back into range after the rows change, without emitting moved. With index 4 and
// 3 rows left it becomes 2, the position reads "3 / 3" and the next button is disabled. With no
// rows the index returns to 0 and the controls are left untouched.
void FileToolPaging::draw() {
  if (count_ < 1) {
    index_ = 0;
    return;
  }
  index_ = std::clamp(index_, 0, count_ - 1);
  if (position_) position_->setText(QString::number(index_ + 1) + QStringLiteral(" / ") + QString::number(count_));
  if (previous_) previous_->setEnabled(index_ > 0);
  if (next_) next_->setEnabled(index_ + 1 < count_);
  if (list_) {
    // Blocked so that selecting the row from code is not taken for a user's choice in the list.
    list_->blockSignals(true);
    list_->setCurrentRow(index_);
    list_->blockSignals(false);
  }
}

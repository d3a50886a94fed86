#include "features/notes/presentation/notes_pane.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDrag>
#include <QKeyEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/diagnostics/detached_task.h"
#include "app/diagnostics/diagnostic_log.h"
#include "app/shell/app_theme.h"
#include "app/shell/choice_dialog.h"
#include "app/shell/dialog_parts.h"
#include "app/shell/managed_dialog.h"
#include "app/shell/menu_position.h"
#include "app/shell/quick_create_registry.h"
#include "app/shell/shell_services.h"
#include "app/shell/titlebar_regions.h"
#include "app/state/workspace_controller.h"
#include "app/storage/storage_fs.h"
#include "features/notes/clipboard/note_clipboard_snapshot.h"
#include "features/notes/clipboard/note_html_text.h"
#include "features/notes/clipboard/note_image_source.h"
#include "features/notes/domain/notes_page_rules.h"
#include "features/notes/notes_actions.h"
#include "features/notes/presentation/notes_search_results.h"
#include "features/notes/presentation/notes_ui_state.h"

namespace {

constexpr QRgb kDropFill = 0xFFE1ECFD;
constexpr QRgb kDropBorder = 0xFF6F9FDC;
constexpr QRgb kActiveFill = 0xFFD6E8FF;
constexpr QRgb kSelectedFill = 0xFFE4F0FF;
constexpr QRgb kGuideStrong = 0xFFB9CAE0;
constexpr QRgb kGuide = 0xFFD6DFEA;
constexpr QRgb kBlue = AppColors::seed;
constexpr QRgb kGrey = AppColors::iconGrey;
constexpr QRgb kNoteGrey = AppColors::quietText;
constexpr QRgb kStar = AppColors::amber;
constexpr QRgb kTrashBorder = AppColors::softBorder;

struct KindLook {
  QString icon;
  QRgb colour;
  QString label;
};

KindLook kindLook(NoteEntryKind kind) {
  switch (kind) {
    case NoteEntryKind::nativeNote:
      return {QStringLiteral("description"), kBlue, QStringLiteral("笔记")};
    case NoteEntryKind::textFile:
      return {QStringLiteral("article"), AppColors::teal, QStringLiteral("文本文件")};
    case NoteEntryKind::binaryFile:
      return {QStringLiteral("insert_drive_file"), AppColors::warmRed, QStringLiteral("文件")};
  }
  return {QStringLiteral("description"), kBlue, QStringLiteral("笔记")};
}

void drawGlyph(QPainter* painter, const QString& name, QRgb colour, int size, const QPoint& topLeft) {
  painter->drawPixmap(topLeft, glyphIcon(name, QColor::fromRgba(colour), size).pixmap(size, size));
}

QToolButton* headerButton(const QString& icon, const QString& tip, QWidget* parent, QRgb colour = AppColors::iconDark) {
  auto* button = new QToolButton(parent);
  button->setAutoRaise(true);
  button->setIcon(glyphIcon(icon, QColor::fromRgba(colour), 20));
  button->setToolTip(tip);
  button->setAccessibleName(tip);
  return button;
}

QString sortModeText(NotesTreeSortMode mode) {
  switch (mode) {
    case NotesTreeSortMode::nameAsc:
      return QStringLiteral("名称升序");
    case NotesTreeSortMode::nameDesc:
      return QStringLiteral("名称降序");
    case NotesTreeSortMode::createdAsc:
      return QStringLiteral("创建时间升序");
    case NotesTreeSortMode::createdDesc:
      return QStringLiteral("创建时间降序");
  }
  return QString();
}

// Paints a tree row: frame, guide lines, chevron, icon, title and star.
class ExplorerTreeDelegate : public QStyledItemDelegate {
 public:
  ExplorerTreeDelegate(ExplorerTreeModel* model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return QSize(option.rect.width(), ExplorerTreeView::rowHeight);
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const ExplorerRow& row = model_->rows()[size_t(index.row())];
    const bool active = model_->isActive(row);
    const bool selected = model_->selected().contains(row.itemId());
    const bool dropTarget = row.kind != ExplorerRowKind::note && model_->dropTarget() == row.id;
    const bool highlighted = active || selected || dropTarget;
    const QRect rect = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (dropTarget || active || selected) {
      const QRgb fill = dropTarget ? kDropFill : active ? kActiveFill : kSelectedFill;
      painter->setPen(dropTarget ? QPen(QColor::fromRgba(kDropBorder), 1) : Qt::NoPen);
      painter->setBrush(QColor::fromRgba(fill));
      painter->drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(QColor::fromRgba(highlighted ? kGuideStrong : kGuide), 1));
    for (const QLineF& line : treeGuideLines(row.depth, row.elbowEnd(), row.childStem, rect.height())) {
      painter->drawLine(line.translated(rect.topLeft()));
    }
    painter->setRenderHint(QPainter::Antialiasing);
    int x = rect.left() + row.contentIndent();
    const int iconTop = rect.top() + (rect.height() - 18) / 2;
    QFont font = option.font;
    QString text;
    QRgb textColour = AppColors::text;
    if (row.kind == ExplorerRowKind::root) {
      drawGlyph(painter, QStringLiteral("folder_special"), highlighted ? kBlue : kGrey, 18, QPoint(x + 2, iconTop));
      x += 24;
      font.setBold(true);
      text = QStringLiteral("全部笔记");
    } else if (row.kind == ExplorerRowKind::folder) {
      const NoteFolder* folder = model_->folderAt(index.row());
      drawGlyph(painter, row.open ? QStringLiteral("expand_more") : QStringLiteral("chevron_right"), kGrey, 18,
                QPoint(x, iconTop));
      x += 18;
      drawGlyph(painter, row.open ? QStringLiteral("folder_open") : QStringLiteral("folder"),
                highlighted ? kBlue : kGrey, 18, QPoint(x, iconTop));
      x += 24;
      font.setWeight(highlighted ? QFont::Bold : QFont::Medium);
      text = folder ? folder->name : QString();
    } else {
      const NoteEntry* note = model_->noteAt(index.row());
      const bool emphasised = active || selected;
      const KindLook look = kindLook(note ? note->kind : NoteEntryKind::nativeNote);
      drawGlyph(painter, look.icon, emphasised ? look.colour : kNoteGrey, 18, QPoint(x, iconTop));
      x += 24;
      font.setBold(emphasised);
      textColour = emphasised ? AppColors::text : kNoteGrey;
      text = noteTitleLabel(note ? note->title : QString());
      if (note && note->starred) {
        drawGlyph(painter, QStringLiteral("star"), kStar, 16, QPoint(rect.right() - 22, rect.top() + 8));
      }
    }
    const bool starred = row.kind == ExplorerRowKind::note && model_->noteAt(index.row()) &&
                         model_->noteAt(index.row())->starred;
    const QRect textRect(x, rect.top(), rect.right() - x - (starred ? 26 : 6), rect.height());
    painter->setFont(font);
    painter->setPen(QColor::fromRgba(textColour));
    painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                      QFontMetrics(font).elidedText(text, Qt::ElideRight, textRect.width()));
    painter->restore();
  }

 private:
  ExplorerTreeModel* model_;
};

// A rounded row of the trash list that reports clicks.
class TrashRow : public QFrame {
 public:
  std::function<void(Qt::KeyboardModifiers)> onClick;
  using QFrame::QFrame;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && onClick) {
      onClick(event->modifiers());
    }
    event->accept();
  }
  void contextMenuEvent(QContextMenuEvent* event) override { event->accept(); }
};

QCoro::Task<std::optional<QString>> askText(QWidget* context, QString title, QString label, QString prefill,
                                           QString confirmText, bool keepOpenWhenBlank) {
  ManagedDialogBuilder<QString> builder = [=](QWidget* parent, std::function<void(QString)> closeWith) -> QDialog* {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("notesPromptDialog"));
    dialog->setWindowTitle(title);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(dialogHeading(title, dialog));
    layout->addWidget(new QLabel(label, dialog));
    auto* field = new QLineEdit(prefill, dialog);
    field->setObjectName(QStringLiteral("notesPromptField"));
    field->setAccessibleName(label);
    field->selectAll();
    layout->addWidget(field);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("取消"), dialog);
    auto* confirm = new QPushButton(confirmText, dialog);
    confirm->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto submit = [field, closeWith, keepOpenWhenBlank] {
      if (keepOpenWhenBlank && field->text().trimmed().isEmpty()) {
        return;
      }
      closeWith(field->text());
    };
    QObject::connect(confirm, &QPushButton::clicked, dialog, submit);
    QObject::connect(field, &QLineEdit::returnPressed, dialog, submit);
    dialog->resize(380, dialog->sizeHint().height());
    field->setFocus();
    return dialog;
  };
  auto showing = showDialogWithManagedTextControllers<QString>(context, builder);
  std::optional<QString> value = co_await std::move(showing);
  if (!value || value->trimmed().isEmpty()) {
    co_return std::nullopt;
  }
  co_return value->trimmed();
}

}  // namespace

// ---- prompts ---------------------------------------------------------------------------------

QCoro::Task<bool> confirmDestructive(QWidget* context, QString title, QString message, QString confirmText) {
  return showConfirmationDialog(context, {QStringLiteral("notesConfirmDialog"), std::move(title), std::move(message),
                                          std::move(confirmText), DialogChoiceLook::destructive});
}

QCoro::Task<void> promptCreateNote(ShellServices& services, QWidget* context, QString folderId) {
  auto asking = askText(context, QStringLiteral("新建笔记"), QStringLiteral("笔记标题"), QString(),
                        QStringLiteral("创建"), false);
  const std::optional<QString> title = co_await std::move(asking);
  if (!title) {
    co_return;
  }
  auto creating = NotesActions(services.controller()).createNote(folderId, *title);
  co_await std::move(creating);
}

QCoro::Task<void> promptCreateFolder(ShellServices& services, QWidget* context, std::optional<QString> parentId) {
  auto asking = askText(context, QStringLiteral("新建目录"), QStringLiteral("目录名称"), QString(),
                        QStringLiteral("创建"), false);
  const std::optional<QString> name = co_await std::move(asking);
  if (!name) {
    co_return;
  }
  auto creating = NotesActions(services.controller()).createFolder(*name, parentId);
  co_await std::move(creating);
}

QCoro::Task<void> promptRenameNote(ShellServices& services, QWidget* context, NoteEntry note) {
  auto asking = askText(context, QStringLiteral("重命名笔记"), QStringLiteral("笔记标题"), noteTitleLabel(note.title),
                        QStringLiteral("保存"), false);
  const std::optional<QString> title = co_await std::move(asking);
  if (!title) {
    co_return;
  }
  auto renaming = NotesActions(services.controller()).renameNote(note.id, *title);
  co_await std::move(renaming);
}

QCoro::Task<void> promptRenameFolder(ShellServices& services, QWidget* context, NoteFolder folder) {
  auto asking = askText(context, QStringLiteral("重命名目录"), QStringLiteral("目录名称"), folder.name,
                        QStringLiteral("保存"), true);
  const std::optional<QString> name = co_await std::move(asking);
  if (!name) {
    co_return;
  }
  auto renaming = NotesActions(services.controller()).renameFolderOnDisk(folder.id, *name);
  co_await std::move(renaming);
}

QCoro::Task<void> confirmDeleteNote(ShellServices& services, QWidget* context, NoteEntry note) {
  auto asking = confirmDestructive(context, QStringLiteral("删除笔记"),
                                   QStringLiteral("删除“") + noteTitleLabel(note.title) + QStringLiteral("”？"),
                                   QStringLiteral("删除"));
  if (!co_await std::move(asking)) {
    co_return;
  }
  auto deleting = NotesActions(services.controller()).deleteNote(note.id);
  co_await std::move(deleting);
}

QCoro::Task<void> confirmDeleteFolder(ShellServices& services, QWidget* context, NoteFolder folder) {
  QPointer<QWidget> guard(context);
  auto asking = confirmDestructive(context, QStringLiteral("删除目录"),
                                   QStringLiteral("删除“") + folder.name + QStringLiteral("”以及其下所有目录和笔记？"),
                                   QStringLiteral("删除"));
  if (!co_await std::move(asking)) {
    co_return;
  }
  services.flushNoteDraft();
  QString failure;
  try {
    auto deleting = NotesActions(services.controller()).deleteFolderOnDisk(folder.id);
    co_await std::move(deleting);
  } catch (const FileSystemError&) {
    DiagnosticLog::error(QStringLiteral("notes.deleteFolder"), std::current_exception());
    failure = QStringLiteral("删除目录失败：仍有文件被占用。请关闭正在使用该目录、笔记或附件的程序后重试。");
  } catch (...) {
    DiagnosticLog::error(QStringLiteral("notes.deleteFolder"), std::current_exception());
    failure = QStringLiteral("删除目录失败：应用当前无法完成删除，请稍后再试。");
  }
  if (!failure.isEmpty() && guard) {
    services.showPlanMessage(failure);
  }
}

// ---- the model -------------------------------------------------------------------------------

int ExplorerTreeModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant ExplorerTreeModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= int(rows_.size())) {
    return {};
  }
  const ExplorerRow& row = rows_[size_t(index.row())];
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
    switch (row.kind) {
      case ExplorerRowKind::root:
        return QStringLiteral("全部笔记");
      case ExplorerRowKind::folder:
        return folderAt(index.row())->name;
      case ExplorerRowKind::note:
        return noteTitleLabel(noteAt(index.row())->title);
    }
  }
  if (role == Qt::UserRole) {
    return row.itemId();
  }
  return {};
}

void ExplorerTreeModel::show(const WorkspaceState& state, NotesTreeSortMode mode, const QSet<QString>& selected) {
  std::vector<ExplorerRow> rows = buildExplorerRows(state, mode);
  const bool sameShape = rows.size() == rows_.size();
  state_ = state;
  selected_ = selected;
  if (sameShape) {
    rows_ = std::move(rows);
    if (!rows_.empty()) {
      Q_EMIT dataChanged(index(0), index(int(rows_.size()) - 1));
    }
    return;
  }
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

void ExplorerTreeModel::setDropTarget(const QString& folderId) {
  if (dropTarget_ == folderId) {
    return;
  }
  dropTarget_ = folderId;
  if (!rows_.empty()) {
    Q_EMIT dataChanged(index(0), index(int(rows_.size()) - 1));
  }
}

const NoteFolder* ExplorerTreeModel::folderAt(int row) const {
  const ExplorerRow& r = rows_[size_t(row)];
  return r.kind == ExplorerRowKind::folder ? &listItems(state_.folders)[size_t(r.index)] : nullptr;
}

const NoteEntry* ExplorerTreeModel::noteAt(int row) const {
  const ExplorerRow& r = rows_[size_t(row)];
  return r.kind == ExplorerRowKind::note ? &listItems(state_.notes)[size_t(r.index)] : nullptr;
}

bool ExplorerTreeModel::isActive(const ExplorerRow& row) const {
  if (row.kind == ExplorerRowKind::note) {
    return row.id == state_.activeNoteId;
  }
  return state_.activeNoteId.isEmpty() && state_.activeFolderId == row.id;
}

int ExplorerTreeModel::rowOfItem(const QString& itemId) const {
  for (int i = 0; i < int(rows_.size()); ++i) {
    if (rows_[size_t(i)].itemId() == itemId) {
      return i;
    }
  }
  return -1;
}

// ---- the view --------------------------------------------------------------------------------

ExplorerTreeView::ExplorerTreeView(NotesPane& pane, ExplorerTreeModel* model, QWidget* parent)
    : QListView(parent), pane_(pane), model_(model) {
  setObjectName(QStringLiteral("notesExplorerTree"));
  setAccessibleName(QStringLiteral("目录文件树"));
  setModel(model);
  setItemDelegate(new ExplorerTreeDelegate(model, this));
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFrameShape(QFrame::NoFrame);
  setMouseTracking(false);
  setAcceptDrops(true);
  setDropIndicatorShown(false);
  viewport()->setAcceptDrops(true);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
}

bool ExplorerTreeView::onChevron(const QModelIndex& index, const QPoint& point) const {
  if (!index.isValid()) {
    return false;
  }
  const ExplorerRow& row = model_->rows()[size_t(index.row())];
  const int x = point.x() - visualRect(index).left() - row.contentIndent();
  return row.kind == ExplorerRowKind::folder && x >= -2 && x < 20;
}

void ExplorerTreeView::mousePressEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  pressedRow_ = -1;
  dragging_ = false;
  if (event->button() != Qt::LeftButton) {
    event->accept();
    return;
  }
  if (!index.isValid()) {
    // The filler below the rows.
    pane_.clearExplorerSelection();
    event->accept();
    return;
  }
  pressPosition_ = event->position().toPoint();
  pressedRow_ = index.row();
  event->accept();
}

void ExplorerTreeView::mouseMoveEvent(QMouseEvent* event) {
  if (pressedRow_ < 0 || dragging_ || !(event->buttons() & Qt::LeftButton)) {
    return;
  }
  if ((event->position().toPoint() - pressPosition_).manhattanLength() < QApplication::startDragDistance()) {
    return;
  }
  if (model_->rows()[size_t(pressedRow_)].kind == ExplorerRowKind::root) {
    return;
  }
  dragging_ = true;
  startRowDrag(pressedRow_);
  pressedRow_ = -1;
}

void ExplorerTreeView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || pressedRow_ < 0 || dragging_) {
    pressedRow_ = -1;
    return;
  }
  const int row = pressedRow_;
  pressedRow_ = -1;
  const QModelIndex index = model_->index(row);
  if (onChevron(index, pressPosition_)) {
    NotesActions(pane_.services_.controller()).toggleFolder(model_->rows()[size_t(row)].id);
    return;
  }
  pane_.clickRow(row, event->modifiers());
}

void ExplorerTreeView::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void ExplorerTreeView::contextMenuEvent(QContextMenuEvent* event) {
  const QModelIndex index = indexAt(event->pos());
  if (!index.isValid()) {
    pane_.showBackgroundMenu(event->globalPos());
  } else {
    pane_.showRowMenu(index.row(), event->globalPos());
  }
  event->accept();
}

void ExplorerTreeView::startRowDrag(int row) {
  const QString itemId = model_->rows()[size_t(row)].itemId();
  const QStringList items = normalizedDraggedSelection(model_->state(), pane_.selection_.ids(), itemId);
  auto* data = new QMimeData;
  data->setData(dragMimeType, items.join(u'\n').toUtf8());

  // The card that follows the pointer.
  QString label;
  QString icon = QStringLiteral("folder");
  QRgb colour = kBlue;
  if (const NoteEntry* note = model_->noteAt(row)) {
    const KindLook look = kindLook(note->kind);
    icon = look.icon;
    colour = look.colour;
    label = noteTitleLabel(note->title);
  } else if (const NoteFolder* folder = model_->folderAt(row)) {
    label = folder->name;
  }
  if (items.size() >= 2) {
    label = QStringLiteral("已选择 ") + QString::number(items.size()) + QStringLiteral(" 项");
  }
  const QFontMetrics metrics(font());
  const int width = std::min(260, metrics.horizontalAdvance(label) + 48);
  QPixmap card(width * devicePixelRatio(), 36 * devicePixelRatio());
  card.setDevicePixelRatio(devicePixelRatio());
  card.fill(Qt::transparent);
  {
    QPainter painter(&card);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgba(AppColors::cardBorder), 1));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(0.5, 0.5, width - 1, 35), 8, 8);
    drawGlyph(&painter, icon, colour, 18, QPoint(10, 9));
    painter.setPen(QColor::fromRgba(AppColors::text));
    painter.drawText(QRect(34, 0, width - 42, 36), Qt::AlignVCenter,
                     metrics.elidedText(label, Qt::ElideRight, width - 42));
  }
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  drag->setPixmap(card);
  drag->setHotSpot(QPoint(std::min(width - 1, pressPosition_.x() - visualRect(model_->index(row)).left()), 18));
  drag->exec(Qt::MoveAction);
  model_->setDropTarget(QString());
}

std::optional<QString> ExplorerTreeView::dropFolderAt(const QPoint& point, const QMimeData* data) const {
  const QModelIndex index = indexAt(point);
  if (!index.isValid()) {
    return std::nullopt;
  }
  const ExplorerRow& row = model_->rows()[size_t(index.row())];
  if (row.kind == ExplorerRowKind::note) {
    return std::nullopt;
  }
  if (data->hasFormat(dragMimeType)) {
    const QStringList items = QString::fromUtf8(data->data(dragMimeType)).split(u'\n', Qt::SkipEmptyParts);
    const bool allowed = row.kind == ExplorerRowKind::root ? canDropSelectionOnRoot(model_->state(), items)
                                                            : canDropSelectionOnFolder(model_->state(), items, row.id);
    return allowed ? std::optional<QString>(row.id) : std::nullopt;
  }
  // Files from the desktop go into folder rows, not into the root row.
  return row.kind == ExplorerRowKind::folder && data->hasUrls() ? std::optional<QString>(row.id) : std::nullopt;
}

void ExplorerTreeView::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasFormat(dragMimeType) || event->mimeData()->hasUrls()) {
    event->acceptProposedAction();
    return;
  }
  event->ignore();
}

void ExplorerTreeView::dragMoveEvent(QDragMoveEvent* event) {
  const QPoint point = event->position().toPoint();
  const std::optional<QString> target = dropFolderAt(point, event->mimeData());
  model_->setDropTarget(target.value_or(QString()));
  const bool onFiller = !indexAt(point).isValid() && event->mimeData()->hasUrls();
  if (target || onFiller) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void ExplorerTreeView::dragLeaveEvent(QDragLeaveEvent* event) {
  model_->setDropTarget(QString());
  event->accept();
}

void ExplorerTreeView::dropEvent(QDropEvent* event) {
  const QPoint point = event->position().toPoint();
  const QMimeData* data = event->mimeData();
  const std::optional<QString> target = dropFolderAt(point, data);
  model_->setDropTarget(QString());
  if (data->hasFormat(dragMimeType)) {
    if (target) {
      const QStringList items = QString::fromUtf8(data->data(dragMimeType)).split(u'\n', Qt::SkipEmptyParts);
      pane_.run(pane_.moveSelectionToFolder(items, *target));
      event->acceptProposedAction();
    }
    return;
  }
  if (!data->hasUrls()) {
    return;
  }
  QStringList paths;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) {
      paths << url.toLocalFile();
    }
  }
  if (target) {
    pane_.run(pane_.handleFolderDrop(*target, paths));
  } else if (!indexAt(point).isValid()) {
    pane_.run(pane_.handleFolderDrop(pane_.services_.controller().state().activeFolderId, paths));
  } else {
    return;
  }
  event->acceptProposedAction();
}

// ---- the pane --------------------------------------------------------------------------------

NotesPane::NotesPane(ShellServices& services, QWidget* parent)
    : ShellPage(parent), services_(services), ui_(NotesUiState::of(services)) {
  setObjectName(QStringLiteral("notesPane"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(10, 0, 10, 10);
  outer->setSpacing(8);
  auto* topStrip = new QWidget(this);
  topStrip->setFixedHeight(6);
  outer->addWidget(new MacOSTitlebarDoubleClickRegion(QStringLiteral("notes-menu-top-region"), topStrip));

  auto* header = new QWidget(this);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(4, 0, 0, 0);
  headerRow->setSpacing(6);
  title_ = new QLabel(QStringLiteral("目录文件树"), header);
  title_->setObjectName(QStringLiteral("notesPaneTitle"));
  title_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
  setTextStyle(title_, 15, QFont::DemiBold);
  pill_ = new QLabel(header);
  pill_->setObjectName(QStringLiteral("notesSelectionPill"));
  pill_->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 9px; padding: 1px 8px;")
                           .arg(cssColor(kSelectedFill), cssColor(AppColors::seed)));
  pill_->hide();
  auto* actions = new QWidget(header);
  auto* actionsRow = new QHBoxLayout(actions);
  actionsRow->setContentsMargins(0, 0, 0, 0);
  actionsRow->setSpacing(0);
  trashButton_ = headerButton(QStringLiteral("delete"), QStringLiteral("垃圾桶"), actions);
  emptyTrashButton_ =
      headerButton(QStringLiteral("delete_sweep"), QStringLiteral("一键清空"), actions, AppColors::destructive);
  sortButton_ = headerButton(QStringLiteral("sort"), QStringLiteral("排序"), actions);
  refreshButton_ = headerButton(QStringLiteral("refresh"), QStringLiteral("刷新目录"), actions);
  sortButton_->setPopupMode(QToolButton::InstantPopup);
  auto* sortMenu = new QMenu(sortButton_);
  sortMenu->setObjectName(QStringLiteral("notesSortMenu"));
  for (NotesTreeSortMode mode : {NotesTreeSortMode::nameAsc, NotesTreeSortMode::nameDesc,
                                 NotesTreeSortMode::createdAsc, NotesTreeSortMode::createdDesc}) {
    QAction* action = sortMenu->addAction(sortModeText(mode));
    action->setCheckable(true);
    action->setChecked(mode == ui_.sortMode());
    connect(action, &QAction::triggered, this, [this, mode] { setSortMode(mode); });
    sortActions_.push_back(action);
  }
  sortButton_->setMenu(sortMenu);
  for (QToolButton* button : {trashButton_, emptyTrashButton_, sortButton_, refreshButton_}) {
    actionsRow->addWidget(button);
  }
  connect(trashButton_, &QToolButton::clicked, this, [this] { toggleTrashMode(); });
  connect(refreshButton_, &QToolButton::clicked, this, [this] { run(refreshNotesDirectory()); });
  connect(emptyTrashButton_, &QToolButton::clicked, this, [this] { run(emptyTrash()); });
  headerRow->addWidget(title_);
  headerRow->addStretch(1);
  headerRow->addWidget(new MacOSTitlebarExclusionRegion(QStringLiteral("notes-menu-actions"), actions));
  outer->addWidget(new MacOSTitlebarDoubleClickRegion(QStringLiteral("notes-menu-header-region"), header));
  // The pill has a line of its own: beside the title and the buttons it does not fit a pane
  // of the default width.
  auto* pillRow = new QHBoxLayout;
  pillRow->setContentsMargins(4, 0, 0, 0);
  pillRow->addWidget(pill_);
  pillRow->addStretch(1);
  outer->addLayout(pillRow);

  auto* searchBox = new QWidget(this);
  searchHolder_ = new QVBoxLayout(searchBox);
  searchHolder_->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(new MacOSTitlebarExclusionRegion(QStringLiteral("notes-menu-search"), searchBox));

  body_ = new QStackedWidget(this);
  model_ = new ExplorerTreeModel(this);
  tree_ = new ExplorerTreeView(*this, model_, body_);
  body_->addWidget(tree_);
  searchSlot_ = new QWidget(body_);
  searchSlot_->setObjectName(QStringLiteral("notesSearchResultsSlot"));
  auto* slotLayout = new QVBoxLayout(searchSlot_);
  slotLayout->setContentsMargins(0, 0, 0, 0);
  searchView_ = new NotesSearchResultsView(searchSlot_);
  slotLayout->addWidget(searchView_);
  connect(searchView_, &NotesSearchResultsView::resultActivated, this,
          [this](int index) { activateSearchResult(index); });
  body_->addWidget(searchSlot_);

  trashStack_ = new QStackedWidget(body_);
  trashScroll_ = new QScrollArea(trashStack_);
  trashScroll_->setWidgetResizable(true);
  trashScroll_->setFrameShape(QFrame::NoFrame);
  trashScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  trashList_ = new QWidget;
  trashList_->setObjectName(QStringLiteral("notesTrashList"));
  auto* trashLayout = new QVBoxLayout(trashList_);
  trashLayout->setContentsMargins(0, 0, 0, 0);
  trashLayout->setSpacing(6);
  trashLayout->addStretch(1);
  trashScroll_->setWidget(trashList_);
  trashEmpty_ = new QLabel(QStringLiteral("垃圾桶为空。"), trashStack_);
  trashEmpty_->setObjectName(QStringLiteral("notesTrashEmpty"));
  trashEmpty_->setAlignment(Qt::AlignCenter);
  trashEmpty_->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(AppColors::mutedText).name()));
  trashStack_->addWidget(trashScroll_);
  trashStack_->addWidget(trashEmpty_);
  body_->addWidget(trashStack_);
  outer->addWidget(body_, 1);

  connect(&services_, &ShellServices::searchQueryChanged, this, [this] { onSearchQueryChanged(); });
  connect(&ui_, &NotesUiState::changed, this, [this] { rebuild(); });
}

void NotesPane::showEvent(QShowEvent* event) {
  takeSearchField();
  ShellPage::showEvent(event);
}

void NotesPane::takeSearchField() {
  QLineEdit* field = services_.searchField();
  if (!field || field->parentWidget() == searchHolder_->parentWidget()) {
    return;
  }
  searchHolder_->addWidget(field);
  field->setPlaceholderText(QStringLiteral("搜索目录/文件/正文"));
  field->setAccessibleName(QStringLiteral("搜索目录/文件/正文"));
  if (!field->property("notesSearchKeys").toBool()) {
    // The field is shared: the filter acts only while the field sits in this pane.
    field->installEventFilter(this);
    field->setProperty("notesSearchKeys", true);
  }
  if (!field->property("notesSearchIcon").toBool()) {
    field->addAction(glyphIcon(QStringLiteral("search"), QColor::fromRgba(AppColors::mutedText), 18),
                     QLineEdit::LeadingPosition);
    field->setProperty("notesSearchIcon", true);
  }
  field->show();
}

void NotesPane::sync(const WorkspaceState&) {
  takeSearchField();
  rebuild();
}

void NotesPane::rebuild() {
  if (rebuilding_) {
    rebuildAgain_ = true;
    return;
  }
  rebuilding_ = true;
  do {
    rebuildAgain_ = false;
    rebuildOnce();
  } while (rebuildAgain_);
  rebuilding_ = false;
}

void NotesPane::rebuildOnce() {
  const WorkspaceState& state = services_.controller().state();
  const bool trash = ui_.trashMode();
  selection_.seedFromActive(state);
  if (trash) {
    syncTrashSelection();
  }
  title_->setText(trash ? QStringLiteral("垃圾桶") : QStringLiteral("目录文件树"));
  const int count = trash ? trash_.selection.size() : selection_.size();
  pill_->setVisible(count > 1);
  pill_->setText(QStringLiteral("已选 ") + QString::number(count) + QStringLiteral(" 项"));
  const QString tip = trash ? QStringLiteral("返回目录树") : QStringLiteral("垃圾桶");
  trashButton_->setToolTip(tip);
  trashButton_->setAccessibleName(tip);
  trashButton_->setIcon(glyphIcon(trash ? QStringLiteral("arrow_back") : QStringLiteral("delete"),
                                  QColor::fromRgba(AppColors::iconDark), 20));
  emptyTrashButton_->setVisible(trash);
  emptyTrashButton_->setEnabled(!listItems(state.trashFolders).empty() || !listItems(state.trashNotes).empty());
  sortButton_->setVisible(!trash);
  if (trash) {
    rebuildTrashList();
    body_->setCurrentWidget(trashStack_);
    return;
  }
  if (!services_.searchQuery().isEmpty()) {
    const bool recompute = !searchComputed_ || searchedNotes_ != state.notes || searchedFolders_ != state.folders ||
                           searchedQuery_ != services_.searchQuery() || searchedMode_ != ui_.sortMode();
    if (recompute) {
      searchView_->show(searchResults(), services_.searchQuery(), searchSelectedIndex_);
    } else {
      searchView_->setSelectedIndex(searchSelectedIndex_);
    }
    body_->setCurrentWidget(searchSlot_);
    return;
  }
  const QStringList& ids = selection_.ids();
  model_->show(state, ui_.sortMode(), QSet<QString>(ids.begin(), ids.end()));
  body_->setCurrentWidget(tree_);
}

NotesTreeSortMode NotesPane::sortMode() const { return ui_.sortMode(); }

void NotesPane::setSortMode(NotesTreeSortMode mode) {
  for (QAction* action : sortActions_) {
    action->setChecked(action->text() == sortModeText(mode));
  }
  // The pane and the folder overview follow the change.
  ui_.setSortMode(mode);
  rebuild();
}

void NotesPane::toggleTrashMode() {
  services_.flushNoteDraft();
  services_.searchField()->clear();
  // The page follows the mode through the shared UI state.
  ui_.setTrashMode(!ui_.trashMode());
}

const NotesSearchResults& NotesPane::searchResults() {
  const WorkspaceState& state = services_.controller().state();
  const QString& query = services_.searchQuery();
  if (searchComputed_ && searchedNotes_ == state.notes && searchedFolders_ == state.folders &&
      searchedQuery_ == query && searchedMode_ == ui_.sortMode()) {
    return searchResults_;
  }
  searchResults_ = notesSearchResults(state, query, ui_.sortMode(), &searchCache_);
  searchedNotes_ = state.notes;
  searchedFolders_ = state.folders;
  searchedQuery_ = query;
  searchedMode_ = ui_.sortMode();
  searchComputed_ = true;
  return searchResults_;
}

void NotesPane::onSearchQueryChanged() {
  searchSelectedIndex_ = 0;
  rebuild();
  if (!services_.searchQuery().isEmpty() && !ui_.trashMode()) {
    searchView_->ensureSelectionVisible();
  }
}

void NotesPane::activateSearchResult(int index) {
  const NotesSearchResults& results = searchResults();
  if (index < 0 || index >= results.size()) {
    return;
  }
  const NotesSearchResult result = results.at(index);
  if (result.kind == NotesSearchResultKind::folder) {
    activateFolder(result.id);
  } else {
    activateNote(result.id);
  }
}

bool NotesPane::eventFilter(QObject* watched, QEvent* event) {
  QLineEdit* field = services_.searchField();
  if (watched == field && event->type() == QEvent::KeyPress && field->parentWidget() == searchHolder_->parentWidget()) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (!key->isAutoRepeat() && handleSearchKey(key->key())) {
      return true;
    }
  }
  return ShellPage::eventFilter(watched, event);
}

bool NotesPane::handleSearchKey(int key) {
  if (ui_.trashMode() || services_.searchQuery().isEmpty()) {
    return false;
  }
  if (key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_Return && key != Qt::Key_Enter &&
      key != Qt::Key_Escape) {
    return false;
  }
  const int count = searchResults().size();
  if (count == 0) {
    return false;
  }
  if (key == Qt::Key_Up || key == Qt::Key_Down) {
    searchSelectedIndex_ = movedSearchIndex(searchSelectedIndex_, key == Qt::Key_Down ? 1 : -1, count);
    rebuild();
    searchView_->ensureSelectionVisible();
  } else if (key == Qt::Key_Escape) {
    services_.searchField()->clear();
  } else if (const std::optional<int> index = searchIndexToOpen(searchSelectedIndex_, count)) {
    // The list may have shrunk under an index kept from a longer one: the last row opens.
    activateSearchResult(*index);
  }
  return true;
}

void NotesPane::activateNote(const QString& noteId) {
  services_.flushNoteDraft();
  NotesActions(services_.controller()).toggleNote(noteId);
}

void NotesPane::activateFolder(const QString& folderId) {
  services_.flushNoteDraft();
  NotesActions(services_.controller()).setActiveFolder(folderId);
}

void NotesPane::clickRow(int row, Qt::KeyboardModifiers modifiers) {
  if (row < 0 || row >= int(model_->rows().size())) {
    return;
  }
  const ExplorerRow clicked = model_->rows()[size_t(row)];
  const QString item = clicked.itemId();
  if (modifiers & Qt::ShiftModifier) {
    selection_.selectRange(visibleExplorerItemIds(model_->rows()), item);
  } else if (modifiers & Qt::ControlModifier) {
    selection_.toggle(item);
  } else {
    selection_.setSingle(item);
  }
  if (clicked.kind == ExplorerRowKind::note) {
    activateNote(clicked.id);
  } else {
    activateFolder(clicked.id);
  }
  rebuild();
}

void NotesPane::clearExplorerSelection() {
  if (selection_.clear()) {
    rebuild();
  }
}

void NotesPane::run(QCoro::Task<void>&& task, QString failureToast) {
  QPointer<NotesPane> self(this);
  startDetached([](QCoro::Task<void> inner, QPointer<NotesPane> pane, QString toast) -> QCoro::Task<void> {
    try {
      co_await std::move(inner);
    } catch (...) {
      // The pane stays usable; the log keeps what went wrong.
      DiagnosticLog::error(QStringLiteral("notes.pane"), std::current_exception());
      if (pane && !toast.isEmpty()) {
        pane->services_.showPlanMessage(toast);
      }
    }
  }(std::move(task), self, std::move(failureToast)));
}

void NotesPane::showRowMenu(int row, const QPoint& globalPosition) {
  const ExplorerRow& clicked = model_->rows()[size_t(row)];
  if (clicked.kind == ExplorerRowKind::root) {
    showBackgroundMenu(globalPosition);
    return;
  }
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("notesRowMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<NotesPane> self(this);
  if (const NoteEntry* found = model_->noteAt(row)) {
    const NoteEntry note = *found;
    connect(menu->addAction(QStringLiteral("重命名")), &QAction::triggered, this,
            [this, note] { run(promptRenameNote(services_, this, note)); });
    connect(menu->addAction(QStringLiteral("删除")), &QAction::triggered, this,
            [this, note] { run(confirmDeleteNote(services_, this, note)); });
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("打开所在位置")), &QAction::triggered, this, [this, note] {
      run(services_.revealPathInSystem(services_.controller().state().storage.path + u'/' + note.id));
    });
  } else if (const NoteFolder* found = model_->folderAt(row)) {
    const NoteFolder folder = *found;
    connect(menu->addAction(QStringLiteral("新建笔记")), &QAction::triggered, this,
            [this, folder] { run(promptCreateNote(services_, this, folder.id)); });
    connect(menu->addAction(QStringLiteral("新建目录")), &QAction::triggered, this,
            [this, folder] { run(promptCreateFolder(services_, this, folder.id)); });
    connect(menu->addAction(QStringLiteral("粘贴文件")), &QAction::triggered, this,
            [this, folder] { run(pasteClipboardIntoFolder(folder.id)); });
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("打开所在位置")), &QAction::triggered, this, [this, folder] {
      run(services_.openPathInSystem(services_.controller().state().storage.path + u'/' + folder.id));
    });
    connect(menu->addAction(QStringLiteral("重命名")), &QAction::triggered, this,
            [this, folder] { run(promptRenameFolder(services_, this, folder)); });
    connect(menu->addAction(QStringLiteral("删除")), &QAction::triggered, this,
            [this, folder] { run(confirmDeleteFolder(services_, this, folder)); });
  }
  popupMenuAtPointer(menu, this, globalPosition);
}

void NotesPane::showBackgroundMenu(const QPoint& globalPosition) {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("notesBackgroundMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  connect(menu->addAction(QStringLiteral("新建笔记")), &QAction::triggered, this,
          [this] { run(promptCreateNote(services_, this, kNotesRootId)); });
  connect(menu->addAction(QStringLiteral("新建目录")), &QAction::triggered, this,
          [this] { run(promptCreateFolder(services_, this, std::nullopt)); });
  connect(menu->addAction(QStringLiteral("粘贴文件")), &QAction::triggered, this,
          [this] { run(pasteClipboardIntoFolder(kNotesRootId)); });
  popupMenuAtPointer(menu, this, globalPosition);
}

void NotesPane::contextMenuEvent(QContextMenuEvent* event) {
  // Strips between the header, the field and the body.
  showBackgroundMenu(event->globalPos());
  event->accept();
}

// ---- file operations -------------------------------------------------------------------------

QCoro::Task<void> NotesPane::refreshNotesDirectory() {
  services_.flushNoteDraft();
  auto refreshing = NotesActions(services_.controller()).refreshNotes();
  co_await std::move(refreshing);
}

QCoro::Task<void> NotesPane::handleFolderDrop(QString folderId, QStringList items) {
  QPointer<NotesPane> self(this);
  NotesActions notes = NotesActions(services_.controller());
  const QString target = folderId.trimmed().isEmpty() ? kNotesRootId : folderId;
  int imported = 0;
  for (const QString& item : items) {
    const QString path = item.trimmed();
    if (path.isEmpty()) {
      continue;
    }
    const QFileInfo info(path);
    if (info.isDir()) {
      auto importing = notes.importDirectoryIntoFolder(target, path);
      const std::optional<QString> copied = co_await std::move(importing);
      imported += copied ? 1 : 0;
    } else if (info.exists()) {
      auto importing = notes.importFileIntoFolder(target, path);
      co_await std::move(importing);
      ++imported;
    }
    if (!self) {
      co_return;
    }
  }
  if (imported > 0) {
    auto refreshing = notes.refreshNotes();
    co_await std::move(refreshing);
  } else {
    services_.showPlanMessage(QStringLiteral("当前拖拽内容里没有可导入的文件或目录。"));
  }
}

QCoro::Task<void> NotesPane::pasteClipboardIntoFolder(QString folderId) {
  QPointer<NotesPane> self(this);
  ShellServices& services = services_;
  NotesActions notes = NotesActions(services_.controller());
  const std::optional<NotesEditorClipboardSnapshot> snapshot = notesEditorReadDesktopClipboardSnapshot();
  if (!snapshot) {
    services.showPlanMessage(QStringLiteral("剪贴板里没有可粘贴的文件。"));
    co_return;
  }
  bool pasted = false;
  const QString html = snapshot->html.value_or(QString()).trimmed();
  const std::optional<QString> source = html.isEmpty() ? std::nullopt : notesEditorExtractFirstHtmlImageSource(html);
  if (source) {
    // The guarded resolver keeps only bytes that decode as an image, so a pasted page cannot
    // make the folder copy an arbitrary local file.
    auto resolving = notesEditorResolveImageBytesFromSource(*source);
    const std::optional<QByteArray> bytes = co_await std::move(resolving);
    if (bytes && !bytes->isEmpty()) {
      auto importing = notes.importClipboardImageIntoFolder(folderId.isEmpty() ? kNotesRootId : folderId, *bytes);
      co_await std::move(importing);
      pasted = true;
    }
  }
  if (!self) {
    co_return;
  }
  if (pasted) {
    auto refreshing = notes.refreshNotes();
    co_await std::move(refreshing);
  } else {
    // Plain text is never pasted as a file.
    services.showPlanMessage(QStringLiteral("当前剪贴板内容无法作为文件粘贴到目录。"));
  }
}

QCoro::Task<void> NotesPane::moveSelectionToFolder(QStringList itemIds, QString targetFolderId) {
  QPointer<NotesPane> self(this);
  NotesActions notes = NotesActions(services_.controller());
  QStringList folderIds;
  QStringList noteIds;
  for (const QString& item : itemIds) {
    if (item.startsWith(QStringLiteral("folder:"))) {
      folderIds << item.mid(7);
    } else if (item.startsWith(QStringLiteral("note:"))) {
      noteIds << item.mid(5);
    }
  }
  std::exception_ptr failure;
  try {
    for (const QString& folderId : folderIds) {
      auto moving = notes.moveFolderOnDisk(folderId, targetFolderId);
      co_await std::move(moving);
    }
    if (!noteIds.isEmpty()) {
      auto moving = notes.moveNotesToFolder(noteIds, targetFolderId);
      co_await std::move(moving);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!folderIds.isEmpty() || !noteIds.isEmpty()) {
    // After a failed move too: the tree shows what is on disk now.
    try {
      auto refreshing = notes.refreshNotes();
      co_await std::move(refreshing);
    } catch (...) {
      failure = failure ? failure : std::current_exception();
    }
  }
  if (self) {
    self->selection_.clear();
    self->rebuild();
  }
  if (failure) {
    std::rethrow_exception(failure);
  }
}

// ---- the trash -------------------------------------------------------------------------------

void NotesPane::syncTrashSelection() {
  const WorkspaceState& state = services_.controller().state();
  // The page selects items inside a trash folder through the shared state: its choice
  // becomes the focus here.
  const QString chosen = !ui_.activeTrashNoteId().isEmpty()     ? explorerNoteItemId(ui_.activeTrashNoteId())
                         : !ui_.activeTrashFolderId().isEmpty() ? explorerFolderItemId(ui_.activeTrashFolderId())
                                                                 : QString();
  if (!chosen.isEmpty() && chosen != trash_.focus.value_or(QString()) && trashItemExists(state, chosen)) {
    trash_.focus = chosen;
  }
  trash_.sync(state);
  const QString noteId = trash_.focusedNoteId();
  // The page shows the focused trash note; the change comes back here as a rebuild.
  ui_.setActiveTrashItem(noteId, trash_.focusedFolderId());
}

QWidget* NotesPane::trashRow(const QString& itemId) const {
  for (QWidget* row : trashList_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (row->property("trashItemId").toString() == itemId) {
      return row;
    }
  }
  return nullptr;
}

void NotesPane::rebuildTrashList() {
  const WorkspaceState& state = services_.controller().state();
  const std::vector<NoteFolder> folders = listedTrashFolders(state);
  const std::vector<NoteEntry> notes = listedTrashNotes(state);
  trashStack_->setCurrentWidget(folders.empty() && notes.empty() ? static_cast<QWidget*>(trashEmpty_)
                                                                  : static_cast<QWidget*>(trashScroll_));
  if (drawnTrashFolders_ == state.trashFolders && drawnTrashNotes_ == state.trashNotes &&
      drawnTrashSelection_ == trash_.selection.ids()) {
    return;
  }
  drawnTrashFolders_ = state.trashFolders;
  drawnTrashNotes_ = state.trashNotes;
  drawnTrashSelection_ = trash_.selection.ids();
  auto* layout = static_cast<QVBoxLayout*>(trashList_->layout());
  for (QWidget* row : trashList_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    delete row;
  }
  int position = 0;
  auto addRow = [&](const QString& itemId, const QString& icon, QRgb colour, const QString& name,
                    const QString& subtitle) {
    const bool selected = trash_.selection.contains(itemId);
    auto* row = new TrashRow(trashList_);
    row->setProperty("trashItemId", itemId);
    row->setAccessibleName(name);
    row->setObjectName(QStringLiteral("notesTrashRow"));
    row->setStyleSheet(QStringLiteral("#notesTrashRow { background: %1; border: 1px solid %2; border-radius: 8px; }")
                           .arg(selected ? QColor::fromRgba(kSelectedFill).name() : QStringLiteral("white"),
                                QColor::fromRgba(kTrashBorder).name()));
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(10, 6, 4, 6);
    auto* iconLabel = new QLabel(row);
    iconLabel->setPixmap(glyphIcon(icon, QColor::fromRgba(selected ? colour : kGrey), 20).pixmap(20, 20));
    rowLayout->addWidget(iconLabel);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(name, row);
    title->setTextFormat(Qt::PlainText);
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setTextStyle(title, 13, QFont::Bold);
    auto* sub = new QLabel(subtitle, row);
    sub->setTextFormat(Qt::PlainText);
    sub->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    sub->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(QColor::fromRgba(AppColors::mutedText).name()));
    texts->addWidget(title);
    texts->addWidget(sub);
    rowLayout->addLayout(texts, 1);
    auto* more = headerButton(QStringLiteral("more_horiz"), QStringLiteral("更多操作"), row);
    connect(more, &QToolButton::clicked, this, [this, itemId, more] { showTrashItemMenu(itemId, more); });
    rowLayout->addWidget(more);
    row->onClick = [this, itemId](Qt::KeyboardModifiers modifiers) { clickTrashItem(itemId, modifiers); };
    layout->insertWidget(position++, row);
  };
  for (const NoteFolder& folder : folders) {
    addRow(explorerFolderItemId(folder.id), QStringLiteral("folder_delete"), kBlue, folder.name,
           QStringLiteral("目录 / 删除于 ") + folder.trashedAt);
  }
  for (const NoteEntry& note : notes) {
    const KindLook look = kindLook(note.kind);
    addRow(explorerNoteItemId(note.id), look.icon, look.colour, noteTitleLabel(note.title),
           look.label + QStringLiteral(" / 删除于 ") + note.trashedAt);
  }
}

void NotesPane::clickTrashItem(const QString& itemId, Qt::KeyboardModifiers modifiers) {
  const QStringList visible = visibleTrashItemIds(services_.controller().state());
  if (modifiers & Qt::ShiftModifier) {
    trash_.selectRange(visible, itemId);
  } else if (modifiers & Qt::ControlModifier) {
    trash_.toggle(visible, itemId);
  } else {
    trash_.setSingle(itemId);
  }
  ui_.setActiveTrashItem(trash_.focusedNoteId(), trash_.focusedFolderId());
  rebuild();
}

void NotesPane::showTrashItemMenu(const QString& itemId, QWidget* anchor) {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("notesTrashMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  connect(menu->addAction(QStringLiteral("恢复")), &QAction::triggered, this,
          [this, itemId] { run(restoreTrashItem(itemId)); });
  connect(menu->addAction(QStringLiteral("彻底删除")), &QAction::triggered, this,
          [this, itemId] { run(purgeTrashItem(itemId)); });
  popupMenuAtPointer(menu, this, anchor->mapToGlobal(QPoint(0, anchor->height())));
}

QCoro::Task<void> NotesPane::restoreTrashItem(QString itemId) {
  QPointer<NotesPane> self(this);
  NotesActions notes = NotesActions(services_.controller());
  if (itemId.startsWith(QStringLiteral("folder:"))) {
    auto restoring = notes.restoreTrashFolder(itemId.mid(7));
    co_await std::move(restoring);
  } else {
    auto restoring = notes.restoreTrashNote(itemId.mid(5));
    co_await std::move(restoring);
  }
  if (self) {
    self->rebuild();
  }
}

QCoro::Task<void> NotesPane::purgeTrashItem(QString itemId) {
  QPointer<NotesPane> self(this);
  const WorkspaceState state = services_.controller().state();
  const bool folder = itemId.startsWith(QStringLiteral("folder:"));
  QString label;
  if (folder) {
    for (const NoteFolder& f : listItems(state.trashFolders)) {
      if (f.id == itemId.mid(7)) {
        label = f.name;
      }
    }
  } else {
    for (const NoteEntry& n : listItems(state.trashNotes)) {
      if (n.id == itemId.mid(5)) {
        label = noteTitleLabel(n.title);
      }
    }
  }
  auto asking = confirmDestructive(this, folder ? QStringLiteral("彻底删除目录") : QStringLiteral("彻底删除文件"),
                                   QStringLiteral("彻底删除“") + label + QStringLiteral("”？删除后无法恢复。"),
                                   QStringLiteral("彻底删除"));
  if (!co_await std::move(asking) || !self) {
    co_return;
  }
  NotesActions notes = NotesActions(services_.controller());
  if (folder) {
    auto purging = notes.permanentlyDeleteTrashFolder(itemId.mid(7));
    co_await std::move(purging);
  } else {
    auto purging = notes.permanentlyDeleteTrashNote(itemId.mid(5));
    co_await std::move(purging);
  }
  if (self) {
    self->rebuild();
  }
}

QCoro::Task<void> NotesPane::emptyTrash() {
  QPointer<NotesPane> self(this);
  const WorkspaceState& state = services_.controller().state();
  const QString message = QStringLiteral("彻底删除垃圾桶中的 ") + QString::number(listItems(state.trashFolders).size()) +
                          QStringLiteral(" 个目录和") + QString::number(listItems(state.trashNotes).size()) +
                          QStringLiteral(" 个文件？目录内的内容也会一并删除，且无法恢复。");
  auto asking = confirmDestructive(this, QStringLiteral("清空垃圾桶"), message, QStringLiteral("一键清空"));
  if (!co_await std::move(asking) || !self) {
    co_return;
  }
  auto emptying = NotesActions(services_.controller()).emptyTrash();
  co_await std::move(emptying);
  if (self) {
    self->rebuild();
    self->services_.showPlanMessage(QStringLiteral("垃圾桶已清空。"));
  }
}

// ---- quick create ----------------------------------------------------------------------------

namespace {

QString noteTileSubtitle(const WorkspaceState& state) {
  const QString folder = activeFolderOrRoot(state);
  return folder == kNotesRootId ? QStringLiteral("全部笔记") : folderPathLabel(state, folder);
}

QString folderTileSubtitle(const WorkspaceState& state) {
  const QString folder = activeFolderOrRoot(state);
  return folder == kNotesRootId ? QStringLiteral("根目录下") : folderPathLabel(state, folder);
}

const QuickCreateRegistration noteTile(
    QuickCreateTile::note, {noteTileSubtitle, [](ShellServices& services, QWidget* page) -> QCoro::Task<void> {
                              return promptCreateNote(services, page, activeFolderOrRoot(services.controller().state()));
                            }});
const QuickCreateRegistration folderTile(
    QuickCreateTile::folder, {folderTileSubtitle, [](ShellServices& services, QWidget* page) -> QCoro::Task<void> {
                                const QString folder = activeFolderOrRoot(services.controller().state());
                                return promptCreateFolder(services, page,
                                                          folder == kNotesRootId ? std::nullopt
                                                                                 : std::optional<QString>(folder));
                              }});

}  // namespace

/*
 * Turns mouse, keyboard and drag input on the tree into calls on NotesPane, which carries out the
 * action. A press only records the row and position; the release then becomes a click or a chevron
 * toggle, unless enough movement has turned the press into a drag. Row drags carry item ids in a
 * private MIME format, and dropFolderAt() decides for both the hover highlight and the final drop
 * where they may land.
 */
#include "features/notes/presentation/notes_tree_view.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "features/notes/domain/explorer_tree_rows.h"
#include "features/notes/presentation/notes_pane.h"
#include "features/notes/presentation/notes_tree_delegate.h"
#include "features/notes/presentation/notes_tree_model.h"

ExplorerTreeView::ExplorerTreeView(NotesPane& pane, ExplorerTreeModel* model, QWidget* parent)
    : QListView(parent), pane_(pane), model_(model) {
  setObjectName(QStringLiteral("notesExplorerTree"));
  setAccessibleName(QStringLiteral("目录文件树"));
  setModel(model);
  // The view does not take ownership of a delegate, so the parent given here is what deletes it.
  setItemDelegate(new ExplorerTreeDelegate(model, this));
  setUniformItemSizes(true);
  // Qt's own selection stays off because the selected items are kept outside the view and painted
  // by the delegate.
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFrameShape(QFrame::NoFrame);
  setMouseTracking(false);
  setAcceptDrops(true);
  // The delegate frames the target row instead, as drops go into a row and not between two.
  setDropIndicatorShown(false);
  viewport()->setAcceptDrops(true);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setStyleRole(this, QStringLiteral("clearList"));
}

bool ExplorerTreeView::onChevron(const QModelIndex& index, const QPoint& point) const {
  if (!index.isValid()) {
    return false;
  }
  const ExplorerRow& row = model_->rows()[size_t(index.row())];
  const int x = point.x() - visualRect(index).left() - row.contentIndent();
  // The chevron is drawn from 0 to 18, and the test allows about 2 pixels more on each side: -2
  // and 19 hit, 20 does not.
  return row.kind == ExplorerRowKind::folder && x >= -2 && x < 20;
}

void ExplorerTreeView::mousePressEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  pressedRow_ = -1;
  dragging_ = false;
  // Other buttons leave pressedRow_ at -1, so their release is not taken for a click; menus come
  // through contextMenuEvent().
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
  // Small jitters still count as a click. With a start distance of 10, a move by (4, 5) adds up to
  // 9 and is ignored, while (6, 5) gives 11 and starts the drag.
  if ((event->position().toPoint() - pressPosition_).manhattanLength() < QApplication::startDragDistance()) {
    return;
  }
  // The root cannot be dragged, but pressedRow_ is kept, so releasing the button still clicks it.
  if (model_->rows()[size_t(pressedRow_)].kind == ExplorerRowKind::root) {
    return;
  }
  dragging_ = true;
  // This blocks until the drag ends. dragging_ is set before it and stays set until the next
  // press.
  startRowDrag(pressedRow_);
  pressedRow_ = -1;
}

void ExplorerTreeView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || pressedRow_ < 0 || dragging_) {
    pressedRow_ = -1;
    return;
  }
  // The row is copied and the field cleared before the pane is called, so the press is already
  // finished when the pane reacts.
  const int row = pressedRow_;
  pressedRow_ = -1;
  const QModelIndex index = model_->index(row);
  // The place of the press decides, not that of the release. A chevron hit only toggles the folder
  // and does not click the row.
  if (onChevron(index, pressPosition_)) {
    pane_.toggleFolder(model_->rows()[size_t(row)].id);
    return;
  }
  pane_.clickRow(row, event->modifiers());
}

// Qt sends this event in place of the second press, so without forwarding it the second of two
// quick clicks would be lost.
void ExplorerTreeView::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void ExplorerTreeView::keyPressEvent(QKeyEvent* event) {
  // Shift is not in this list, so Shift with Return still clicks the row, though without a
  // modifier.
  if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
    QListView::keyPressEvent(event);
    return;
  }
  switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
      pane_.moveKeyboardRow(event->key() == Qt::Key_Down ? 1 : -1);
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      pane_.clickRow(pane_.keyboardRow(), Qt::NoModifier);
      break;
    case Qt::Key_F2:
      pane_.renameRow(pane_.keyboardRow());
      break;
    case Qt::Key_Delete:
      pane_.deleteRow(pane_.keyboardRow());
      break;
    default:
      QListView::keyPressEvent(event);
      return;
  }
  event->accept();
}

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
  const QStringList items = normalizedDraggedSelection(model_->state(), pane_.explorerSelection().ids(), itemId);
  auto* data = new QMimeData;
  // Ids are separated by line breaks, so an id must not contain one; dropFolderAt() and
  // dropEvent() split the text the same way.
  data->setData(dragMimeType, items.join(u'\n').toUtf8());

  // The card that follows the pointer.
  QString label;
  QString icon = QStringLiteral("folder");
  QRgb colour = AppColors::seed;
  if (const NoteEntry* note = model_->noteAt(row)) {
    const NoteKindLook look = noteKindLook(note->kind);
    icon = look.icon;
    colour = look.colour;
    label = noteTitleLabel(note->title);
  } else if (const NoteFolder* folder = model_->folderAt(row)) {
    label = folder->name;
  }
  // Several items show their count, with the icon of the row that was grabbed.
  if (items.size() >= 2) {
    label = QStringLiteral("已选择 ") + QString::number(items.size()) + QStringLiteral(" 项");
  }
  const QFontMetrics metrics(font());
  // A label of 100 pixels gives a card of 148; one of 300 is held at 260 and elided to 218, the
  // width less 42.
  const int width = std::min(260, metrics.horizontalAdvance(label) + 48);
  // The pixmap is sized in device pixels, and the ratio set on it lets the drawing below use
  // logical ones.
  QPixmap card(width * devicePixelRatio(), 36 * devicePixelRatio());
  card.setDevicePixelRatio(devicePixelRatio());
  card.fill(Qt::transparent);
  {
    // The inner scope ends the painter before the pixmap is handed to the drag.
    QPainter painter(&card);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgba(AppColors::cardBorder), 1));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(0.5, 0.5, width - 1, 35), 8, 8);
    drawNoteGlyph(&painter, icon, colour, 18, QPoint(10, 9));
    painter.setPen(QColor::fromRgba(AppColors::text));
    painter.drawText(QRect(34, 0, width - 42, 36), Qt::AlignVCenter,
                     metrics.elidedText(label, Qt::ElideRight, width - 42));
  }
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  drag->setPixmap(card);
  // Keeps the card under the pointer where the row was grabbed, but never beyond its right edge:
  // 400 pixels into the row on a 148-pixel card becomes 147.
  drag->setHotSpot(QPoint(std::min(width - 1, pressPosition_.x() - visualRect(model_->index(row)).left()), 18));
  drag->exec(Qt::MoveAction);
  // Clears the highlight however the drag ended, including when it was cancelled.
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
  // The private format is tested before URLs, so a row drag is judged only by the selection rules.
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
  // Only the format is checked here; each later move decides whether the position is allowed.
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
  // Files may also be dropped on the filler, where no row can be highlighted. Dragged rows may
  // not.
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
      pane_.dropItemsOnFolder(items, *target);
      event->acceptProposedAction();
    }
    // A row drag ends here even without a target, so it is never handled as a file drop.
    return;
  }
  if (!data->hasUrls()) {
    return;
  }
  QStringList paths;
  for (const QUrl& url : data->urls()) {
    // URLs that are not local files are skipped, so the list of paths can be shorter than the list
    // of URLs, or empty.
    if (url.isLocalFile()) {
      paths << url.toLocalFile();
    }
  }
  if (target) {
    pane_.dropPathsOnFolder(*target, paths);
  } else if (!indexAt(point).isValid()) {
    // On the filler, files go to the active folder. Over a note or the root row the drop is left
    // unaccepted.
    pane_.dropPathsOnFolder(pane_.activeFolderId(), paths);
  } else {
    return;
  }
  event->acceptProposedAction();
}

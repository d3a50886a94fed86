/*
 * Feeds one section's prepared rows to a table view and paints its action cell. The headers come
 * from the shape given at construction, and setRows() later replaces the rows as a whole; the
 * model never edits them. The delegate reads its text through the model's DisplayRole, so the row
 * data alone decides whether a menu symbol or a text button appears.
 */
#include "features/resources/presentation/resource_table_model.h"

#include <QPainter>

#include "app/shell/app_theme.h"
#include "app/shell/plain_tool_tip.h"

ResourceTableModel::ResourceTableModel(const ResourceTableShape& shape, QObject* parent)
    : QAbstractTableModel(parent), shape_(shape) {}

// A flat table has no children, so a valid parent gets 0; the same holds for the columns.
int ResourceTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int ResourceTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(shape_.headers.size());
}

QVariant ResourceTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= int(rows_.size())) {
    return {};
  }
  const ResourceTableRow& row = rows_[std::size_t(index.row())];
  // A row with fewer texts than there are headers shows blank cells at its end instead of reading
  // past the list.
  const QString cell = index.column() < row.cells.size() ? row.cells[index.column()] : QString();
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return cell;
    case Qt::ToolTipRole:
      if (index.column() == shape_.noteColumn && !row.note.trimmed().isEmpty()) return plainToolTip(row.note);
      // The menu symbol says little by itself, so it gets a worded tooltip, while "释放" is repeated
      // as it stands.
      if (index.column() == actionColumn()) return cell == QStringLiteral("释放") ? cell : QStringLiteral("操作");
      return {};
    case Qt::TextAlignmentRole:
      // The two alignments have different types, one enum value and one set of flags; wrapping
      // both in QVariant gives the conditional a common type.
      return index.column() == actionColumn() ? QVariant(Qt::AlignCenter) : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    default:
      return {};
  }
}

QVariant ResourceTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) &&
      section < shape_.headers.size()) {
    return shape_.headers[section];
  }
  return QAbstractTableModel::headerData(section, orientation, role);
}

void ResourceTableModel::setRows(std::vector<ResourceTableRow> rows) {
  // A full reset makes attached views drop their selection and their indexes, which is why the
  // page skips the call when nothing it draws has changed.
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

// An empty text stands for a row outside the table, and the page takes it as nothing to act on.
QString ResourceTableModel::idAt(int row) const {
  return row >= 0 && row < int(rows_.size()) ? rows_[std::size_t(row)].id : QString();
}

// The base class is not called, so the button is all this delegate draws in the cell.
void ResourceActionCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
  const QString text = index.data(Qt::DisplayRole).toString();
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  const QFontMetrics metrics(option.font);
  // Text 40 pixels wide gives a 60 pixel box; a narrow symbol of 5 would give 25 and is raised to
  // 28.
  const int width = std::max(28, metrics.horizontalAdvance(text) + 20);
  const QRect box(option.rect.center().x() - width / 2, option.rect.center().y() - 13, width, 26);
  const bool hovered = option.state & QStyle::State_MouseOver;
  painter->setPen(Qt::NoPen);
  painter->setBrush(QColor::fromRgba(hovered ? AppColors::accentContainer : AppColors::idleFill));
  painter->drawRoundedRect(box, 7, 7);
  // The menu symbol is a single character and gets the icon colour; longer text such as "释放" gets
  // the accent colour.
  painter->setPen(QColor::fromRgba(text.size() > 1 ? AppColors::onAccentContainer : AppColors::iconDark));
  QFont font = option.font;
  font.setBold(true);
  painter->setFont(font);
  painter->drawText(box, Qt::AlignCenter, text);
  painter->restore();
}

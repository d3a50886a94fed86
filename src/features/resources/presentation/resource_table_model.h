#pragma once

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <vector>

#include "features/resources/presentation/resource_table_rows.h"

// The rows of one section's table. The last column is the row's action cell.
class ResourceTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit ResourceTableModel(const ResourceTableShape& shape, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  void setRows(std::vector<ResourceTableRow> rows);
  const std::vector<ResourceTableRow>& rows() const { return rows_; }
  QString idAt(int row) const;
  int actionColumn() const { return int(shape_.headers.size()) - 1; }

 private:
  ResourceTableShape shape_;
  std::vector<ResourceTableRow> rows_;
};

// Draws the action cell as a small button: "⋯" for a row menu, or a text button ("释放").
class ResourceActionCellDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

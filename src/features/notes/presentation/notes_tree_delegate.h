#pragma once

#include <QRgb>
#include <QString>
#include <QStyledItemDelegate>

#include "app/shell/app_theme.h"
#include "model/notes/note_entry.h"

class ExplorerTreeModel;
class QPainter;
class QToolButton;

// How a kind of note shows in the tree, the trash and a drag: its icon, colour and name.
struct NoteKindLook {
  QString icon;
  QRgb colour;
  QString label;
};
NoteKindLook noteKindLook(NoteEntryKind kind);

void drawNoteGlyph(QPainter* painter, const QString& name, QRgb colour, int size, const QPoint& topLeft);

// A flat icon button of the pane's header and of the trash rows; its tooltip is its name.
QToolButton* notesIconButton(const QString& icon, const QString& tip, QWidget* parent,
                             QRgb colour = AppColors::iconDark);

// Paints a tree row: frame, guide lines, chevron, icon, title and star.
class ExplorerTreeDelegate : public QStyledItemDelegate {
 public:
  ExplorerTreeDelegate(ExplorerTreeModel* model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  ExplorerTreeModel* model_;
};

/*
 * Draws the rows of the explorer tree and supplies glyph helpers that the drag card in
 * ExplorerTreeView uses too. paint() reads the row from ExplorerTreeModel, works out whether it is
 * active, selected or a drop target, then layers frame, guide lines, icons and text, moving x to
 * the right past the leading icons. The delegate holds nothing but the model pointer, so a new
 * look reaches the screen through the model's dataChanged or reset signals.
 */
#include "features/notes/presentation/notes_tree_delegate.h"

#include <QPainter>
#include <QToolButton>

#include "app/shell/app_theme.h"
#include "features/notes/presentation/notes_tree_model.h"
#include "features/notes/presentation/notes_tree_view.h"

namespace {

constexpr QRgb kDropFill = AppColors::treeDropFill;
constexpr QRgb kDropBorder = AppColors::treeDropBorder;
constexpr QRgb kActiveFill = AppColors::treeActiveFill;
constexpr QRgb kGuideStrong = AppColors::treeGuideStrong;
constexpr QRgb kGuide = AppColors::treeGuide;

}  // namespace

NoteKindLook noteKindLook(NoteEntryKind kind) {
  switch (kind) {
    case NoteEntryKind::nativeNote:
      return {QStringLiteral("description"), AppColors::seed, QStringLiteral("笔记")};
    case NoteEntryKind::textFile:
      return {QStringLiteral("article"), AppColors::teal, QStringLiteral("文本文件")};
    case NoteEntryKind::binaryFile:
      return {QStringLiteral("insert_drive_file"), AppColors::warmRed, QStringLiteral("文件")};
  }
  // The switch has no default branch, so this return answers for a value outside the enumerators
  // with the look of a native note.
  return {QStringLiteral("description"), AppColors::seed, QStringLiteral("笔记")};
}

void drawNoteGlyph(QPainter* painter, const QString& name, QRgb colour, int size, const QPoint& topLeft) {
  painter->drawPixmap(topLeft, glyphIcon(name, QColor::fromRgba(colour), size).pixmap(size, size));
}

QToolButton* notesIconButton(const QString& icon, const QString& tip, QWidget* parent, QRgb colour) {
  auto* button = new QToolButton(parent);
  button->setAutoRaise(true);
  button->setIcon(glyphIcon(icon, QColor::fromRgba(colour), 20));
  button->setToolTip(tip);
  button->setAccessibleName(tip);
  return button;
}

// The height is the same for every row, which setUniformItemSizes(true) in the view depends on.
QSize ExplorerTreeDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return QSize(option.rect.width(), ExplorerTreeView::rowHeight);
}

void ExplorerTreeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  const ExplorerRow& row = model_->rows()[size_t(index.row())];
  const bool active = model_->isActive(row);
  // The selection is keyed by itemId() but the drop target by the plain row id; mixing the two up
  // would make the lookups miss.
  const bool selected = model_->selected().contains(row.itemId());
  const bool dropTarget = row.kind != ExplorerRowKind::note && model_->dropTarget() == row.id;
  const bool highlighted = active || selected || dropTarget;
  const QRect rect = option.rect;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  if (dropTarget || active || selected) {
    // One fill wins when states overlap: drop target before active, active before selected. A
    // selected row under a drag therefore shows the drop colours, and only a drop target gets a
    // border.
    const QRgb fill = dropTarget ? kDropFill : active ? kActiveFill : AppColors::selectedRowFill;
    painter->setPen(dropTarget ? QPen(QColor::fromRgba(kDropBorder), 1) : Qt::NoPen);
    painter->setBrush(QColor::fromRgba(fill));
    // The half-pixel inset puts the centre of the one-pixel pen on pixel centres, so the border
    // stays sharp and inside the row.
    painter->drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  }
  // Guide lines are drawn without antialiasing to stay one crisp pixel wide; it is switched on
  // again afterwards for the glyphs and text.
  painter->setRenderHint(QPainter::Antialiasing, false);
  painter->setPen(QPen(QColor::fromRgba(highlighted ? kGuideStrong : kGuide), 1));
  for (const QLineF& line : treeGuideLines(row.depth, row.elbowEnd(), row.childStem, rect.height())) {
    painter->drawLine(line.translated(rect.topLeft()));
  }
  painter->setRenderHint(QPainter::Antialiasing);
  int x = rect.left() + row.contentIndent();
  // Centres an 18-pixel icon: in a 32-pixel row it starts 7 pixels below the top.
  const int iconTop = rect.top() + (rect.height() - 18) / 2;
  QFont font = option.font;
  QString text;
  QRgb textColour = AppColors::text;
  if (row.kind == ExplorerRowKind::root) {
    drawNoteGlyph(painter, QStringLiteral("folder_special"), highlighted ? AppColors::seed : AppColors::iconGrey, 18,
                  QPoint(x + 2, iconTop));
    x += 24;
    font.setBold(true);
    text = QStringLiteral("全部笔记");
  } else if (row.kind == ExplorerRowKind::folder) {
    const NoteFolder* folder = model_->folderAt(index.row());
    drawNoteGlyph(painter, row.open ? QStringLiteral("expand_more") : QStringLiteral("chevron_right"),
                  AppColors::iconGrey, 18, QPoint(x, iconTop));
    // The chevron takes 18 pixels and the folder icon 24, so a folder's name starts 42 pixels
    // after contentIndent(). onChevron() in the view depends on the chevron being at the start of
    // that space.
    x += 18;
    drawNoteGlyph(painter, row.open ? QStringLiteral("folder_open") : QStringLiteral("folder"),
                  highlighted ? AppColors::seed : AppColors::iconGrey, 18, QPoint(x, iconTop));
    x += 24;
    font.setWeight(highlighted ? QFont::Bold : QFont::Medium);
    text = folder ? folder->name : QString();
  } else {
    const NoteEntry* note = model_->noteAt(index.row());
    const bool emphasised = active || selected;
    const NoteKindLook look = noteKindLook(note ? note->kind : NoteEntryKind::nativeNote);
    drawNoteGlyph(painter, look.icon, emphasised ? look.colour : AppColors::hintText, 18, QPoint(x, iconTop));
    x += 24;
    font.setBold(emphasised);
    textColour = emphasised ? AppColors::text : AppColors::hintText;
    text = noteTitleLabel(note ? note->title : QString());
    if (note && note->starred) {
      drawNoteGlyph(painter, QStringLiteral("star"), AppColors::amber, 16, QPoint(rect.right() - 22, rect.top() + 8));
    }
  }
  const bool starred =
      row.kind == ExplorerRowKind::note && model_->noteAt(index.row()) && model_->noteAt(index.row())->starred;
  // A starred note gives up 26 pixels on the right instead of 6, because the star starts 22 pixels
  // from the edge; 4 pixels remain between text and star. With x at 60 and right() at 299, the
  // text gets 213 pixels, or 233 without a star.
  const QRect textRect(x, rect.top(), rect.right() - x - (starred ? 26 : 6), rect.height());
  painter->setFont(font);
  painter->setPen(QColor::fromRgba(textColour));
  // Elision measures with the font chosen above, since bold text is wider and would otherwise be
  // cut off at the edge.
  painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                    QFontMetrics(font).elidedText(text, Qt::ElideRight, textRect.width()));
  painter->restore();
}

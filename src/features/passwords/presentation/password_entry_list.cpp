/*
 * Draws password entries as fixed-height cards in a scrolling list and turns presses into signals
 * that carry an entry id. A model holds the rows; a delegate renders each row once into a pixmap
 * and afterwards only copies that picture to the screen. The list connects the model's change
 * signals to the delegate, so outdated pictures are dropped. One geometry function places the
 * parts of a card for painting, hit testing, tooltips and accessibility alike, which keeps them in
 * step. New rows either reset the model or, when the count is unchanged and the scroll position is
 * kept, go in place.
 */
#include "features/passwords/presentation/password_entry_list.h"
#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"

#include <QAbstractListModel>
#include <QHash>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace {

constexpr int kRowHeight = 92;
constexpr int kPadX = 12;
constexpr int kPadY = 10;
constexpr int kMenuButton = 24;
constexpr QRgb kBorder = AppColors::lightBorder;
constexpr QRgb kSelectedBorder = AppColors::brightBlue;
constexpr QRgb kSelectedFill = AppColors::brightSelectedFill;
constexpr QRgb kMuted = AppColors::secondaryText;
constexpr QRgb kChipFill = AppColors::chipFill;
constexpr QRgb kText = AppColors::listText;

const QString kMenuTip = QStringLiteral("条目操作");

class EntryModel : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;

  // The reset signal is also what empties the delegate's pictures, so rows_ must not be swapped
  // without it.
  void setRows(std::vector<PasswordEntryRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
  }
  const std::vector<PasswordEntryRow>& rows() const { return rows_; }
  // As many rows as before: every row keeps its place and height, so the view repaints only
  // the rows that differ (a save changes one entry, and drawing a screen of rows with their
  // text takes several milliseconds).
  void replaceSameCount(std::vector<PasswordEntryRow> rows) {
    // Runs of neighbouring changed rows as first and last row: if rows 2, 3 and 7 differ, this
    // ends as (2, 3) and (7, 7) and two signals go out instead of three.
    std::vector<std::pair<int, int>> changed;
    for (int row = 0; row < int(rows.size()); ++row) {
      // rows_ is indexed unchecked here, so both lists must have the same length; replaceRows
      // tests that before calling.
      if (rows[row] == rows_[row]) {
        continue;
      }
      if (!changed.empty() && changed.back().second == row - 1) {
        changed.back().second = row;
      } else {
        changed.emplace_back(row, row);
      }
    }
    // The comparison needed the old rows, but listeners must find the new ones when the signals
    // below reach them.
    rows_ = std::move(rows);
    for (const auto& [first, last] : changed) {
      Q_EMIT dataChanged(index(first), index(last));
    }
  }

  // A flat list: rows have no children, so a valid parent answers zero.
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(rows_.size()); }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= int(rows_.size())) {
      return {};
    }
    const PasswordEntryRow& row = rows_[index.row()];
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
      return row.title;
    }
    if (role == Qt::AccessibleDescriptionRole) {
      return row.account + QStringLiteral(" · ") + row.healthLabel;
    }
    return {};
  }

 private:
  std::vector<PasswordEntryRow> rows_;
};

// Where the parts of a row go inside its box.
struct RowLayout {
  QRectF box;
  QRectF menu;
  QRectF firstLine;
  QRectF secondLine;
  QRectF chipsLine;
};

RowLayout rowLayout(const QRect& rect) {
  RowLayout layout;
  // Half a pixel inwards, so that the one pixel border, which is centred on the outline, covers
  // whole pixels and stays sharp.
  layout.box = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
  const QRectF inner = layout.box.adjusted(kPadX, kPadY, -kPadX, -kPadY);
  layout.menu = QRectF(inner.right() - kMenuButton, inner.top(), kMenuButton, kMenuButton);
  layout.firstLine = QRectF(inner.left(), inner.top(), inner.width() - kMenuButton - 6, kMenuButton);
  layout.secondLine = QRectF(inner.left(), inner.top() + 30, inner.width(), 18);
  layout.chipsLine = QRectF(inner.left(), inner.top() + 52, inner.width(), 20);
  return layout;
}

// A row's picture: text shaping made most of the cost of drawing a row, and every redraw of the
// window (a dialog's scrim going away after a save) drew the visible rows again.
struct EntryRowPicture {
  QPixmap pixmap;
  // The size, pixel ratio and font the pixmap was drawn for; paint draws it anew as soon as one of
  // them differs.
  QSize size;
  qreal ratio = 0;
  QFont font;
};

// Pictures are kept by row number, not by entry id, so a change of content has to be announced
// through forget or forgetAll. The model is held by reference and must outlive the painting.
class EntryDelegate : public QStyledItemDelegate {
 public:
  EntryDelegate(const EntryModel& model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}

  // The height is the same for each row, which setUniformItemSizes in the list's constructor
  // relies on.
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {200, kRowHeight}; }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (index.row() >= int(model_.rows().size())) {
      return;
    }
    const qreal ratio = painter->device()->devicePixelRatioF();
    const QSize size = option.rect.size();
    auto found = pictures_.find(index.row());
    if (found == pictures_.end() || found->size != size || found->ratio != ratio || found->font != option.font) {
      // Only a row not yet held can push the cache over its limit. With 24 pictures kept, the next
      // new row empties the hash, and the other visible rows are drawn again when they are next
      // painted.
      if (found == pictures_.end() && pictures_.size() >= kKeptPictures) {
        pictures_.clear();
      }
      // The pixmap is sized in device pixels: at a ratio of 1.5 a row of 400 by 92 gets 600 by
      // 138. Setting the ratio on it lets paintRow go on working in logical pixels.
      EntryRowPicture picture{QPixmap(size * ratio), size, ratio, option.font};
      picture.pixmap.setDevicePixelRatio(ratio);
      // A new pixmap has undefined content, and the corners outside the rounded box must let the
      // background through.
      picture.pixmap.fill(Qt::transparent);
      QPainter into(&picture.pixmap);
      paintRow(&into, QRect(QPoint(0, 0), size), option.font, model_.rows()[index.row()]);
      // Painting has to be finished before the pixmap is moved into the hash.
      into.end();
      found = pictures_.insert(index.row(), std::move(picture));
    }
    painter->drawPixmap(option.rect.topLeft(), found->pixmap);
  }

  // Rows whose content changed, or every row.
  void forget(int first, int last) const {
    for (int row = first; row <= last; ++row) {
      pictures_.remove(row);
    }
  }
  void forgetAll() const { pictures_.clear(); }

 private:
  // About two screens of rows.
  static constexpr qsizetype kKeptPictures = 24;

  // Depends on nothing but its arguments. Whatever else a row's look were to depend on would also
  // have to be checked in paint, or the old picture would stay on screen.
  static void paintRow(QPainter* painter, const QRect& rect, const QFont& font, const PasswordEntryRow& row) {
    const RowLayout layout = rowLayout(rect);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(QColor::fromRgba(row.selected ? kSelectedBorder : kBorder), 1));
    painter->setBrush(row.selected ? QColor::fromRgba(kSelectedFill) : QColor(Qt::white));
    painter->drawRoundedRect(layout.box, 10, 10);

    QFont base = font;
    QFont bold = base;
    bold.setBold(true);
    QFont small = base;
    small.setPixelSize(11);

    // The health pill sits at the right of the title line, before the menu button.
    painter->setFont(small);
    const QFontMetricsF smallMetrics(small);
    QFont pillFont = small;
    pillFont.setBold(true);
    const QFontMetricsF pillMetrics(pillFont);
    // Measured in the bold font the pill is drawn with, plus 8 pixels of padding at each side.
    const qreal pillWidth = pillMetrics.horizontalAdvance(row.healthLabel) + 16;
    const QRectF pill(layout.firstLine.right() - pillWidth, layout.firstLine.top() + 2, pillWidth, 20);
    QColor tone = QColor::fromRgba(row.healthTone);
    QColor toneFill = tone;
    toneFill.setAlphaF(0.12);
    painter->setPen(Qt::NoPen);
    painter->setBrush(toneFill);
    painter->drawRoundedRect(pill, 10, 10);
    painter->setFont(pillFont);
    painter->setPen(tone);
    painter->drawText(pill, Qt::AlignCenter, row.healthLabel);

    painter->setFont(bold);
    painter->setPen(QColor::fromRgba(kText));
    // The title gets what the pill leaves: a line of 345 with a pill of 56 gives 345 - 56 - 8 =
    // 281 pixels.
    const QRectF title = layout.firstLine.adjusted(0, 0, -pillWidth - 8, 0);
    painter->drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetricsF(bold).elidedText(row.title, Qt::ElideRight, title.width()));

    // The menu button: a small framed box with the "more" glyph.
    painter->setPen(QPen(QColor::fromRgba(kBorder), 1));
    painter->setBrush(Qt::white);
    painter->drawRoundedRect(layout.menu, 6, 6);
    painter->setFont(bold);
    painter->setPen(QColor::fromRgba(kMuted));
    painter->drawText(layout.menu, Qt::AlignCenter, QStringLiteral("⋯"));

    // This line starts 30 pixels down, below the 24 pixel menu button, and may therefore use the
    // full inner width.
    painter->setFont(base);
    painter->setPen(QColor::fromRgba(kMuted));
    painter->drawText(layout.secondLine, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetricsF(base).elidedText(row.account, Qt::ElideRight, layout.secondLine.width()));

    painter->setFont(small);
    qreal x = layout.chipsLine.left();
    for (const QString& chip : row.chips) {
      const qreal available = layout.chipsLine.right() - x;
      // Sixteen pixels of padding and at least eight of text are needed; with less room this chip
      // and the ones after it are left out.
      if (available < 24) {
        break;
      }
      const QString text = smallMetrics.elidedText(chip, Qt::ElideRight, std::max<qreal>(available - 16, 8));
      const QRectF box(x, layout.chipsLine.top(), smallMetrics.horizontalAdvance(text) + 16, layout.chipsLine.height());
      painter->setPen(Qt::NoPen);
      painter->setBrush(QColor::fromRgba(kChipFill));
      painter->drawRoundedRect(box, 9, 9);
      painter->setPen(QColor::fromRgba(kText));
      painter->drawText(box, Qt::AlignCenter, text);
      // A chip 100 wide starting at 12.5 puts the next one at 118.5.
      x = box.right() + 6;
    }
    painter->restore();
  }

  const EntryModel& model_;
  mutable QHash<int, EntryRowPicture> pictures_;
};

}  // namespace

// The model comes before the delegate, which keeps a reference to it. Both are children of the
// list, and setItemDelegate does not take ownership, so the parent is what frees the delegate.
PasswordEntryList::PasswordEntryList(QWidget* parent) : PaintedItemView(parent) {
  setObjectName(QStringLiteral("passwordEntryList"));
  setAccessibleName(QStringLiteral("密码条目"));
  auto* model = new EntryModel(this);
  setModel(model);
  auto* delegate = new EntryDelegate(*model, this);
  setItemDelegate(delegate);
  connect(model, &QAbstractItemModel::dataChanged, this,
          [delegate](const QModelIndex& first, const QModelIndex& last) { delegate->forget(first.row(), last.row()); });
  connect(model, &QAbstractItemModel::modelReset, this, [delegate] { delegate->forgetAll(); });
  setUniformItemSizes(true);
  // The view puts the spacing around each item, so half the gap on both sides adds up to rowGap
  // between two cards.
  setSpacing(rowGap / 2);
  // The highlight comes from the row's own selected flag, not from Qt's selection.
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setMouseTracking(true);
  viewport()->setAutoFillBackground(false);
  setStyleRole(this, QStringLiteral("clearList"));
  setFocusRingRadius(10);
}

void PasswordEntryList::setRows(std::vector<PasswordEntryRow> rows) {
  static_cast<EntryModel*>(model())->setRows(std::move(rows));
}

// With an unchanged count the rows are compared in place and the scroll bar is never touched.
// Otherwise the offset is read before the reset and put back afterwards.
void PasswordEntryList::replaceRows(std::vector<PasswordEntryRow> rows, bool keepScroll) {
  auto* entries = static_cast<EntryModel*>(model());
  if (keepScroll && rows.size() == entries->rows().size()) {
    entries->replaceSameCount(std::move(rows));
    return;
  }
  const int offset = keepScroll ? verticalScrollBar()->value() : 0;
  entries->setRows(std::move(rows));
  // A reset only schedules the layout. Running it now gives the scroll bar the new range, to which
  // setValue then clamps: an offset of 900 with a new maximum of 400 ends at 400.
  executeDelayedItemsLayout();
  verticalScrollBar()->setValue(offset);
}

const std::vector<PasswordEntryRow>& PasswordEntryList::rows() const {
  return static_cast<const EntryModel*>(model())->rows();
}

QRect PasswordEntryList::menuButtonRect(int row) const {
  // The half-pixel edges are rounded outwards to whole pixels.
  return rowLayout(visualRect(model()->index(row, 0))).menu.toAlignedRect();
}

void PasswordEntryList::pressAccessibleItem(int index) {
  if (index >= 0 && index < int(rows().size())) Q_EMIT entryClicked(rows()[size_t(index)].id);
}

// Each row offers one part, the menu button, which is the part 0 that pressAccessiblePart accepts.
QList<PaintedAccessiblePart> PasswordEntryList::accessibleParts(int index) const {
  if (index < 0 || index >= int(rows().size())) return {};
  const QRect row = rowRect(index);
  return {{kMenuTip, rowLayout(row).menu.toAlignedRect(), true}};
}

void PasswordEntryList::pressAccessiblePart(int index, int part) {
  if (part != 0 || index < 0 || index >= int(rows().size())) return;
  Q_EMIT menuRequested(rows()[size_t(index)].id, viewport()->mapToGlobal(menuButtonRect(index).bottomLeft()));
}

bool PasswordEntryList::rowSelected(int row) const { return row >= 0 && row < int(rows().size()) && rows()[size_t(row)].selected; }

// The menu button is painted and is no widget of its own, so its tooltip is found by position. The
// event is consumed in either case, and moving off the button hides the tip.
bool PasswordEntryList::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    if (index.isValid() && menuButtonRect(index.row()).contains(help->pos())) {
      QToolTip::showText(help->globalPos(), kMenuTip, viewport());
    } else {
      QToolTip::hideText();
    }
    return true;
  }
  return QListView::viewportEvent(event);
}

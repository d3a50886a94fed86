/*
 * Shows the matches of a notes search as a scrolling list of cards with the hits highlighted, or a
 * message when nothing matched. The view passes the matches to the model, which keeps them whole
 * and works out rows on demand; the delegate measures and paints those rows by asking the model.
 * Two numberings run side by side: result indexes, folders first and then notes, and list rows,
 * which also count the headings. The selection is kept as a result index, so painting and
 * scrolling must convert it. Rows are laid out in batches, so a step that needs true positions
 * calls layoutEveryRow first.
 */
#include "features/notes/presentation/notes_search_results.h"

#include <QEasingCurve>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"

namespace {

constexpr QRgb kMark = AppColors::searchMark;
constexpr QRgb kResultIcon = AppColors::iconGrey;
constexpr QRgb kNameSelected = AppColors::nameSelected;
constexpr QRgb kName = AppColors::strongText;
constexpr QRgb kPath = AppColors::secondaryText;
constexpr QRgb kSnippet = AppColors::hintText;
constexpr QRgb kSelectedFill = AppColors::rowHover;
constexpr QRgb kSelectedBorder = AppColors::highlightBorder;
constexpr QRgb kBorder = AppColors::softBorder;
constexpr int kGap = 6;
constexpr int kPadding = 8;
constexpr int kHeadingHeight = 26;
constexpr int kIconSize = 18;
// Text starts 34 px from the card's left edge: 8 of padding, 18 of icon and 8 of gap. Measuring
// and painting both use it, so the wrapping they work out stays in step.
constexpr int kTextLeft = kPadding + kIconSize + 8;
constexpr int kLayoutBatch = 16;

QFont sizedFont(const QFont& base, int pixelSize, bool bold) {
  QFont font = base;
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  return font;
}

// Clips each marked run to the characters from..to (to excluded) and counts its start from the
// first of them. With from 7 and to 20, a run at 5 of length 4 becomes start 0, length 2; a run
// wholly outside is dropped.
QList<QTextLayout::FormatRange> markFormats(const std::vector<MarkRun>& runs, int from, int to,
                                            const QTextCharFormat& mark) {
  QList<QTextLayout::FormatRange> formats;
  for (const MarkRun& run : runs) {
    const int start = std::max(run.start, from);
    const int end = std::min(run.start + run.length, to);
    if (run.marked && start < end) {
      formats.append({start - from, end - start, mark});
    }
  }
  return formats;
}

// Draws (or, without a painter, measures) a text whose marked runs carry the mark format, on
// at most maxLines lines of that width; the last line is cut with an ellipsis when the text
// goes on. Answers the height used.
int layoutMarkedText(QPainter* painter, const QPointF& topLeft, int width, const QString& text,
                     const std::vector<MarkRun>& runs, const QFont& font, const QColor& colour,
                     const QTextCharFormat& mark, int maxLines) {
  if (text.isEmpty() || width <= 0) {
    return 0;
  }
  QTextLayout layout(text, font);
  QTextOption option;
  // Without wrapping, a single line takes in the whole text, so overflow shows as a natural width
  // above the limit. With several lines it shows as text left over after the last one. The cut
  // test below checks for both.
  option.setWrapMode(maxLines > 1 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.setFormats(markFormats(runs, 0, int(text.size()), mark));
  layout.beginLayout();
  std::vector<QTextLine> lines;
  while (int(lines.size()) < maxLines) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
      break;
    }
    line.setLineWidth(width);
    lines.push_back(line);
  }
  layout.endLayout();
  const QFontMetrics metrics(font);
  const int lineHeight = metrics.height();
  int y = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const QTextLine& line = lines[i];
    const bool last = i + 1 == lines.size();
    const int lineEnd = line.textStart() + line.textLength();
    const bool cut = last && (lineEnd < text.size() || line.naturalTextWidth() > width);
    if (painter) {
      painter->setPen(colour);
      if (!cut) {
        // draw adds the line's own y to the point it is given, so that is taken off and the
        // spacing comes from y alone.
        line.draw(painter, QPointF(topLeft.x(), topLeft.y() + y - line.y()));
      } else {
        // The rest of the text from this line on, cut to the width; the marks that fall
        // before the cut keep their look.
        const QString rest = text.mid(line.textStart());
        const QString elided = metrics.elidedText(rest, Qt::ElideRight, width);
        // elidedText returns a bare string without formats, so it only serves to find how many
        // characters fit. Its last character is the ellipsis: "meeting no…" has 11, so 10 are
        // kept. The tail is then rebuilt from the source text, which keeps its offsets in line
        // with the marked runs.
        const int kept = std::max(0, int(elided.size()) - 1);
        QTextLayout tail(rest.left(kept) + QChar(0x2026), font);
        tail.setFormats(markFormats(runs, line.textStart(), line.textStart() + kept, mark));
        tail.beginLayout();
        QTextLine tailLine = tail.createLine();
        tailLine.setLineWidth(width);
        tail.endLayout();
        tailLine.draw(painter, QPointF(topLeft.x(), topLeft.y() + y));
      }
    }
    // The height grows by the plain font's line height, not the laid-out line's, so a bold mark
    // does not change it and snippetLines can divide the total back into lines.
    y += lineHeight;
  }
  return y;
}

// The font passed in must have a pixel size, as those from sizedFont do; a font sized in points
// would report -1 here. The foreground repeats the text's own colour, so a mark differs by weight
// and background only.
QTextCharFormat markFormat(const QFont& font, const QColor& colour) {
  QTextCharFormat format;
  format.setFont(sizedFont(font, font.pixelSize(), true));
  format.setFontWeight(QFont::Bold);
  format.setForeground(colour);
  format.setBackground(QColor::fromRgba(kMark));
  return format;
}

class SearchResultDelegate : public QStyledItemDelegate {
 public:
  SearchResultDelegate(NotesSearchResultsModel* model, QListView* view)
      : QStyledItemDelegate(view), model_(model), view_(view) {}

  // Every row is measured for the list's layout, but only a drawn row gets its snippet: the
  // snippet's line count comes from the width of its span in the text, summed from cached
  // character widths, and only a span near the width's edge is laid out to be sure.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const int width = view_->viewport()->width();
    if (model_->isHeading(index.row())) {
      return QSize(width, kHeadingHeight);
    }
    const int result = model_->resultOfRow(index.row());
    if (result < 0) {
      return QSize(width, 0);
    }
    // This has to run before snippetLines, which reads metrics_ without checking that it is
    // filled.
    const Metrics& metrics = metricsFor(option.font);
    // Padding, one name line and one path line are always counted. With a name height of 19, a
    // small height of 16 and two snippet lines, this gives 16 + 19 + 16 + 32 = 83, and the gap
    // above the card makes the row 89.
    int height = kPadding * 2 + metrics.nameHeight + metrics.smallHeight;
    if (const std::optional<NotesSnippetSpan> span = model_->matches().snippetSpanAt(result)) {
      height += snippetLines(*span, result, width - kTextLeft - kPadding) * metrics.smallHeight;
    }
    return QSize(width, kGap + height);
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (model_->isHeading(index.row())) {
      painter->setFont(sizedFont(option.font, 12, true));
      painter->setPen(QColor::fromRgba(AppColors::secondaryText));
      painter->drawText(option.rect.adjusted(4, 0, 0, -2), Qt::AlignLeft | Qt::AlignBottom,
                        model_->rowText(index.row()));
      painter->restore();
      return;
    }
    const std::optional<NotesSearchResult> shown = model_->resultAt(index.row());
    if (!shown) {
      painter->restore();
      return;
    }
    const NotesSearchResult& result = *shown;
    const bool selected = model_->selectedIndex() == model_->resultOfRow(index.row());
    // The gap that sizeHint added lies above the card, so it is taken off the top here.
    const QRect box = option.rect.adjusted(0, kGap, -1, -1);
    painter->setPen(QPen(QColor::fromRgba(selected ? kSelectedBorder : kBorder), 1));
    painter->setBrush(QColor::fromRgba(selected ? kSelectedFill : AppColors::white));
    // Half a pixel inwards puts the 1 px pen on pixel centres, which keeps the antialiased border
    // sharp.
    painter->drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    // Text and icon may not paint over the border; the final restore lifts this clip again.
    painter->setClipRect(box.adjusted(1, 1, -1, -1));
    const QString icon =
        result.kind == NotesSearchResultKind::folder ? QStringLiteral("folder") : QStringLiteral("description");
    painter->drawPixmap(box.left() + kPadding, box.top() + kPadding + 1,
                        glyphIcon(icon, QColor::fromRgba(kResultIcon), kIconSize).pixmap(kIconSize, kIconSize));
    const int width = box.width() - kTextLeft - kPadding;
    const QString& query = model_->lowerQuery();
    QPointF at(box.left() + kTextLeft, box.top() + kPadding);
    const QFont name = sizedFont(option.font, 14, true);
    const QColor nameColour = QColor::fromRgba(selected ? kNameSelected : kName);
    // Each text moves the point down by the height it used, so the three stack without fixed
    // offsets. The marks are found anew for each text from the model's query.
    at.ry() += layoutMarkedText(painter, at, width, result.name, markRuns(result.name, query), name, nameColour,
                                markFormat(name, nameColour), 1);
    const QFont small = sizedFont(option.font, 12, false);
    at.ry() += layoutMarkedText(painter, at, width, result.pathLabel, markRuns(result.pathLabel, query), small,
                                QColor::fromRgba(kPath), markFormat(small, QColor::fromRgba(kPath)), 1);
    if (result.snippet && !result.snippet->isEmpty()) {
      // The limit of two lines must match the one in snippetLines, or the measured row and the
      // drawn snippet would disagree.
      layoutMarkedText(painter, at, width, *result.snippet, markRuns(*result.snippet, query), small,
                       QColor::fromRgba(kSnippet), markFormat(small, QColor::fromRgba(kSnippet)), 2);
    }
    painter->restore();
  }

 private:
  struct Metrics {
    QFont base;
    QFont small;
    int nameHeight = 0;
    int smallHeight = 0;
    qreal ellipsis = 0;
    std::optional<QFontMetricsF> smallMetrics;
    QHash<char16_t, qreal> advances;
  };

  const Metrics& metricsFor(const QFont& base) const {
    // The whole struct is replaced when the base font changes, which also drops the cached
    // character widths, since they hold for one font only.
    if (!metrics_ || metrics_->base != base) {
      metrics_ = Metrics{base, sizedFont(base, 12, false)};
      metrics_->nameHeight = QFontMetrics(sizedFont(base, 14, true)).height();
      metrics_->smallHeight = QFontMetrics(metrics_->small).height();
      metrics_->smallMetrics.emplace(metrics_->small);
      metrics_->ellipsis = metrics_->smallMetrics->horizontalAdvance(QStringLiteral("..."));
    }
    return *metrics_;
  }

  // One or two lines (a snippet is cut after two), as the text layout would wrap it.
  int snippetLines(const NotesSnippetSpan& span, int result, int width) const {
    if (width <= 0 || span.piece.isEmpty()) {
      return 0;
    }
    Metrics& metrics = *metrics_;
    qreal sum = (span.leadingEllipsis ? metrics.ellipsis : 0) + (span.trailingEllipsis ? metrics.ellipsis : 0);
    bool plain = true;
    for (const QChar c : span.piece) {
      // Joined or combining characters are shaped together: their widths do not add up.
      if (c.isSurrogate() || c.isMark() || c.unicode() == 0x200D) {
        // The sum is incomplete from here on, so both shortcuts below are barred and the text is
        // laid out for real.
        plain = false;
        break;
      }
      auto found = metrics.advances.constFind(c.unicode());
      if (found == metrics.advances.constEnd()) {
        found = metrics.advances.insert(c.unicode(), metrics.smallMetrics->horizontalAdvance(c));
      }
      sum += *found;
    }
    // Kerning moves a text's width by a few percent at most: well inside or well beyond the
    // width, the count is sure without laying the text out.
    if (plain && sum <= width * 0.85) {
      return 1;
    }
    if (plain && sum >= width * 1.2) {
      return 2;
    }
    // Only this path builds the full result while measuring. Without a painter the layout just
    // returns its height, a multiple of smallHeight because both come from the same font, so the
    // division gives the exact line count.
    const std::optional<QString> snippet = model_->matches().at(result).snippet;
    return snippet ? layoutMarkedText(nullptr, QPointF(), width, *snippet, {}, metrics.small, QColor(),
                                      QTextCharFormat(), 2) /
                         metrics.smallHeight
                   : 0;
  }

  // Filled and extended from const methods: the list asks for sizes through a const interface, and
  // the cache does not alter the answers.
  mutable std::optional<Metrics> metrics_;
  NotesSearchResultsModel* model_;
  QListView* view_;
};

}  // namespace

// ---- the model -------------------------------------------------------------------------------

int NotesSearchResultsModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) {
    return 0;
  }
  // Each non-empty section adds a heading: 2 folders and 3 notes make 7 rows, and no matches make
  // none.
  return matches_.size() + (matches_.folders.empty() ? 0 : 1) + (matches_.notes.empty() ? 0 : 1);
}

int NotesSearchResultsModel::notesHeadingRow() const {
  if (matches_.notes.empty()) {
    return -1;
  }
  // With 2 folders, row 0 is their heading and rows 1 and 2 hold them, so the notes' heading is
  // row 3.
  return matches_.folders.empty() ? 0 : matches_.folderCount() + 1;
}

bool NotesSearchResultsModel::isHeading(int row) const {
  // The row >= 0 test matters because notesHeadingRow answers -1 when there are no notes; without
  // it, row -1 would pass as a heading.
  return (row == 0 && !matches_.folders.empty()) || (row >= 0 && row == notesHeadingRow());
}

int NotesSearchResultsModel::resultOfRow(int row) const {
  if (row < 0 || row >= rowCount() || isHeading(row)) {
    return -1;
  }
  // Subtracts the headings above the row. With 2 folders and 3 notes, row 5 lies below both
  // headings and gives result 3, the second note; row 2 lies below one and gives result 1.
  const int headingsBefore =
      (matches_.folders.empty() ? 0 : 1) + (notesHeadingRow() >= 0 && row > notesHeadingRow() ? 1 : 0);
  return row - headingsBefore;
}

QString NotesSearchResultsModel::rowText(int row) const {
  if (row == 0 && !matches_.folders.empty()) {
    return QStringLiteral("目录 (%1)").arg(matches_.folderCount());
  }
  if (row >= 0 && row == notesHeadingRow()) {
    return QStringLiteral("文件与笔记 (%1)").arg(matches_.noteCount());
  }
  const int result = resultOfRow(row);
  return result < 0 ? QString() : matches_.nameAt(result);
}

QVariant NotesSearchResultsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) {
    return {};
  }
  const int row = index.row();
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return rowText(row);
    case Qt::AccessibleDescriptionRole: {
      const std::optional<NotesSearchResult> result = resultAt(row);
      if (!result) {
        return {};
      }
      return result->snippet && !result->snippet->isEmpty() ? result->pathLabel + u'\n' + *result->snippet
                                                             : result->pathLabel;
    }
    case resultIndexRole:
      return resultOfRow(row);
    case selectedRole:
      // A heading has result -1, so without the first test it would look selected whenever
      // selected_ is -1.
      return !isHeading(row) && resultOfRow(row) == selected_;
    case keyIdRole: {
      const int result = resultOfRow(row);
      if (result < 0) {
        return {};
      }
      // The prefix keeps a folder and a note apart even if their ids are equal.
      return (matches_.kindAt(result) == NotesSearchResultKind::folder ? QStringLiteral("folder:")
                                                                       : QStringLiteral("note:")) +
             matches_.idAt(result);
    }
    case headingRole:
      return isHeading(row);
    default:
      return {};
  }
}

// Matches and selection change inside one reset, so a view never reads the new rows with the old
// selection.
void NotesSearchResultsModel::show(NotesSearchMatches matches, int selectedIndex) {
  beginResetModel();
  matches_ = std::move(matches);
  selected_ = selectedIndex;
  endResetModel();
}

void NotesSearchResultsModel::setSelectedIndex(int index) {
  // The old row is worked out before selected_ changes. An index outside the matches gives -1 and
  // is skipped, so clearing the selection repaints only the row that loses it.
  const int before = rowOfResult(selected_);
  selected_ = index;
  const int after = rowOfResult(selected_);
  for (int row : {before, after}) {
    if (row >= 0) {
      Q_EMIT dataChanged(this->index(row), this->index(row));
    }
  }
}

std::optional<NotesSearchResult> NotesSearchResultsModel::resultAt(int row) const {
  const int result = resultOfRow(row);
  if (result < 0) {
    return std::nullopt;
  }
  return matches_.at(result);
}

int NotesSearchResultsModel::rowOfResult(int resultIndex) const {
  if (resultIndex < 0 || resultIndex >= matches_.size()) {
    return -1;
  }
  // One heading before the folders, and one before the files.
  const int folders = matches_.folderCount();
  // The inverse of resultOfRow: with 2 folders, result 3 has both headings above it and lands on
  // row 5. Without folders, result 0 still passes the second test and lands on row 1, below the
  // notes' heading.
  const int headingsBefore = (folders > 0 ? 1 : 0) + (resultIndex >= folders ? 1 : 0);
  return resultIndex + headingsBefore;
}

int NotesSearchResultsModel::rowOfKey(const QString& keyId) const {
  // Walks results rather than rows, so headings are never compared; the cost grows with the number
  // of matches.
  for (int result = 0; result < matches_.size(); ++result) {
    if (data(index(rowOfResult(result)), keyIdRole).toString() == keyId) {
      return rowOfResult(result);
    }
  }
  return -1;
}

// ---- the list -------------------------------------------------------------------------------

NotesSearchResultsList::NotesSearchResultsList(NotesSearchResultsModel* model, QWidget* parent)
    : PaintedItemView(parent), model_(model) {
  setModel(model);
}

void NotesSearchResultsList::pressAccessibleItem(int index) {
  // The index given is a list row, while onPress expects a result index; a heading converts to -1
  // and ends here.
  const int result = model_->resultOfRow(index);
  if (result >= 0 && onPress) {
    onPress(result);
  }
}

int NotesSearchResultsList::accessibleFocusedItem() const { return model_->rowOfResult(model_->selectedIndex()); }

bool NotesSearchResultsList::rowSelected(int row) const {
  // Asks the model, because the list's own Qt selection is switched off.
  return model_->data(model_->index(row), NotesSearchResultsModel::selectedRole).toBool();
}

// ---- the view --------------------------------------------------------------------------------

NotesSearchResultsView::NotesSearchResultsView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("notesSearchResults"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  stack_ = new QStackedWidget(this);
  layout->addWidget(stack_);

  model_ = new NotesSearchResultsModel(this);
  auto* list = new NotesSearchResultsList(model_, stack_);
  list->onPress = [this](int result) { Q_EMIT resultActivated(result); };
  list_ = list;
  list_->setObjectName(QStringLiteral("notesSearchResultsList"));
  list_->setAccessibleName(QStringLiteral("搜索结果"));
  list_->setItemDelegate(new SearchResultDelegate(model_, list_));
  list_->setFrameShape(QFrame::NoFrame);
  // Qt's own selection stays empty: the selected look is drawn by the delegate from the model's
  // index.
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setFocusPolicy(Qt::NoFocus);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Row widths follow the viewport and a snippet may wrap differently after a resize, so the rows
  // must be laid out again.
  list_->setResizeMode(QListView::Adjust);
  // Rows are measured a batch at a time between events: a long list never holds up typing.
  list_->setLayoutMode(QListView::Batched);
  list_->setBatchSize(kLayoutBatch);
  list_->setMouseTracking(true);
  list_->viewport()->setAutoFillBackground(false);
  setStyleRole(list_, QStringLiteral("clearList"));
  stack_->addWidget(list_);

  noMatch_ = new QLabel(stack_);
  noMatch_->setObjectName(QStringLiteral("notesSearchNoMatch"));
  noMatch_->setAlignment(Qt::AlignCenter);
  noMatch_->setWordWrap(true);
  // The message contains what the user typed, which must appear literally and not be read as
  // markup.
  noMatch_->setTextFormat(Qt::PlainText);
  setStyleRole(noMatch_, QStringLiteral("secondary"));
  stack_->addWidget(noMatch_);

  animation_ = new QPropertyAnimation(list_->verticalScrollBar(), "value", this);
  animation_->setDuration(scrollDurationMs);
  animation_->setEasingCurve(QEasingCurve::OutCubic);

}

void NotesSearchResultsView::show(NotesSearchMatches matches, const QString& searchText, int selectedIndex) {
  // Emptiness, the old query and the scroll offset are all read before the model takes the
  // matches, since the move and the reset replace what they are read from.
  const bool empty = matches.empty();
  // The same search over a changed state (an edited note) keeps the list where it was.
  const bool sameQuery = matches.query == model_->lowerQuery();
  const int scrolled = list_->verticalScrollBar()->value();
  model_->show(std::move(matches), selectedIndex);
  if (sameQuery && scrolled > 0) {
    // After the reset the scroll range may cover only the first batch, and setValue would clamp
    // the offset to it. If the new list is shorter, the offset still ends at its maximum.
    layoutEveryRow();
    list_->verticalScrollBar()->setValue(scrolled);
  }
  noMatch_->setText(QStringLiteral("没有匹配“") + searchText + QStringLiteral("”的目录或文件。"));
  stack_->setCurrentWidget(empty ? static_cast<QWidget*>(noMatch_) : static_cast<QWidget*>(list_));
}

bool NotesSearchResultsView::showsNoMatch() const { return stack_->currentWidget() == noMatch_; }

void NotesSearchResultsView::setSelectedIndex(int index) { model_->setSelectedIndex(index); }

void NotesSearchResultsView::ensureSelectionVisible() {
  const int index = model_->selectedIndex();
  if (index < 0 || index >= model_->matches().size()) {
    return;
  }
  // The rows are laid out once this frame is done.
  QTimer::singleShot(0, this, [this] { scrollToSelection(); });
}

// Runs from the timer, so the selection and the visibility are read afresh: either may have
// changed since the request.
void NotesSearchResultsView::scrollToSelection() {
  const int row = model_->rowOfResult(model_->selectedIndex());
  if (row < 0 || !list_->isVisible()) {
    return;
  }
  // An invalid rectangle means that the row's batch has not been laid out yet.
  if (!list_->visualRect(model_->index(row)).isValid()) {
    layoutEveryRow();
  }
  QScrollBar* bar = list_->verticalScrollBar();
  const QRect rect = list_->visualRect(model_->index(row));
  // visualRect counts from the viewport's top, so the present offset is added. At offset 400, with
  // the row's centre at 250 in a viewport 300 high, the target is 400 + 250 - 150 = 500. The clamp
  // stops rows near either end from being centred past the range.
  const int target =
      std::clamp(bar->value() + rect.center().y() - list_->viewport()->height() / 2, bar->minimum(), bar->maximum());
  // Stopped before the comparison: a scroll still under way would otherwise go on to its old goal
  // even when the list already stands at the new one.
  animation_->stop();
  if (target == bar->value()) {
    return;
  }
  animation_->setStartValue(bar->value());
  animation_->setEndValue(target);
  animation_->start();
}

void NotesSearchResultsView::layoutEveryRow() {
  // Scrolling to a row or back to a kept offset needs the rows above it measured now.
  list_->setLayoutMode(QListView::SinglePass);
  list_->doItemsLayout();
  // Batching is switched back on so that the next reset is again measured piece by piece.
  list_->setLayoutMode(QListView::Batched);
}

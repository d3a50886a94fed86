/*
 * Shows a board as a card of ordinary widgets around one list widget that lays out, paints and
 * hit-tests its tasks itself. Data enters through setInputs, which hands changed tasks to
 * setTasks; relayout then turns them into rows that painting, mouse handling, hover text and
 * accessibility share. Rows point into tasks_ by index, so the two must be renewed together, and
 * readers call ensureLaidOut first. User actions leave through the callbacks in the card's
 * actions_, to which the list holds a pointer. Presses that the list or the title grip ignore
 * travel up to the card, which selects or drags the whole board.
 */
#include "features/boards/presentation/board_cards.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QWidgetAction>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/menu_position.h"
#include "app/shell/workspace_selection_tile.h"
#include "features/boards/domain/boards_page_rules.h"
#include "model/boards/task_rules.h"

namespace {

// Pixel measures shared by layoutRow, the hit rectangles and paintRow. The smaller gaps (4, 6, 8)
// are written out in those places, so a change in one has to be repeated in the others or the
// drawing and the click targets drift apart.
constexpr int kPadding = 10;
constexpr int kCheckbox = 16;
constexpr int kMenuButton = 28;
constexpr int kTagGap = 6;

// layoutRow breaks titles with this font and paintRow draws them with it, so both have to use the
// same one for the lines to fit.
QFont titleFont(const QWidget* widget) {
  QFont font = widget->font();
  font.setPixelSize(13);
  font.setWeight(QFont::Bold);
  return font;
}

QFont pillFont(const QWidget* widget) {
  QFont font = widget->font();
  font.setPixelSize(11);
  font.setWeight(QFont::Bold);
  return font;
}

QFont tagFont(const QWidget* widget) {
  QFont font = widget->font();
  font.setPixelSize(10);
  return font;
}

// Adds 8 pixels on both sides of the label: a label 30 wide gives a pill of 46. layoutRow reserves
// this width and pillRect places it.
int pillWidth(const QFontMetrics& metrics, const QString& label) { return metrics.horizontalAdvance(label) + 16; }

// Below a board's tasks: where a dragged task goes to the end of the board. On a board that
// shows no task it is a box with a hint; otherwise it shows only while a task hovers.
class BoardTaskDropArea : public QWidget {
 public:
  explicit BoardTaskDropArea(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("boardTaskDropArea"));
    // Presses on the area go to the card beneath, so clicking the hint still selects the board.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void setState(bool empty, bool hovered) {
    empty_ = empty;
    hovered_ = hovered;
    // An empty board keeps 42 whether hovered or not, so its box does not jump during a drag. A
    // board with visible tasks opens a strip of 28 while hovered and otherwise collapses to 0,
    // leaving no gap.
    const int height = empty ? 42 : hovered ? 28 : 0;
    setFixedHeight(height);
    // text() reads empty_ and hovered_, so both must be stored before the name is taken.
    setAccessibleName(text());
    update();
  }
  QString text() const {
    if (empty_) {
      return hovered_ ? QStringLiteral("松开即可放到这里") : QStringLiteral("把任务拖到这里，或先创建一个任务");
    }
    return hovered_ ? QStringLiteral("放入此看板") : QString();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!empty_ && !hovered_) {
      return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset is half of the thicker 1.4 pen, which keeps the outline inside the widget instead
    // of clipped at its edge.
    const QRectF box = QRectF(rect()).adjusted(0.7, 0.7, -0.7, -0.7);
    painter.setPen(hovered_ ? QPen(QColor::fromRgba(AppColors::seed), 1.4)
                            : QPen(QColor::fromRgba(AppColors::softDivider), 1));
    painter.setBrush(QColor::fromRgba(hovered_ ? AppColors::dropHighlight : AppColors::cardIdleFill));
    painter.drawRoundedRect(box, 8, 8);
    QFont font = this->font();
    font.setPixelSize(empty_ ? 12 : 11);
    font.setWeight(empty_ ? QFont::Normal : QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(hovered_ ? QColor::fromRgba(AppColors::seed) : QColor::fromRgba(AppColors::doneText));
    // The 16 taken from the width matches the two 8 pixel margins of the text rectangle.
    painter.drawText(rect().adjusted(8, 0, -8, 0), Qt::AlignCenter,
                     QFontMetrics(font).elidedText(text(), Qt::ElideRight, width() - 16));
  }

 private:
  bool empty_ = false;
  bool hovered_ = false;
};

}  // namespace

// --- hover bubble ----------------------------------------------------------------------------

PassiveHoverPreview::PassiveHoverPreview(QWidget* owner, int delayMs) : QObject(owner), owner_(owner) {
  // Fires once per start; enter() restarts it, so a bubble appears only after the pointer has
  // stayed delayMs on one item.
  timer_.setSingleShot(true);
  timer_.setInterval(delayMs);
  connect(&timer_, &QTimer::timeout, this, &PassiveHoverPreview::show);
}

// The bubble is a child of the owner's window and not of this object, so it would outlive it if
// not deleted here.
PassiveHoverPreview::~PassiveHoverPreview() { delete bubble_.data(); }

// Drops the bubble of the previous item and starts the delay afresh. The anchor is in the owner's
// coordinates; place() maps it to the window.
void PassiveHoverPreview::enter(const QRect& anchor, const QString& text) {
  leave();
  anchor_ = anchor;
  text_ = text;
  timer_.start();
}

void PassiveHoverPreview::leave() {
  timer_.stop();
  // Nothing resets bubble_ after the delete: show() and update() count on it reading as null once
  // the frame is gone.
  delete bubble_.data();
}

// Refreshes the hovered item without restarting the delay. If the timer is still running, storing
// the values is enough, because show() reads them when it fires; an open bubble is moved at once,
// and gets changed text one event loop pass later.
void PassiveHoverPreview::update(const QRect& anchor, const QString& text) {
  anchor_ = anchor;
  if (text_ == text) {
    if (bubble_) {
      place();
    }
    return;
  }
  text_ = text;
  if (bubble_) {
    // After the current frame, so the rebuilt card is in place first.
    QTimer::singleShot(0, this, [this] {
      // leave() may have run between the request and this call, taking the bubble and its label
      // with it.
      if (!bubble_) {
        return;
      }
      // The same conditions under which show() refuses to open: a text that became blank closes
      // the bubble rather than leaving an empty box.
      if (text_.trimmed().isEmpty() || !owner_->isVisible()) {
        leave();
        return;
      }
      label_->setText(text_);
      place();
    });
  }
}

void PassiveHoverPreview::show() {
  if (bubble_ || text_.trimmed().isEmpty() || !owner_->isVisible()) {
    return;
  }
  // Parented to the window so the bubble can reach past the edges of the owner, which would clip a
  // child of its own.
  auto* bubble = new QFrame(owner_->window());
  bubble->setObjectName(QStringLiteral("passiveHoverPreview"));
  // Without this the bubble appearing under the pointer would make the owner receive a leave
  // event, which closes the bubble again.
  bubble->setAttribute(Qt::WA_TransparentForMouseEvents);
  bubble->setFocusPolicy(Qt::NoFocus);
  auto* layout = new QVBoxLayout(bubble);
  layout->setContentsMargins(10, 10, 10, 10);
  label_ = new QLabel(text_, bubble);
  label_->setObjectName(QStringLiteral("passiveHoverPreviewText"));
  label_->setWordWrap(true);
  // Task text is shown literally; the label would otherwise interpret text that looks like markup.
  label_->setTextFormat(Qt::PlainText);
  setTextStyle(label_, 12);
  layout->addWidget(label_);
  bubble_ = bubble;
  // Sized and moved before it is shown, so it does not flash up in the window's corner.
  place();
  bubble->show();
  bubble->raise();
}

// Fits the label to the text, then puts the bubble below the anchor. The label gets a fixed width
// first because the wrapped height depends on it.
void PassiveHoverPreview::place() {
  if (!bubble_ || !label_) {
    return;
  }
  const QFontMetrics metrics(label_->font());
  // The 20 are the two 10 pixel margins of the bubble's layout.
  const int inner = maxWidth - 20;
  int natural = 0;
  // The widest line of the text decides the natural width, so short texts get a narrow bubble and
  // only longer ones wrap at the limit.
  for (const QString& line : text_.split(u'\n')) {
    natural = std::max(natural, metrics.horizontalAdvance(line));
  }
  const int textWidth = std::min(inner, natural + 2);
  label_->setFixedWidth(textWidth);
  const int textHeight = metrics.boundingRect(QRect(0, 0, textWidth, 100000), Qt::TextWordWrap, text_).height();
  // Leaves a reserve over the measured height so the last line is not cut: 48 measured gives
  // int(52.8) + 2 = 54.
  label_->setFixedHeight(int(textHeight * 1.1) + 2);
  bubble_->adjustSize();
  QWidget* window = owner_->window();
  QPoint at = owner_->mapTo(window, anchor_.bottomLeft() + QPoint(0, 9));
  // Keeps the bubble within the window's width. The inner max matters when the bubble is wider
  // than the window: 300 - 320 would give an upper bound of -20, below the lower bound, which
  // std::clamp does not allow; with it x becomes 0.
  at.setX(std::clamp(at.x(), 0, std::max(0, window->width() - bubble_->width())));
  bubble_->move(at);
}

// --- task list -------------------------------------------------------------------------------

BoardTaskListView::BoardTaskListView(QWidget* parent) : QWidget(parent), hover_(this) {
  adoptPaintedItemAccessibility(this);
  setObjectName(QStringLiteral("boardTaskList"));
  setAccessibleName(QStringLiteral("任务"));
  // Without tracking, move events arrive only while a button is held, and hovering would not be
  // noticed.
  setMouseTracking(true);
  // The height follows the width; the size hint is no promise, so the card's layout never lays
  // thousands of titles out at a guessed width first.
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

// Takes over the new tasks and, once a width is known, lays them out at once so that rows_ matches
// tasks_ before the hover is refreshed. Hover is kept by row number, not by task: if another task
// moved into the hovered row, the bubble turns to that one.
void BoardTaskListView::setTasks(const QList<TaskItem>& tasks, bool showCompleted,
                                 const std::optional<QString>& selectedTaskId) {
  tasks_ = tasks;
  showCompleted_ = showCompleted;
  selected_ = selectedTaskId;
  // The width last laid out for is the one the card will ask for again; before the first
  // layout the card's first question gives the width.
  if (laidOutWidth_ > 0) {
    relayout(laidOutWidth_);
  } else {
    dirty_ = true;
  }
  if (hovered_ >= 0) {
    if (hovered_ < shownCount()) {
      hover_.update(taskRect(hovered_), hoverText(hovered_));
    } else {
      hovered_ = -1;
      hover_.leave();
    }
  }
  // Counted from tasks_ and not from rows_, since before the first layout the rows do not yet
  // reflect these tasks. The condition is the one by which relayout skips completed tasks.
  keys_.itemsChanged(showCompleted_ ? int(tasks_.size())
                                    : int(std::count_if(tasks_.cbegin(), tasks_.cend(),
                                                        [](const TaskItem& task) { return !isTaskCompleted(task); })));
  // The height may have changed, so the card's layout has to ask heightForWidth again.
  updateGeometry();
  QWidget::update();
}

// The index counts shown rows, not tasks. With completed tasks hidden and a list of one completed
// and one open task, index 0 is the open one, whose taskIndex is 1. An index out of range gives an
// empty item.
PaintedAccessibleItem BoardTaskListView::accessibleItem(int index) const {
  ensureLaidOut();
  if (index < 0 || index >= int(rows_.size())) {
    return {};
  }
  const Row& row = rows_[size_t(index)];
  const TaskItem& task = tasks_[row.taskIndex];
  return {task.title,
          hoverText(index),
          taskRect(index),
          row.completed,
          selected_ && *selected_ == task.id,
          index == keys_.current(),
          true};
}

void BoardTaskListView::pressAccessibleItem(int index) {
  if (actions_ && actions_->selectTask && index >= 0 && index < shownCount()) {
    actions_->selectTask(tasks_[rows_[size_t(index)].taskIndex]);
  }
}

void BoardTaskListView::toggleAccessibleItem(int index) {
  if (actions_ && actions_->setCompleted && index >= 0 && index < shownCount()) {
    // A copy, because the callback may lead to setTasks, which replaces the list a reference would
    // point into.
    const TaskItem task = tasks_[rows_[size_t(index)].taskIndex];
    actions_->setCompleted(task, !isTaskCompleted(task));
  }
}

// The order of the parts is a contract with pressAccessiblePart, which knows the menu button as
// part 1.
QList<PaintedAccessiblePart> BoardTaskListView::accessibleParts(int index) const {
  if (index < 0 || index >= shownCount()) {
    return {};
  }
  const TaskItem& task = tasks_[rows_[size_t(index)].taskIndex];
  return {{boardTaskStatusLabel(task).label, pillRect(index), false},
          {QStringLiteral("任务操作"), menuRect(index), true}};
}

void BoardTaskListView::pressAccessiblePart(int index, int part) {
  // Part 0, the status pill, has no action, so pressing it does nothing.
  if (part == 1 && index >= 0 && index < shownCount()) {
    openTaskMenu(index, mapToGlobal(menuRect(index).bottomLeft()));
  }
}

void BoardTaskListView::setGhostTaskId(const std::optional<QString>& taskId) {
  ghost_ = taskId;
  QWidget::update();
}

// Lets const readers work before the card's first layout. Rows are a cache derived from tasks_,
// hence the const_cast. As long as no width was laid out it assumes at least 260, the width
// sizeHint gives.
void BoardTaskListView::ensureLaidOut() const {
  if (dirty_) {
    const_cast<BoardTaskListView*>(this)->relayout(laidOutWidth_ > 0 ? laidOutWidth_ : std::max(width(), 260));
  }
}

// Fills in everything about a row that depends on its task and the width: title lines, tags, tag
// rectangles and height. Coordinates are relative to the row's top, so relayout can reuse a row at
// another y without measuring again.
void BoardTaskListView::layoutRow(Row& row, int width, const QFontMetrics& title, const QFontMetrics& pill,
                                  const QFontMetrics& tag) const {
  const TaskItem& task = tasks_[row.taskIndex];
  // A handful of labels serve every task: each is measured once.
  const QString label = boardTaskStatusLabel(task).label;
  auto known = pillWidths_.constFind(label);
  if (known == pillWidths_.cend()) {
    known = pillWidths_.insert(label, pillWidth(pill, label));
  }
  const int pillW = *known;
  // What remains between the checkbox and the pill. For a width of 300 and a pill of 46: 300 - 10
  // - 28 - 4 - 46 - 8 - 32 = 172. The floor of 20 keeps very narrow lists from passing a negative
  // width to the text layout.
  const int titleWidth = std::max(20, width - kPadding - kMenuButton - 4 - pillW - 8 - (kPadding + kCheckbox + 6));
  // Line breaks and runs of spaces become single spaces, so the title can be broken as one
  // paragraph.
  const QString text = task.title.simplified();
  row.titleLines.clear();
  if (title.horizontalAdvance(text) <= titleWidth) {
    row.titleLines << text;
  } else {
    // A title takes at most two lines: the text layout finds where the first one breaks, and all
    // that follows is elided into the second. Only one line is created, so a very long title costs
    // little.
    QTextLayout layout(text, titleFont(this));
    layout.beginLayout();
    QTextLine first = layout.createLine();
    first.setLineWidth(titleWidth);
    layout.endLayout();
    // Puts at least one character on the first line.
    const int cut = std::max(1, first.textLength());
    row.titleLines << text.left(cut).trimmed() << title.elidedText(text.mid(cut).trimmed(), Qt::ElideRight, titleWidth);
  }
  // The first row is at least as tall as the menu button. With a line spacing of 17, one title
  // line gives 28 and two give 34. paintRow repeats this formula.
  const int firstRow = std::max(kMenuButton, int(row.titleLines.size()) * title.lineSpacing());
  row.tags = boardVisibleTaskTags(task);
  row.tagRects.clear();
  int tagsHeight = 0;
  if (!row.tags.isEmpty()) {
    const int top = kPadding + firstRow + 8;
    const int chipHeight = tag.height() + 4;
    int x = kPadding;
    int y = top;
    for (const QString& label : row.tags) {
      auto measured = tagWidths_.constFind(label);
      if (measured == tagWidths_.cend()) {
        measured = tagWidths_.insert(label, tag.horizontalAdvance(label));
      }
      // A tag wider than the card is capped at the inner width; paintRow elides its text.
      const int chipWidth = std::min(*measured + 12, width - 2 * kPadding);
      // Wraps to a new line when the chip would pass the right padding. At width 200, chips of 80,
      // 70 and 60 start at 10 and 96; the third would run from 172 to 232, past 190, so it goes
      // back to 10 one line lower.
      if (x > kPadding && x + chipWidth > width - kPadding) {
        x = kPadding;
        y += chipHeight + kTagGap;
      }
      row.tagRects.append(QRect(x, y, chipWidth, chipHeight));
      x += chipWidth + kTagGap;
    }
    // The gap of 8 above the tags plus all chip lines: with chips 18 high, one line adds 26 and
    // two add 8 + 18 + 6 + 18 = 50.
    tagsHeight = 8 + (y + chipHeight - top);
  }
  // A task with one title line and no tags comes to 10 + 28 + 0 + 10 = 48.
  row.height = kPadding + firstRow + tagsHeight + kPadding;
}

namespace {

// The fields a task card draws from.
bool drawnAlike(const TaskItem& a, const TaskItem& b) {
  // Decides whether relayout may keep a row. A field that can alter the title lines, the tags, the
  // pill's width or the completed flag has to be compared here, or the row keeps an outdated
  // layout. The task's own colour need not be: paintRow reads it from tasks_ at painting time.
  return a.title == b.title && a.status == b.status && a.completed == b.completed && a.priority == b.priority &&
         a.tags == b.tags && a.description == b.description && a.createdAt == b.createdAt;
}

}  // namespace

void BoardTaskListView::relayout(int width) {
  // A row whose task draws as before keeps its layout: one ticked task among thousands
  // re-measures one title.
  std::vector<Row> previous;
  // Line breaks hold only for the width they were made for, so another width starts without old
  // rows and measures all shown tasks.
  if (width == laidOutWidth_) {
    previous.swap(rows_);
  }
  // Most rows keep their place; the index finds the others.
  QHash<QString, size_t> moved;
  // Finds the old row of a task, trying first the position the new row will have. If a task was
  // inserted at the front, the old row 0 is wanted at position 1, the guess misses, and the index
  // over all old rows is built once for this and later misses. Unmoved lists never pay for it.
  auto take = [&](const QString& id, size_t guess) -> Row* {
    if (guess < previous.size() && previous[guess].taskId == id) {
      return &previous[guess];
    }
    if (moved.isEmpty()) {
      moved.reserve(qsizetype(previous.size()));
      for (size_t k = 0; k < previous.size(); ++k) moved.insert(previous[k].taskId, k);
    }
    auto found = moved.constFind(id);
    return found == moved.cend() ? nullptr : &previous[*found];
  };
  laidOutWidth_ = width;
  dirty_ = false;
  rows_.clear();
  rows_.reserve(size_t(tasks_.size()));
  const QFontMetrics titleMetrics(titleFont(this));
  const QFontMetrics pillMetrics(pillFont(this));
  const QFontMetrics tagMetrics(tagFont(this));
  int y = 0;
  for (int i = 0; i < tasks_.size(); ++i) {
    const TaskItem& task = tasks_[i];
    const bool completed = isTaskCompleted(task);
    if (!showCompleted_ && completed) {
      continue;
    }
    Row row;
    Row* before = previous.empty() ? nullptr : take(task.id, rows_.size());
    // A row already taken has been moved from and its taskId is null. The null test keeps a second
    // task with the same id from reusing that emptied row; it is measured anew instead.
    if (before && !before->taskId.isNull() && drawnAlike(before->task, task)) {
      row = std::move(*before);
    } else {
      row.taskId = task.id;
      row.task = task;
      row.completed = completed;
      row.taskIndex = i;
      layoutRow(row, width, titleMetrics, pillMetrics, tagMetrics);
    }
    // A reused row still carries its old position in the task list, so the index is set again in
    // both cases.
    row.taskIndex = i;
    // Gaps lie only between rows: none comes before the first or after the last, and a point in a
    // gap belongs to no row.
    if (!rows_.empty()) {
      y += taskGap;
    }
    row.y = y;
    y += row.height;
    rows_.push_back(std::move(row));
  }
  totalHeight_ = y;
}

// Does the real layout and keeps it, so the resize that follows with the same width finds the rows
// ready. A layout that asks for several widths leaves the rows at the last one asked; resizeEvent
// corrects that.
int BoardTaskListView::heightForWidth(int width) const {
  if (dirty_ || width != laidOutWidth_) {
    const_cast<BoardTaskListView*>(this)->relayout(width);
  }
  return totalHeight_;
}

// Reports the height of the last layout without triggering one; the card's layout gets the exact
// height through heightForWidth.
QSize BoardTaskListView::sizeHint() const {
  return QSize(260, totalHeight_);
}

void BoardTaskListView::resizeEvent(QResizeEvent*) {
  if (dirty_ || width() != laidOutWidth_) {
    relayout(width());
  }
}

QStringList BoardTaskListView::shownTaskIds() const {
  ensureLaidOut();
  QStringList ids;
  for (const Row& row : rows_) {
    ids.append(tasks_[row.taskIndex].id);
  }
  return ids;
}

// Rectangle of a shown row in the widget's coordinates, null when the index is out of range. The
// checkbox, menu and pill rectangles build on it and pass the null result on.
QRect BoardTaskListView::taskRect(int shown) const {
  ensureLaidOut();
  if (shown < 0 || shown >= int(rows_.size())) {
    return {};
  }
  const Row& row = rows_[size_t(shown)];
  return QRect(0, row.y, width(), row.height);
}

QRect BoardTaskListView::checkboxRect(int shown) const {
  const QRect box = taskRect(shown);
  if (box.isNull()) {
    return {};
  }
  // The tap target is larger than the box drawn.
  return QRect(box.left() + kPadding - 4, box.top() + kPadding + (kMenuButton - kCheckbox) / 2 - 4, kCheckbox + 8,
               kCheckbox + 8);
}

QRect BoardTaskListView::menuRect(int shown) const {
  const QRect box = taskRect(shown);
  if (box.isNull()) {
    return {};
  }
  // The + 1 offsets QRect::right(), which is the last pixel inside. In a row 300 wide, 299 - 10 -
  // 28 + 1 = 262, and the button ends at 290, leaving the padding of 10.
  return QRect(box.right() - kPadding - kMenuButton + 1, box.top() + kPadding, kMenuButton, kMenuButton);
}

// Places the pill 4 pixels left of the menu button and centred on it. Its width has to equal the
// one layoutRow subtracted from the title, or pill and title would overlap.
QRect BoardTaskListView::pillRect(int shown) const {
  const QRect menu = menuRect(shown);
  if (menu.isNull()) {
    return {};
  }
  const QFontMetrics metrics(pillFont(this));
  const int width = pillWidth(metrics, boardTaskStatusLabel(tasks_[rows_[size_t(shown)].taskIndex]).label);
  return QRect(menu.left() - 4 - width, menu.center().y() - (metrics.height() + 8) / 2, width, metrics.height() + 8);
}

QStringList BoardTaskListView::titleLines(int shown) const {
  ensureLaidOut();
  return shown >= 0 && shown < int(rows_.size()) ? rows_[size_t(shown)].titleLines : QStringList();
}

QStringList BoardTaskListView::tagLabels(int shown) const {
  ensureLaidOut();
  return shown >= 0 && shown < int(rows_.size()) ? rows_[size_t(shown)].tags : QStringList();
}

QString BoardTaskListView::hoverText(int shown) const {
  ensureLaidOut();
  if (shown < 0 || shown >= int(rows_.size())) {
    return {};
  }
  // Built when asked: a board of thousands of tasks opens without writing every bubble.
  const TaskItem& task = tasks_[rows_[size_t(shown)].taskIndex];
  return boardTaskTooltipMessage(task, boardTaskDescriptionText(task));
}

// rowAt looks at the height only, so the rectangle test also rejects points left or right of the
// list.
int BoardTaskListView::accessibleItemAt(const QPoint& local) const {
  const int row = rowAt(local);
  return row >= 0 && taskRect(row).contains(local) ? row : -1;
}

// Returns -1 for the gaps as well. With rows of height 48 at 0 and 56, y = 50 finds the second row
// as the first one starting later, steps back to row 0, and fails because 50 is not below 48.
int BoardTaskListView::rowAt(const QPoint& point) const {
  ensureLaidOut();
  // Rows are in order of their top edge: a binary search keeps long boards cheap.
  auto it = std::upper_bound(rows_.begin(), rows_.end(), point.y(), [](int y, const Row& row) { return y < row.y; });
  // No row starts at or above the point: the list is empty or the point lies above it.
  if (it == rows_.begin()) {
    return -1;
  }
  --it;
  return point.y() < it->y + it->height ? int(it - rows_.begin()) : -1;
}

// Paints only the rows that cross the exposed area, so scrolling a long board costs what is
// visible. The search stops at the first row starting below the area's top; the row before it may
// still reach into the area, hence the step back.
void BoardTaskListView::paintEvent(QPaintEvent* event) {
  ensureLaidOut();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRect exposed = event->rect();
  auto it = std::upper_bound(rows_.begin(), rows_.end(), exposed.top(), [](int y, const Row& row) { return y < row.y; });
  if (it != rows_.begin()) {
    --it;
  }
  for (; it != rows_.end() && it->y <= exposed.bottom(); ++it) {
    paintRow(painter, *it);
  }
  // Painted after the rows so that they do not cover it.
  keys_.paint(painter, 8);
}

void BoardTaskListView::focusInEvent(QFocusEvent* event) {
  keys_.focusIn(event->reason());
  QWidget::focusInEvent(event);
}

void BoardTaskListView::focusOutEvent(QFocusEvent* event) {
  QWidget::update();
  QWidget::focusOutEvent(event);
}

void BoardTaskListView::keyPressEvent(QKeyEvent* event) {
  // Keys that keys_ does not use go on to the base class, which lets them reach the parent
  // widgets.
  if (!keys_.keyPress(event)) {
    QWidget::keyPressEvent(event);
  }
}

bool BoardTaskListView::focusNextPrevChild(bool next) {
  // keys_ is asked first; the focus moves on to another widget only when it declines.
  return keys_.focusNextPrev(next) || QWidget::focusNextPrevChild(next);
}

// The row must be an element of rows_ itself: its number is worked out from its address, and a
// copy would yield a meaningless index for the checkbox, menu and pill rectangles.
void BoardTaskListView::paintRow(QPainter& painter, const Row& row) const {
  const TaskItem& task = tasks_[row.taskIndex];
  const bool selected = selected_ && *selected_ == task.id;
  const QColor color(boardTaskColorHex(task.colorHex, task.priority));
  QColor fill;
  QColor border;
  if (row.completed) {
    fill = QColor::fromRgba(selected ? AppColors::doneSelectedFill : AppColors::doneFill);
    border = QColor::fromRgba(AppColors::doneBorder);
  } else if (selected) {
    fill = QColor::fromRgba(AppColors::selectedTaskFill);
    border = QColor::fromRgba(AppColors::seed);
  } else {
    // The tint over the card's white.
    const QColor tint = withAlpha(color, 0.08);
    // Mixes the tint with white into an opaque colour, so the shadow drawn beneath does not show
    // through. At an alpha of 0.08 a channel of 0 becomes 0.92 and a channel of 1 stays 1.
    fill = QColor::fromRgbF(1 - tint.alphaF() + tint.redF() * tint.alphaF(),
                            1 - tint.alphaF() + tint.greenF() * tint.alphaF(),
                            1 - tint.alphaF() + tint.blueF() * tint.alphaF());
    border = QColor::fromRgba(AppColors::cardBorder);
  }
  // The half pixel offsets centre the 1 pixel border on whole pixels, which keeps it sharp under
  // antialiasing.
  const QRectF box(0.5, row.y + 0.5, width() - 1.0, row.height - 1.0);
  painter.save();
  // The task being dragged is drawn faintly in its old place. The opacity covers the whole row and
  // ends with the restore() below.
  if (ghost_ && *ghost_ == task.id) {
    painter.setOpacity(0.34);
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(withAlpha(QColor::fromRgba(AppColors::shadowInk), 0.03));
  painter.drawRoundedRect(box.translated(0, 2), 8, 8);
  painter.setPen(QPen(border, 1));
  painter.setBrush(fill);
  painter.drawRoundedRect(box, 8, 8);

  // Checkbox.
  const QRect check = checkboxRect(int(&row - rows_.data())).adjusted(4, 4, -4, -4);
  painter.setPen(
      QPen(row.completed ? QColor::fromRgba(AppColors::seed) : QColor::fromRgba(AppColors::checkboxBorder), 1.5));
  painter.setBrush(row.completed ? QColor::fromRgba(AppColors::seed) : QColor(Qt::white));
  painter.drawRoundedRect(QRectF(check).adjusted(1, 1, -1, -1), 3, 3);
  if (row.completed) {
    QPainterPath mark;
    mark.moveTo(check.left() + 4, check.center().y() + 0.5);
    mark.lineTo(check.left() + 7, check.bottom() - 4);
    mark.lineTo(check.right() - 3, check.top() + 4);
    painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(mark);
  }

  // Title.
  QFont font = titleFont(this);
  font.setStrikeOut(row.completed);
  painter.setFont(font);
  painter.setPen(row.completed ? QColor::fromRgba(AppColors::doneText) : QColor::fromRgba(AppColors::itemText));
  const QFontMetrics metrics(font);
  const int titleX = kPadding + kCheckbox + 6;
  // Has to give the same value as in layoutRow, since the tag rectangles were placed below this
  // height.
  const int firstRow = std::max(kMenuButton, int(row.titleLines.size()) * metrics.lineSpacing());
  // Centres the title beside the menu button: one line of 17 in 28 starts (28 - 17) / 2 = 5 below
  // the padding.
  int lineY = row.y + kPadding + (firstRow - int(row.titleLines.size()) * metrics.lineSpacing()) / 2;
  for (const QString& line : row.titleLines) {
    // drawText with a point expects the baseline, hence the added ascent.
    painter.drawText(QPoint(titleX, lineY + metrics.ascent()), line);
    lineY += metrics.lineSpacing();
  }

  // Status pill and the menu button.
  const BoardStatusLabel status = boardTaskStatusLabel(task);
  const QFont pFont = pillFont(this);
  const QRect menu = menuRect(int(&row - rows_.data()));
  const QRect pill = pillRect(int(&row - rows_.data()));
  const QColor pillColor(status.colorHex);
  painter.setPen(Qt::NoPen);
  painter.setBrush(withAlpha(pillColor, 0.12));
  painter.drawRoundedRect(pill, 6, 6);
  painter.setFont(pFont);
  painter.setPen(pillColor);
  painter.drawText(pill, Qt::AlignCenter, status.label);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromRgba(selected ? AppColors::accentContainer : AppColors::idleFill));
  painter.drawRoundedRect(menu, 7, 7);
  painter.setBrush(QColor::fromRgba(AppColors::menuIcon));
  for (int dot = -1; dot <= 1; ++dot) {
    painter.drawEllipse(QPointF(menu.center().x() + 0.5 + dot * 5, menu.center().y() + 0.5), 1.7, 1.7);
  }

  // Tags.
  const QFont tFont = tagFont(this);
  painter.setFont(tFont);
  for (int i = 0; i < row.tags.size(); ++i) {
    // Tag rectangles are stored relative to the row, so they are shifted to where the row now
    // stands.
    const QRect chip = row.tagRects[i].translated(0, row.y);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(row.completed ? AppColors::mutedTagFill : AppColors::hoverFill));
    painter.drawRoundedRect(chip, 6, 6);
    painter.setPen(row.completed ? QColor::fromRgba(AppColors::hintText) : QColor::fromRgba(AppColors::text));
    // The two 6 pixel margins are the 12 that layoutRow added to the text width; the elision takes
    // effect for chips it capped.
    painter.drawText(chip.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(tFont).elidedText(row.tags[i], Qt::ElideRight, chip.width() - 12));
  }
  painter.restore();
}

// Only a left press on a row is taken. Other buttons and presses in the gaps are ignored and reach
// the card, which can select or drag the board from there.
void BoardTaskListView::mousePressEvent(QMouseEvent* event) {
  pressedRow_ = event->button() == Qt::LeftButton ? rowAt(event->position().toPoint()) : -1;
  if (pressedRow_ < 0) {
    event->ignore();
    return;
  }
  if (menuRect(pressedRow_).contains(event->position().toPoint())) {
    openTaskMenu(pressedRow_, event->globalPosition().toPoint());
    // The menu opens on the press; forgetting the row keeps the release from also selecting the
    // task, and a move from starting a drag.
    pressedRow_ = -1;
  }
  pressPoint_ = event->position().toPoint();
  event->accept();
}

// A click counts only when the release is on the row that was pressed. The checkbox is tested
// first; the rest of the row selects the task.
void BoardTaskListView::mouseReleaseEvent(QMouseEvent* event) {
  const int row = rowAt(event->position().toPoint());
  const int pressed = pressedRow_;
  pressedRow_ = -1;
  if (pressed < 0 || row != pressed || !actions_) {
    return;
  }
  const TaskItem task = tasks_[rows_[size_t(row)].taskIndex];
  if (checkboxRect(row).contains(event->position().toPoint())) {
    if (actions_->setCompleted) {
      actions_->setCompleted(task, !isTaskCompleted(task));
    }
  } else if (actions_->selectTask) {
    actions_->selectTask(task);
  }
}

void BoardTaskListView::mouseMoveEvent(QMouseEvent* event) {
  if (pressedRow_ >= 0 && (event->buttons() & Qt::LeftButton) &&
      (event->position().toPoint() - pressPoint_).manhattanLength() >= QApplication::startDragDistance()) {
    const int shown = pressedRow_;
    // Cleared before the callback, so the release after a drag does not count as a click and
    // further moves do not start a second drag.
    pressedRow_ = -1;
    hovered_ = -1;
    hover_.leave();
    if (actions_ && actions_->dragTask) {
      const TaskItem task = tasks_[rows_[size_t(shown)].taskIndex];
      // Passes the grab point within the row, taken from the press and not from the current
      // position, which is already a drag distance away.
      actions_->dragTask(task, shown, pressPoint_ - taskRect(shown).topLeft());
    }
    return;
  }
  const int row = rowAt(event->position().toPoint());
  // Acts only on a change of row; calling enter() for moves within one row would restart the delay
  // each time and close the open bubble.
  if (row != hovered_) {
    hovered_ = row;
    if (row < 0) {
      hover_.leave();
    } else {
      hover_.enter(taskRect(row), hoverText(row));
    }
  }
  QWidget::mouseMoveEvent(event);
}

void BoardTaskListView::leaveEvent(QEvent* event) {
  hovered_ = -1;
  hover_.leave();
  QWidget::leaveEvent(event);
}

QMenu* BoardTaskListView::openMenu() const { return menu_.data(); }

// The row number must be valid; both callers check it. The entries keep their own copy of the
// task, because setTasks may replace the list while the menu is open.
void BoardTaskListView::openTaskMenu(int shown, const QPoint& globalPosition) {
  if (!actions_) {
    return;
  }
  const TaskItem task = tasks_[rows_[size_t(shown)].taskIndex];
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("taskMenu"));
  menu->setTitle(QStringLiteral("任务操作"));
  menu->setAccessibleName(QStringLiteral("任务操作"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  BoardCardActions* actions = actions_;
  if (actions->scheduleTask) {
    menu->addAction(QStringLiteral("排入日程"), this, [actions, task] {
      if (actions->scheduleTask) actions->scheduleTask(task);
    });
  }
  menu->addAction(QStringLiteral("编辑"), this, [actions, task] { actions->editTask(task); });
  menu->addAction(QStringLiteral("删除"), this, [actions, task] { actions->deleteTask(task); });
  menu_ = menu;
  // Closes the bubble and stops its timer, so it does not open over the menu.
  hover_.leave();
  popupMenuAtPointer(menu, this, globalPosition);
}

// --- board card ------------------------------------------------------------------------------

namespace {

// The card's title area: a pointer drags the board from it (the card takes the press), and for
// the keyboard and screen readers it is the grip that moves the board one place in its column
// or one column sideways.
class BoardCardGrip : public WorkspaceGripHandle {
 public:
  explicit BoardCardGrip(QWidget* parent) : WorkspaceGripHandle(parent) {
    setObjectName(QStringLiteral("boardCardGrip"));
    // Lifts any size limit so that the grip can stretch over the whole title area.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setToolTip(QString());
    setMovesSideways(true);
    // A click selects the board (the card takes it) and draws no focus ring on the title.
    setFocusPolicy(Qt::TabFocus);
  }
  // Bypasses the handle's own hint: QWidget takes the size from the layout, which holds the
  // board's name and the line below it.
  QSize sizeHint() const override { return QWidget::sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    // The labels are child widgets and draw themselves; the grip adds only a ring while it has the
    // keyboard focus.
    if (!hasFocus()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgba(AppColors::seed), 2));
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
  }
  // Ignored mouse events go on to the parent card, which turns them into selecting or dragging the
  // board.
  void mousePressEvent(QMouseEvent* event) override { event->ignore(); }
  void mouseMoveEvent(QMouseEvent* event) override { event->ignore(); }
  void mouseReleaseEvent(QMouseEvent* event) override { event->ignore(); }
};

}  // namespace

BoardWorkspaceCard::BoardWorkspaceCard(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("boardWorkspaceCard"));
  setAttribute(Qt::WA_StyledBackground);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(0);

  auto* header = new QHBoxLayout;
  header->setSpacing(0);
  auto* titles = new BoardCardGrip(this);
  grip_ = titles;
  // Moves within the column go out as the first argument of moveBoard, sideways moves as the
  // second, the other being 0. The callback is looked up at the time of the move, so it may be set
  // after construction.
  connect(titles, &WorkspaceGripHandle::moveRequested, this, [this](int delta) {
    if (actions_.moveBoard) actions_.moveBoard(delta, 0);
  });
  connect(titles, &WorkspaceGripHandle::sidewaysMoveRequested, this, [this](int delta) {
    if (actions_.moveBoard) actions_.moveBoard(0, delta);
  });
  auto* titleColumn = new QVBoxLayout(titles);
  titleColumn->setContentsMargins(0, 0, 0, 0);
  titleColumn->setSpacing(2);
  name_ = new QLabel(titles);
  name_->setTextFormat(Qt::PlainText);
  name_->setObjectName(QStringLiteral("boardCardName"));
  setTextStyle(name_, 16, QFont::Bold);
  meta_ = new QLabel(titles);
  meta_->setTextFormat(Qt::PlainText);
  meta_->setObjectName(QStringLiteral("boardCardMeta"));
  setTextStyle(meta_, 12);
  setStyleRole(meta_, QStringLiteral("secondary"));
  titleColumn->addWidget(name_);
  titleColumn->addWidget(meta_);
  header->addWidget(titles, 1);
  header->addSpacing(8);
  createButton_ = new QToolButton(this);
  createButton_->setObjectName(QStringLiteral("boardCardCreateTask"));
  createButton_->setIcon(glyphIcon(QStringLiteral("add"), QColor::fromRgba(AppColors::seed), 18));
  createButton_->setToolTip(QStringLiteral("新建任务"));
  createButton_->setAccessibleName(QStringLiteral("新建任务"));
  createButton_->setAutoRaise(true);
  header->addWidget(createButton_, 0, Qt::AlignTop);
  header->addSpacing(4);
  menuButton_ = new QToolButton(this);
  menuButton_->setObjectName(QStringLiteral("boardCardMenu"));
  menuButton_->setIcon(glyphIcon(QStringLiteral("more_horiz"), QColor::fromRgba(AppColors::menuIcon), 18));
  menuButton_->setToolTip(QStringLiteral("看板操作"));
  menuButton_->setAccessibleName(QStringLiteral("看板操作"));
  menuButton_->setFixedSize(28, 28);
  header->addWidget(menuButton_, 0, Qt::AlignTop);
  column->addLayout(header);

  focus_ = new QLabel(this);
  focus_->setTextFormat(Qt::PlainText);
  focus_->setObjectName(QStringLiteral("boardCardFocus"));
  focus_->setWordWrap(true);
  setTextStyle(focus_, 12);
  column->addWidget(focus_);
  column->addSpacing(10);
  tasks_ = new BoardTaskListView(this);
  // The list keeps the address of the card's own member, so callbacks set or changed later take
  // effect without telling it again.
  tasks_->setActions(&actions_);
  column->addWidget(tasks_);
  dropArea_ = new BoardTaskDropArea(this);
  column->addWidget(dropArea_);
  hiddenNote_ = new QLabel(this);
  hiddenNote_->setTextFormat(Qt::PlainText);
  hiddenNote_->setObjectName(QStringLiteral("boardCardHiddenNote"));
  hiddenNote_->setAlignment(Qt::AlignCenter);
  setTextStyle(hiddenNote_, 12, QFont::DemiBold);
  column->addWidget(hiddenNote_);

  connect(createButton_, &QToolButton::clicked, this, [this] {
    if (actions_.createTask) actions_.createTask();
  });
  connect(menuButton_, &QToolButton::clicked, this, [this] {
    QMenu* menu = buildBoardMenu();
    popupMenuAtPointer(menu, menuButton_, menuButton_->mapToGlobal(QPoint(0, menuButton_->height())));
  });
  restyle(false);
}

// Built anew for each opening, so the entry for clearing completed tasks appears only if the board
// has one at that moment. The menu deletes itself on closing.
QMenu* BoardWorkspaceCard::buildBoardMenu() {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("boardMenu"));
  menu->setAccessibleName(QStringLiteral("看板操作"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->addAction(QStringLiteral("重命名"), this, [this] {
    if (actions_.rename) actions_.rename();
  });
  if (completedTaskCount(board_) > 0) {
    // A plain menu entry cannot have its own colour: the red entry is a flat button.
    auto* clear = new QWidgetAction(menu);
    clear->setText(QStringLiteral("清空已完成"));
    auto* button = new QPushButton(QStringLiteral("清空已完成"), menu);
    button->setObjectName(QStringLiteral("clearCompletedEntry"));
    button->setAccessibleName(button->text());
    button->setFlat(true);
    clear->setDefaultWidget(button);
    // A click on an embedded button neither closes the menu nor triggers the action, so both are
    // done here. Closing deletes the menu only once control is back in the event loop, so the
    // action still exists when it is triggered.
    connect(button, &QPushButton::clicked, clear, [menu, clear] {
      menu->close();
      clear->trigger();
    });
    connect(clear, &QAction::triggered, this, [this] {
      if (actions_.clearCompleted) actions_.clearCompleted();
    });
    menu->addAction(clear);
  }
  menu->addAction(QStringLiteral("删除"), this, [this] {
    if (actions_.remove) actions_.remove();
  });
  return menu;
}

void BoardWorkspaceCard::restyle(bool active) {
  menuButton_->setProperty("role", QStringLiteral("cardMenu"));
  setStyleState(menuButton_, "active", active);
  setStyleState(this, "active", active);
}

// Returns whether the task list was renewed; false means that at most the heading, focus line and
// active look changed.
bool BoardWorkspaceCard::setInputs(const TaskBoard& board, const QString& metaLine, const std::optional<QString>& focus,
                                   bool active, bool showCompleted, const std::optional<QString>& selectedTaskId) {
  // Compares the lists by shared storage, not by content, which is quick for long boards. The copy
  // in board_ holds on to the old storage, so a change to the caller's list detaches it and is
  // noticed here; an equal list built separately counts as changed. This must run before board_ is
  // assigned, or it would compare the new list with itself.
  const bool tasksSame = drawn_ && board_.tasks.isSharedWith(board.tasks) && showCompleted_ == showCompleted &&
                         selected_ == selectedTaskId;
  if (!drawn_ || active_ != active) {
    restyle(active);
  }
  name_->setText(board.name);
  setAccessibleName(board.name);
  meta_->setText(metaLine);
  focus_->setText(focus.value_or(QString()));
  focus_->setVisible(focus.has_value());
  board_ = board;
  active_ = active;
  drawn_ = true;
  if (tasksSame) {
    return false;
  }
  showCompleted_ = showCompleted;
  selected_ = selectedTaskId;
  tasks_->setTasks(board.tasks, showCompleted, selectedTaskId);
  // True for a board without tasks in either mode, since all_of over an empty list holds.
  const bool noneShown = showCompleted ? board.tasks.isEmpty()
                                       : std::all_of(board.tasks.begin(), board.tasks.end(),
                                                     [](const TaskItem& t) { return isTaskCompleted(t); });
  // The total can stand for the number of completed tasks because the note is visible only when
  // all of them are completed and hidden. With 3 such tasks it says 3.
  hiddenNote_->setText(QStringLiteral("已隐藏 ") + QString::number(board.tasks.size()) + QStringLiteral(" 个已完成任务"));
  hiddenNote_->setVisible(!showCompleted && noneShown && !board.tasks.isEmpty());
  tasks_->setVisible(!noneShown);
  showsNoTask_ = noneShown;
  refreshDropArea();
  return true;
}

void BoardWorkspaceCard::refreshDropArea() {
  // The cast holds because the constructor stores nothing but a BoardTaskDropArea in dropArea_.
  static_cast<BoardTaskDropArea*>(dropArea_)->setState(showsNoTask_, dropHover_);
  if (QLayout* layout = this->layout()) {
    // The area's fixed height may have changed, so cached sizes of the card's layout are
    // discarded.
    layout->invalidate();
  }
}

void BoardWorkspaceCard::setTaskDropHover(bool hovered) {
  // Skips the new layout while a drag moves on within the same state.
  if (dropHover_ == hovered) {
    return;
  }
  dropHover_ = hovered;
  refreshDropArea();
}

// Reaches from the top of the drop area to the card's bottom edge over the full width, so it can
// be hit even while the area is collapsed to height 0. With the area at 250 in a card 300 high,
// the target is 50 high.
QRect BoardWorkspaceCard::taskDropRect() const {
  const QRect area = dropArea_->geometry();
  return QRect(0, area.top(), width(), height() - area.top());
}

void BoardWorkspaceCard::setGhost(bool ghost) {
  if (ghost) {
    auto* effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(0.35);
    // The widget owns its effect: setting another one or null deletes the previous.
    setGraphicsEffect(effect);
  } else {
    setGraphicsEffect(nullptr);
  }
}

// Accepts all buttons, but only the left one arms a click or drag. Presses ignored by the title
// grip or the task list arrive here too.
void BoardWorkspaceCard::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  pressPoint_ = event->position().toPoint();
  event->accept();
}

void BoardWorkspaceCard::mouseMoveEvent(QMouseEvent* event) {
  if (!pressed_ || !(event->buttons() & Qt::LeftButton) ||
      (event->position().toPoint() - pressPoint_).manhattanLength() < QApplication::startDragDistance()) {
    return;
  }
  // Disarmed before the callback, so one press starts one drag and the release after it does not
  // select the board.
  pressed_ = false;
  if (actions_.dragBoard) {
    actions_.dragBoard(pressPoint_);
  }
}

void BoardWorkspaceCard::mouseReleaseEvent(QMouseEvent* event) {
  const bool pressed = pressed_;
  pressed_ = false;
  // Selects only if no drag began in between and the pointer is still over the card, so a press
  // can be called off by moving out of it.
  if (pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && actions_.select) {
    actions_.select();
  }
}

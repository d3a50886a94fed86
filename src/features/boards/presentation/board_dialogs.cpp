/*
 * Asks the user about tasks, boards and spaces in modal-style forms and hands each answer back as
 * a coroutine result; nothing here changes a board or a task, so the caller acts on the answer.
 * The task editor keeps the current choices in its members: control handlers change them and
 * redraw, and submit checks them and passes a draft to closeWith_. The name, space and date forms
 * are built inside the lambda given to showDialogWithManagedTextControllers, which supplies the
 * parent and the closeWith callback. Yes-or-no questions go through showConfirmationDialog. The
 * show functions take their text and data by value, because a coroutine outlives the call that
 * started it.
 */
#include "features/boards/presentation/board_dialogs.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "app/diagnostics/detached_task.h"
#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/choice_dialog.h"
#include "app/shell/dialog_parts.h"
#include "app/shell/dialog_submit_on_enter.h"
#include "app/shell/flow_layout.h"
#include "app/shell/managed_dialog.h"
#include "base/clock.h"
#include "features/boards/domain/boards_page_rules.h"
#include "model/boards/task_rules.h"

namespace {

// The least of the editor's fields it shows; the rest scrolls.
constexpr int kTaskEditorMinimumBody = 240;

// Shared by the four confirmations below, so the name alone does not tell which question is open.
const QString kConfirmationName = QStringLiteral("boardConfirmationDialog");

// Each entry pairs the text shown with the value stored as item data. Handlers read the value back
// with itemData, so the labels can change without touching what is saved.
QComboBox* choiceList(const QString& name, const QList<std::pair<QString, QString>>& entries, const QString& current,
                      QWidget* parent) {
  auto* list = new QComboBox(parent);
  list->setAccessibleName(name);
  for (const auto& [label, value] : entries) {
    list->addItem(label, value);
  }
  const int index = list->findData(current);
  // A value that matches no entry gives -1, which leaves the list blank instead of on the first
  // entry that addItem had made current. The caller's own value is not changed by this.
  list->setCurrentIndex(index);
  return list;
}

// The field takes the focus once its dialog is on screen (a window not yet shown keeps none).
void focusWhenShown(QWidget* field) {
  field->setFocus();
  // The zero timer runs on the next turn of the event loop, when the window can take activation.
  // Having the field as context drops the call if the field is destroyed first.
  QTimer::singleShot(0, field, [field] {
    field->window()->activateWindow();
    field->setFocus();
  });
}


}  // namespace

// The choices are settled first, because the lists and the colour field are created already
// showing them. The refresh calls need every widget in place, and the size is measured last, when
// the fields have their final content.
TaskEditorDialog::TaskEditorDialog(QWidget* parent, const QList<TaskBoard>& initialBoards,
                                   const QString& initialBoardId, const QString& initialWorkspaceId,
                                   const QString& confirmLabel, const QString& title,
                                   std::vector<TaskWorkspace> candidates, const TaskEditorPresets& presets,
                                   std::function<void(TaskEditorResult)> closeWith)
    : QDialog(parent), spaces_(std::move(candidates)), closeWith_(std::move(closeWith)) {
  setObjectName(QStringLiteral("taskEditorDialog"));
  setWindowTitle(title);
  // pickDue opens the picker through this member, so the member must hold a callable before the
  // first click on the date field or its button.
  duePicker_ = [](QWidget* context, std::optional<QDate> initial) { return showTaskDueDatePicker(context, initial); };

  // Without candidates the initial boards are wrapped in one space. From here on spaces_ has at
  // least one element, which the calls to front() below depend on.
  if (spaces_.empty()) {
    TaskWorkspace implicit;
    implicit.id = kImplicitTaskWorkspaceId;
    implicit.name = QStringLiteral("当前空间");
    implicit.boards = initialBoards;
    spaces_.push_back(implicit);
  }
  const QString trimmedSpace = initialWorkspaceId.trimmed();
  // A blank id takes the first space, and so does an id found in no space. After these two steps
  // selectedWorkspace cannot return null, so it is dereferenced below without a check.
  workspaceId_ = trimmedSpace.isEmpty() ? spaces_.front().id : trimmedSpace;
  if (!selectedWorkspace()) {
    workspaceId_ = spaces_.front().id;
  }
  QList<TaskBoard> boards = selectedWorkspace()->boards;
  if (boards.isEmpty()) {
    boards = initialBoards;
  }
  boardId_ = initialBoardId;
  // The requested board is kept if it is among these boards, otherwise the first one is taken:
  // with boards b1 and b2, a request for b9 becomes b1.
  const bool known = std::any_of(boards.begin(), boards.end(), [&](const TaskBoard& b) { return b.id == boardId_; });
  if (!known && !boards.isEmpty()) {
    boardId_ = boards.front().id;
  }
  priority_ = presets.initialPriority;
  importance_ = presets.initialImportance;
  urgency_ = presets.initialUrgency;
  // The colour is normalized against the priority, so priority_ has to be assigned before this
  // line.
  color_ = normalizeTaskColorHex(presets.initialColorHex, priority_);

  QVBoxLayout* outer = dialogColumn(this, title, AppSizes::dialogSpacing);
  const auto [scroll, body, column] = dialogScrollBody(this, 420);

  column->addWidget(dialogFieldLabel(QStringLiteral("所属空间"), body));
  QList<std::pair<QString, QString>> spaceEntries;
  for (const TaskWorkspace& space : spaces_) {
    spaceEntries.append({space.name, space.id});
  }
  workspaceList_ = choiceList(QStringLiteral("所属空间"), spaceEntries, workspaceId_, body);
  column->addWidget(workspaceList_);
  // activated fires for a user's choice and not for setCurrentIndex, so filling a list from code
  // does not run its handler.
  connect(workspaceList_, &QComboBox::activated, this,
          [this](int index) { chooseWorkspace(workspaceList_->itemData(index).toString()); });

  column->addWidget(dialogFieldLabel(QStringLiteral("所属看板"), body));
  boardList_ = new QComboBox(body);
  boardList_->setAccessibleName(QStringLiteral("所属看板"));
  column->addWidget(boardList_);
  noBoardsNote_ = new QLabel(QStringLiteral("当前空间没有可用看板"), body);
  setStyleRole(noBoardsNote_, QStringLiteral("hint"));
  column->addWidget(noBoardsNote_);
  // boardId_ is what submit sends. The list just shows it, so code that changes the board must set
  // boardId_ itself and then rebuild the list.
  connect(boardList_, &QComboBox::activated, this,
          [this](int index) { boardId_ = boardList_->itemData(index).toString(); });

  column->addWidget(dialogFieldLabel(QStringLiteral("任务标题"), body));
  titleInput_ = new QLineEdit(presets.initialTitle, body);
  titleInput_->setAccessibleName(QStringLiteral("任务标题"));
  column->addWidget(titleInput_);
  titleError_ = dialogErrorLabel(body, QStringLiteral("taskTitleError"));
  column->addWidget(titleError_);
  // The error goes once the title holds something other than blanks; typing spaces leaves it up.
  // isVisibleTo asks about the label relative to the dialog, so the answer does not depend on the
  // dialog being on screen.
  connect(titleInput_, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (titleError_->isVisibleTo(this) && !text.trimmed().isEmpty()) {
      showDialogError(titleError_, QString());
    }
  });

  column->addWidget(dialogFieldLabel(QStringLiteral("任务描述"), body));
  descriptionInput_ = new QPlainTextEdit(presets.initialDescription, body);
  descriptionInput_->setAccessibleName(QStringLiteral("任务描述"));
  // Tab moves on to the next field instead of putting a tab character into the description.
  descriptionInput_->setTabChangesFocus(true);
  const int line = descriptionInput_->fontMetrics().lineSpacing();
  // Three to five lines plus 12 pixels: with a line spacing of 16 the field is between 60 and 92
  // high.
  descriptionInput_->setMinimumHeight(line * 3 + 12);
  descriptionInput_->setMaximumHeight(line * 5 + 12);
  column->addWidget(descriptionInput_);

  column->addWidget(dialogFieldLabel(QStringLiteral("截止时间"), body));
  auto* dueRow = new QHBoxLayout;
  dueInput_ = new QLineEdit(presets.initialDue.trimmed(), body);
  dueInput_->setAccessibleName(QStringLiteral("截止时间"));
  // The date cannot be typed. It starts as the preset text and then changes through setDue, while
  // a mouse press on the field is turned into opening the picker by eventFilter.
  dueInput_->setReadOnly(true);
  dueInput_->setPlaceholderText(QStringLiteral("可选，例如 2026-04-30"));
  dueInput_->installEventFilter(this);
  clearDueButton_ = dialogActionButton(QStringLiteral("清空日期"), body);
  pickDueButton_ = dialogActionButton(QStringLiteral("选择日期"), body);
  dueRow->addWidget(dueInput_, 1);
  dueRow->addWidget(clearDueButton_);
  dueRow->addWidget(pickDueButton_);
  column->addLayout(dueRow);
  dueError_ = dialogErrorLabel(body, QStringLiteral("taskDueError"));
  column->addWidget(dueError_);
  column->addWidget(dialogNote(QStringLiteral("说明：截止时间可留空；设置后，剩余 3 天内会自动视为“紧急”。"), body));
  connect(clearDueButton_, &QPushButton::clicked, this, [this] {
    setDue(QString());
    showDialogError(dueError_, QString());
  });
  // A slot cannot await, so the coroutine is started here and carries on by itself while the
  // picker is open.
  connect(pickDueButton_, &QPushButton::clicked, this, [this] { startDetached(pickDue()); });

  column->addWidget(dialogFieldLabel(QStringLiteral("优先级"), body));
  priorityList_ = choiceList(QStringLiteral("优先级"), {{"低", "low"}, {"中", "medium"}, {"高", "high"}}, priority_, body);
  column->addWidget(priorityList_);
  connect(priorityList_, &QComboBox::activated, this,
          [this](int index) { choosePriority(priorityList_->itemData(index).toString()); });
  column->addWidget(dialogFieldLabel(QStringLiteral("重要性"), body));
  importanceList_ = choiceList(QStringLiteral("重要性"), {{"重要", "high"}, {"普通", "low"}}, importance_, body);
  column->addWidget(importanceList_);
  connect(importanceList_, &QComboBox::activated, this, [this](int index) {
    importance_ = importanceList_->itemData(index).toString();
    refreshLook();
  });
  column->addWidget(dialogFieldLabel(QStringLiteral("紧急性"), body));
  urgencyList_ = choiceList(QStringLiteral("紧急性"), {{"紧急", "high"}, {"不紧急", "low"}}, urgency_, body);
  column->addWidget(urgencyList_);
  connect(urgencyList_, &QComboBox::activated, this, [this](int index) {
    urgency_ = urgencyList_->itemData(index).toString();
    refreshLook();
  });

  column->addWidget(dialogFieldLabel(QStringLiteral("颜色"), body));
  colorInput_ = new QLineEdit(color_, body);
  colorInput_->setAccessibleName(QStringLiteral("颜色"));
  colorInput_->setPlaceholderText(QStringLiteral("#6F95E8"));
  column->addWidget(colorInput_);
  // textEdited reports typing but not setText, so the swatches and choosePriority can write the
  // field without coming back here. The field keeps the text as typed while color_ holds its
  // normalized form.
  connect(colorInput_, &QLineEdit::textEdited, this, [this](const QString& text) {
    color_ = normalizeTaskColorHex(text, priority_);
    refreshLook();
  });
  swatchBox_ = new QWidget(body);
  // The layout installs itself on swatchBox_. rebuildSwatches reaches it through layout(), so it
  // must exist before the first rebuild.
  new FlowLayout(8, 8, swatchBox_);
  column->addWidget(swatchBox_);

  preview_ = new QWidget(body);
  preview_->setObjectName(QStringLiteral("taskColorPreview"));
  preview_->setAttribute(Qt::WA_StyledBackground);
  auto* previewRow = new QHBoxLayout(preview_);
  previewRow->setContentsMargins(12, 8, 12, 8);
  previewDot_ = new QLabel(preview_);
  previewDot_->setFixedSize(10, 10);
  previewLabel_ = new QLabel(preview_);
  previewLabel_->setTextFormat(Qt::PlainText);
  setTextStyle(previewLabel_, 13, QFont::Bold);
  previewRow->addWidget(previewDot_);
  previewRow->addWidget(previewLabel_, 1);
  column->addWidget(preview_);
  column->addStretch(1);
  scroll->setWidget(body);
  scroll->setMinimumWidth(440);
  scroll->setMinimumHeight(kTaskEditorMinimumBody);
  outer->addWidget(scroll, 1);

  const DialogActions actions = dialogActions(this, confirmLabel);
  confirmButton_ = actions.confirm;
  outer->addLayout(actions.row);
  connect(confirmButton_, &QPushButton::clicked, this, &TaskEditorDialog::submit);
  new DialogSubmitOnEnter(this, [this] { submit(); });

  // Swatches must exist before refreshLook can tint them. All of this comes before the measuring
  // below, since hiding the note or the clear button and adding swatches changes the height.
  rebuildBoardList();
  rebuildSwatches();
  refreshLook();
  focusWhenShown(titleInput_);

  // It opens as tall as its fields when the window has room for them, so that nothing needs
  // scrolling; on a short window it takes the window's height and scrolls.
  const QSize hint = sizeHint();
  // Chrome is the height taken by everything outside the scroll area: a hint of 500 with a scroll
  // area of 300 leaves 200. With a body of 620 and a frame of 1 on each side, the wanted height is
  // 822.
  const int chrome = hint.height() - scroll->sizeHint().height();
  const int wanted = chrome + body->sizeHint().height() + 2 * scroll->frameWidth();
  const QWidget* host = parent ? parent->window() : nullptr;
  // With no host window or no screen, an area of 1280 by 800 stands in, so the limit is then at
  // most 800.
  const QRect screen = host && host->screen() ? host->screen()->availableGeometry() : QRect(0, 0, 1280, 800);
  const int limit = host ? std::min(host->height(), screen.height()) : screen.height();
  // Wanting 822, the dialog gets 822 in a window 1000 high and 700 in one 700 high. The minimum
  // size hint wins over the limit, so on a very low window the dialog may be taller than the
  // window.
  resize(hint.width(), std::max(minimumSizeHint().height(), std::min(wanted, limit)));
}

// Returns a pointer into spaces_, valid until that vector changes; the constructor adds its
// implicit space before the first call. With duplicate ids the first match is used, and an unknown
// id gives null.
const TaskWorkspace* TaskEditorDialog::selectedWorkspace() const {
  for (const TaskWorkspace& space : spaces_) {
    if (space.id == workspaceId_) {
      return &space;
    }
  }
  return nullptr;
}

// Shows the boards of the selected space without choosing one: callers settle workspaceId_ and
// boardId_ first. A space with no boards disables the list and shows the note in its place.
void TaskEditorDialog::rebuildBoardList() {
  boardList_->clear();
  const TaskWorkspace* space = selectedWorkspace();
  const QList<TaskBoard> boards = space ? space->boards : QList<TaskBoard>();
  for (const TaskBoard& board : boards) {
    boardList_->addItem(board.name, board.id);
  }
  // The first addItem on an empty list makes that item current, so the selection is set again from
  // boardId_. An id not in the list leaves it blank.
  boardList_->setCurrentIndex(boardList_->findData(boardId_));
  boardList_->setEnabled(!boards.isEmpty());
  noBoardsNote_->setVisible(boards.isEmpty());
}

// The presets depend on the priority, so the old buttons are deleted and new ones made. Deletion
// is immediate: do not call this from a swatch's own click handler, which would destroy the button
// while it is still emitting. New swatches have no tint until refreshLook runs.
void TaskEditorDialog::rebuildSwatches() {
  qDeleteAll(swatches_);
  swatches_.clear();
  for (const QString& preset : taskEditorColorPresets(priority_)) {
    auto* swatch = new QPushButton(swatchBox_);
    swatch->setObjectName(QStringLiteral("taskColorSwatch"));
    // The accessible name doubles as storage for the swatch's colour, which refreshLook reads
    // back. Giving it a spoken colour name would break both the tint and the selection mark.
    swatch->setAccessibleName(preset);
    swatch->setToolTip(preset);
    swatch->setFixedSize(24, 24);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then press
    // a swatch.
    swatch->setAutoDefault(false);
    swatch->setCursor(Qt::PointingHandCursor);
    swatchBox_->layout()->addWidget(swatch);
    // setText does not emit textEdited, so color_ and the look are updated here by hand.
    connect(swatch, &QPushButton::clicked, this, [this, preset] {
      color_ = preset;
      colorInput_->setText(preset);
      refreshLook();
    });
    swatches_.append(swatch);
  }
}

// Redraws what follows from the current choices and changes none of them, so it can be run after
// any change.
void TaskEditorDialog::refreshLook() {
  for (QPushButton* swatch : swatches_) {
    const QString hex = swatch->accessibleName();
    // The comparison is by exact text, letter case included. A typed colour outside the presets
    // marks no swatch.
    const bool selected = hex == color_;
    setTintedLook(swatch, selected ? TintedLook::swatchSelected : TintedLook::swatch,
                  QColor(boardTaskColorHex(hex, priority_)));
  }
  const QColor color(boardTaskColorHex(color_, priority_));
  setTintedLook(preview_, TintedLook::colourPreview, color);
  setTintedLook(previewDot_, TintedLook::dot, color);
  previewLabel_->setText(QStringLiteral("预览：") + taskPriorityLabel(priority_) + QStringLiteral(" / ") +
                         taskImportanceLabel(importance_) + QStringLiteral(" / ") + taskUrgencyLabel(urgency_));
  // The clear button is offered just while there is a date to clear, which is why setDue ends by
  // calling this method.
  clearDueButton_->setVisible(!dueInput_->text().trimmed().isEmpty());
}

// The chosen board survives the switch if the new space has it too; otherwise the first board is
// taken, so going from a, b to c, d with b chosen gives c. A space without boards empties
// boardId_, which submit then refuses. The id is settled before the list is rebuilt, because the
// list selects by it.
void TaskEditorDialog::chooseWorkspace(const QString& id) {
  workspaceId_ = id;
  const TaskWorkspace* space = selectedWorkspace();
  const QList<TaskBoard> boards = space ? space->boards : QList<TaskBoard>();
  const bool known = std::any_of(boards.begin(), boards.end(), [&](const TaskBoard& b) { return b.id == boardId_; });
  if (!known) {
    boardId_ = boards.isEmpty() ? QString() : boards.front().id;
  }
  rebuildBoardList();
}

void TaskEditorDialog::choosePriority(const QString& priority) {
  // The old value is saved before it is overwritten, because the colour rule compares both
  // priorities.
  const QString oldPriority = priority_;
  priority_ = priority;
  // The rule is given the field's text, not color_, so it judges what the user sees. If it returns
  // the same text, the field and color_ are left alone.
  const QString next = colorAfterPriorityChange(colorInput_->text(), oldPriority, priority);
  if (next != colorInput_->text()) {
    color_ = next;
    colorInput_->setText(next);
  }
  // The rebuild comes first: the new swatches get their tint and selection mark from refreshLook.
  rebuildSwatches();
  refreshLook();
}

void TaskEditorDialog::setDue(const QString& text) {
  dueInput_->setText(text);
  refreshLook();
}

bool TaskEditorDialog::eventFilter(QObject* watched, QEvent* event) {
  // A press of any mouse button on the date field opens the picker. Returning true keeps the press
  // from the line edit, which would otherwise start placing the cursor or selecting text.
  if (watched == dueInput_ && event->type() == QEvent::MouseButtonPress) {
    startDetached(pickDue());
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// Runs from both the button and the date field. The dialog stays usable as an object while this
// waits, so its members may change, or the dialog may go, before the answer arrives.
QCoro::Task<void> TaskEditorDialog::pickDue() {
  // A second click while a picker is open ends here, so two pickers cannot write the same field.
  if (pickerOpen_) {
    co_return;
  }
  pickerOpen_ = true;
  // The dialog can be destroyed during the await. The pointer then turns null, and no member may
  // be touched before it has been checked.
  QPointer<TaskEditorDialog> self = this;
  std::optional<QDate> initial;
  // Empty or unreadable text leaves initial unset, and showTaskDueDatePicker then starts from
  // today.
  if (const std::optional<QDateTime> parsed = parseTaskDueDate(dueInput_->text().trimmed())) {
    initial = parsed->date();
  }
  auto picking = duePicker_(this, initial);
  const std::optional<QDate> picked = co_await std::move(picking);
  if (!self) {
    co_return;
  }
  pickerOpen_ = false;
  // Without a picked date the field and its error stay as they were. A picked one is written in
  // the form submit asks for, such as 2026-04-30.
  if (picked) {
    setDue(picked->toString(QStringLiteral("yyyy-MM-dd")));
    showDialogError(dueError_, QString());
  }
}

// Checks title, board and date in that order and stops at the first failure, showing one message
// and leaving the dialog open. closeWith_ is reached with a title that is not blank, a board id,
// and a date that is empty or can be parsed.
void TaskEditorDialog::submit() {
  const QString title = titleInput_->text().trimmed();
  if (title.isEmpty()) {
    showDialogError(titleError_, QStringLiteral("请输入任务标题。"));
    return;
  }
  // boardId_ is empty after switching to a space without boards. The message uses the title's
  // label, so editing the title also clears it.
  if (boardId_.trimmed().isEmpty()) {
    showDialogError(titleError_, QStringLiteral("请先选择所属看板。"));
    return;
  }
  const QString due = dueInput_->text().trimmed();
  // The field is read-only, but its text can still come from the presets, which were put in
  // without a check.
  if (!due.isEmpty() && !parseTaskDueDate(due)) {
    showDialogError(dueError_, QStringLiteral("请输入 YYYY-MM-DD 格式的截止时间。"));
    return;
  }
  // The draft is filled by position, so these values must keep the order of TaskDraft's fields.
  // The colour is normalized again from the field's text against the final priority.
  const TaskDraft draft{title,     descriptionInput_->toPlainText().trimmed(), due, priority_, importance_,
                        urgency_, normalizeTaskColorHex(colorInput_->text().trimmed(), priority_)};
  // The space and board ids travel with the draft, since the user may have changed either from
  // what the caller passed in.
  closeWith_(TaskEditorResult{draft, workspaceId_, boardId_});
}

QCoro::Task<std::optional<TaskEditorResult>> showTaskEditorDialog(QWidget* context, QList<TaskBoard> initialBoards,
                                                                  QString initialBoardId, QString initialWorkspaceId,
                                                                  QString confirmLabel, QString title,
                                                                  std::vector<TaskWorkspace> candidates,
                                                                  TaskEditorPresets presets) {
  // The lambda captures by reference. The references point at this coroutine's parameters, which
  // live in its frame until the await below has finished.
  auto task = showDialogWithManagedTextControllers<TaskEditorResult>(
      context, [&](QWidget* parent, std::function<void(TaskEditorResult)> closeWith) {
        return new TaskEditorDialog(parent, initialBoards, initialBoardId, initialWorkspaceId, confirmLabel, title,
                                    candidates, presets, std::move(closeWith));
      });
  co_return co_await std::move(task);
}

// Limits a date to whole years around today: from 1 January five years back to 31 December ten
// years ahead. With today 2026-04-30, the date 2019-06-01 becomes 2021-01-01 and 2040-01-01
// becomes 2036-12-31.
QDate clampTaskDueDate(const QDate& date, const QDate& today) {
  const QDate first(today.year() - 5, 1, 1);
  const QDate last(today.year() + 10, 12, 31);
  return std::clamp(date, first, last);
}

QCoro::Task<std::optional<QDate>> showTaskDueDatePicker(QWidget* context, std::optional<QDate> initial) {
  // Today is read once, so the start date, the range and the highlighted day agree even if
  // midnight passes meanwhile.
  const QDate today = currentLocalDate();
  const QDate start = clampTaskDueDate(initial.value_or(today), today);
  auto task = showDialogWithManagedTextControllers<QDate>(
      context, [today, start](QWidget* parent, std::function<void(QDate)> closeWith) {
        auto* dialog = new QDialog(parent);
        dialog->setObjectName(QStringLiteral("taskDueDatePicker"));
        dialog->setWindowTitle(QStringLiteral("选择截止时间"));
        auto* column = new QVBoxLayout(dialog);
        column->addWidget(dialogHeading(QStringLiteral("选择截止时间"), dialog));
        auto* calendar = new QCalendarWidget(dialog);
        calendar->setAccessibleName(QStringLiteral("选择截止时间"));
        // These are the same bounds as in clampTaskDueDate. Change both together, or the start
        // date could fall outside what the calendar allows.
        calendar->setDateRange(QDate(today.year() - 5, 1, 1), QDate(today.year() + 10, 12, 31));
        calendar->setSelectedDate(start);
        QTextCharFormat todayFormat;
        todayFormat.setFontWeight(QFont::Bold);
        todayFormat.setForeground(QColor::fromRgba(AppColors::seed));
        calendar->setDateTextFormat(today, todayFormat);
        column->addWidget(calendar);
        const DialogActions actions = dialogActions(dialog, QStringLiteral("确定"));
        column->addLayout(actions.row);
        QObject::connect(actions.confirm, &QPushButton::clicked, dialog,
                         [calendar, closeWith] { closeWith(calendar->selectedDate()); });
        // Double-clicking a day or pressing Enter on it answers at once with that day, without the
        // confirm button.
        QObject::connect(calendar, &QCalendarWidget::activated, dialog, [closeWith](QDate date) { closeWith(date); });
        return dialog;
      });
  co_return co_await std::move(task);
}

namespace {

// "取消" and the confirm button below a name dialog's fields. Confirm and a plain Enter run
// accept, which closes the dialog only for a name that is not blank; the name field takes the
// focus once shown.
void addNameDialogButtons(QDialog* dialog, QVBoxLayout* column, const QString& confirmLabel, QLineEdit* name,
                          std::function<void()> accept) {
  const DialogActions actions = dialogActions(dialog, confirmLabel);
  column->addLayout(actions.row);
  QObject::connect(actions.confirm, &QPushButton::clicked, dialog, accept);
  new DialogSubmitOnEnter(dialog, accept, name);
  focusWhenShown(name);
}

}  // namespace

QCoro::Task<std::optional<QString>> showBoardNameDialog(QWidget* context, QString confirmLabel, QString title,
                                                        QString initialValue) {
  auto task = showDialogWithManagedTextControllers<QString>(
      context, [=](QWidget* parent, std::function<void(QString)> closeWith) {
        auto* dialog = new QDialog(parent);
        dialog->setObjectName(QStringLiteral("boardNameDialog"));
        dialog->setMinimumWidth(360);
        QVBoxLayout* column = dialogColumn(dialog, title, 10);
        column->addWidget(dialogFieldLabel(QStringLiteral("看板名称"), dialog));
        auto* input = new QLineEdit(initialValue, dialog);
        input->setAccessibleName(QStringLiteral("看板名称"));
        // An existing name is selected so that typing replaces it.
        if (!initialValue.isEmpty()) {
          input->selectAll();
        }
        column->addWidget(input);
        // The name is trimmed before it is checked and returned, so "  Plan " gives "Plan". A
        // blank name does nothing: the dialog stays open and shows no message.
        addNameDialogButtons(dialog, column, confirmLabel, input, [input, closeWith] {
          const QString name = input->text().trimmed();
          if (!name.isEmpty()) {
            closeWith(name);
          }
        });
        return dialog;
      });
  co_return co_await std::move(task);
}

// Takes a copy of the task, so the title in the question does not depend on the caller's task
// while the answer is awaited.
QCoro::Task<bool> showDeleteTaskConfirmationDialog(QWidget* context, TaskItem task) {
  auto asking =
      showConfirmationDialog(context, {kConfirmationName, QStringLiteral("删除任务"),
                                       QStringLiteral("删除“") + task.title + QStringLiteral("”后将无法恢复。"),
                                       QStringLiteral("删除"), DialogChoiceLook::destructive});
  co_return co_await std::move(asking);
}

QCoro::Task<bool> showDeleteBoardConfirmationDialog(QWidget* context, TaskBoard board) {
  auto asking = showConfirmationDialog(
      context, {kConfirmationName, QStringLiteral("删除看板"),
                QStringLiteral("删除“") + board.name + QStringLiteral("”后，其中的任务也会一起移除。"),
                QStringLiteral("删除"), DialogChoiceLook::destructive});
  co_return co_await std::move(asking);
}

QCoro::Task<bool> showClearCompletedTasksConfirmationDialog(QWidget* context, TaskBoard board) {
  const int count = completedTaskCount(board);
  // With nothing completed there is no question to ask, and the caller gets the same false as for
  // a refusal.
  if (count == 0) {
    co_return false;
  }
  // The count is the one found when the question was put together; tasks completed while it is
  // open are not added to the text.
  auto asking = showConfirmationDialog(
      context, {kConfirmationName, QStringLiteral("清空已完成"),
                QStringLiteral("确定清空“") + board.name + QStringLiteral("”中的 ") + QString::number(count) +
                    QStringLiteral(" 个已完成任务吗？\n关联的日程截止项也会一并移除。"),
                QStringLiteral("清空"), DialogChoiceLook::clearing});
  co_return co_await std::move(asking);
}

QCoro::Task<std::optional<WorkspaceDialogResult>> showWorkspaceDialog(QWidget* context, QString title,
                                                                      QString confirmLabel, QString name,
                                                                      QString description) {
  auto task = showDialogWithManagedTextControllers<WorkspaceDialogResult>(
      context, [=](QWidget* parent, std::function<void(WorkspaceDialogResult)> closeWith) {
        auto* dialog = new QDialog(parent);
        dialog->setObjectName(QStringLiteral("workspaceDialog"));
        dialog->setFixedWidth(420);
        QVBoxLayout* column = dialogColumn(dialog, title, 6);
        column->addSpacing(4);
        column->addWidget(dialogFieldLabel(QStringLiteral("空间名称"), dialog));
        auto* nameInput = new QLineEdit(name, dialog);
        nameInput->setObjectName(QStringLiteral("workspaceNameInput"));
        nameInput->setAccessibleName(QStringLiteral("空间名称"));
        // Selecting in an empty field has no effect, so this serves a new space as well as a
        // renamed one.
        nameInput->selectAll();
        column->addWidget(nameInput);
        column->addSpacing(12);
        column->addWidget(dialogFieldLabel(QStringLiteral("描述"), dialog));
        auto* descriptionInput = new QPlainTextEdit(description, dialog);
        descriptionInput->setObjectName(QStringLiteral("workspaceDescriptionInput"));
        descriptionInput->setAccessibleName(QStringLiteral("描述"));
        descriptionInput->setTabChangesFocus(true);
        // Two to four lines high.
        const int line = descriptionInput->fontMetrics().lineSpacing();
        // Adds the frame and the document margin on both sides so that whole lines fit. With a
        // frame of 1, a margin of 4 and a line spacing of 16 this is 10, giving heights from 42 to
        // 74.
        const int frame = 2 * descriptionInput->frameWidth() + int(descriptionInput->document()->documentMargin() * 2);
        descriptionInput->setMinimumHeight(2 * line + frame);
        descriptionInput->setMaximumHeight(4 * line + frame);
        column->addWidget(descriptionInput);
        column->addSpacing(8);
        // A name is required but a description is not: an empty one is passed on as an empty
        // string.
        addNameDialogButtons(dialog, column, confirmLabel, nameInput, [nameInput, descriptionInput, closeWith] {
          const QString trimmed = nameInput->text().trimmed();
          if (!trimmed.isEmpty()) {
            closeWith({trimmed, descriptionInput->toPlainText().trimmed()});
          }
        });
        return dialog;
      });
  co_return co_await std::move(task);
}

// Like the other confirmations, this returns the answer and removes nothing; the caller has to
// remove the boards and tasks that the text says will go.
QCoro::Task<bool> showDeleteWorkspaceConfirmationDialog(QWidget* context, TaskWorkspace space) {
  auto asking = showConfirmationDialog(
      context, {kConfirmationName, QStringLiteral("删除空间"),
                QStringLiteral("删除“") + space.name + QStringLiteral("”后，其中的看板和任务也会一起移除。"),
                QStringLiteral("删除"), DialogChoiceLook::destructive});
  co_return co_await std::move(asking);
}

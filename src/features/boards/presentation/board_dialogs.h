/*
 * Offers the dialogs of the boards feature as functions that return a QCoro task: the caller
 * awaits the answer while the Qt event loop keeps running. Dialogs that gather values answer with
 * an optional, yes-or-no questions with a bool. The task editor is also a class: it is built from
 * starting values and a callback that takes the result, and it keeps the current choices in string
 * members beside the widgets. Its date picker is a replaceable function with the signature of
 * showTaskDueDatePicker.
 */
#pragma once

#include <QDate>
#include <QDialog>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "features/boards/boards_actions.h"
#include "model/boards/task_workspace.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

// What the task editor hands back: the task's values and where it goes. The caller creates
// or updates the task from it.
struct TaskEditorResult : TaskDraft {
  QString workspaceId;
  QString boardId;
};

// A default-built value gives an empty title, description and due text, medium priority, and low
// importance and urgency. The due date is text here, while the picker deals in QDate.
struct TaskEditorPresets {
  QString initialTitle;
  QString initialDescription;
  QString initialDue;
  QString initialPriority = QStringLiteral("medium");
  QString initialImportance = QStringLiteral("low");
  QString initialUrgency = QStringLiteral("low");
  // Optional, so that no colour given stays distinct from an empty string.
  std::optional<QString> initialColorHex;
};

inline const QString kImplicitTaskWorkspaceId = QStringLiteral("__implicit_workspace__");

// The modal dialog in which a task is created or edited. It edits values only.
class TaskEditorDialog : public QDialog {
  Q_OBJECT
 public:
  TaskEditorDialog(QWidget* parent, const QList<TaskBoard>& initialBoards, const QString& initialBoardId,
                   const QString& initialWorkspaceId, const QString& confirmLabel, const QString& title,
                   std::vector<TaskWorkspace> candidates, const TaskEditorPresets& presets,
                   std::function<void(TaskEditorResult)> closeWith);

  // Opens the date picker; tests replace it.
  using DuePicker = std::function<QCoro::Task<std::optional<QDate>>(QWidget*, std::optional<QDate>)>;
  // Overwrites the stored picker completely, so an empty function leaves the dialog with none to
  // call.
  void setDuePicker(DuePicker picker) { duePicker_ = std::move(picker); }

  // The accessors hand out the live widgets, not copies: text set through them changes the form
  // itself.
  QComboBox* workspaceList() const { return workspaceList_; }
  QComboBox* boardList() const { return boardList_; }
  QLineEdit* titleInput() const { return titleInput_; }
  QPlainTextEdit* descriptionInput() const { return descriptionInput_; }
  QLineEdit* dueInput() const { return dueInput_; }
  QLineEdit* colorInput() const { return colorInput_; }
  QComboBox* priorityList() const { return priorityList_; }
  QComboBox* importanceList() const { return importanceList_; }
  QComboBox* urgencyList() const { return urgencyList_; }
  QLabel* titleError() const { return titleError_; }
  QLabel* dueError() const { return dueError_; }
  QLabel* noBoardsNote() const { return noBoardsNote_; }
  QLabel* previewLabel() const { return previewLabel_; }
  QPushButton* clearDueButton() const { return clearDueButton_; }
  QPushButton* pickDueButton() const { return pickDueButton_; }
  QPushButton* confirmButton() const { return confirmButton_; }
  QList<QPushButton*> swatches() const { return swatches_; }
  // These read the stored strings, not the combo boxes, so a handler that changes a list has to
  // bring the matching member along. The references are valid as long as the dialog lives.
  const QString& selectedWorkspaceId() const { return workspaceId_; }
  const QString& selectedBoardId() const { return boardId_; }
  const QString& selectedColor() const { return color_; }

  void submit();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  const TaskWorkspace* selectedWorkspace() const;
  void rebuildBoardList();
  void rebuildSwatches();
  void refreshLook();
  void chooseWorkspace(const QString& id);
  void choosePriority(const QString& priority);
  void setDue(const QString& text);
  QCoro::Task<void> pickDue();

  std::vector<TaskWorkspace> spaces_;
  QString workspaceId_;
  QString boardId_;
  QString priority_;
  QString importance_;
  QString urgency_;
  QString color_;
  // Takes a complete result and has no form for a cancel; the empty optional of
  // showTaskEditorDialog can express that.
  std::function<void(TaskEditorResult)> closeWith_;
  DuePicker duePicker_;
  bool pickerOpen_ = false;

  QComboBox* workspaceList_ = nullptr;
  QComboBox* boardList_ = nullptr;
  QLabel* noBoardsNote_ = nullptr;
  QLineEdit* titleInput_ = nullptr;
  QLabel* titleError_ = nullptr;
  QPlainTextEdit* descriptionInput_ = nullptr;
  QLineEdit* dueInput_ = nullptr;
  QLabel* dueError_ = nullptr;
  QPushButton* clearDueButton_ = nullptr;
  QPushButton* pickDueButton_ = nullptr;
  QComboBox* priorityList_ = nullptr;
  QComboBox* importanceList_ = nullptr;
  QComboBox* urgencyList_ = nullptr;
  QLineEdit* colorInput_ = nullptr;
  QWidget* swatchBox_ = nullptr;
  QList<QPushButton*> swatches_;
  QWidget* preview_ = nullptr;
  QLabel* previewDot_ = nullptr;
  QLabel* previewLabel_ = nullptr;
  QPushButton* confirmButton_ = nullptr;
};

// Strings and lists come by value, unlike in the dialog's constructor: a coroutine keeps its own
// copies of such parameters, while a reference could dangle once it is suspended.
QCoro::Task<std::optional<TaskEditorResult>> showTaskEditorDialog(QWidget* context, QList<TaskBoard> initialBoards,
                                                                  QString initialBoardId, QString initialWorkspaceId,
                                                                  QString confirmLabel, QString title,
                                                                  std::vector<TaskWorkspace> candidates,
                                                                  TaskEditorPresets presets = {});

// The calendar picker of the due date: from 1 January five years back to 31 December ten
// years ahead of today; the initial date is kept inside that range.
QCoro::Task<std::optional<QDate>> showTaskDueDatePicker(QWidget* context, std::optional<QDate> initial);
// Today is a parameter, so the result can be checked against a fixed day. By the range stated
// above, a today in 2030 allows 1 January 2025 to 31 December 2040, and a date in 2024 would
// become 1 January 2025.
QDate clampTaskDueDate(const QDate& date, const QDate& today);

// The name of a new or renamed board, trimmed; none when cancelled.
QCoro::Task<std::optional<QString>> showBoardNameDialog(QWidget* context, QString confirmLabel, QString title,
                                                        QString initialValue = QString());
// The bool cannot tell a refusal from a dialog closed in some other way. The task is passed by
// value, so the question is about its state at the time of the call.
QCoro::Task<bool> showDeleteTaskConfirmationDialog(QWidget* context, TaskItem task);
QCoro::Task<bool> showDeleteBoardConfirmationDialog(QWidget* context, TaskBoard board);
// False at once, without a dialog, when the board holds no completed task.
QCoro::Task<bool> showClearCompletedTasksConfirmationDialog(QWidget* context, TaskBoard board);

// The name and description of a new or renamed space, trimmed; none when cancelled.
struct WorkspaceDialogResult {
  // Holds no id: when renaming, the caller has to remember which space it asked about.
  QString name;
  QString description;
};
QCoro::Task<std::optional<WorkspaceDialogResult>> showWorkspaceDialog(QWidget* context, QString title,
                                                                      QString confirmLabel, QString name = QString(),
                                                                      QString description = QString());
QCoro::Task<bool> showDeleteWorkspaceConfirmationDialog(QWidget* context, TaskWorkspace space);

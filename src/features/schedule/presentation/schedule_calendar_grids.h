#pragma once

#include <QDate>
#include <QPointer>
#include <QString>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "features/schedule/domain/schedule_calendar_rules.h"
#include "features/schedule/presentation/schedule_calendar_view.h"

class QLabel;
class QMimeData;
class QVariantAnimation;
class WorkspaceController;

// Events dragged between days travel under this type, and only inside the window they
// started in.
inline const QString kScheduleEventMimeType = QStringLiteral("application/x-verdalis-schedule-event");

// "schedule-day-cell-2024-05-03" and "schedule-preview-<id>": the object names of day cells
// and previews.
QString scheduleDayCellKey(const QDate& day);
QString schedulePreviewKey(const QString& eventId);

// One event of a day cell as a one-line preview; a drag source unless it is a task-due entry.
class ScheduleMonthEventPreview : public ScheduleEventItem {
  Q_OBJECT
 public:
  ScheduleMonthEventPreview(const ScheduleEvent& event, QWidget* parent);
  bool dragging() const { return dragging_; }
  // The drag feedback's picture: the preview on a stronger tint with a border, at most 180
  // pixels wide.
  QPixmap dragFeedback() const;
  // Starts the drag as a pointer move would; answers the MIME data it carries (tests deliver
  // it to a cell).
  QMimeData* dragMimeData(const QPoint& grabOffset) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void startDrag(const QPoint& grabOffset);

  QPoint pressPosition_;
  bool pressed_ = false;
  bool dragging_ = false;
};

enum class ScheduleDayCellKind { week, month };

// A day of the week or month view: its header, its previews, the selection and load colours,
// and the drop target for events dragged from another day.
class ScheduleDayCell : public QWidget {
  Q_OBJECT
 public:
  struct Model {
    QDate day;
    std::vector<ScheduleEvent> events;
    bool selected = false;
    bool today = false;
    bool inMonth = true;
    int index = 0;
  };
  ScheduleDayCell(ScheduleDayCellKind kind, Model model, QWidget* parent);

  const Model& model() const { return model_; }
  bool dropHighlighted() const { return dropHover_; }
  std::vector<ScheduleMonthEventPreview*> previews() const { return previews_; }
  QLabel* overflowLabel() const { return overflow_; }
  QColor backgroundColor() const;

 Q_SIGNALS:
  void tapped();
  void doubleTapped();
  void secondaryClicked(const QPoint& globalPosition);
  void eventDropped(const QString& eventId);
  void previewCreated(ScheduleMonthEventPreview* preview);
  // An arrow key asks for the cell this many days away.
  void focusStepRequested(int days);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  bool acceptsDrag(const QDropEvent* event) const;
  void setDropHover(bool hover);
  void layoutBody();

  ScheduleDayCellKind kind_;
  Model model_;
  QWidget* header_ = nullptr;
  QWidget* body_ = nullptr;
  QLabel* overflow_ = nullptr;
  std::vector<ScheduleMonthEventPreview*> previews_;
  ScheduleCellBodyPlan plan_{-1, -1};
  bool dropHover_ = false;
  double hoverProgress_ = 0;
  QVariantAnimation* hoverAnimation_ = nullptr;
  bool releaseEndsDoubleClick_ = false;
};

// The week and month calendars: seven or forty-two day cells filling the calendar area.
class ScheduleDayGridView : public ScheduleCalendarView {
  Q_OBJECT
 public:
  ScheduleDayGridView(ScheduleDayCellKind kind, ScheduleViewHost& host, WorkspaceController& controller,
                      QWidget* parent = nullptr);
  void sync(const ScheduleViewInputs& inputs) override;

  std::vector<ScheduleDayCell*> cells() const { return cells_; }
  ScheduleDayCell* cellFor(const QDate& day) const;
  std::vector<QLabel*> weekdayHeaders() const { return headers_; }

  // A drop of the event on a day: select the day, then move the event there unless it is
  // already on it. Task-due entries stay.
  void handleScheduleEventDrop(const QString& eventId, const QDate& day);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeCells();

  ScheduleDayCellKind kind_;
  WorkspaceController& controller_;
  std::vector<ScheduleDayCell*> cells_;
  std::vector<QLabel*> headers_;
  ScheduleViewInputs inputs_;
};

class ScheduleYearView : public ScheduleCalendarView {
  Q_OBJECT
 public:
  ScheduleYearView(ScheduleViewHost& host, WorkspaceController& controller, QWidget* parent = nullptr);
  void sync(const ScheduleViewInputs& inputs) override;

  std::vector<QWidget*> monthCards() const { return cards_; }
  // The day cell of a card (month 1..12) for a day, which may belong to a neighbouring month.
  QWidget* dayCell(int month, const QDate& day) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeCards();

  WorkspaceController& controller_;
  std::vector<QWidget*> cards_;
};

// The events of a day in a dialog: check boxes mark them done, a row opens its details.
// Answers the event whose row was clicked, or none.
QCoro::Task<std::optional<ScheduleEvent>> showScheduleDayListPopover(QWidget* context, WorkspaceController& controller,
                                                                     QDate day, std::vector<ScheduleEvent> events);

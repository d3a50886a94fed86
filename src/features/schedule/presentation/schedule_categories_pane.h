#pragma once

#include <QFrame>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/shell/shell_page.h"
#include "model/schedule/schedule_event.h"

class QCheckBox;
class QLabel;
class QToolButton;
class QVariantAnimation;
class QVBoxLayout;
class ShellServices;
struct TaskWorkspace;

// The schedule's middle-pane surface: the sections in one scrolling column, 10 px apart, on
// the pane background with a divider on its right edge. A section that should fill the
// pane's height is given alone with fill set.
QWidget* buildSchedulePaneSurface(const std::vector<QWidget*>& sections, QWidget* parent, bool fill = false);

// The colour shown for a category or event type: its stored entry's colour, else the default
// colour of that name.
QColor scheduleColorForType(const QStringList& categories, const QString& type);

// One count of the pane: "全部" (value "all") or one category.
struct ScheduleCategoryTileModel {
  QString value;
  QString label;
  int count = 0;
  std::optional<QColor> color;
  bool hasMenu = false;
  // The category entry's own name and colour, for its menu.
  QString entryName;
  QString entryColorHex;
};

// "全部" and one tile per stored category, counted over the events the page would show with
// the search text, the completed switch and the task-due switch, before the category filter.
std::vector<ScheduleCategoryTileModel> scheduleCategoryTiles(const QStringList& categories,
                                                             const SharedList<ScheduleEvent>& events,
                                                             const SharedList<TaskWorkspace>& workspaces,
                                                             const QString& searchText, bool showCompleted,
                                                             bool showTaskDueItems);
// Every stored event of the category, hidden, completed and generated ones included.
int scheduleStoredEventCountForCategory(const SharedList<ScheduleEvent>& events, const QString& name);

// The category editor's answer.
struct ScheduleCategoryEditorResult {
  QString colorHex;
  QString name;
};
inline const QStringList kScheduleCategorySwatches = {"#2D68C4", "#1D7F88", "#C48A2D",
                                                      "#C16455", "#7B61C9", "#4F7A28"};
QCoro::Task<std::optional<ScheduleCategoryEditorResult>> showScheduleCategoryEditorDialog(
    QWidget* context, QString submitLabel, QString title, QString initialName = {},
    std::optional<QString> initialColorHex = std::nullopt);

// A clickable tile of the pane; highlighted while its value is the filter.
class ScheduleCategoryTile : public QFrame {
  Q_OBJECT
 public:
  ScheduleCategoryTile(const ScheduleCategoryTileModel& model, QWidget* parent);

  const ScheduleCategoryTileModel& model() const { return model_; }
  void setSelected(bool selected, bool animate);
  bool isSelected() const { return selected_; }
  QToolButton* menuButton() const { return menuButton_; }

 Q_SIGNALS:
  void activated(const QString& value);
  void menuRequested(const QPoint& globalPosition);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  ScheduleCategoryTileModel model_;
  QToolButton* menuButton_ = nullptr;
  bool selected_ = false;
  double highlight_ = 0;
  QVariantAnimation* animation_ = nullptr;
};

// The schedule route's middle pane: category counts and filter, the two schedule switches,
// and creating, editing and deleting categories.
class ScheduleCategoriesPane : public ShellPage {
  Q_OBJECT
 public:
  explicit ScheduleCategoriesPane(ShellServices& services, QWidget* parent = nullptr);

  void sync(const WorkspaceState& state) override;

  QToolButton* createButton() const { return createButton_; }
  QCheckBox* taskDueSwitch() const { return taskDueSwitch_; }
  QCheckBox* completedSwitch() const { return completedSwitch_; }
  std::vector<ScheduleCategoryTile*> tiles() const { return tiles_; }
  ScheduleCategoryTile* tileFor(const QString& value) const;

  QCoro::Task<void> promptCreateScheduleCategory();
  QCoro::Task<void> handleScheduleCategoryMenuAction(QString action, QString name, QString colorHex, int eventCount);
  QCoro::Task<void> confirmDeleteScheduleCategory(QString name, int eventCount);

 private:
  void refresh();
  void rebuildTiles(const std::vector<ScheduleCategoryTileModel>& models);
  void applyFilterHighlight(bool animate);
  void openTileMenu(const ScheduleCategoryTileModel& model, const QPoint& globalPosition);
  QStringList categories() const;

  ShellServices& services_;
  QToolButton* createButton_ = nullptr;
  QCheckBox* taskDueSwitch_ = nullptr;
  QCheckBox* completedSwitch_ = nullptr;
  QWidget* tilesHost_ = nullptr;
  QVBoxLayout* tilesLayout_ = nullptr;
  std::vector<ScheduleCategoryTile*> tiles_;
  std::vector<ScheduleCategoryTileModel> drawnModels_;
};

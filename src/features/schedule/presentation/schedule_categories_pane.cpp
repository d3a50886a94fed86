/*
 * Draws the category list beside the schedule and carries out creating, editing and deleting a
 * category. Both workspace syncs and changes of the shared UI state lead to refresh, which
 * computes tile models from the controller's state and rebuilds the tiles only when the models
 * differ from those last drawn. A click on a tile does no more than set the shared filter; the
 * highlight follows through refresh. The edits are coroutines that wait for a dialog, check that
 * the pane still exists, change the workspace through ScheduleActions and then keep the filter on
 * a category that exists.
 */
#include "features/schedule/presentation/schedule_categories_pane.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include "app/diagnostics/detached_task.h"
#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/choice_dialog.h"
#include "app/shell/dialog_parts.h"
#include "app/shell/dialog_submit_on_enter.h"
#include "app/shell/kit_chip.h"
#include "app/shell/managed_dialog.h"
#include "app/shell/menu_position.h"
#include "app/shell/section_card.h"
#include "app/shell/shell_route_registry.h"
#include "app/shell/shell_services.h"
#include "app/shell/titlebar_regions.h"
#include "app/state/workspace_controller.h"
#include "app/state/workspace_state.h"
#include "features/schedule/domain/schedule_labels.h"
#include "features/schedule/domain/schedule_queries.h"
#include "features/schedule/presentation/schedule_ui_state.h"
#include "features/schedule/schedule_actions.h"
#include "model/schedule/schedule_category.h"

namespace {

constexpr int highlightMs = 140;

// Built during static initialisation, so the factory captures nothing and takes its services as an
// argument when the page is made.
const ShellRouteRegistration schedulePane(WorkspaceRoute::schedule,
                                          {nullptr, [](ShellServices& services) -> ShellPage* {
                                             return new ScheduleCategoriesPane(services);
                                           }});
const QColor accent = QColor::fromRgba(AppColors::seed);

// The divider on the surface's right edge.
class PaneSurface : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // The divider takes the last pixel column, x = width() - 1. buildSchedulePaneSurface leaves a
  // right margin of 1 so that no section covers it.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(AppColors::surface));
    painter.fillRect(QRect(width() - 1, 0, 1, height()), QColor::fromRgba(AppColors::divider));
  }
};

// A round colour swatch of the category editor.
class ColorSwatch : public QAbstractButton {
 public:
  // A checkable button whose hex text is at once its colour, its tooltip, its accessible name and
  // the key the editor compares with the chosen colour.
  ColorSwatch(const QString& hex, QWidget* parent) : QAbstractButton(parent), hex_(hex) {
    setObjectName(QStringLiteral("scheduleCategorySwatch"));
    setFixedSize(30, 30);
    setCheckable(true);
    setToolTip(hex);
    setAccessibleName(hex);
    setCursor(Qt::PointingHandCursor);
    makeKitChip(this);
  }
  const QString& hex() const { return hex_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(3, 3, -3, -3);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(hex_));
    painter.drawEllipse(box);
    if (isChecked()) {
      painter.setPen(QPen(QColor::fromRgba(AppColors::text), 2));
      painter.setBrush(Qt::NoBrush);
      painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
    // Drawn after the checked ring and on the same rectangle, so a swatch that is both checked and
    // focused shows the focus colour.
    if (hasFocus()) {
      painter.setPen(QPen(QColor::fromRgba(AppColors::seed), 2));
      painter.setBrush(Qt::NoBrush);
      painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
  }

 private:
  QString hex_;
};

}  // namespace

// Stacks the sections on a surface, which takes them over as children through its layout. With
// fill they share the whole height equally and nothing scrolls here; without it they keep their
// own heights inside a scroll area. The categories pane uses fill because its tile list scrolls by
// itself while the header and switches stay in place.
QWidget* buildSchedulePaneSurface(const std::vector<QWidget*>& sections, QWidget* parent, bool fill) {
  auto* surface = new PaneSurface(parent);
  surface->setObjectName(QStringLiteral("schedulePaneSurface"));
  auto* outer = new QVBoxLayout(surface);
  outer->setContentsMargins(0, 0, 1, 0);
  QWidget* column = surface;
  if (!fill) {
    auto* scroll = new QScrollArea(surface);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    column = new QWidget;
    scroll->setWidget(column);
    outer->addWidget(scroll);
    // From here outer is the layout of the scrolled column, so the spacing, sections and stretch
    // below go inside the scroll area and not beside it.
    outer = new QVBoxLayout(column);
    outer->setContentsMargins(0, 0, 0, 0);
  }
  outer->setSpacing(10);
  for (QWidget* section : sections) {
    outer->addWidget(section, fill ? 1 : 0);
  }
  if (!fill) {
    // Takes up the spare height, so short content stays at the top and is not spread out.
    outer->addStretch(1);
  }
  return surface;
}

// The colour comes from the matching category entry. A type without one is passed to the colour
// lookup as if it were an entry itself, so events of an unlisted type get a colour too. Alpha is
// forced to 255, so the result is opaque.
QColor scheduleColorForType(const QStringList& categories, const QString& type) {
  const std::optional<QString> entry = scheduleCategoryEntryForName(categories, type);
  QColor color(entry ? scheduleCategoryEntryColorHex(*entry) : scheduleCategoryEntryColorHex(type));
  color.setAlpha(255);
  return color;
}

std::vector<ScheduleCategoryTileModel> scheduleCategoryTiles(const QStringList& categories,
                                                             const SharedList<ScheduleEvent>& events,
                                                             const SharedList<TaskWorkspace>& workspaces,
                                                             const QString& searchText, bool showCompleted,
                                                             bool showTaskDueItems) {
  // The category filter is fixed to "all" here, so the counts do not change when a tile is
  // selected. The search text and the two switches do apply: a tile shows how many events the
  // calendar would list.
  const ScheduleVisibleCounts counted = visibleScheduleEventCounts(
      events, workspaces, ScheduleEventFilter{searchText, showCompleted, QStringLiteral("all"), showTaskDueItems});
  // Types held as typed: each distinct text is normalised once.
  QHash<QString, int> byNormalized;
  for (auto it = counted.byType.cbegin(); it != counted.byType.cend(); ++it) {
    // Adds up and does not assign, because several typed texts can normalise to one name: counts
    // of 2 and 3 under such texts make 5.
    byNormalized[normalizeScheduleEventType(it.key())] += it.value();
  }
  std::vector<ScheduleCategoryTileModel> tiles;
  // The "all" tile comes first and has no colour, menu or entry behind it, so it cannot be edited
  // or deleted.
  tiles.push_back({QStringLiteral("all"), QStringLiteral("全部"), counted.total, std::nullopt, false, {}, {}});
  for (const QString& entry : categories) {
    // An entry holds the name before the first "::", so "Work::x" gives "Work"; an entry without
    // the separator is the name as a whole.
    const QString name = entry.section(QStringLiteral("::"), 0, 0).trimmed();
    const QString normalized = normalizeScheduleCategoryName(name);
    // A category that normalises to "all" shows the total. A category without visible events is
    // missing from the hash, and value() then answers 0.
    const int count = normalized == QLatin1String("all") ? counted.total : byNormalized.value(normalized);
    tiles.push_back({name, scheduleEventTypeLabel(name), count, scheduleColorForType(categories, name), true,
                     scheduleCategoryEntryName(entry), scheduleCategoryEntryColorHex(entry)});
  }
  return tiles;
}

// Counts stored events whatever the search text and switches hide, so the result can exceed the
// number on the tile. Only the event's type is normalised; the name must already be in that form
// to match.
int scheduleStoredEventCountForCategory(const SharedList<ScheduleEvent>& events, const QString& name) {
  int count = 0;
  for (const ScheduleEvent& event : listItems(events)) {
    count += normalizeScheduleEventType(event.type) == name ? 1 : 0;
  }
  return count;
}

// Asks for a name and a colour; the answer is empty when the dialog closes without a submit. The
// texts are taken by value because the coroutine outlives the call that started it, and the
// builder keeps its own copies for the same reason.
QCoro::Task<std::optional<ScheduleCategoryEditorResult>> showScheduleCategoryEditorDialog(
    QWidget* context, QString submitLabel, QString title, QString initialName, std::optional<QString> initialColorHex) {
  ManagedDialogBuilder<ScheduleCategoryEditorResult> builder =
      [submitLabel, title, initialName, initialColorHex](
          QWidget* parent, std::function<void(ScheduleCategoryEditorResult)> closeWith) -> QDialog* {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("scheduleCategoryEditor"));
    dialog->setWindowTitle(title);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(22, 20, 22, 18);
    layout->setSpacing(10);
    layout->addWidget(dialogHeading(title, dialog));
    layout->addWidget(dialogFieldLabel(QStringLiteral("分类名称"), dialog));
    auto* name = new QLineEdit(initialName, dialog);
    name->setObjectName(QStringLiteral("scheduleCategoryName"));
    name->setPlaceholderText(QStringLiteral("例如：会议 / 运营 / 学习"));
    name->setAccessibleName(QStringLiteral("分类名称"));
    layout->addWidget(name);
    layout->addWidget(dialogFieldLabel(QStringLiteral("分类颜色"), dialog));
    auto* swatchRow = new QHBoxLayout;
    swatchRow->setSpacing(8);
    // Shared by the swatch and submit handlers, which run after the builder has returned. If the
    // starting colour is none of the swatches, none is checked, and submitting without a choice
    // keeps that colour.
    auto selected = std::make_shared<QString>(
        normalizeScheduleCategoryColorHex(initialColorHex.value_or(QString()), initialName));
    auto swatches = std::make_shared<std::vector<ColorSwatch*>>();
    auto mark = [selected, swatches] {
      for (ColorSwatch* swatch : *swatches) {
        swatch->setChecked(swatch->hex() == *selected);
      }
    };
    for (const QString& hex : kScheduleCategorySwatches) {
      auto* swatch = new ColorSwatch(hex, dialog);
      swatches->push_back(swatch);
      // A checkable button toggles itself before it emits clicked, so a second click on the chosen
      // swatch would uncheck it. Marking all swatches again restores it and clears the one chosen
      // before.
      QObject::connect(swatch, &QAbstractButton::clicked, dialog, [selected, hex, mark] {
        *selected = hex;
        mark();
      });
      swatchRow->addWidget(swatch);
    }
    swatchRow->addStretch(1);
    mark();
    layout->addLayout(swatchRow);
    const DialogActions actions = dialogActions(dialog, submitLabel);
    layout->addLayout(actions.row);
    // Both the confirm button and Enter end here. A name of nothing but spaces leaves the dialog
    // open; otherwise the result carries the colour first and the trimmed name second.
    auto trySubmit = [name, selected, closeWith] {
      const QString trimmed = name->text().trimmed();
      if (!trimmed.isEmpty()) {
        closeWith({*selected, trimmed});
      }
    };
    QObject::connect(actions.confirm, &QPushButton::clicked, dialog, trySubmit);
    new DialogSubmitOnEnter(dialog, trySubmit, name);
    // 360 for the content plus the left and right margins of 22 each, 404 in all. A change of the
    // margins needs the same change here.
    dialog->setFixedWidth(360 + 44);
    name->setFocus(Qt::OtherFocusReason);
    return dialog;
  };
  auto asking = showDialogWithManagedTextControllers<ScheduleCategoryEditorResult>(context, builder);
  co_return co_await std::move(asking);
}

// Builds the row once from its model; later only the highlight changes. A new count, label or
// colour reaches the screen by replacing the tile, which rebuildTiles does.
ScheduleCategoryTile::ScheduleCategoryTile(const ScheduleCategoryTileModel& model, QWidget* parent)
    : QFrame(parent), model_(model) {
  setObjectName(QStringLiteral("scheduleCategoryTile"));
  setAccessibleName(model.label);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 8, 6, 8);
  row->setSpacing(8);
  if (model.color) {
    auto* dot = new QLabel(this);
    dot->setObjectName(QStringLiteral("scheduleCategoryDot"));
    dot->setFixedSize(10, 10);
    setTintedLook(dot, TintedLook::dot, *model.color);
    row->addWidget(dot);
  }
  auto* label = new QLabel(model.label, this);
  label->setTextFormat(Qt::PlainText);
  label->setObjectName(QStringLiteral("scheduleCategoryLabel"));
  setTextStyle(label, 13, QFont::DemiBold);
  label->setMinimumWidth(0);
  // The label's own width is ignored, so a long name is cut short instead of pushing the count and
  // menu button out of a list that has no horizontal scroll bar.
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(label, 1);
  row->addWidget(new MiniTag(QString::number(model.count) + QStringLiteral(" 项"), false, this));
  if (model.hasMenu) {
    menuButton_ = new QToolButton(this);
    menuButton_->setObjectName(QStringLiteral("scheduleCategoryMenu"));
    menuButton_->setText(QStringLiteral("···"));
    menuButton_->setToolTip(QStringLiteral("分类操作"));
    menuButton_->setAccessibleName(QStringLiteral("分类操作"));
    menuButton_->setAutoRaise(true);
    // Reacts to the press, not the finished click, so the menu opens while the button is still
    // down. The pointer's position is read at that moment, in global coordinates.
    connect(menuButton_, &QToolButton::pressed, this, [this] { Q_EMIT menuRequested(QCursor::pos()); });
    row->addWidget(menuButton_);
  } else {
    // Makes up for the missing menu button: with the right margin of 6 this gives the 12 pixels of
    // the left side.
    row->addSpacing(6);
  }
  animation_ = new QVariantAnimation(this);
  animation_->setDuration(highlightMs);
  connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    highlight_ = value.toDouble();
    update();
  });
}

// Moves the highlight towards the new selection or sets it at once. An animated call that changes
// nothing returns early and lets a running fade finish. A call without animation returns only if
// the highlight is already at its end value: selected at 0.4, it stops the fade and jumps to 1.
void ScheduleCategoryTile::setSelected(bool selected, bool animate) {
  if (selected == selected_ && (animate || highlight_ == (selected ? 1.0 : 0.0))) {
    return;
  }
  selected_ = selected;
  setProperty("selected", selected);
  // Stopped before the highlight is written below, since a further step of the old fade would
  // overwrite it.
  animation_->stop();
  if (animate) {
    // Starts from what is on screen, so a tile deselected at 0.6 fades from 0.6 to 0 without a
    // jump.
    animation_->setStartValue(highlight_);
    animation_->setEndValue(selected ? 1.0 : 0.0);
    animation_->start();
  } else {
    highlight_ = selected ? 1.0 : 0.0;
    update();
  }
}

void ScheduleCategoryTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor card = QColor::fromRgba(AppColors::card);
  // The highlight runs from 0 to 1 and drives fill, border colour and border width together: the
  // width is 1 at rest, 1.25 halfway and 1.5 when selected.
  painter.setBrush(blendColors(card, blendColors(card, accent, 0.10), highlight_));
  painter.setPen(QPen(blendColors(QColor::fromRgba(AppColors::cardBorder), accent, highlight_), 1 + 0.5 * highlight_));
  painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
}

void ScheduleCategoryTile::mouseReleaseEvent(QMouseEvent* event) {
  // The widget that took the press also gets the release when the pointer has left it, so the
  // position is checked: dragging off the tile before letting go cancels the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    Q_EMIT activated(model_.value);
  }
  QFrame::mouseReleaseEvent(event);
}

// Space, Return and Enter select the tile as a click does, since it takes the keyboard focus.
// Other keys go on to the base class.
void ScheduleCategoryTile::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    Q_EMIT activated(model_.value);
    return;
  }
  QFrame::keyPressEvent(event);
}

// Builds the fixed parts: header, hint, switches and an empty tile list. The tiles and the switch
// states come with the first refresh. Signals are connected last, when the widgets they use exist.
ScheduleCategoriesPane::ScheduleCategoriesPane(ShellServices& services, QWidget* parent)
    : ShellPage(parent), services_(services) {
  setObjectName(QStringLiteral("scheduleCategoriesPane"));
  // Made without a parent; buildSchedulePaneSurface puts it into a layout, which gives it one.
  auto* section = new QWidget;
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(12, 0, 12, 12);
  column->setSpacing(8);

  auto* topStrip = new QWidget;
  topStrip->setFixedHeight(12);
  column->addWidget(new MacOSTitlebarDoubleClickRegion(QStringLiteral("schedule-menu-top-region"), topStrip, section));

  auto* header = new QWidget;
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(0, 0, 0, 0);
  auto* title = new QLabel(QStringLiteral("日程分类"), header);
  setTextStyle(title, 17, QFont::Bold);
  headerRow->addWidget(title);
  headerRow->addStretch(1);
  createButton_ = new QToolButton;
  createButton_->setObjectName(QStringLiteral("scheduleCreateCategory"));
  createButton_->setIcon(glyphIcon(QStringLiteral("add"), accent, 20));
  createButton_->setToolTip(QStringLiteral("新建分类"));
  createButton_->setAccessibleName(QStringLiteral("新建分类"));
  createButton_->setAutoRaise(true);
  headerRow->addWidget(new MacOSTitlebarExclusionRegion(QStringLiteral("schedule-menu-create-category"), createButton_, header));
  column->addWidget(new MacOSTitlebarDoubleClickRegion(QStringLiteral("schedule-menu-header-region"), header, section));

  auto* hint = new QLabel(QStringLiteral("点击分类筛选"), section);
  setTextStyle(hint, 12);
  setStyleRole(hint, QStringLiteral("secondary"));
  column->addWidget(hint);

  auto* filters = new QWidget;
  auto* filterColumn = new QVBoxLayout(filters);
  filterColumn->setContentsMargins(0, 0, 0, 0);
  filterColumn->setSpacing(4);
  taskDueSwitch_ = new QCheckBox(QStringLiteral("显示任务截止项"), filters);
  taskDueSwitch_->setAccessibleName(taskDueSwitch_->text());
  completedSwitch_ = new QCheckBox(QStringLiteral("显示已完成日程"), filters);
  completedSwitch_->setAccessibleName(completedSwitch_->text());
  filterColumn->addWidget(taskDueSwitch_);
  filterColumn->addWidget(completedSwitch_);
  auto* filtersExclusion = new MacOSTitlebarExclusionRegion(QStringLiteral("schedule-menu-filters"), filters);
  column->addWidget(new MacOSTitlebarDoubleClickRegion(QStringLiteral("schedule-menu-filters-region"), filtersExclusion,
                                                       section));

  auto* scroll = new QScrollArea(section);
  scroll->setObjectName(QStringLiteral("scheduleCategoryList"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  tilesHost_ = new QWidget;
  tilesHost_->setAutoFillBackground(false);
  tilesLayout_ = new QVBoxLayout(tilesHost_);
  tilesLayout_->setContentsMargins(0, 0, 0, 0);
  tilesLayout_->setSpacing(8);
  // This stretch stays the last item: tiles are inserted before it, so a short list keeps to the
  // top.
  tilesLayout_->addStretch(1);
  scroll->setWidget(tilesHost_);
  column->addWidget(scroll, 1);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(buildSchedulePaneSurface({section}, this, true));

  connect(createButton_, &QToolButton::clicked, this, [this] { startDetached(promptCreateScheduleCategory()); });
  connect(taskDueSwitch_, &QCheckBox::toggled, this, [this](bool on) {
    // Writes only a real change. A switch that already agrees with the stored preference causes no
    // update, and so no further round of syncs.
    if (on != services_.controller().state().preferences.scheduleShowTaskDueItems) {
      services_.controller().updatePreferences({.scheduleShowTaskDueItems = on});
    }
  });
  connect(completedSwitch_, &QCheckBox::toggled, this, [this](bool on) {
    if (on != services_.controller().state().preferences.scheduleShowCompletedEvents) {
      services_.controller().updatePreferences({.scheduleShowCompletedEvents = on});
    }
  });
  connect(&ScheduleUiState::of(services_), &ScheduleUiState::changed, this, [this] {
    // A hidden pane skips the redraw on UI changes; sync refreshes whether it is visible or not.
    if (isVisible()) {
      refresh();
    }
  });
}

void ScheduleCategoriesPane::sync(const WorkspaceState&) { refresh(); }

// Reads the controller's state anew on each call, so a coroutine resumed after a dialog sees the
// categories as they are then.
QStringList ScheduleCategoriesPane::categories() const {
  const auto& entries = listItems(services_.controller().state().scheduleCategories);
  return QStringList(entries.begin(), entries.end());
}

// Finds a tile by its filter value, "all" included; the first match wins, and a value that is not
// drawn gives null.
ScheduleCategoryTile* ScheduleCategoriesPane::tileFor(const QString& value) const {
  for (ScheduleCategoryTile* tile : tiles_) {
    if (tile->model().value == value) {
      return tile;
    }
  }
  return nullptr;
}

// Brings switches, tiles and highlight in line with the state, in that order: the highlight needs
// the tiles that are to stay. Unchanged models keep their widgets, and with them the keyboard
// focus and a running fade.
void ScheduleCategoriesPane::refresh() {
  const WorkspaceState& state = services_.controller().state();
  const ScheduleUiState& ui = ScheduleUiState::of(services_);
  // Setting the switches from the state must not count as the user's click, so their toggled
  // signals are held back until the function ends.
  const QSignalBlocker blockTaskDue(taskDueSwitch_);
  const QSignalBlocker blockCompleted(completedSwitch_);
  taskDueSwitch_->setChecked(state.preferences.scheduleShowTaskDueItems);
  completedSwitch_->setChecked(state.preferences.scheduleShowCompletedEvents);
  const std::vector<ScheduleCategoryTileModel> models =
      scheduleCategoryTiles(categories(), state.events, state.workspaces, ui.scheduleSearchQuery(),
                            state.preferences.scheduleShowCompletedEvents, state.preferences.scheduleShowTaskDueItems);
  // The sizes are compared first because std::equal, given only the start of the second range,
  // reads as many elements there as the first one has.
  const bool same = models.size() == drawnModels_.size() &&
                    std::equal(models.begin(), models.end(), drawnModels_.begin(),
                               [](const ScheduleCategoryTileModel& a, const ScheduleCategoryTileModel& b) {
                                 return a.value == b.value && a.label == b.label && a.count == b.count &&
                                        a.color == b.color && a.entryColorHex == b.entryColorHex;
                               });
  if (!same) {
    rebuildTiles(models);
  }
  // Kept tiles fade to the new selection. Rebuilt ones start without a highlight, so they take it
  // at once; otherwise the selected tile would fade in again whenever a count changes.
  applyFilterHighlight(same);
}

// Replaces all tiles and remembers the models for the comparison in the next refresh. The old
// tiles are hidden first, so they take no room in the layout until they are deleted.
void ScheduleCategoriesPane::rebuildTiles(const std::vector<ScheduleCategoryTileModel>& models) {
  drawnModels_ = models;
  for (ScheduleCategoryTile* tile : tiles_) {
    tile->hide();
    // Later: the press that opened a menu or a dialog may still be on its way.
    tile->deleteLater();
  }
  tiles_.clear();
  int index = 0;
  for (const ScheduleCategoryTileModel& model : models) {
    auto* tile = new ScheduleCategoryTile(model, tilesHost_);
    connect(tile, &ScheduleCategoryTile::activated, this,
            [this](const QString& value) { ScheduleUiState::of(services_).setScheduleCategoryFilter(value); });
    // The model is captured by value: the vector it comes from belongs to refresh and is gone when
    // the menu is asked for.
    connect(tile, &ScheduleCategoryTile::menuRequested, this,
            [this, model](const QPoint& position) { openTileMenu(model, position); });
    // Counting from 0 puts the new tiles in model order before the hidden old ones and the closing
    // stretch.
    tilesLayout_->insertWidget(index++, tile);
    tiles_.push_back(tile);
  }
}

// Exactly the tiles whose value equals the filter are selected; a filter that no tile carries
// leaves the list without a highlight.
void ScheduleCategoriesPane::applyFilterHighlight(bool animate) {
  const QString filter = ScheduleUiState::of(services_).scheduleCategoryFilter();
  for (ScheduleCategoryTile* tile : tiles_) {
    tile->setSelected(tile->model().value == filter, animate);
  }
}

// Opens the edit and delete menu of a category. The actions hold copies of name, colour and count,
// because a refresh may replace the tile while the menu is open. The menu deletes itself on
// closing.
void ScheduleCategoriesPane::openTileMenu(const ScheduleCategoryTileModel& model, const QPoint& globalPosition) {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("scheduleCategoryMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // Taken when the menu opens and passed on to the delete question, which names this number. It
  // covers stored events that the search or the switches hide.
  const int count = scheduleStoredEventCountForCategory(services_.controller().state().events, model.entryName);
  QPointer<ScheduleCategoriesPane> self = this;
  const QString name = model.entryName;
  const QString color = model.entryColorHex;
  for (const auto& [text, value] : {std::pair{QStringLiteral("编辑分类"), QStringLiteral("edit")},
                                    std::pair{QStringLiteral("删除分类"), QStringLiteral("delete")}}) {
    menu->addAction(text, this, [self, value, name, color, count] {
      if (self) {
        startDetached(self->handleScheduleCategoryMenuAction(value, name, color, count));
      }
    });
  }
  popupMenuAtPointer(menu, this, globalPosition);
}

// Asks for a new category, stores it and makes it the current filter. The pane can be destroyed
// while the dialog is open, so after the wait its members are reached only through the checked
// pointer.
QCoro::Task<void> ScheduleCategoriesPane::promptCreateScheduleCategory() {
  QPointer<ScheduleCategoriesPane> self = this;
  auto asking = showScheduleCategoryEditorDialog(this, QStringLiteral("创建"), QStringLiteral("新建分类"));
  const std::optional<ScheduleCategoryEditorResult> answer = co_await std::move(asking);
  if (!self || !answer) {
    co_return;
  }
  const QString name = normalizeScheduleCategoryName(answer->name);
  // The dialog refuses blank text, but this tests the normalised name, which is the one that gets
  // stored.
  if (name.isEmpty()) {
    co_return;
  }
  // Looked up after the dialog has closed, so a category added in the meantime counts as a
  // duplicate too.
  if (scheduleCategoryEntryForName(self->categories(), name)) {
    self->services_.showPlanMessage(QStringLiteral("分类已存在"));
    co_return;
  }
  ScheduleActions(self->services_.controller()).createCategory(name, answer->colorHex);
  ScheduleUiState::of(self->services_).setScheduleCategoryFilter(name);
}

// Runs the chosen menu action: "delete" goes to the confirmation, and any other value is treated
// as an edit. The arguments are values because they must last through the wait for the dialog.
QCoro::Task<void> ScheduleCategoriesPane::handleScheduleCategoryMenuAction(QString action, QString name,
                                                                          QString colorHex, int eventCount) {
  if (action == QLatin1String("delete")) {
    auto deleting = confirmDeleteScheduleCategory(name, eventCount);
    co_await std::move(deleting);
    co_return;
  }
  QPointer<ScheduleCategoriesPane> self = this;
  auto asking = showScheduleCategoryEditorDialog(this, QStringLiteral("保存"), QStringLiteral("编辑分类"), name, colorHex);
  const std::optional<ScheduleCategoryEditorResult> answer = co_await std::move(asking);
  if (!self || !answer) {
    co_return;
  }
  const QString newName = normalizeScheduleCategoryName(answer->name);
  if (newName.isEmpty()) {
    co_return;
  }
  for (const QString& entry : self->categories()) {
    const QString other = scheduleCategoryEntryName(entry);
    // The category being edited is left out, compared without regard to case, so a new colour
    // alone or a change from "work" to "Work" passes. With "Work" and "Home" stored, turning
    // "Work" into "home" is refused.
    if (other.compare(name, Qt::CaseInsensitive) != 0 && other.compare(newName, Qt::CaseInsensitive) == 0) {
      self->services_.showPlanMessage(QStringLiteral("分类已存在"));
      co_return;
    }
  }
  ScheduleActions(self->services_.controller()).updateCategory(answer->colorHex, newName, name);
  ScheduleUiState& ui = ScheduleUiState::of(self->services_);
  // The filter holds a name, not a reference to the category. Without this step it would keep the
  // old name after a rename, and no tile would be highlighted.
  if (ui.scheduleCategoryFilter() == name) {
    ui.setScheduleCategoryFilter(newName);
  }
}

// Asks before deleting a category and refuses when it is the last one. The count in the question
// is the one taken when the menu opened; it is not counted again here.
QCoro::Task<void> ScheduleCategoriesPane::confirmDeleteScheduleCategory(QString name, int eventCount) {
  QPointer<ScheduleCategoriesPane> self = this;
  // Runs before the first wait, while the pane surely exists, so members are used directly here.
  if (categories().size() <= 1) {
    services_.showPlanMessage(QStringLiteral("至少保留一个分类"));
    co_return;
  }
  auto asking = showChoiceDialog<bool>(
      this, QStringLiteral("scheduleCategoryDeleteDialog"), QStringLiteral("删除分类"),
      QStringLiteral("确认删除“") + scheduleEventTypeLabel(name) + QStringLiteral("”吗？这会同时删除该分类下的 ") +
          QString::number(eventCount) + QStringLiteral(" 条日程。"),
      {{QStringLiteral("取消"), false}, {QStringLiteral("确认删除"), true, DialogChoiceLook::destructive}});
  const std::optional<bool> confirmed = co_await std::move(asking);
  // Closing the dialog gives no answer and the cancel button gives false; both leave the category
  // alone.
  if (!self || !confirmed || !*confirmed) {
    co_return;
  }
  ScheduleActions(self->services_.controller()).deleteCategory(name);
  ScheduleUiState& ui = ScheduleUiState::of(self->services_);
  // A filter on the deleted category would match no tile, so it falls back to "all". Any other
  // filter stays as it is.
  if (ui.scheduleCategoryFilter() == name) {
    ui.setScheduleCategoryFilter(QStringLiteral("all"));
  }
}

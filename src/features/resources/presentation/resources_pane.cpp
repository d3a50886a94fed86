/*
 * Builds the resource menu column: a namespace picker above five section entries that paint
 * themselves. The pane keeps no selection of its own. Clicks and menu choices go through
 * ResourcesActions to the controller, and the button text and highlights are then set from
 * whatever state is passed to sync. Namespace choices travel as strings, which chooseMenuValue
 * takes apart again.
 */
#include "features/resources/presentation/resources_pane.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/diagnostics/detached_task.h"
#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/menu_position.h"
#include "app/shell/shell_services.h"
#include "app/shell/titlebar_regions.h"
#include "app/state/workspace_controller.h"
#include "features/resources/presentation/resource_namespace_manager.h"
#include "features/resources/resources_actions.h"

namespace {
// The prefix keeps names apart from commands: a namespace called "manage" travels as
// "namespace:manage", so it cannot be taken for kManage.
const QString kNamespacePrefix = QStringLiteral("namespace:");
const QString kManage = QStringLiteral("manage");
}  // namespace

ResourceSectionEntry::ResourceSectionEntry(ResourceManagementSection section, const QString& label, const QString& icon,
                                           QWidget* parent)
    : QAbstractButton(parent), section_(section), icon_(icon) {
  setText(label);
  setAccessibleName(label);
  setObjectName(QStringLiteral("resourceSectionEntry"));
  setCursor(Qt::PointingHandCursor);
  setMinimumHeight(40);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  look_.setDuration(120);
  look_.setStartValue(0.0);
  look_.setEndValue(1.0);
  // Each animation step schedules a repaint, and paintEvent reads the current value.
  // QWidget::update has several overloads, so qOverload<> picks the one without arguments.
  connect(&look_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

// Sync calls this for each entry on each state, so an unchanged flag must return early or a
// running fade would restart. Stopping first makes start() begin at the end that fits the
// direction: 0 going forward, 1 going backward.
void ResourceSectionEntry::setHighlighted(bool highlighted) {
  if (highlighted == highlighted_) {
    return;
  }
  highlighted_ = highlighted;
  look_.stop();
  look_.setDirection(highlighted ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
  // A hidden entry skips the fade. The animation then stays stopped and paintEvent draws the final
  // look from highlighted_.
  if (isVisible()) {
    look_.start();
  }
  update();
}

void ResourceSectionEntry::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The animated value counts only while the fade runs. Once stopped it may be stale, as after a
  // change made while hidden, so the flag decides.
  const double t = look_.state() == QAbstractAnimation::Running ? look_.currentValue().toDouble() : (highlighted_ ? 1.0 : 0.0);
  const QColor accent = QColor::fromRgba(AppColors::seed);
  // The 1.2 wide pen reaches 0.6 to each side of its path, so an inset of 0.75 keeps the whole
  // border inside the widget.
  const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
  QColor border = accent;
  border.setAlphaF(float(0.55 * t));
  painter.setPen(t > 0 ? QPen(border, 1.2) : Qt::NoPen);
  painter.setBrush(blendColors(underMouse() ? QColor::fromRgba(AppColors::hoverFill) : QColor(Qt::transparent),
                               QColor::fromRgba(AppColors::selectedTileFill), t));
  painter.drawRoundedRect(box, 9, 9);
  const QColor iconColor = blendColors(QColor::fromRgba(AppColors::iconGrey), accent, t);
  glyphIcon(icon_, iconColor, 18).paint(&painter, QRect(12, (height() - 18) / 2, 18, 18));
  QFont font = this->font();
  font.setPixelSize(13);
  // Weight and text colour switch in one step at the midpoint, about 60 ms into the 120 ms fade,
  // while border, fill and icon follow t gradually.
  font.setWeight(t >= 0.5 ? QFont::Bold : QFont::Medium);
  painter.setFont(font);
  painter.setPen(QColor::fromRgba(t >= 0.5 ? AppColors::onAccentContainer : AppColors::text));
  // The icon ends at x = 30, so text from 40 leaves a gap of 10, and taking 48 off the width
  // leaves 8 free on the right.
  painter.drawText(QRect(40, 0, width() - 48, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

// The namespace button gets its icon and tooltip here but no text; that first appears with sync.
ResourceManagementPane::ResourceManagementPane(ShellServices& services, QWidget* parent)
    : ShellPage(parent), services_(services) {
  setObjectName(QStringLiteral("resourceManagementPane"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(10, 0, 10, 10);
  column->setSpacing(6);
  auto* strip = new QWidget(this);
  strip->setFixedHeight(8);
  column->addWidget(new MacOSTitlebarDoubleClickRegion(QStringLiteral("resource-management-menu-top-region"), strip));
  auto* title = new QLabel(QStringLiteral("资源管理"), this);
  title->setObjectName(QStringLiteral("resourceManagementTitle"));
  setTextStyle(title, 16, QFont::Bold);
  column->addWidget(new MacOSTitlebarDoubleClickRegion(QStringLiteral("resource-management-menu-header-region"), title));

  namespaceButton_ = new QToolButton(this);
  namespaceButton_->setObjectName(QStringLiteral("resourceNamespaceButton"));
  namespaceButton_->setToolTip(QStringLiteral("命名空间管理"));
  namespaceButton_->setAccessibleName(QStringLiteral("命名空间管理"));
  namespaceButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  namespaceButton_->setIcon(glyphIcon(QStringLiteral("layers"), QColor::fromRgba(AppColors::seed), 18));
  namespaceButton_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  namespaceButton_->setMinimumHeight(36);
  namespaceButton_->setCursor(Qt::PointingHandCursor);
  setStyleRole(namespaceButton_, QStringLiteral("pickerCompact"));
  column->addWidget(new MacOSTitlebarExclusionRegion(QStringLiteral("resource-management-namespace-popup"), namespaceButton_));
  column->addSpacing(6);
  connect(namespaceButton_, &QToolButton::clicked, this, &ResourceManagementPane::openNamespaceMenu);

  // The order here is the order on screen. Labels hold non-ASCII text and need fromUtf8, while the
  // icon names are plain ASCII.
  const std::array<std::tuple<ResourceManagementSection, const char*, const char*>, 5> entries{{
      {ResourceManagementSection::hosts, "主机管理", "dns"},
      {ResourceManagementSection::portPlans, "端口规划", "tune"},
      {ResourceManagementSection::redisDatabasePlans, "Redis DB规划", "storage"},
      {ResourceManagementSection::ports, "端口使用", "settings_ethernet"},
      {ResourceManagementSection::redisDatabaseUsages, "Redis DB使用", "data_object"},
  }};
  for (const auto& [section, label, icon] : entries) {
    auto* entry = new ResourceSectionEntry(section, QString::fromUtf8(label), QString::fromLatin1(icon), this);
    // The slot comes from the section's enum value, not its position in the list, so entry() finds
    // it even if the rows are reordered. The five values must therefore stay within 0 to 4.
    entries_[std::size_t(section)] = entry;
    column->addWidget(entry);
    connect(entry, &QAbstractButton::clicked, this, [this, section] {
      ResourcesActions(services_.controller()).setManagementSection(resourceSectionId(section));
    });
  }
  column->addStretch(1);
}

ResourceSectionEntry* ResourceManagementPane::entry(ResourceManagementSection section) const {
  return entries_[std::size_t(section)];
}

void ResourceManagementPane::sync(const WorkspaceState& state) {
  const QString scope = state.resourceNamespace == allResourceNamespaces() ? QStringLiteral("全部命名空间") : state.resourceNamespace;
  // The name is shortened to the pane width less 90, but never below 60: a width of 240 allows
  // 150, while 120 would give 30 and is raised to 60. The arrow is added afterwards, so shortening
  // cannot remove it.
  const QString shown = namespaceButton_->fontMetrics().elidedText(scope, Qt::ElideRight, std::max(60, width() - 90));
  namespaceButton_->setText(shown + QStringLiteral("  ▾"));
  for (ResourceSectionEntry* entry : entries_) {
    // Only an exact id highlights: an unknown stored section highlights nothing.
    entry->setHighlighted(state.resourceManagementSection == resourceSectionId(entry->section()));
  }
}

QMenu* ResourceManagementPane::buildNamespaceMenu() {
  const WorkspaceState& state = services_.controller().state();
  auto* menu = new QMenu(namespaceButton_);
  menu->setObjectName(QStringLiteral("resourceNamespaceMenu"));
  menu->setAccessibleName(QStringLiteral("命名空间管理"));
  // The menu deletes itself when closed, so callers must not keep the pointer past that. One that
  // is never shown goes with its parent, the button.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // The value is captured by copy because the action fires long after this call ends. It is also
  // stored as the action's data, so an item can be identified without relying on its label.
  const auto addItem = [this, menu](const QString& label, const QString& value, bool ticked) {
    QAction* action = menu->addAction(label, this, [this, value] { chooseMenuValue(value); });
    action->setCheckable(true);
    action->setChecked(ticked);
    action->setData(value);
  };
  addItem(QStringLiteral("全部命名空间"), kNamespacePrefix + allResourceNamespaces(),
          state.resourceNamespace == allResourceNamespaces());
  for (const ResourceNamespace& item : listItems(state.resourceNamespaces)) {
    addItem(item.name, kNamespacePrefix + item.name, state.resourceNamespace == item.name);
  }
  menu->addSeparator();
  QAction* manage = menu->addAction(QStringLiteral("管理命名空间…"), this, [this] { chooseMenuValue(kManage); });
  manage->setData(kManage);
  return menu;
}

void ResourceManagementPane::openNamespaceMenu() {
  QMenu* menu = buildNamespaceMenu();
  popupMenuAtPointer(menu, namespaceButton_, namespaceButton_->mapToGlobal(QPoint(0, namespaceButton_->height())));
}

// Cuts the prefix off a namespace choice, so "namespace:dev" sets "dev". A value that is neither
// prefixed nor kManage does nothing.
void ResourceManagementPane::chooseMenuValue(const QString& value) {
  if (value.startsWith(kNamespacePrefix)) {
    ResourcesActions(services_.controller()).setResourceNamespace(value.mid(kNamespacePrefix.size()));
  } else if (value == kManage) {
    // The dialog is a task that is not awaited here, so the menu handler does not wait for its
    // result.
    startDetached(showResourceNamespaceManagerDialog(&services_, this));
  }
}

/*
 * Paints the rail and its route buttons, and keeps the buttons in a map by route, with settings
 * among them. New state comes in through showRoutes: it rebuilds the route buttons when the list
 * differs, then hands selection and badge to the buttons, which repaint themselves. A click goes
 * the other way, out through routeSelected, and leaves the selection as it is. The highlight
 * therefore moves only when showRoutes is called with the new route.
 */
#include "app/shell/navigation_rail_pane.h"

#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/titlebar_regions.h"
#include "model/workspace/route_meta.h"

namespace {

constexpr int railIconSize = 20;
constexpr int badgeSize = 8;

class SettingsBadgeDot : public QWidget {
 public:
  explicit SettingsBadgeDot(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("settings-update-badge"));
    // The extra two pixels hold the white outline: the 8 px circle starts at 1, and its 1 px pen
    // reaches half a pixel beyond it on each side.
    setFixedSize(badgeSize + 2, badgeSize + 2);
    // The dot lies on top of the button as its child, so without this it would take the clicks and
    // hover meant for the button.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(QColor::fromRgba(AppColors::badge));
    painter.drawEllipse(QRectF(1, 1, badgeSize, badgeSize));
  }
};

}  // namespace

RailButton::RailButton(WorkspaceRoute route, QWidget* parent) : QAbstractButton(parent), route_(route) {
  const RouteMeta& meta = routeMetaFor(route);
  icon_ = meta.icon;
  setText(meta.railLabel);
  setAccessibleName(meta.railLabel);
  setObjectName(QStringLiteral("rail-") + toStorageName(route));
  setCursor(Qt::PointingHandCursor);
  // Only Tab brings focus here; a mouse click does not, so it leaves no focus tint behind.
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RailButton::setSelected(bool selected) {
  if (selected_ != selected) {
    selected_ = selected;
    update();
  }
}

// isHidden tells what was asked of the dot itself, so the answer holds also while the window is
// not on screen.
bool RailButton::showBadge() const { return badge_ && !badge_->isHidden(); }

void RailButton::setShowBadge(bool show) {
  // The dot is made the first time it is wanted; hiding one that was never made does nothing.
  if (show && !badge_) {
    badge_ = new SettingsBadgeDot(this);
    // On a 60 px wide button the icon's top right pixel is (39, 9), which puts the dot's corner at
    // (36, 7), over the icon's corner.
    badge_->move(iconRect().topRight() + QPoint(-3, -2));
  }
  if (badge_) {
    badge_->setVisible(show);
  }
}

// 72 less the 6 px side margins is 60. This width is a hint that the layout may change; the height
// of 54 is fixed by the size policy.
QSize RailButton::sizeHint() const { return {NavigationRailPane::railWidth - 12, 54}; }

QRect RailButton::iconRect() const { return QRect((width() - railIconSize) / 2, 9, railIconSize, railIconSize); }

void RailButton::resizeEvent(QResizeEvent* event) {
  QAbstractButton::resizeEvent(event);
  if (badge_) {
    badge_->move(iconRect().topRight() + QPoint(-3, -2));
  }
}

void RailButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor accent = QColor::fromRgba(AppColors::seed);
  QColor foreground = selected_ ? QColor(Qt::white) : QColor::fromRgba(AppColors::railIdle);
  if (selected_) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(accent);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  } else if (underMouse() || hasFocus()) {
    painter.setPen(Qt::NoPen);
    // Hover and keyboard focus share one tint, the accent at an alpha of 26 out of 255, about a
    // tenth.
    painter.setBrush(QColor(accent.red(), accent.green(), accent.blue(), 26));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  }
  painter.setPen(foreground);
  painter.setFont(iconFont(railIconSize));
  painter.drawText(iconRect(), Qt::AlignCenter, icon_);
  QFont labelFont = font();
  labelFont.setPixelSize(11);
  labelFont.setWeight(QFont::DemiBold);
  painter.setFont(labelFont);
  // The icon's last row is 9 + 20 - 1 = 28, so the label starts at 32 and ends within the 54 px
  // height.
  painter.drawText(QRect(0, iconRect().bottom() + 4, width(), 16), Qt::AlignHCenter | Qt::AlignTop, text());
}

NavigationRailPane::NavigationRailPane(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("navigationRail"));
  setFixedWidth(railWidth);
  auto* column = new QVBoxLayout(this);
  // The one pixel on the right stays free of children, so the divider that paintEvent draws there
  // is not covered.
  column->setContentsMargins(0, 0, 1, 0);
  column->setSpacing(0);

  auto* top = new MacOSTitlebarDoubleClickRegion(QStringLiteral("navigation-rail-top-region"));
  top->setFixedHeight(42);
  column->addWidget(top);

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A scroll bar would take most of the narrow rail's width from its buttons; the wheel and
  // the keyboard still scroll a list taller than the window.
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidgetResizable(true);
  setStyleRole(scroll, QStringLiteral("transparentScroll"));
  auto* list = new QWidget;
  listLayout_ = new QVBoxLayout(list);
  listLayout_->setContentsMargins(6, 0, 6, 12);
  listLayout_->setSpacing(4);
  // The stretch takes the spare height and so keeps the buttons at the top; it has to stay the
  // last entry.
  listLayout_->addStretch(1);
  scroll->setWidget(list);
  column->addWidget(scroll, 1);

  auto* foot = new QVBoxLayout;
  foot->setContentsMargins(6, 0, 6, 12);
  settingsButton_ = makeButton(WorkspaceRoute::settings);
  foot->addWidget(settingsButton_);
  column->addLayout(foot);
  // Settings is in buttons_ but not in routes_, so it gets the selection like the others while a
  // rebuild leaves it alone.
  buttons_[WorkspaceRoute::settings] = settingsButton_;
}

RailButton* NavigationRailPane::makeButton(WorkspaceRoute route) {
  auto* button = new RailButton(route, this);
  connect(button, &QAbstractButton::clicked, this, [this, route] { Q_EMIT routeSelected(route); });
  return button;
}

void NavigationRailPane::showRoutes(WorkspaceRoute route, const std::vector<WorkspaceRoute>& routes,
                                    bool hasUnreadUpdate) {
  if (routes != routes_) {
    for (const WorkspaceRoute old : routes_) {
      auto it = buttons_.find(old);
      if (it != buttons_.end()) {
        // Deletion waits for the event loop because a click on this very button may have led here;
        // hiding takes it off the rail at once.
        it->second->deleteLater();
        it->second->hide();
        buttons_.erase(it);
      }
    }
    routes_.clear();
    for (const WorkspaceRoute shown : routes) {
      // The map holds one button per route, so a repeated route is skipped; a second button would
      // overwrite the first one's entry.
      if (shown == WorkspaceRoute::settings || buttons_.count(shown)) {
        continue;
      }
      RailButton* button = makeButton(shown);
      // With two buttons and the stretch the count is 3, so the new button goes in at 2, just
      // before the stretch.
      listLayout_->insertWidget(listLayout_->count() - 1, button);
      buttons_[shown] = button;
      routes_.push_back(shown);
    }
    // The keyboard goes down the rail as it is shown, settings at its foot last; new buttons
    // would otherwise follow settings.
    QWidget* previous = nullptr;
    for (const WorkspaceRoute shown : routes_) {
      RailButton* button = buttons_[shown];
      if (previous) QWidget::setTabOrder(previous, button);
      previous = button;
    }
    if (previous) QWidget::setTabOrder(previous, settingsButton_);
  }
  // If the current route has no button, this leaves none selected.
  for (auto& [buttonRoute, button] : buttons_) {
    button->setSelected(buttonRoute == route);
  }
  settingsButton_->setShowBadge(hasUnreadUpdate);
}

RailButton* NavigationRailPane::buttonFor(WorkspaceRoute route) const {
  auto it = buttons_.find(route);
  return it == buttons_.end() ? nullptr : it->second;
}

void NavigationRailPane::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QLinearGradient gradient(0, 0, 0, height());
  gradient.setColorAt(0, QColor::fromRgba(AppColors::paleBackground));
  gradient.setColorAt(1, QColor::fromRgba(AppColors::railBottom));
  painter.fillRect(rect(), gradient);
  painter.setPen(QColor::fromRgba(AppColors::divider));
  painter.drawLine(width() - 1, 0, width() - 1, height());
}

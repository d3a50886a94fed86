#include "app/shell/route_placeholder_page.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "model/workspace/route_meta.h"

RoutePlaceholderPage::RoutePlaceholderPage(WorkspaceRoute route, QWidget* parent) : ShellPage(parent) {
  setObjectName(QStringLiteral("routePlaceholder-") + toStorageName(route));
  const RouteMeta& meta = routeMetaFor(route);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(28, 40, 28, 28);
  column->setSpacing(8);

  auto* icon = new QLabel(meta.icon, this);
  icon->setFont(iconFont(40));
  setStyleRole(icon, QStringLiteral("railIdle"));
  icon->setAccessibleName(meta.title);
  column->addWidget(icon);

  auto* title = new QLabel(meta.title, this);
  title->setObjectName(QStringLiteral("placeholderTitle"));
  setTextStyle(title, 24, QFont::Bold);
  column->addWidget(title);

  if (!meta.description.isEmpty()) {
    auto* description = new QLabel(meta.description, this);
    description->setObjectName(QStringLiteral("placeholderDescription"));
    description->setWordWrap(true);
    setStyleRole(description, QStringLiteral("secondary"));
    column->addWidget(description);
  }
  column->addStretch(1);
}

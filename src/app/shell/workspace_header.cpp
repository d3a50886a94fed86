/*
 * Shows a route's section, title and description, with a quick-create button beside or below them.
 * showRoute fills the labels, moves the content into or out of the double-click region and ends
 * with arrange, which decides the button's visibility and the layout direction. arrange also runs
 * when the handler changes and when a resize crosses the width limit. The constructor calls
 * showRoute last, because that needs all the widgets in place.
 */
#include "app/shell/workspace_header.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/titlebar_regions.h"
#include "model/workspace/route_meta.h"

namespace {
QLabel* makeLabel(int pixelSize, QFont::Weight weight, const QString& role, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  setTextStyle(label, pixelSize, weight);
  label->setProperty("clear", true);
  setStyleRole(label, role);
  label->setWordWrap(true);
  return label;
}
}  // namespace

WorkspaceHeader::WorkspaceHeader(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("workspaceHeader"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);

  // Texts and button share one widget, so the whole content can move between the outer layout and
  // the region without being rebuilt.
  auto* content = new QWidget;
  row_ = new QBoxLayout(QBoxLayout::LeftToRight, content);
  row_->setContentsMargins(24, 18, 24, 14);

  auto* texts = new QWidget;
  auto* column = new QVBoxLayout(texts);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  section_ = makeLabel(11, QFont::DemiBold, QStringLiteral("secondary"), texts);
  section_->setObjectName(QStringLiteral("headerSection"));
  QFont sectionFont = section_->font();
  sectionFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
  section_->setFont(sectionFont);
  title_ = makeLabel(24, QFont::Bold, QStringLiteral("primary"), texts);
  title_->setObjectName(QStringLiteral("headerTitle"));
  description_ = makeLabel(12, QFont::Normal, QStringLiteral("secondary"), texts);
  description_->setObjectName(QStringLiteral("headerDescription"));
  column->addWidget(section_);
  column->addWidget(title_);
  column->addWidget(description_);
  row_->addWidget(texts, 1);

  quickCreate_ = new QPushButton(QStringLiteral("快速创建"));
  quickCreate_->setObjectName(QStringLiteral("quickCreateButton"));
  quickCreate_->setProperty("variant", "filled");
  quickCreate_->setAccessibleName(QStringLiteral("快速创建"));
  quickCreate_->setIcon(glyphIcon(QStringLiteral("add"), Qt::white, 18));
  quickCreate_->setCursor(Qt::PointingHandCursor);
  // The handler is looked up at each click, so it can be replaced later without a new connection.
  connect(quickCreate_, &QPushButton::clicked, this, [this] {
    if (quickCreateHandler_) {
      quickCreateHandler_();
    }
  });
  // On the overview the button lies inside the blank area; its own exclusion region keeps a double
  // click on it from zooming the window.
  quickCreateRegion_ = new MacOSTitlebarExclusionRegion(QStringLiteral("workspace-header-quick-create"), quickCreate_);
  quickCreateRegion_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  row_->addWidget(quickCreateRegion_, 0, Qt::AlignLeft | Qt::AlignVCenter);

  content_ = content;
  outer->addWidget(content_);
  showRoute(WorkspaceRoute::overview);
}

void WorkspaceHeader::setQuickCreateHandler(std::function<void()> handler) {
  quickCreateHandler_ = std::move(handler);
  // The button's visibility depends on the handler, so it is worked out again at once.
  arrange();
}

void WorkspaceHeader::showRoute(WorkspaceRoute route) {
  route_ = route;
  const RouteMeta& meta = routeMetaFor(route);
  // The overview takes its title and description from here instead of the route's metadata, and
  // its section label stays hidden even when the metadata has one.
  const bool overview = route == WorkspaceRoute::overview;
  const QString title = overview ? QStringLiteral("概览") : meta.title;
  const QString description =
      overview ? QStringLiteral("聚合看板、导航、笔记、日程四类信息，作为工作区总览入口。") : meta.description;
  section_->setText(meta.section);
  section_->setVisible(!overview && !meta.section.isEmpty());
  title_->setText(title);
  description_->setText(description);
  description_->setVisible(!description.isEmpty());
  placeInTitleBarRegion(overview);
  arrange();
}

void WorkspaceHeader::placeInTitleBarRegion(bool inRegion) {
  // Only the overview header is a blank title-bar area, where a double click zooms the window;
  // elsewhere the texts stand in the header itself and no area is reported.
  auto* outer = static_cast<QVBoxLayout*>(layout());
  if (inRegion && !region_) {
    outer->removeWidget(content_);
    region_ = new MacOSTitlebarDoubleClickRegion(QStringLiteral("workspace-header-region"), content_, this);
    outer->addWidget(region_);
    // A header not on screen shows the region with itself; shown now, it would be laid out for
    // nothing on the routes without a header.
    if (isVisible()) {
      region_->show();
    }
  } else if (!inRegion && region_) {
    outer->removeWidget(region_);
    // Adding the content to the outer layout makes the header its parent again. This must come
    // before the region is deleted, since a widget deletes its children.
    outer->addWidget(content_);
    // A change of parent hides a widget, so it is shown explicitly.
    content_->show();
    delete region_;
    region_ = nullptr;
  }
}

bool WorkspaceHeader::quickCreateBesideTexts() const { return row_->direction() == QBoxLayout::LeftToRight; }

void WorkspaceHeader::arrange() {
  const bool offered = route_ == WorkspaceRoute::overview && quickCreateHandler_ != nullptr;
  quickCreateRegion_->setVisible(offered);
  // At 760 pixels the button stands beside the texts, at 759 under them.
  const bool beside = width() >= sideBySideMinWidth;
  row_->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  row_->setSpacing(beside ? 10 : 12);
}

void WorkspaceHeader::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Only crossing the limit matters: 800 to 750 rearranges, 800 to 770 does not. An invalid old
  // size has width -1 and counts as narrow, so a first resize to 900 rearranges too.
  if ((event->oldSize().width() >= sideBySideMinWidth) != (event->size().width() >= sideBySideMinWidth)) {
    arrange();
  }
}

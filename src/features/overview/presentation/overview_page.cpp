/*
 * Shows the module cards and leads from them into the modules. State syncs, search changes and a
 * new day all end in redraw, which throws the old card widgets away and builds new ones from the
 * controller's state. A card's button goes through enter, which waits for pending writes before it
 * changes the route. Work that may outlive the page or the shell holds them through QPointer and
 * checks before use.
 */
#include "features/overview/presentation/overview_page.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/diagnostics/detached_task.h"
#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/flow_layout.h"
#include "app/shell/quick_create_sheet.h"
#include "app/shell/shell_route_registry.h"
#include "app/shell/shell_services.h"
#include "app/state/workspace_controller.h"

namespace {

// A namespace-scope object, so the route is registered by its constructor during start-up; a page
// is made when the factory lambda is called.
const ShellRouteRegistration overviewRoute(WorkspaceRoute::overview,
                                           {[](ShellServices& services) -> ShellPage* {
                                              return new OverviewPage(services);
                                            },
                                            {}});

}  // namespace

OverviewPage::OverviewPage(ShellServices& services, QWidget* parent) : ShellPage(parent), services_(services) {
  setObjectName(QStringLiteral("overviewPage"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("overviewScroll"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setStyleRole(scroll_, QStringLiteral("transparentScroll"));
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 20, 24, 24);
  cardBox_ = new QWidget(content);
  // redraw reaches this layout through cardBox_->layout(), so cardBox_ must keep it.
  new FlowLayout(12, 12, cardBox_);
  column->addWidget(cardBox_);
  empty_ = new QLabel(QStringLiteral("当前搜索没有匹配到看板、笔记、日程或导航。"), content);
  empty_->setObjectName(QStringLiteral("overviewEmptyState"));
  empty_->setWordWrap(true);
  setStyleRole(empty_, QStringLiteral("emptyCard"));
  column->addWidget(empty_);
  column->addStretch(1);
  // The scroll area takes ownership of content, which was made without a parent.
  scroll_->setWidget(content);
  outer->addWidget(scroll_);

  connect(&services_, &ShellServices::searchQueryChanged, this, [this] { redraw(); });
  // The count of today's events goes out of date at midnight. A hidden page skips the redraw but
  // keeps its old drawnDay_, so the first tick after it is shown again still catches up.
  connect(&services_, &ShellServices::clockTicked, this, [this](const QDateTime& now) {
    if (now.date() != drawnDay_ && isVisible()) {
      redraw();
    }
  });
  // The handler is given to the shell and is not bound to this page's lifetime, so it captures
  // guarded pointers, which turn null, instead of this.
  QPointer<OverviewPage> self = this;
  QPointer<ShellServices> shell = &services_;
  services_.setQuickCreateHandler([self, shell] { startDetached(showQuickCreateSheet(shell, self.data())); });
}

// The state passed in is not used: redraw reads the controller's, since the search and clock
// signals call it with no state at hand.
void OverviewPage::sync(const WorkspaceState&) { redraw(); }

void OverviewPage::redraw() {
  // One clock reading serves both the counts and the day the tick handler compares with.
  drawnDay_ = services_.clockNow().date();
  const std::vector<OverviewCard> cards = matchingOverviewCards(
      buildOverviewCards(services_.controller().state(), drawnDay_), services_.searchQuery());
  // Deferred: the press that led here may still be on its way out of a card's button.
  for (auto& [key, widget] : cards_) {
    // Out of the layout and hidden at once, so an old card takes no room beside the new ones until
    // the event loop deletes it.
    cardBox_->layout()->removeWidget(widget);
    widget->hide();
    widget->deleteLater();
  }
  cards_.clear();
  for (const OverviewCard& card : cards) {
    QWidget* widget = makeCard(card);
    cardBox_->layout()->addWidget(widget);
    cards_.emplace_back(card.key, widget);
  }
  // Either the cards or the empty notice shows, never both.
  cardBox_->setVisible(!cards.empty());
  empty_->setVisible(cards.empty());
}

// Builds the card under cardBox_, which owns it until redraw schedules its deletion. Object names
// end in the key, as in "overviewCard-boards".
QWidget* OverviewPage::makeCard(const OverviewCard& card) {
  auto* frame = new QFrame(cardBox_);
  frame->setObjectName(QStringLiteral("overviewCard-") + card.key);
  frame->setProperty("appCard", true);
  frame->setAccessibleName(card.title);
  frame->setFixedWidth(cardWidth);
  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(18, 18, 18, 18);
  column->setSpacing(8);

  auto* top = new QHBoxLayout;
  top->setSpacing(10);
  auto* badge = new QLabel(card.icon, frame);
  badge->setObjectName(QStringLiteral("overviewCardBadge"));
  badge->setFont(iconFont(20));
  badge->setAlignment(Qt::AlignCenter);
  badge->setFixedSize(36, 36);
  setTintedLook(badge, TintedLook::accentBadge, QColor::fromRgba(card.accent));
  auto* title = new QLabel(card.title, frame);
  // Plain text stops QLabel from detecting markup in the string by itself.
  title->setTextFormat(Qt::PlainText);
  title->setObjectName(QStringLiteral("overviewCardTitle"));
  setTextStyle(title, 17, QFont::Bold);
  title->setProperty("bare", true);
  top->addWidget(badge);
  top->addWidget(title, 1);
  column->addLayout(top);

  auto* subtitle = new QLabel(card.subtitle, frame);
  subtitle->setTextFormat(Qt::PlainText);
  subtitle->setObjectName(QStringLiteral("overviewCardSubtitle"));
  subtitle->setWordWrap(true);
  subtitle->setProperty("bare", true);
  setStyleRole(subtitle, QStringLiteral("secondary"));
  column->addWidget(subtitle);
  for (const QString& stat : card.stats) {
    auto* line = new QLabel(stat, frame);
    line->setTextFormat(Qt::PlainText);
    line->setObjectName(QStringLiteral("overviewCardStat"));
    setTextStyle(line, 13, QFont::Medium);
    line->setProperty("bare", true);
    column->addWidget(line);
  }
  column->addSpacing(4);
  auto* enterButton = new QPushButton(QStringLiteral("进入") + card.title, frame);
  enterButton->setObjectName(QStringLiteral("overviewEnter-") + card.key);
  enterButton->setAccessibleName(enterButton->text());
  enterButton->setIcon(glyphIcon(QStringLiteral("arrow_forward"), QColor::fromRgba(card.accent), 16));
  // Right-to-left layout puts the arrow after the text.
  enterButton->setLayoutDirection(Qt::RightToLeft);
  enterButton->setCursor(Qt::PointingHandCursor);
  setTintedLook(enterButton, TintedLook::tonalButton, QColor::fromRgba(card.accent));
  // Copied, because card refers into a vector local to redraw that is gone by the time of a click.
  const WorkspaceRoute route = card.route;
  connect(enterButton, &QPushButton::clicked, this, [this, route] { enter(route); });
  column->addWidget(enterButton, 0, Qt::AlignLeft);
  return frame;
}

void OverviewPage::enter(WorkspaceRoute route) {
  // The lambda captures nothing and takes its values as parameters: those live in the coroutine's
  // frame, while captures would die with the temporary closure at the first suspension.
  QPointer<ShellServices> services = &services_;
  // A note draft still waiting for its write goes to disk before the route changes.
  startDetached([](QPointer<ShellServices> shell, WorkspaceRoute target) -> QCoro::Task<void> {
    if (!shell) {
      co_return;
    }
    auto flush = shell->flushForQuit();
    co_await std::move(flush);
    // The shell may have been destroyed during the wait. If the flush throws, this point is not
    // reached and the route stays.
    if (shell) {
      shell->controller().setRoute(target);
    }
  }(services, route));
}

QStringList OverviewPage::shownCardKeys() const {
  QStringList keys;
  for (const auto& [key, widget] : cards_) {
    keys.append(key);
  }
  return keys;
}

// Null for a card that is filtered out. The pointer is good until the next redraw, so do not store
// it.
QWidget* OverviewPage::cardFor(const QString& key) const {
  for (const auto& [cardKey, widget] : cards_) {
    if (cardKey == key) {
      return widget;
    }
  }
  return nullptr;
}

/*
 * Lays out a card's header, tab bar and body and keeps its busy display in step with the job
 * runner. The constructor builds the parts once; syncFrame then fills them from a context and can
 * be called again for a later one. Clicks on the tab bar go to the tab model, and the outcome is
 * applied through ItToolsUiState. The busy state is recomputed when the runner reports a change, a
 * context is synced or a run button is set.
 */
#include "features/it_tools/presentation/it_tool_framed_card.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shell/app_style_sheet.h"
#include "app/shell/shell_services.h"
#include "app/state/workspace_controller.h"
#include "features/it_tools/domain/it_tool_registry.h"
#include "features/it_tools/presentation/it_tool_card_frame.h"
#include "features/it_tools/presentation/it_tool_tab_bar.h"
#include "features/it_tools/presentation/it_tools_ui_state.h"

namespace {

QFrame* divider() {
  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setFixedHeight(1);
  setStyleRole(line, QStringLiteral("dividerSoft"));
  return line;
}

}  // namespace

ItToolFramedCard::ItToolFramedCard(ShellServices& services, ItToolsUiState& tools, const QString& toolId,
                                   QWidget* parent)
    : ItToolCard(services, tools, parent), toolId_(toolId) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kCardMargin, 12, kCardMargin, 12);
  layout->setSpacing(8);
  header_ = new QVBoxLayout;
  header_->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(header_);
  layout->addWidget(divider());
  auto* barRow = new QHBoxLayout;
  tabBar_ = new ItToolTabBar(toolId, this);
  barRow->addWidget(tabBar_, 1);
  auto* progress = new QProgressBar;
  progress->setRange(0, 0);  // a running mark, no amount
  progress->setTextVisible(false);
  progress->setFixedSize(72, 6);
  progress->setAccessibleName(QStringLiteral("运行中"));
  busyMark_ = progress;
  busyMark_->hide();
  barRow->addWidget(busyMark_, 0, Qt::AlignVCenter);
  layout->addLayout(barRow);
  layout->addWidget(divider());
  errorBox_ = new ItToolErrorBox(this);
  body_ = new QVBoxLayout;
  body_->setContentsMargins(0, 0, 0, 0);
  body_->setSpacing(10);
  layout->addLayout(body_, 1);

  connect(&tools.jobs(), &ItToolJobRunner::busyChanged, this, [this] { updateBusy(); });
  // Every tab-bar action goes through the model; the page shows its outcome.
  auto& model = tools.tabs();
  // The handlers below hold references to the UI state, the tab model and the controller, so these
  // must outlive the card; workspace state is read afresh at each click.
  auto& controller = services.controller();
  connect(tabBar_, &ItToolTabBar::tabChosen, this,
          [&tools, &model, &controller](const QString& tabId) { tools.apply(model.chooseTab(controller.state(), tabId)); });
  connect(tabBar_, &ItToolTabBar::tabCloseRequested, this,
          [&tools, &model, &controller](const QString& tabId) { tools.apply(model.closeTab(controller.state(), tabId)); });
  connect(tabBar_, &ItToolTabBar::newTabRequested, this, [this, &tools, &model, &controller] {
    const WorkspaceState& state = controller.state();
    if (const ITToolItem* tool = itToolDefinitionById(state, toolId_)) tools.apply(model.openTab(state, *tool, true));
  });
}

void ItToolFramedCard::syncFrame(const ItToolCardContext& context) {
  const QString detail = itToolHeaderDetail(context.category.name, context.tool.summary);
  // The line break makes even an empty title and detail differ from the initial empty key, so the
  // first call builds a header.
  const QString key = context.tool.title + u'\n' + detail;
  if (key != headerKey_) {
    headerKey_ = key;
    delete headerWidget_;
    headerWidget_ = buildItToolInlineHeader(context.tool.title, detail);
    header_->addWidget(headerWidget_);
  }
  if (toolId_ != context.tool.id) toolId_ = context.tool.id;
  tabBar_->setTabs(tools().tabs().tabsOf(context.tool.id), context.tab.id, itToolOpensMoreTabs(context.tool.id));
  tabId_ = context.tab.id;
  // This must come after tabId_ is set, since the default job key is that id.
  updateBusy();
}

void ItToolFramedCard::setRunButton(QPushButton* button) {
  runButton_ = button;
  updateBusy();
}

void ItToolFramedCard::updateBusy() {
  // Before the first syncFrame the tab id is empty and jobKey() is not asked, so setRunButton can
  // be called early.
  busy_ = !tabId_.isEmpty() && tools().jobs().isBusy(jobKey());
  busyMark_->setVisible(busy_);
  // This overwrites the button's enabled state outright, so one set elsewhere lasts only until the
  // next call.
  if (runButton_) runButton_->setEnabled(!busy_);
}

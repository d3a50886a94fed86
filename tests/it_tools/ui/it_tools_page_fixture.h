#pragma once

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "app/desktop/desktop_shell.h"
#include "app/shell/shell_services.h"
#include "app/state/workspace_controller.h"
#include "features/it_tools/domain/it_tool_registry.h"
#include "features/it_tools/it_tools_actions.h"
#include "features/it_tools/presentation/it_tool_catalogue_card.h"
#include "features/it_tools/presentation/it_tool_tab_bar.h"
#include "features/it_tools/presentation/it_tools_page.h"
#include "features/it_tools/presentation/it_tools_pane.h"
#include "features/it_tools/presentation/it_tools_ui_state.h"
#include "support/data_root_fixture.h"
#include "support/widget_lookup.h"

// The tools page and its menu on the built-in catalogue, inside a shown shell on the itTools
// route, with the first restore of the data root done.
class ItToolsPageTest : public DataRootTest {
 protected:
  void SetUp() override {
    await(controller.load());
    window.resize(1500, 900);
    shell = new DesktopShell(controller, DesktopShellConfig{}, &window);
    window.setCentralWidget(shell);
    window.show();
    QApplication::setActiveWindow(&window);
    controller.setRoute(WorkspaceRoute::itTools);
    QApplication::processEvents();
    page = qobject_cast<ItToolsPage*>(shell->pageFor(WorkspaceRoute::itTools));
    pane = qobject_cast<ItToolsPane*>(shell->middlePaneFor(WorkspaceRoute::itTools));
    ASSERT_NE(page, nullptr);
    ASSERT_NE(pane, nullptr);
    QTRY_TRUE(tools().tabs().restoredRoot() == root());
    QTRY_TRUE(page->currentCard() != nullptr);
  }
  void TearDown() override {
    await(tools().tabs().flushPendingSave());
    await(controller.waitForPersistIdle());
  }

  ItToolsUiState& tools() const { return ItToolsUiState::of(shell->services()); }
  QString toast() const {
    QWidget* widget = shell->services().toast().toastWidget();
    return widget && widget->isVisible() ? shell->services().toast().text() : QString();
  }
  ItToolFramedCard* card() const { return qobject_cast<ItToolFramedCard*>(page->currentCard()); }
  ItToolTabBar* tabBar() const { return card() ? card()->tabBar() : nullptr; }
  // The chips of the shown tab bar, in order.
  QList<QPushButton*> chips() const {
    QList<QPushButton*> out;
    if (!tabBar()) return out;
    for (QPushButton* chip : tabBar()->findChildren<QPushButton*>(QStringLiteral("itToolTabChip"))) {
      if (chip->isVisibleTo(tabBar())) out.append(chip);
    }
    std::sort(out.begin(), out.end(), [](QPushButton* a, QPushButton* b) { return a->mapTo(a->window(), QPoint()).x() < b->mapTo(b->window(), QPoint()).x(); });
    return out;
  }
  QStringList chipTitles() const {
    QStringList out;
    for (QPushButton* chip : chips()) out.append(chip->text());
    return out;
  }
  QString checkedChip() const {
    for (QPushButton* chip : chips()) {
      if (chip->isChecked()) return chip->text();
    }
    return QString();
  }
  QPushButton* chip(const QString& title) const {
    for (QPushButton* chip : chips()) {
      if (chip->text() == title) return chip;
    }
    return nullptr;
  }
  static void press(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    ASSERT_TRUE(accessible && accessible->actionInterface());
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // A button's press action is an animated click: wait until it has clicked.
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      QPointer<QAbstractButton> pressed(button);
      (void)QTest::qWaitFor([&] { return !pressed || !pressed->isDown(); }, 5000);
    }
    QApplication::processEvents();
  }
  static void click(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(8, widget->height() / 2));
    QApplication::processEvents();
  }
  // Opens every tool of the catalogue in turn and hands each of its shown, editable text boxes to
  // visit; answers how many it handed over.
  int forEachEditableToolBox(const std::function<void(const ITToolItem&, QPlainTextEdit*)>& visit) {
    int seen = 0;
    for (const ITToolCategory& category : builtInItToolCatalogue()) {
      for (const ITToolItem& tool : category.tools) {
        ItToolsActions(controller).selectItTool(tool.id);
        QTRY_TRUE(page->currentCard() != nullptr && page->currentCard()->isVisible());
        for (QPlainTextEdit* editor : page->currentCard()->findChildren<QPlainTextEdit*>()) {
          if (editor->isReadOnly() || !editor->isVisible() || !editor->isEnabled()) continue;
          ++seen;
          visit(tool, editor);
        }
      }
    }
    return seen;
  }
  // The category card's header of that name, expanding it when asked.
  QAbstractButton* categoryHeader(const QString& name) const { return findButton(pane, name); }
  QAbstractButton* menuRow(const QString& title) const {
    for (ItToolMenuRow* row : pane->findChildren<ItToolMenuRow*>()) {
      if (row->accessibleName() == title && row->isVisibleTo(pane) && !row->property("favoriteRow").toBool()) return row;
    }
    return nullptr;
  }
  // Opens a tool from its category in the menu, as a person does.
  void openFromMenu(const QString& category, const QString& title) {
    if (!menuRow(title)) press(categoryHeader(category));
    QTRY_TRUE(menuRow(title) != nullptr);
    click(menuRow(title));
  }
  // A tool opened from the menu: its card, its editors, and its current tab with that tab's
  // record (null where one is missing).
  template <typename Card, typename Editors, typename Record>
  struct OpenedTool {
    Card* card;
    Editors* editors;
    QString tabId;
    Record* record;
  };
  template <typename Card, typename Editors, typename Record>
  OpenedTool<Card, Editors, Record> openTool(const QString& category, const QString& title, const char* toolId) {
    openFromMenu(category, title);
    const QString tabId = tools().tabs().currentTabId().value_or(QString());
    return {qobject_cast<Card*>(page->currentCard()), tools().editorsAs<Editors>(toolId), tabId,
            tabId.isEmpty() ? nullptr : tools().tabs().recordAs<Record>(tabId)};
  }

  WorkspaceController controller;
  QMainWindow window;
  DesktopShell* shell = nullptr;
  ItToolsPage* page = nullptr;
  ItToolsPane* pane = nullptr;
};

/*
 * Puts the resources page into a visible DesktopShell and gives tests the helpers to drive it as a
 * user would. SetUp selects the route, shows the window and looks up the page and its side pane;
 * the helpers then switch sections, press buttons, fill fields and read tables, snack bar and
 * toast. Dialogs are looked up among the window's children, and many lookups poll because the
 * interface settles through the event loop.
 */
#pragma once

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "app/desktop/desktop_shell.h"
#include "app/shell/shell_services.h"
#include "app/shell/snack_bar.h"
#include "app/shell/workspace_selection_tile.h"
#include "features/resources/presentation/resource_namespace_manager.h"
#include "features/resources/presentation/resource_table_model.h"
#include "features/resources/presentation/resources_page.h"
#include "features/resources/presentation/resources_pane.h"
#include "resources/resource_register_fixture.h"
#include "support/accessible_press.h"
#include "support/widget_lookup.h"

// The register route in a shown shell on a fresh data root.
class ResourcesPageTest : public ResourceRegisterTest {
 protected:
  // The route goes into the state before the shell is built, so the shell starts on the resources
  // page. The fatal checks keep a test body from running with null pointers.
  void SetUp() override {
    WorkspaceState state = controller_.state();
    state.route = WorkspaceRoute::resources;
    controller_.replaceState(state);
    window = new QMainWindow;
    window->resize(1280, 860);
    shell = new DesktopShell(controller_, DesktopShellConfig{}, window);
    window->setCentralWidget(shell);
    window->show();
    QApplication::setActiveWindow(window);
    page = qobject_cast<ResourcePageContent*>(shell->pageFor(WorkspaceRoute::resources));
    ASSERT_NE(page, nullptr);
    pane = window->findChild<ResourceManagementPane*>();
    ASSERT_NE(pane, nullptr);
  }
  // Dialogs are closed while the window still exists; deleting it then destroys the shell it owns.
  void TearDown() override {
    closeDialogs();
    delete window;
  }

  // Closing one dialog may uncover another, so this repeats. The limit of four rounds ends the
  // loop if a dialog refuses to go.
  void closeDialogs() {
    for (int i = 0; i < 4; ++i) {
      QDialog* open = openDialog();
      if (!open) break;
      open->reject();
      (void)QTest::qWaitFor([&] { return openDialog() != open; }, 2000);
    }
  }
  QDialog* openDialog() const {
    for (QDialog* dialog : window->findChildren<QDialog*>()) {
      if (dialog->isVisible()) return dialog;
    }
    return nullptr;
  }
  // Waits for a visible dialog of that object name.
  QDialog* waitDialog(const QString& objectName) {
    QDialog* found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
          for (QDialog* dialog : window->findChildren<QDialog*>(objectName)) {
            if (dialog->isVisible()) found = dialog;
          }
          return found != nullptr;
        },
        5000);
    return found;
  }
  // Changes the section through the controller and waits for the page to follow, so later lines
  // can use the new section at once.
  void section(ResourceManagementSection value) {
    ResourcesActions(controller_).setManagementSection(resourceSectionId(value));
    QTRY_EQ(page->section(), value);
  }
  QString snack() {
    const SnackBar* bar = SnackBar::existing(window);
    return bar ? bar->text() : QString();
  }
  QString toast() {
    QWidget* widget = shell->services().toast().toastWidget();
    return widget && widget->isVisible() ? shell->services().toast().text() : QString();
  }
  // The assertion leaves this helper, not the calling test, which carries on after a failure.
  void click(QWidget* root, const QString& name) {
    auto* button = findButton<QAbstractButton>(root, name);
    ASSERT_NE(button, nullptr) << name.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
  }
  // Replaces the field's content. Text with any character from 0x80 up is inserted in one step,
  // not key by key.
  void type(QDialog* dialog, const QString& objectName, const QString& text) {
    auto* field = dialog->findChild<QLineEdit*>(objectName);
    ASSERT_NE(field, nullptr) << objectName.toStdString();
    field->clear();
    // QTest types Latin-1 keys only; other characters go in as an input method would put them.
    bool latin = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (latin) {
      QTest::keyClicks(field, text);
    } else {
      field->insert(text);
    }
  }
  // Reads display texts from the model, so columns scrolled out of view are included.
  QStringList cells(ResourceManagementSection which, int row) {
    QStringList out;
    ResourceTableModel* model = page->model(which);
    for (int c = 0; c < model->columnCount(); ++c) out.append(model->index(row, c).data().toString());
    return out;
  }

  QMainWindow* window = nullptr;
  DesktopShell* shell = nullptr;
  ResourcePageContent* page = nullptr;
  ResourceManagementPane* pane = nullptr;
};

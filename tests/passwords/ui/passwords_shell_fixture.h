/*
 * Gives tests a shown desktop shell opened at the passwords page, with helpers that press buttons,
 * fill dialogs and wait for the outcome. The controller is loaded first, the window is built from
 * its state, and the window goes before the controller does. Helpers find widgets by object name
 * or button text and poll through settle, which keeps events running. initialise has to come
 * before lock, and lock before unlockWith. FakeSecretStore stands apart and answers the host's
 * secret calls from memory.
 */
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "app/desktop/desktop_shell.h"
#include "app/platform/password_secure_store.h"
#include "app/shell/shell_services.h"
#include "app/state/workspace_controller.h"
#include "features/passwords/passwords_actions.h"
#include "features/passwords/presentation/passwords_page.h"
#include "passwords/passwords_store_fixture.h"
#include "support/fake_host.h"
#include "support/shell_window.h"
#include "support/widget_lookup.h"

// Hashing and key derivation may be slow on a loaded machine: wait long, time nothing.
inline bool settle(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 60000); }

// The host's secret store as a map from data-root path to password.
struct FakeSecretStore {
  FakeHost host{{kPasswordSecureStoreChannel}};
  std::map<QString, QString> items;

  FakeSecretStore() {
    // The handler captures this, so the store must stay where it was built for as long as the host
    // may call it.
    host.answer = [this](const HostMethodCall& call) {
      const QString root = call.arguments->value(QStringLiteral("storageRootPath")).toString();
      if (call.method == QLatin1String("hasPassword")) {
        return HostAnswer::ofValue(items.count(root) > 0);
      }
      if (call.method == QLatin1String("readPassword")) {
        // A root with nothing saved gets an answer without a value, which differs from an empty
        // password.
        return items.count(root) ? HostAnswer::ofValue(items[root]) : HostAnswer::ofValue();
      }
      if (call.method == QLatin1String("savePassword")) {
        items[root] = call.arguments->value(QStringLiteral("password")).toString();
        return HostAnswer::ofValue(true);
      }
      if (call.method == QLatin1String("deletePassword")) {
        // Deleting what is not there still answers true.
        items.erase(root);
        return HostAnswer::ofValue(true);
      }
      return HostAnswer::ofValue();
    };
  }
};

// The passwords route in a shown shell on a fresh data root, with helpers that drive it as a
// person would.
class PasswordsShellTest : public PasswordsStoreTest {
 protected:
  // Loading comes first because showShell copies the controller's state.
  void SetUp() override {
    await(controller.load());
    showShell();
  }
  void TearDown() override {
    // The page works on the controller, so the window goes while the controller still lives; the
    // wait then lets pending writes finish.
    delete window;
    await(controller.waitForPersistIdle());
  }
  void showShell() {
    WorkspaceState state = controller.state();
    // Set before the shell is built, so that it opens on this route.
    state.route = WorkspaceRoute::passwords;
    controller.replaceState(state);
    window = new QMainWindow;
    // The leading :: is needed, since the member of the same name hides the free function.
    shell = ::showShell(controller, *window, {.size = {1280, 900}});
    page = qobject_cast<PasswordsPage*>(shell->pageFor(WorkspaceRoute::passwords));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(settle([&] { return page->moduleStatus().has_value(); }));
  }
  void reopenShell() {
    // shell and page are set anew after this; pointers taken from the old window must not be used
    // again.
    delete window;
    showShell();
  }
  QString toast() const {
    // The text counts only while the toast is visible.
    QWidget* widget = shell->services().toast().toastWidget();
    return widget && widget->isVisible() ? shell->services().toast().text() : QString();
  }
  QDialog* dialog() const {
    QDialog* found = nullptr;
    // Waits up to a minute for the dialog to appear; dialogOpen looks once, without waiting.
    settle([&] {
      found = window->findChild<QDialog*>(QStringLiteral("passwordGateDialog"));
      return found && found->isVisible();
    });
    return found;
  }
  bool dialogOpen() const {
    // Looks for the gate dialog alone; the entry dialog has another object name.
    auto* open = window->findChild<QDialog*>(QStringLiteral("passwordGateDialog"));
    return open && open->isVisible();
  }
  QString dialogError(QDialog* shown) const {
    auto* error = shown->findChild<QLabel*>(QStringLiteral("passwordDialogError"));
    return error->isVisible() ? error->text() : QString();
  }
  void type(QDialog* shown, const QString& objectName, const QString& text) {
    auto* field = shown->findChild<QLineEdit*>(objectName);
    ASSERT_NE(field, nullptr);
    field->clear();
    QTest::keyClicks(field, text);
  }
  void click(QWidget* root, const QString& name) {
    auto* button = findButton<QPushButton>(root, name);
    ASSERT_NE(button, nullptr) << name.toStdString();
    // A click on a disabled button does nothing, so the failure is told here, with the name, and
    // not by a later timeout.
    ASSERT_TRUE(button->isEnabled()) << name.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
  }
  // Sets a master password through the setup page.
  void initialise(const QString& password) {
    click(page, QStringLiteral("设置主密码"));
    QDialog* shown = dialog();
    type(shown, QStringLiteral("passwordField"), password);
    type(shown, QStringLiteral("confirmPasswordField"), password);
    click(shown, QStringLiteral("确认"));
    // Waits for the unlocked status as well, so callers can create vaults at once.
    ASSERT_TRUE(settle([&] { return page->moduleStatus() && page->moduleStatus()->unlocked && !page->busy(); }));
  }
  void lock() {
    click(page, QStringLiteral("锁定"));
    ASSERT_TRUE(settle([&] { return page->gateTitle() == QStringLiteral("密码模块已锁定") && !page->busy(); }));
  }
  // Types the password into the unlock dialog and waits for the flow's outcome.
  void unlockWith(const QString& password, const std::function<bool()>& outcome) {
    click(page, QStringLiteral("解锁密码模块"));
    QDialog* shown = dialog();
    type(shown, QStringLiteral("passwordField"), password);
    click(shown, QStringLiteral("解锁"));
    // The outcome is asked for last, only once the dialog is closed and the page idle.
    ASSERT_TRUE(settle([&] { return !dialogOpen() && !page->busy() && outcome(); }));
  }
  // Whether a shown label under root reads the text.
  static bool hasLabel(QWidget* root, const QString& text) {
    for (QLabel* label : root->findChildren<QLabel*>()) {
      if (label->isVisibleTo(root) && label->text() == text) {
        return true;
      }
    }
    return false;
  }
  QPushButton* quickUnlockButton() const {
    auto* button = findButton<QPushButton>(page, QStringLiteral("快速解锁"));
    // A hidden button counts as none.
    return button && button->isVisible() ? button : nullptr;
  }

  WorkspaceController controller;
  QMainWindow* window = nullptr;
  DesktopShell* shell = nullptr;
  PasswordsPage* page = nullptr;
};

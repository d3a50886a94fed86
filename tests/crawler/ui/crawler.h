#pragma once

#include <QAccessible>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class DesktopShell;
class FakeHost;
class WorkspaceController;

// One known exception of the crawl, with its reason. `where` is a page ("notes", "tool:tool-port",
// or "*" for every page), `control` the control's accessible name (a wildcard pattern), `check`
// the check it is spared: "name", "action", "toggle", "press", "text" or "tab".
struct CrawlException {
  const char* where;
  const char* control;
  const char* check;
  const char* reason;
};


// The one table of known exceptions.
const std::vector<CrawlException>& crawlExceptions();

// What the crawl did, for its table.
struct CrawlTally {
  QStringList pages;
  int controls = 0;
  QMap<QString, int> actions;  // by action name
  QMap<QString, QString> exceptionsHit;  // "page | control | check" -> reason
};

// Walks the accessibility tree of the shown pages as a screen reader user would, acting on
// every control through its accessible actions and checking that each does what it says.
class Crawler {
 public:
  Crawler(QWidget* window, DesktopShell& shell, WorkspaceController& controller, FakeHost& host);

  // Checks the controls shown now under the regions, named `where` in failures and the table;
  // `restore` brings the page back after an action left it (another route, another tool).
  void crawlPage(const QString& where, const QList<QWidget*>& regions, const std::function<void()>& restore);
  // Types a sample into every empty field under the regions, so the actions have input to act on.
  void fillEmptyFields(const QList<QWidget*>& regions);
  const CrawlTally& tally() const { return tally_; }
  QString table() const;

  // A page's snapshot: every shown accessible node with its role, name, value and states,
  // the other windows shown, and what the program holds and asked of the host.
  QStringList snapshot(const QAccessibleInterface* uncheck = nullptr) const;

 private:
  struct Control;
  std::vector<Control> controlsUnder(const QList<QWidget*>& regions) const;
  // The control of that key shown now, if any.
  std::optional<Control> controlAt(const QList<QWidget*>& regions, const QString& key) const;
  const CrawlException* exception(const QString& where, const QString& name, const char* check);
  bool spared(const QString& where, const QString& name, const char* check);
  void checkName(const QString& where, const Control& control);
  void checkActions(const QString& where, const QList<QWidget*>& regions, const QString& key,
                    const std::function<void()>& restore);
  void checkText(const QString& where, const QList<QWidget*>& regions, const QString& key,
                 const std::function<void()>& restore);
  void checkTabOrder(const QString& where, const QList<QWidget*>& regions);
  // Hides the toast and snack bar an earlier action left, so an action's own are seen.
  void quietNotices();
  void settleBack(const QStringList& before, const std::function<void()>& restore);

  QWidget* window_;
  DesktopShell& shell_;
  WorkspaceController& controller_;
  FakeHost& host_;
  int changes_ = 0;
  CrawlTally tally_;
};

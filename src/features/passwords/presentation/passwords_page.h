#pragma once

#include <QDateTime>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/shell/shell_page.h"
#include "base/shared_list.h"
#include "model/passwords/password_entry.h"
#include "model/passwords/password_module_status.h"
#include "model/passwords/password_vault.h"

class PasswordClipboard;
struct PasswordEntryDetail;
struct PasswordEntryListing;
struct PasswordVaultFigures;
class QMenu;
struct PasswordEntry;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;
class ShellServices;

// The passwords route: a gate page (migration, setup, unlock) until the module is unlocked,
// then the module itself. It keeps the last module status it learnt for which data root, and
// runs the gate flows one at a time, their buttons disabled while one runs.
class PasswordsPage : public ShellPage {
  Q_OBJECT
 public:
  explicit PasswordsPage(ShellServices& services, QWidget* parent = nullptr);
  ~PasswordsPage() override;

  void sync(const WorkspaceState& state) override;

  QCoro::Task<void> refreshPasswordModuleStatus();
  QCoro::Task<void> promptUnlockPasswordModule();
  QCoro::Task<void> quickUnlockPasswordModule();
  QCoro::Task<void> lockPasswordModule();
  QCoro::Task<void> promptInitializePasswordModule();
  QCoro::Task<void> promptImportKdbxVault();
  QCoro::Task<void> promptMigrateLegacyPasswords();

  // Entries and their dialogs.
  QCoro::Task<void> promptCreatePasswordEntry();
  QCoro::Task<void> promptEditPasswordEntry(QString entryId);
  QCoro::Task<void> promptDeletePasswordEntry(QString entryId);
  QCoro::Task<void> copyPasswordEntryToClipboard(QString entryId);
  void openEntryWebsite(const QString& entryId);
  // The menu of an entry row ("编辑", "复制密码", "删除"), opened at a point of the screen.
  QMenu* showEntryMenu(const QString& entryId, const QPoint& globalPosition);

  PasswordClipboard* clipboard() const { return clipboard_; }
  QLineEdit* searchField() const { return search_; }
  // The titles of the listed entries, in list order.
  QStringList listedTitles() const { return listedTitles_; }

  const std::optional<PasswordModuleStatus>& moduleStatus() const { return status_; }
  bool quickUnlockAvailable() const { return quickUnlockAvailable_; }
  bool busy() const { return busy_; }
  const QString& errorText() const { return error_; }
  // The title of the gate page shown, or empty while the module or the progress shows.
  QString gateTitle() const;
  // The note of what the store leaves alone (a damaged index, vault files kept aside), shown
  // above every page of the route while there is something to tell.
  QLabel* storeProblemsNote() const { return problems_; }

 private:
  struct GatePage {
    QWidget* page = nullptr;
    QLabel* title = nullptr;
    QLabel* error = nullptr;
  };
  GatePage buildGatePage(const QString& title, const QStringList& texts);
  QPushButton* gateButton(const QString& text, const QString& icon, bool filled);
  void buildUnlockPage();
  void buildSetupPage();
  void buildMigrationPage();
  void buildModulePage();
  void ensurePasswordModuleStatus(const QString& rootPath);
  void render();
  void renderModule();
  struct ListingInputs;
  QCoro::Task<void> buildListing(quint64 run, ListingInputs inputs, PasswordVault vault, QDateTime now);
  void showListing(const ListingInputs& inputs, PasswordEntryListing listing, const PasswordVault& vault);
  void dropColumns();
  void buildColumns();
  void showDetail(const PasswordEntryDetail& entry);
  void showVaultInfo(const PasswordVault& vault, const PasswordVaultFigures& figures);
  // Runs an operation that opens the store with a master password: busy while it runs, the
  // password kept for quick unlock, the status refreshed, then the message or the error line.
  QCoro::Task<void> runStoreFlow(std::function<QCoro::Task<void>()> work, QString masterPassword,
                                 QString failurePrefix, QString successMessage);
  void beginFlow();
  void endFlow();
  void failFlow(const QString& prefix, const std::exception& error);

  ShellServices& services_;
  QString rootPath_;
  std::optional<PasswordModuleStatus> status_;
  std::optional<QString> statusRootPath_;
  bool quickUnlockAvailable_ = false;
  bool busy_ = false;
  QString error_;

  QWidget* stackHost_ = nullptr;
  QStackedLayout* stack_ = nullptr;
  QFrame* problemsBox_ = nullptr;
  QLabel* problems_ = nullptr;
  QWidget* progress_ = nullptr;
  GatePage unlock_;
  GatePage setup_;
  GatePage migration_;
  QWidget* module_ = nullptr;
  QPushButton* unlockButton_ = nullptr;
  QPushButton* quickUnlockButton_ = nullptr;
  QPushButton* initializeButton_ = nullptr;
  QPushButton* setupImportButton_ = nullptr;
  QPushButton* migrateButton_ = nullptr;
  QPushButton* moduleImportButton_ = nullptr;
  QPushButton* lockButton_ = nullptr;
  QPushButton* createEntryButton_ = nullptr;
  QLineEdit* search_ = nullptr;
  QString searchQuery_;
  QVBoxLayout* moduleBody_ = nullptr;
  QWidget* emptyVaultCard_ = nullptr;
  QWidget* columns_ = nullptr;
  struct ModuleColumns;
  std::unique_ptr<ModuleColumns> parts_;
  QStringList listedTitles_;
  // What the shown columns were built from: the same again keeps them (an unlock or a save
  // renders the page several times over the same entries).
  struct ListingInputs {
    SharedList<PasswordEntry> entries;
    SharedList<PasswordVault> vaults;
    QString vaultId;
    QString entryId;
    QString query;
    qint64 minute = 0;
    int width = 0;
    bool operator==(const ListingInputs&) const = default;
  };
  std::optional<ListingInputs> shownListing_;
  // The listing being built off the UI thread, and the number of the newest run.
  std::optional<ListingInputs> pendingListing_;
  quint64 listingRun_ = 0;
  PasswordClipboard* clipboard_ = nullptr;
};

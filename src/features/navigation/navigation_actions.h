#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/state/workspace_state.h"
#include "features/navigation/infrastructure/navigation_module_storage.h"

class WorkspaceController;

// The controller's navigator operations, reached as NavigationActions(controller). Each changes
// the files under "<root>/navigation" and then reads the whole tree back into the state's three
// navigator fields and notifies (nothing is persisted: the files are already written). Every
// operation, icon write and reload runs whole as one job of the write queue keyed by the
// navigator's folder, so two of them never interleave their metadata reads and writes. A
// refusal (a blank name, title or address, a missing folder or file, an unsafe id) answers none
// or false and changes nothing; file-system errors and a damaged metadata file reach the caller.
class NavigationActions {
 public:
  explicit NavigationActions(WorkspaceController& controller) : controller_(controller) {}

  QCoro::Task<void> reloadNavigationFromStorage(bool notify = true,
                                                std::optional<QString> preferredActiveSpaceId = std::nullopt);

  // --- spaces --------------------------------------------------------------------------------
  QCoro::Task<std::optional<QString>> createNavSpace(QString name, QString description);
  QCoro::Task<std::optional<QString>> renameNavSpace(QString spaceId, QString name, QString description);
  // False for the last space.
  QCoro::Task<bool> deleteNavSpace(QString spaceId);
  // Shows the new order at once; when the write fails the order shown before comes back and
  // the error reaches the caller.
  QCoro::Task<void> reorderNavSpaces(int oldIndex, int newIndex);
  bool canDeleteNavSpace() const;
  void selectNavSpace(const QString& spaceId);

  // --- categories (new ones go into the active space) ----------------------------------------
  QCoro::Task<std::optional<QString>> createNavCategory(QString name, QString description);
  QCoro::Task<std::optional<QString>> updateNavCategory(QString categoryId, QString name, QString description);
  QCoro::Task<std::optional<QString>> duplicateNavCategory(QString categoryId);
  QCoro::Task<void> moveNavCategory(QString categoryId, int delta);
  QCoro::Task<void> deleteNavCategory(QString categoryId);

  // --- links ---------------------------------------------------------------------------------
  QCoro::Task<std::optional<QString>> createNavItem(QString categoryId, QString title, QString url,
                                                    QString description, std::optional<QString> emoji,
                                                    QStringList tags, bool favorite);
  // The ids made, in draft order; drafts that fail are skipped, one reload follows.
  QCoro::Task<QStringList> createNavItems(QString categoryId, std::vector<NavItemDraft> drafts);
  QCoro::Task<std::optional<QString>> updateNavItem(QString itemId, QString targetCategoryId, QString title,
                                                    QString url, QString description, std::optional<QString> emoji,
                                                    QStringList tags, bool favorite);
  QCoro::Task<void> toggleNavItemFavorite(QString itemId);
  QCoro::Task<std::optional<QString>> duplicateNavItem(QString itemId);
  QCoro::Task<void> markNavItemVisited(QString itemId);
  QCoro::Task<void> moveNavItem(QString categoryId, int delta, QString itemId);
  QCoro::Task<void> deleteNavItem(QString itemId);

  // Stores a downloaded site icon beside the link's file (queued with the operations); false
  // when the link is gone. No reload: the page picks the file up itself.
  static QCoro::Task<bool> storeSiteIcon(QString root, QString itemId, QByteArray bytes);

  // --- rules (pure) ----------------------------------------------------------------------------
  static QString resolveNextActiveNavSpaceId(const std::vector<NavSpace>& spaces, const QString& currentId,
                                             const std::optional<QString>& preferredId);
  static const NavItem* navItemById(const WorkspaceState& state, const QString& itemId);
  static const NavCategory* navCategoryForItem(const WorkspaceState& state, const QString& itemId);
  // The key every navigator job of a data root is queued under.
  static QString queueKey(const QString& root);
  // Why the last read of the root's tree could not use "meta.json", or empty.
  static QString metadataProblem(const QString& root);
  static bool metadataCanStartAnew(const QString& root);
  // Why the last change the user asked for was refused (the metadata did not read cleanly),
  // given out once; empty when none was.
  static QString takeRefusal(const QString& root);
  static bool hasRefusal(const QString& root);
  // Keeps the damaged "meta.json" aside and writes it anew from what could be read of it.
  QCoro::Task<void> startMetadataAnew();

 private:
  const WorkspaceState& state() const;
  QString root() const;

  WorkspaceController& controller_;
};

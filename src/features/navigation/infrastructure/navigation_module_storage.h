#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>
#include <vector>

#include "base/json_value.h"
#include "model/navigation/navigation_records.h"

// "navigation/meta.json" does not read cleanly (a value of the wrong type, cut short, not UTF-8,
// too large, no regular file): no operation may rewrite it until it reads cleanly again or the
// user starts it anew.
class NavigationMetadataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The metadata as far as it could be read: a value of the wrong kind costs only itself, a file
// that could not be read gives the empty map. problem is empty when the file read cleanly (or
// is missing); copyable when its bytes could be read (so kept aside); tooLarge when it passes
// the load's bound. Either may be started anew.
struct NavigationMetadataRead {
  Json metadata;
  QString problem;
  bool copyable = false;
  bool tooLarge = false;
};

// What one link file says.
struct NavigationParsedItemContent {
  QString url;
  bool favorite = false;
  QString description;
};

// One read of the navigator tree. A metadata file that could not be used leaves the tree read
// without it and says why in metadataProblem (the file is kept as it is, and aside).
struct NavigationSnapshot {
  std::vector<NavSpace> spaces;
  std::vector<NavCategory> categories;
  QString metadataProblem;
  // Whether the metadata file that did not read cleanly could be started anew (startMetadataAnew).
  bool metadataStartable = false;
};

// A link to create in one step of an import.
struct NavItemDraft {
  QString title;
  QString url;
  QString description;
  bool favorite = false;
  QStringList tags;
};

// The navigator's files under "<root>/navigation": one folder per space, one per category in
// it, one "<title>.txt" per link, "<title>.icon.png" beside it, and "meta.json". Every function
// is synchronous; the actions run each operation whole as one job of the write queue keyed by
// navigationRootPath, so operations never interleave their metadata reads and writes.
// Operations answer none (or false) for a refusal and change nothing then; file-system errors
// and a damaged metadata file throw.
class NavigationModuleStorage {
 public:
  static QString defaultSpaceDirectory() { return QStringLiteral("navigation/默认"); }
  static QString legacyDefaultSpaceDirectory() { return QStringLiteral("navigation/导航"); }

  // --- paths (pure unless said) ------------------------------------------------------------
  static QString navigationRootPath(const QString& root);
  static QString metadataFile(const QString& root);
  static QString lastPathSegment(const QString& path);
  static QString fileStem(const QString& name);
  static QString itemIconPathFor(const QString& itemFile);
  static bool isNavigationItemFile(const QString& path);
  static QString spaceDirectoryRelativePath(const QString& spaceId);
  // Tests the disk for the default space's folder.
  static QString spaceDirectoryPath(const QString& root, const QString& spaceId);
  static QString spaceIdForCategoryPath(const QString& categoryId);
  static QString spaceIdForCategory(const Json& metadata, const QString& categoryId);
  static QString categoryIdForItemId(const QString& itemId);
  // Whether an id may name a folder or file of the navigator: "nav-space-default", or
  // "navigation/" and names that are neither ".", ".." nor hold a slash or backslash.
  static bool isSafeId(const QString& id);
  // A safe id that names a space: the default space or "navigation/<folder>".
  static bool isSpaceId(const QString& id);
  // The absolute path of an id that is safe and whose folders below the navigator root are
  // real folders (no link), a space or category folder itself included, or none. Where the
  // entry is only to be removed, a space or category that is a link may be (the link goes, never
  // what it leads to).
  static std::optional<QString> safePathForId(const QString& root, const QString& id, bool forRemoval = false);

  // --- link files ----------------------------------------------------------------------------
  static QString itemFileText(const QString& description, bool favorite, const QString& url);
  static void writeItemFile(const QString& file, const QString& description, bool favorite, const QString& url);
  static NavigationParsedItemContent parseItemContent(const QString& text);
  static std::optional<NavItem> readItem(const QString& file, const QString& relativePath, const Json& metadata);

  // --- metadata ------------------------------------------------------------------------------
  // The normalised map; a missing or blank file reads as empty. Throws NavigationMetadataError
  // for a file that does not read cleanly (see NavigationMetadataRead).
  static Json readMetadata(const QString& root);
  static NavigationMetadataRead readMetadataLeniently(const QString& root);
  // Writes the file anew from what could be read of it, once its bytes are kept aside; false
  // (nothing written) when it reads cleanly already or is no file that could be read.
  static bool startMetadataAnew(const QString& root);
  static Json emptyMetadata();
  // Writes the file from the map when its text changes; returns whether it wrote. Throws
  // NavigationMetadataError for an entry value of the wrong type, before writing.
  static bool writeMetadata(const QString& root, const Json& metadata);
  // The file's text for the map (what writeMetadata writes).
  static Json metadataForWrite(const QString& root, const Json& metadata);
  static QStringList normalizedSpaceOrder(const Json& metadata);
  static QStringList normalizedCategoryOrder(const Json& metadata, const QString& root);
  static QStringList existingCategoryIds(const QString& root);

  // Maintenance of the map (the disk is not touched).
  static void appendSpaceToOrder(Json& metadata, const QString& spaceId);
  static void appendCategoryToOrder(Json& metadata, const QString& categoryId);
  static void appendCategoryToSpace(Json& metadata, const QString& spaceId, const QString& categoryId);
  static void setSpaceCategoryIds(Json& metadata, const QString& spaceId, const QStringList& categoryIds);
  static void setGlobalCategoryOrderForSpace(Json& metadata, const QStringList& categoryIds);
  static void upsertCategoryMetadata(Json& metadata, const QString& categoryId, const QString& description);
  static void setCategoryItemOrder(Json& metadata, const QString& categoryId, const QStringList& itemIds);
  static void appendItemToCategoryOrder(Json& metadata, const QString& categoryId, const QString& itemId);
  static void removeItemFromCategoryOrder(Json& metadata, const QString& categoryId, const QString& itemId);
  static void upsertItemMetadata(Json& metadata, const QString& itemId, const QString& lastVisit,
                                 const QStringList& tags, const std::optional<QString>& emoji);
  static void moveItemMetadata(Json& metadata, const QString& oldItemId, const QString& newItemId);
  static void moveItemOrderMetadata(Json& metadata, const QString& oldCategoryId, const QString& oldItemId,
                                    const QString& newCategoryId, const QString& newItemId);
  static void removeItemMetadata(Json& metadata, const QString& itemId);
  static void moveCategoryMetadata(Json& metadata, const QString& oldCategoryId, const QString& newCategoryId);
  static void removeCategoryMetadata(Json& metadata, const QString& categoryId);
  // Drops the entries of everything under a deleted space folder.
  static void removeMetadataUnder(Json& metadata, const QString& folderId);

  // --- reading the tree ----------------------------------------------------------------------
  static NavigationSnapshot read(const QString& root);
  static QStringList normalizedItemOrderForCategory(const Json& metadata, const QString& root,
                                                    const QString& categoryId);
  static std::vector<NavItem> sortItemsForCategory(const std::vector<NavItem>& items, const QStringList& order);
  static QStringList normalizedCategoryIdsForSpace(const Json& metadata, const std::vector<NavCategory>& categories,
                                                   const QString& spaceId);
  static std::vector<NavSpace> normalizedSpaces(const Json& metadata, const std::vector<NavCategory>& categories);

  // --- operations ----------------------------------------------------------------------------
  static std::optional<QString> createSpace(const QString& root, const QString& name, const QString& description);
  static std::optional<QString> updateSpace(const QString& root, const QString& spaceId, const QString& name,
                                            const QString& description);
  static void deleteSpace(const QString& root, const QString& spaceId);
  // False when the indexes do not fit the metadata's space order (nothing written).
  static bool reorderSpaces(const QString& root, int oldIndex, int newIndex);
  static std::optional<QString> createCategory(const QString& root, const QString& spaceId, const QString& name,
                                               const QString& description);
  static std::optional<QString> updateCategory(const QString& root, const QString& categoryId, const QString& name,
                                               const QString& description);
  static std::optional<QString> duplicateCategory(const QString& root, const QString& categoryId);
  static void moveCategory(const QString& root, const QString& spaceId, const QString& categoryId, int delta);
  static void deleteCategory(const QString& root, const QString& categoryId);
  static std::optional<QString> createItem(const QString& root, const QString& categoryId, const QString& title,
                                           const QString& url, const QString& description,
                                           const std::optional<QString>& emoji, const QStringList& tags,
                                           bool favorite);
  // Creates the drafts one after another; a draft that fails is skipped and the others are
  // still made. The ids of those made, in draft order, and the first failure, if any.
  struct CreatedItems {
    QStringList ids;
    QString firstFailure;
  };
  static CreatedItems createItems(const QString& root, const QString& categoryId,
                                  const std::vector<NavItemDraft>& drafts);
  static std::optional<QString> updateItem(const QString& root, const QString& itemId,
                                           const QString& targetCategoryId, const QString& title, const QString& url,
                                           const QString& description, const std::optional<QString>& emoji,
                                           const QStringList& tags, bool favorite);
  // Flips the star as the link's file holds it now (not as some earlier read saw it).
  static std::optional<QString> toggleItemFavorite(const QString& root, const QString& itemId);
  static std::optional<QString> duplicateItem(const QString& root, const QString& itemId);
  static void updateItemLastVisit(const QString& root, const QString& itemId, const QString& lastVisit,
                                  const QStringList& tags);
  static void moveItem(const QString& root, const QString& categoryId, const QString& itemId, int delta);
  static void deleteItem(const QString& root, const QString& itemId);
  // Stores downloaded icon bytes beside a link whose file is still there; false otherwise.
  static bool writeIcon(const QString& root, const QString& itemId, const QByteArray& bytes);
};

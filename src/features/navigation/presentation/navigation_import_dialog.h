#pragma once

#include <QString>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "features/navigation/infrastructure/navigation_module_storage.h"

class QWidget;

// What the import dialog answers: the target category and the parsed lines (never empty).
struct NavImportResult {
  QString categoryId;
  std::vector<NavItemDraft> drafts;
};

// "导入链接": a category choice, the pasted list, the tags and "粘贴剪贴板"; none when cancelled.
// Answers none at once for an empty category list.
QCoro::Task<std::optional<NavImportResult>> showNavImportDialog(QWidget* context, std::vector<NavCategory> categories,
                                                                QString categoryId);

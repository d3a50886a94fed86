#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "model/navigation/navigation_records.h"

class QWidget;

// What the link editor answers.
struct NavItemEditorResult {
  QString categoryId;
  QString title;
  QString url;
  QString description;
  bool favorite = false;
  QStringList tags;
  std::optional<QString> emoji;
};

// What the category and the space editors answer.
struct NavCategoryEditorResult {
  QString name;
  QString description;
};

// The 22 emoji the link editor offers.
const QStringList& navEditorEmojiChoices();

// Picks a local application or file for the link editor, starting in the folder when given;
// none when cancelled. Tests put their own in.
using NavLocalAppPicker = std::function<QCoro::Task<std::optional<QString>>(QWidget* parent, std::optional<QString>)>;
NavLocalAppPicker& navLocalAppPicker();

// "新建链接" or, with a link, "编辑链接". Answers none at once for an empty category list.
QCoro::Task<std::optional<NavItemEditorResult>> showNavItemDialog(QWidget* context, std::vector<NavCategory> categories,
                                                                  QString categoryId, std::optional<NavItem> initial);
// "新建分组" / "编辑分组".
QCoro::Task<std::optional<NavCategoryEditorResult>> showNavCategoryDialog(QWidget* context,
                                                                          std::optional<NavCategory> initial);
// "新建空间" / "编辑空间".
QCoro::Task<std::optional<NavCategoryEditorResult>> showNavSpaceDialog(QWidget* context,
                                                                       std::optional<NavSpace> initial);

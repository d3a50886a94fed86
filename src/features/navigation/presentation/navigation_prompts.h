#pragma once

#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

#include "model/navigation/navigation_records.h"

class QWidget;
class ShellServices;

// The navigator's prompts and link actions: each asks what it must, runs the navigator
// operation and then, while the shell and the view that started it are still shown, moves the
// page's selection, scrolls or shows a toast. The context is the widget that started it.
namespace NavigationPrompts {

QCoro::Task<void> promptCreateNavItem(ShellServices& services, QWidget* context,
                                      std::optional<QString> initialCategoryId = std::nullopt);
QCoro::Task<void> promptEditNavItem(ShellServices& services, QWidget* context, QString categoryId, NavItem item);
QCoro::Task<void> promptDeleteNavItem(ShellServices& services, QWidget* context, NavItem item);
QCoro::Task<void> promptCreateNavCategory(ShellServices& services, QWidget* context);
QCoro::Task<void> promptEditNavCategory(ShellServices& services, QWidget* context, NavCategory category);
QCoro::Task<void> promptDeleteNavCategory(ShellServices& services, QWidget* context, NavCategory category);
QCoro::Task<void> promptCreateNavSpace(ShellServices& services, QWidget* context);
QCoro::Task<void> promptRenameNavSpace(ShellServices& services, QWidget* context, NavSpace space);
QCoro::Task<void> promptDeleteNavSpace(ShellServices& services, QWidget* context, NavSpace space);
QCoro::Task<void> promptImportNavItems(ShellServices& services, QWidget* context);
QCoro::Task<void> showNavigatorExport(ShellServices& services, QWidget* context);

QCoro::Task<void> moveNavCategory(ShellServices& services, QString categoryId, int delta);
QCoro::Task<void> duplicateNavCategory(ShellServices& services, QWidget* context, QString categoryId);
QCoro::Task<void> openNavCategoryFolder(ShellServices& services, QString categoryId);

// Opens the link (a local application is started, anything else goes to the system) and
// records the visit; "无法打开这个链接。" when it cannot.
QCoro::Task<void> openNavItem(ShellServices& services, QWidget* context, NavItem item);
QCoro::Task<void> revealNavItemFile(ShellServices& services, NavItem item);
QCoro::Task<void> copyNavItemLink(ShellServices& services, QWidget* context, NavItem item);
QCoro::Task<void> duplicateNavItem(ShellServices& services, QWidget* context, QString categoryId, NavItem item);
QCoro::Task<void> moveNavItem(ShellServices& services, QString categoryId, int delta, QString itemId);
QCoro::Task<void> toggleNavItemFavorite(ShellServices& services, NavItem item);

}  // namespace NavigationPrompts

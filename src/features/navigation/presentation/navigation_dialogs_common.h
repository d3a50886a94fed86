#pragma once

#include <QString>
#include <vector>

#include "app/shell/app_theme.h"
#include "model/navigation/navigation_records.h"

class QComboBox;
class QWidget;

// The category choice "所属分组": one entry per category (its name, its id as value), starting
// at the given id.
QComboBox* navCategoryChoice(const std::vector<NavCategory>& categories, const QString& selectedId, QWidget* parent);
// The field takes the focus once its dialog is on screen.
void navFocusWhenShown(QWidget* field);
// The small red error line of the navigator's dialogs, hidden while empty.
constexpr unsigned kNavErrorColor = AppColors::formErrorText;

/*
 * Builds the group selector and sets the first focus for the navigator's dialogs.
 */
#include "features/navigation/presentation/navigation_dialogs_common.h"

#include <QComboBox>
#include <QTimer>
#include <QWidget>

QComboBox* navCategoryChoice(const std::vector<NavCategory>& categories, const QString& selectedId, QWidget* parent) {
  auto* choice = new QComboBox(parent);
  choice->setAccessibleName(QStringLiteral("所属分组"));
  for (const NavCategory& category : categories) choice->addItem(category.name, category.id);
  const int index = choice->findData(selectedId);
  // An unknown id gives -1 and falls back to the first entry.
  choice->setCurrentIndex(index >= 0 ? index : 0);
  return choice;
}

void navFocusWhenShown(QWidget* field) {
  field->setFocus();
  // With the field as context, the queued call is dropped if the field is destroyed first.
  QTimer::singleShot(0, field, [field] {
    field->window()->activateWindow();
    field->setFocus();
  });
}

/*
 * Sets a button's padding and then its style role; any look other than outlined gets the tonal
 * role.
 */
#include "app/shell/page_buttons.h"

#include <QPushButton>

#include "app/shell/app_style_sheet.h"

void setPageButtonLook(QPushButton* button, PageButtonLook look, int verticalPadding, int horizontalPadding) {
  setButtonPadding(button, verticalPadding, horizontalPadding);
  setStyleRole(button, look == PageButtonLook::outlined ? QStringLiteral("pageOutlined") : QStringLiteral("pageTonal"));
}

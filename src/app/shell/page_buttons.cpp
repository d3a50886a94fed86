#include "app/shell/page_buttons.h"

#include <QPushButton>

#include "app/shell/app_style_sheet.h"

void setPageButtonLook(QPushButton* button, PageButtonLook look, int verticalPadding, int horizontalPadding) {
  setButtonPadding(button, verticalPadding, horizontalPadding);
  setStyleRole(button, look == PageButtonLook::outlined ? QStringLiteral("pageOutlined") : QStringLiteral("pageTonal"));
}

#include "app/shell/app_theme.h"

QString pageButtonStyle(PageButtonLook look, int verticalPadding, int horizontalPadding) {
  const QString padding = QStringLiteral("padding: %1px %2px;").arg(verticalPadding).arg(horizontalPadding);
  const QString radius = QStringLiteral("border-radius: %1px;").arg(AppSizes::controlRadius);
  if (look == PageButtonLook::outlined) {
    return QStringLiteral(
               "QPushButton { background: white; color: %1; border: 1px solid %2; %3 %4 }"
               " QPushButton:hover { background: %5; }")
        .arg(cssColor(AppColors::seed), cssColor(AppColors::outlineBorder), radius, padding,
             cssColor(AppColors::outlineHover));
  }
  return QStringLiteral(
             "QPushButton { background: %1; color: %2; border: none; %3 %4 font-weight: 600; }"
             " QPushButton:hover { background: #D0E0F8; }"
             " QPushButton:disabled { background: #ECEFF3; color: #A0A9B4; }")
      .arg(cssColor(AppColors::accentContainer), cssColor(AppColors::onAccentContainer), radius, padding);
}

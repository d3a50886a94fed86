#include "features/it_tools/presentation/it_tool_card_frame.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "app/shell/app_theme.h"
#include "app/shell/titlebar_regions.h"

QString itToolHeaderDetail(const QString& categoryName, const QString& summary) {
  return categoryName + QStringLiteral(" / ") + summary;
}

QWidget* buildItToolInlineHeader(const QString& title, const QString& detail, QWidget* parent) {
  auto* label = new QLabel;
  label->setTextFormat(Qt::RichText);
  label->setWordWrap(false);
  label->setText(QStringLiteral("<span style=\"font-weight:700; font-size:16px; color:#17202B;\">%1</span>"
                                "<span style=\"color:#5A6978; font-size:12px;\"> | %2</span>")
                     .arg(title.toHtmlEscaped(), detail.toHtmlEscaped()));
  label->setAccessibleName(title + QStringLiteral(" | ") + detail);
  label->setToolTip(detail);
  label->setMinimumWidth(0);
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  return new MacOSTitlebarDoubleClickRegion(QStringLiteral("it-tool-inline-header-") + title + QStringLiteral("-") + detail,
                                            label, parent);
}

ItToolErrorBox::ItToolErrorBox(QWidget* parent) : QLabel(parent) {
  setObjectName(QStringLiteral("itToolErrorBox"));
  setWordWrap(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse);
  setStyleSheet(QStringLiteral("#itToolErrorBox { background: #FFF3F1; border: 1px solid #F1C9C2; border-radius: 10px;"
                               " padding: 12px; color: #9D4335; }"));
  hide();
}

void ItToolErrorBox::setMessage(const std::optional<QString>& message) {
  setText(message.value_or(QString()));
  setAccessibleName(message.value_or(QString()));
  setVisible(message.has_value() && !message->isEmpty());
}

QString itToolSharpButtonStyle(ItToolButtonStyle style) {
  switch (style) {
    case ItToolButtonStyle::outlined:
      return QStringLiteral(
          "QPushButton, QToolButton { background: white; color: %1; border: 1px solid #D7DFEA; border-radius: 6px;"
          " padding: 10px 12px; }"
          "QPushButton:hover, QToolButton:hover { background: %2; }"
          "QPushButton:disabled, QToolButton:disabled { color: #9AA7B5; }")
          .arg(cssColor(AppColors::seed), cssColor(AppColors::outlineHover));
    case ItToolButtonStyle::filled:
      return QStringLiteral(
          "QPushButton { background: %1; color: white; border: none; border-radius: 6px; padding: 10px 12px; }"
          "QPushButton:hover { background: %2; }"
          "QPushButton:disabled { background: #C9D3DF; color: #F4F7FB; }")
          .arg(cssColor(AppColors::seed), cssColor(AppColors::onAccentContainer));
    case ItToolButtonStyle::text:
      return QStringLiteral(
          "QPushButton { background: transparent; color: %1; border: none; border-radius: 6px; padding: 10px; }"
          "QPushButton:hover { background: %2; }"
          "QPushButton:disabled { color: #9AA7B5; }")
          .arg(cssColor(AppColors::seed), cssColor(AppColors::hoverFill));
  }
  return QString();
}

QPushButton* makeItToolButton(const QString& text, ItToolButtonStyle style, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setStyleSheet(itToolSharpButtonStyle(style));
  button->setAccessibleName(text);
  button->setCursor(Qt::PointingHandCursor);
  button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return button;
}

#include "features/it_tools/presentation/it_tool_card_frame.h"

#include <QGridLayout>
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
  setTextFormat(Qt::PlainText);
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

void arrangeItToolSections(QGridLayout* grid, QWidget* first, QWidget* second, QWidget* third, bool wide,
                           std::pair<int, int> wideRows, std::array<int, 3> narrowRows) {
  for (QWidget* section : {first, second, third}) grid->removeWidget(section);
  for (int i = 0; i < 3; ++i) {
    grid->setRowStretch(i, 0);
    grid->setColumnStretch(i, 0);
  }
  if (wide) {
    grid->addWidget(first, 0, 0);
    grid->addWidget(second, 0, 1);
    grid->addWidget(third, 1, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(0, wideRows.first);
    grid->setRowStretch(1, wideRows.second);
  } else {
    grid->addWidget(first, 0, 0);
    grid->addWidget(second, 1, 0);
    grid->addWidget(third, 2, 0);
    grid->setColumnStretch(0, 1);
    for (int i = 0; i < 3; ++i) grid->setRowStretch(i, narrowRows[static_cast<std::size_t>(i)]);
  }
}

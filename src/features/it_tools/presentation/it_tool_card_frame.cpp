/*
 * Builds the header, buttons and error box for tool cards, and lays out a card's three sections.
 * The functions keep no state, so a card can call the arrangement again on the same grid when its
 * width changes. The error box is the one piece whose content changes: it starts hidden, and
 * setMessage decides text and visibility together.
 */
#include "features/it_tools/presentation/it_tool_card_frame.h"

#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/tool_theme.h"
#include "app/shell/titlebar_regions.h"

QString itToolHeaderDetail(const QString& categoryName, const QString& summary) {
  return categoryName + QStringLiteral(" / ") + summary;
}

QWidget* buildItToolInlineHeader(const QString& title, const QString& detail, QWidget* parent) {
  auto* label = new QLabel;
  label->setTextFormat(Qt::RichText);
  label->setWordWrap(false);
  // Title and detail are escaped because the label reads its text as HTML. All four values go into
  // one arg call, which substitutes in a single pass: a title containing "%4" stays as typed.
  label->setText(QStringLiteral("<span style=\"font-weight:700; font-size:16px; color:%1;\">%2</span>"
                                "<span style=\"color:%3; font-size:12px;\"> | %4</span>")
                     .arg(cssColor(AppColors::text), title.toHtmlEscaped(), cssColor(AppColors::toolHeaderDetail),
                          detail.toHtmlEscaped()));
  label->setAccessibleName(title + QStringLiteral(" | ") + detail);
  label->setToolTip(detail);
  label->setMinimumWidth(0);
  // The ignored width hint lets a long detail be cut off rather than force the card wider; the
  // tooltip still gives it whole.
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  return new MacOSTitlebarDoubleClickRegion(QStringLiteral("it-tool-inline-header-") + title + QStringLiteral("-") + detail,
                                            label, parent);
}

ItToolErrorBox::ItToolErrorBox(QWidget* parent) : QLabel(parent) {
  setObjectName(QStringLiteral("itToolErrorBox"));
  setTextFormat(Qt::PlainText);
  setWordWrap(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse);
  hide();
}

void ItToolErrorBox::setMessage(const std::optional<QString>& message) {
  setText(message.value_or(QString()));
  setAccessibleName(message.value_or(QString()));
  // An empty string counts as no message, so it hides the box just as nullopt does.
  setVisible(message.has_value() && !message->isEmpty());
}

QString itToolButtonRole(ItToolButtonStyle style) {
  switch (style) {
    case ItToolButtonStyle::outlined:
      return QStringLiteral("toolOutlined");
    case ItToolButtonStyle::filled:
      return QStringLiteral("toolFilled");
    case ItToolButtonStyle::text:
      return QStringLiteral("toolText");
  }
  return QString();
}

QPushButton* makeItToolButton(const QString& text, ItToolButtonStyle style, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  setStyleRole(button, itToolButtonRole(style));
  button->setAccessibleName(text);
  button->setCursor(Qt::PointingHandCursor);
  button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return button;
}

void arrangeItToolSections(QGridLayout* grid, QWidget* first, QWidget* second, QWidget* third, bool wide,
                           std::pair<int, int> wideRows, std::array<int, 3> narrowRows) {
  for (QWidget* section : {first, second, third}) grid->removeWidget(section);
  // Stretches stay on the grid when widgets leave it. Without this reset, column 1 would keep its
  // share after a switch from wide to narrow and leave half the width blank.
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

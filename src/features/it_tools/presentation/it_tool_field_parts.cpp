#include "features/it_tools/presentation/it_tool_field_parts.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shell/app_theme.h"

QWidget* itToolLabelledField(const QString& label, QWidget* field, int width) {
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(3);
  auto* caption = new QLabel(label);
  caption->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(cssColor(AppColors::secondaryText)));
  caption->setBuddy(field);
  field->setAccessibleName(label);
  layout->addWidget(caption);
  layout->addWidget(field);
  if (width > 0) box->setFixedWidth(width);
  return box;
}

QLabel* itToolNote(const QString& text) {
  auto* note = new QLabel(text);
  note->setWordWrap(true);
  note->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(cssColor(AppColors::secondaryText)));
  return note;
}

void makeItToolResultField(QPlainTextEdit* field, bool monospaced) {
  field->setReadOnly(true);
  field->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  if (monospaced) {
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(12.5);
    field->setFont(mono);
  }
}

void setItToolRunButtonText(QPushButton* button, bool running, const QString& idle, const QString& busy) {
  const QString text = running ? busy : idle;
  button->setText(text);
  button->setAccessibleName(text);
}

#include "app/shell/dialog_parts.h"

#include <QLabel>
#include <QPushButton>

#include "app/shell/app_theme.h"

QLabel* dialogHeading(const QString& title, QWidget* parent) {
  auto* heading = new QLabel(title, parent);
  setTextStyle(heading, 17, QFont::Bold);
  return heading;
}

QLabel* dialogFieldLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  setTextStyle(label, 13, QFont::DemiBold);
  return label;
}

QLabel* dialogNote(const QString& text, QWidget* parent) {
  auto* note = new QLabel(text, parent);
  note->setWordWrap(true);
  note->setStyleSheet(QStringLiteral("color: #6F7882; font-size: 11px;"));
  return note;
}

QLabel* dialogErrorLabel(QWidget* parent, const QString& objectName) {
  auto* label = new QLabel(parent);
  label->setObjectName(objectName);
  label->setStyleSheet(QStringLiteral("color: #B5483A;"));
  label->setWordWrap(true);
  label->hide();
  return label;
}

void showDialogError(QLabel* label, const QString& text) {
  label->setText(text);
  label->setVisible(!text.isEmpty());
}

QPushButton* dialogActionButton(const QString& text, QWidget* parent, DialogChoiceLook look) {
  auto* button = new QPushButton(text, parent);
  button->setAccessibleName(text);
  button->setAutoDefault(false);
  if (look != DialogChoiceLook::plain) {
    const QString fill = look == DialogChoiceLook::destructive ? QStringLiteral("#B5483A")
                                                               : QColor::fromRgba(AppColors::seed).name();
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px;"
                                         " padding: 6px 16px; font-weight: 600; }")
                              .arg(fill));
  }
  return button;
}

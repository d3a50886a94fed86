/*
 * Builds the captioned fields, notes and result boxes that make up a tool card's rows. New widgets
 * come back without a parent, so the layout they are put into takes ownership. Labelled fields and
 * bare controls share one caption helper and the same spacing, which is what keeps them level in a
 * row.
 */
#include "features/it_tools/presentation/it_tool_field_parts.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shell/app_style_sheet.h"

namespace {

QLabel* itToolFieldCaption(const QString& text) {
  auto* caption = new QLabel(text);
  setStyleRole(caption, QStringLiteral("secondaryCaption"));
  return caption;
}

}  // namespace

QWidget* itToolBesideFields(QWidget* control) {
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(3);
  // The single space gives this label the height of a caption line, which pushes the control down
  // to the neighbouring fields.
  QLabel* blank = itToolFieldCaption(QStringLiteral(" "));
  blank->setAccessibleName(QString());
  layout->addWidget(blank);
  layout->addWidget(control);
  return box;
}

QWidget* itToolLabelledField(const QString& label, QWidget* field, int width) {
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(3);
  QLabel* caption = itToolFieldCaption(label);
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
  setStyleRole(note, QStringLiteral("secondaryCaption"));
  return note;
}

void makeItToolResultField(QPlainTextEdit* field, bool monospaced) {
  field->setReadOnly(true);
  // This has to follow setReadOnly, which sets the interaction flags itself and would drop
  // keyboard selection.
  field->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  if (monospaced) {
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(12.5 * 72.0 / 96.0);  // 12.5 logical pixels
    field->setFont(mono);
  }
}

void setItToolRunButtonText(QPushButton* button, bool running, const QString& idle, const QString& busy) {
  const QString text = running ? busy : idle;
  button->setText(text);
  button->setAccessibleName(text);
}

#pragma once

#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

// Small pieces the tool cards share beside the frame.

// The field under a small caption; the caption names the field for assistive technology.
QWidget* itToolLabelledField(const QString& label, QWidget* field, int width = -1);
// A control in a row of captioned fields, lowered to stand level with the fields.
QWidget* itToolBesideFields(QWidget* control);
// A small grey note line that wraps.
QLabel* itToolNote(const QString& text);
// A read-only result field in a monospaced face.
void makeItToolResultField(QPlainTextEdit* field, bool monospaced);
// The button's text while its job runs and while it does not.
void setItToolRunButtonText(QPushButton* button, bool running, const QString& idle, const QString& busy);

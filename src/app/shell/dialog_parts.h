#pragma once

#include <QString>

class QLabel;
class QPushButton;
class QWidget;

// How an action button looks: plain, filled in the theme colour, or filled in red.
enum class DialogChoiceLook { plain, emphasised, destructive };

// The pieces the shared dialogs are built from.
QLabel* dialogHeading(const QString& title, QWidget* parent);
QLabel* dialogFieldLabel(const QString& text, QWidget* parent);
// A muted, wrapping note under a control.
QLabel* dialogNote(const QString& text, QWidget* parent);
// An inline error line, hidden while it holds no text (see showDialogError).
QLabel* dialogErrorLabel(QWidget* parent, const QString& objectName);
void showDialogError(QLabel* label, const QString& text);
// Its text is its accessible name; it never becomes the dialog's default button on its own.
QPushButton* dialogActionButton(const QString& text, QWidget* parent, DialogChoiceLook look = DialogChoiceLook::plain);

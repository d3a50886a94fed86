#pragma once

#include <QString>

class QDialog;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

// How an action button looks: plain, filled in the theme colour, filled in the red of deleting,
// or filled in the warmer red of clearing ("清空").
enum class DialogChoiceLook { plain, emphasised, destructive, clearing };

// The pieces every dialog is built from.
QLabel* dialogHeading(const QString& title, QWidget* parent);
// Titles the dialog and gives it its column: the dialog's margins, the spacing, the heading on top.
QVBoxLayout* dialogColumn(QDialog* dialog, const QString& title, int spacing);
QLabel* dialogFieldLabel(const QString& text, QWidget* parent);
// A muted, wrapping note under a control.
QLabel* dialogNote(const QString& text, QWidget* parent);
// An inline error line, hidden while it holds no text (see showDialogError).
QLabel* dialogErrorLabel(QWidget* parent, const QString& objectName);
void showDialogError(QLabel* label, const QString& text);
// Its text is its accessible name; it never becomes the dialog's default button on its own.
QPushButton* dialogActionButton(const QString& text, QWidget* parent, DialogChoiceLook look = DialogChoiceLook::plain);

// The fields of a long editor: a column (no margins, spacing 6) on a body of a fixed width in a
// frameless scroll area that scrolls only up and down. The caller fills the column, then puts
// the body into the scroll area and the scroll area into the dialog.
struct DialogScrollBody {
  QScrollArea* scroll = nullptr;
  QWidget* body = nullptr;
  QVBoxLayout* column = nullptr;
};
DialogScrollBody dialogScrollBody(QDialog* dialog, int bodyWidth);

// "取消" and a confirm button at the bottom right; "取消" rejects the dialog, the confirm button
// is the caller's to connect.
struct DialogActions {
  QHBoxLayout* row = nullptr;
  QPushButton* cancel = nullptr;
  QPushButton* confirm = nullptr;
};
DialogActions dialogActions(QDialog* dialog, const QString& confirmLabel,
                            DialogChoiceLook look = DialogChoiceLook::emphasised);

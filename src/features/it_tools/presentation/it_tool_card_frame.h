#pragma once

#include <QLabel>
#include <QString>
#include <array>
#include <optional>
#include <utility>

class QPushButton;
class QWidget;

// The pieces every tool card shares: the one-line header, the error box and the three compact
// button styles (corner radius 6).

// "<b>title</b> | detail" across the full width, in a title-bar double-click region named
// "it-tool-inline-header-" + title + "-" + detail.
QWidget* buildItToolInlineHeader(const QString& title, const QString& detail, QWidget* parent = nullptr);
// The header's detail: the category name, " / " and the tool's summary.
QString itToolHeaderDetail(const QString& categoryName, const QString& summary);

// The error box: dark red text on a light red panel with rounded corners, full width; hidden
// while there is no message.
class ItToolErrorBox : public QLabel {
  Q_OBJECT
 public:
  explicit ItToolErrorBox(QWidget* parent = nullptr);
  void setMessage(const std::optional<QString>& message);
};

enum class ItToolButtonStyle { outlined, filled, text };
// The style sheet's role for that button style.
QString itToolButtonRole(ItToolButtonStyle style);
// A compact push button in that style; its text is its accessible name.
QPushButton* makeItToolButton(const QString& text, ItToolButtonStyle style, QWidget* parent = nullptr);

class QGridLayout;
// Places three sections: wide, the first two side by side over the third (rows in the
// proportion wideRows); narrow, one above the other (narrowRows).
void arrangeItToolSections(QGridLayout* grid, QWidget* first, QWidget* second, QWidget* third, bool wide,
                           std::pair<int, int> wideRows, std::array<int, 3> narrowRows);

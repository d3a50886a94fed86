#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The look lives in the theme (app/shell/app_theme.*, app/shell/app_style_sheet.*, the notices'
// colours in app/shell/notice_colors.h and the tools' in app/shell/tool_theme.h): code that
// draws (app/shell, app/desktop, presentation/ and host/) writes no colour literal ("#rrggbb",
// "#rgb", 0xrrggbb, QColor(0x...), QColor(r, g, b), rgb(...) and rgba(...)) and sets no
// style sheet of its own. Colours that are data (stored records, exported files) live outside
// these folders.

// Whether a file (a path relative to src/) is checked: it draws and is not the theme.
bool styleCheckedFile(const QString& file);

// What in one line of code breaks the rule, or none. Comment lines are not code.
std::optional<QString> styleLiteralProblem(const QString& line);

// Every such line under the folder, as "file:line: what", leaving out the files listed.
QStringList styleLiteralProblemsUnder(const QString& sourceDir, const QStringList& skippedFiles = {});

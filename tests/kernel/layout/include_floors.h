#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The floors of src/, each using only the ones below it: base/ (nothing of ours), model/ (the
// records), app/ (the kernel, where storage stays below diagnostics), features/<module>/ (the
// modules); host/ is the executable and nobody includes it. A module reaches another only through that module's actions
// ("features/<m>/<m>_actions.h") and the view state its pages share with the other routes
// ("features/<m>/presentation/<m>_ui_state.h"). Inside it_tools, a tool's folder
// (tools/<tool>/) includes no other tool's files, and the tools' shared floor names no tool.

// Why a file (a path relative to src/) may not include another (the quoted include path), or
// none when it may.
std::optional<QString> includeFloorProblem(const QString& file, const QString& include);

// Every include under the folder that breaks a floor, as "file:line: include (why)".
QStringList includeFloorProblemsUnder(const QString& sourceDir);

// Logic tests build without widgets: a test file outside a ui/ folder (and outside support/ and
// host/, whose helpers and tests drive the real program) includes no widget header, neither
// directly nor through a test header of ours.
struct WidgetHeaders {
  QStringList widgetFolders;  // folders of src/ that draw (cmake/verdalis_layout.cmake)
  QStringList qtWidgetDirs;   // include folders of Qt's widget modules
};

// Whether a test file (a path relative to tests/) may include widget headers.
bool testFileMayDraw(const QString& file);

// Whether an include, as written ("app/shell/x.h" or <QWidget>), names a header that draws: a Qt
// widget header, a file of the widget library or of the host, or a test header in a ui/ folder.
bool isWidgetInclude(const QString& include, const WidgetHeaders& headers);

// Every include in a test file that may not draw and yet reaches a widget header, as
// "file:line: include (why)".
QStringList widgetIncludeProblemsUnder(const QString& testsDir, const WidgetHeaders& headers);

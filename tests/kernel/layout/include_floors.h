#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The floors of src/, each using only the ones below it: base/ (nothing of ours), model/ (the
// records), app/ (the kernel, where storage stays below diagnostics), features/<module>/ (the
// modules); host/ is the executable and nobody includes it. A module reaches another only through that module's actions
// ("features/<m>/<m>_actions.h") and the view state its pages share with the other routes
// ("features/<m>/presentation/<m>_ui_state.h").

// Why a file (a path relative to src/) may not include another (the quoted include path), or
// none when it may.
std::optional<QString> includeFloorProblem(const QString& file, const QString& include);

// Every include under the folder that breaks a floor, as "file:line: include (why)".
QStringList includeFloorProblemsUnder(const QString& sourceDir);

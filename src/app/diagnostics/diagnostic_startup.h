#pragma once

#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

// Start of the diagnostics log: finds the log folder beside the launcher file, reads the
// verbose switch, configures the log, installs the error hooks and writes "app_start".
// Started once by the library's entry point without waiting; never fails.
QCoro::Task<void> initDiagnostics();

// "<home>/Library/Application Support/Orvik/diagnostics", or none for a blank home.
std::optional<QString> desktopDiagnosticsPathFor(const QString& home);
// The folder under the home ("USERPROFILE" when set, else "HOME"), else "diagnostics" in the
// per-user application data folder, else none.
std::optional<QString> defaultDiagnosticsDirectory();
// "ORVIK_DIAGNOSTIC_VERBOSE" (1, true or yes) when set and not blank, else a file "verbose"
// in the folder.
bool diagnosticsVerboseEnabled(const QString& folder);
// The application's version for the start record.
QString diagnosticsAppVersion();

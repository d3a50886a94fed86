#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <optional>

// What the X server shows of the real program, asked through the X tools.

inline QString xToolOutput(const QString& program, const QStringList& arguments) {
  QProcess tool;
  tool.start(program, arguments);
  if (!tool.waitForFinished(5000)) {
    return {};
  }
  return QString::fromUtf8(tool.readAllStandardOutput());
}

// The X id of the main window of the given process that the X server shows, if any.
inline std::optional<quint32> viewableMainWindow(qint64 pid) {
  const QStringList lines = xToolOutput("xwininfo", {"-root", "-tree"}).split(u'\n');
  for (const QString& line : lines) {
    if (!line.contains(QStringLiteral("(\"verdalis\" \"Verdalis\")"))) {
      continue;
    }
    const QString id = line.trimmed().section(u' ', 0, 0);
    if (!xToolOutput("xprop", {"-id", id, "_NET_WM_PID"}).contains(" = " + QString::number(pid))) {
      continue;
    }
    if (xToolOutput("xwininfo", {"-id", id}).contains("IsViewable")) {
      bool ok = false;
      const quint32 window = id.toUInt(&ok, 16);
      if (ok) {
        return window;
      }
    }
  }
  return std::nullopt;
}

inline bool mainWindowViewable(qint64 pid) { return viewableMainWindow(pid).has_value(); }


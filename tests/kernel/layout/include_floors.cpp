#include "kernel/layout/include_floors.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace {

QString firstFolder(const QString& path) { return path.section(u'/', 0, 0); }

// "features/<module>/..." -> "<module>"
QString moduleOf(const QString& path) { return path.section(u'/', 1, 1); }

bool isOurs(const QString& include) {
  static const QStringList floors = {"base", "model", "app", "features", "host"};
  return floors.contains(firstFolder(include));
}

bool isPublicSurface(const QString& include) {
  const QString module = moduleOf(include);
  return include == QStringLiteral("features/%1/%1_actions.h").arg(module) ||
         include == QStringLiteral("features/%1/presentation/%1_ui_state.h").arg(module);
}

}  // namespace

std::optional<QString> includeFloorProblem(const QString& file, const QString& include) {
  if (!isOurs(include)) {
    return std::nullopt;
  }
  const QString from = firstFolder(file);
  const QString to = firstFolder(include);
  if (to == QLatin1String("host") && from != QLatin1String("host")) {
    return QStringLiteral("nothing includes the host");
  }
  if (from == QLatin1String("base") && to != QLatin1String("base")) {
    return QStringLiteral("base/ includes nothing of ours");
  }
  if (from == QLatin1String("model") && to != QLatin1String("base") && to != QLatin1String("model")) {
    return QStringLiteral("the records include only base/ and model/");
  }
  if (from == QLatin1String("app") && to == QLatin1String("features")) {
    return QStringLiteral("the kernel includes no module");
  }
  if (file.startsWith(QLatin1String("app/storage/")) && include.startsWith(QLatin1String("app/diagnostics/"))) {
    return QStringLiteral("storage is below diagnostics");
  }
  if (from == QLatin1String("features") && to == QLatin1String("features") && moduleOf(file) != moduleOf(include) &&
      !isPublicSurface(include)) {
    return QStringLiteral("another module is reached only through its actions and shared view state");
  }
  return std::nullopt;
}

QStringList includeFloorProblemsUnder(const QString& sourceDir) {
  static const QRegularExpression includeLine(QStringLiteral(R"re(^\s*#\s*include\s*"([^"]+)")re"));
  QStringList problems;
  QDirIterator it(sourceDir, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString file = path.mid(sourceDir.size() + 1);
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly)) {
      problems.append(file + QStringLiteral(": unreadable"));
      continue;
    }
    int lineNumber = 0;
    while (!source.atEnd()) {
      ++lineNumber;
      const QString line = QString::fromUtf8(source.readLine());
      const QRegularExpressionMatch match = includeLine.match(line);
      if (!match.hasMatch()) {
        continue;
      }
      if (const std::optional<QString> why = includeFloorProblem(file, match.captured(1))) {
        problems.append(QStringLiteral("%1:%2: %3 (%4)").arg(file).arg(lineNumber).arg(match.captured(1), *why));
      }
    }
  }
  problems.sort();
  return problems;
}

/*
 * Checks which headers a file may include, once for the source tree and once for the tests. Both
 * scans walk the .h and .cpp files under a folder, pick out #include lines with a regular
 * expression, put each to a rule and return the broken ones as sorted text. The source rules
 * compare path strings and nothing else. The test rules also look on disk, in Qt's widget folders
 * and in the tests folder, and follow quoted test headers recursively, with one table of results
 * shared by the whole scan.
 */
#include "kernel/layout/include_floors.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

namespace {

QString firstFolder(const QString& path) { return path.section(u'/', 0, 0); }

// "features/<module>/..." -> "<module>"
QString moduleOf(const QString& path) { return path.section(u'/', 1, 1); }

bool isOurs(const QString& include) {
  static const QStringList floors = {"base", "model", "app", "features", "host"};
  return floors.contains(firstFolder(include));
}

// "features/it_tools/tools/<tool>/..." -> "<tool>", else empty.
QString toolOf(const QString& path) {
  static const QString tools = QStringLiteral("features/it_tools/tools/");
  return path.startsWith(tools) ? path.mid(tools.size()).section(u'/', 0, 0) : QString();
}

// Builds the two allowed names from the include's own module folder and compares the whole path.
// For "features/boards/presentation/boards_page.h" the module is "boards", so only
// "features/boards/boards_actions.h" and "features/boards/presentation/boards_ui_state.h" would
// pass.
bool isPublicSurface(const QString& include) {
  const QString module = moduleOf(include);
  return include == QStringLiteral("features/%1/%1_actions.h").arg(module) ||
         include == QStringLiteral("features/%1/presentation/%1_ui_state.h").arg(module);
}

}  // namespace

std::optional<QString> includeFloorProblem(const QString& file, const QString& include) {
  // An include whose first folder is no floor, such as "QString", is allowed before any rule is
  // tried. The rules below run in order and the first one broken gives the reason.
  if (!isOurs(include)) {
    return std::nullopt;
  }
  const QString from = firstFolder(file);
  const QString to = firstFolder(include);
  // Tested before the rules for base/, model/ and app/, so an include of host/ from any of them
  // gets this reason and not theirs.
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
  // Both paths are in app/, which the rules above let through. Only this direction is refused:
  // diagnostics may include storage.
  if (file.startsWith(QLatin1String("app/storage/")) && include.startsWith(QLatin1String("app/diagnostics/"))) {
    return QStringLiteral("storage is below diagnostics");
  }
  // Files of one module include each other freely as far as this rule goes. Across modules the
  // include must be one of the two public headers.
  if (from == QLatin1String("features") && to == QLatin1String("features") && moduleOf(file) != moduleOf(include) &&
      !isPublicSurface(include)) {
    return QStringLiteral("another module is reached only through its actions and shared view state");
  }
  const QString fromTool = toolOf(file);
  const QString toTool = toolOf(include);
  // Reached when the file is in it_tools but outside tools/<tool>/, so its own tool is empty.
  // Another module naming a tool was already refused above, because no path under tools/ is a
  // public header.
  if (!toTool.isEmpty() && fromTool.isEmpty() && moduleOf(file) == QLatin1String("it_tools")) {
    return QStringLiteral("the tools' shared floor names no tool");
  }
  // Both sides must be in a tool folder. A file in tools/dice/ that includes one in tools/random/
  // compares "dice" with "random" and is refused, while an include from the shared floor has an
  // empty toTool and passes.
  if (!toTool.isEmpty() && !fromTool.isEmpty() && fromTool != toTool) {
    return QStringLiteral("a tool includes no other tool's files; what two tools share goes to it_tools/domain or presentation");
  }
  return std::nullopt;
}

QStringList includeFloorProblemsUnder(const QString& sourceDir) {
  // Only quoted includes are matched, and the capture leaves the quotes out, because the rules
  // compare bare paths.
  static const QRegularExpression includeLine(QStringLiteral(R"re(^\s*#\s*include\s*"([^"]+)")re"));
  QStringList problems;
  QDirIterator it(sourceDir, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    // The extra one drops the slash after the folder, so sourceDir is expected without a trailing
    // slash: with "src", "src/base/clock.h" is cut at 4 and gives "base/clock.h".
    const QString file = path.mid(sourceDir.size() + 1);
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly)) {
      // A file that cannot be opened counts as a problem, so the caller's check for an empty list
      // fails instead of passing over it.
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

namespace {

// The includes of a file as written ("x.h" or <x>), with their line numbers.
QList<QPair<int, QString>> includesOf(const QString& path) {
  static const QRegularExpression includeLine(QStringLiteral(R"re(^\s*#\s*include\s*(<[^>]+>|"[^"]+"))re"));
  QList<QPair<int, QString>> includes;
  QFile source(path);
  if (!source.open(QIODevice::ReadOnly)) {
    return includes;
  }
  int lineNumber = 0;
  while (!source.atEnd()) {
    ++lineNumber;
    const QRegularExpressionMatch match = includeLine.match(QString::fromUtf8(source.readLine()));
    if (match.hasMatch()) {
      includes.append({lineNumber, match.captured(1)});
    }
  }
  return includes;
}

// A folder name without a slash matches at any depth, one with a slash only at the start of the
// path. So "presentation" would match "features/boards/presentation/boards_page.h", while
// "app/shell" needs a path that begins with "app/shell/". The slash added to the end keeps
// "app/shell" from matching "app/shell_tools/x.h".
bool inWidgetFolder(const QString& path, const QStringList& folders) {
  for (const QString& folder : folders) {
    const bool nested = folder.contains(u'/');
    if (path.startsWith(folder + u'/') || (!nested && path.contains(u'/' + folder + u'/'))) {
      return true;
    }
  }
  return false;
}

bool inUiFolder(const QString& path) { return path.startsWith(QLatin1String("ui/")) || path.contains(QLatin1String("/ui/")); }

// The widget include a test header reaches, directly or through other test headers, if any.
std::optional<QString> widgetIncludeThrough(const QString& testsDir, const QString& header, const WidgetHeaders& headers,
                                            QHash<QString, std::optional<QString>>& seen) {
  if (const auto known = seen.constFind(header); known != seen.constEnd()) {
    return *known;
  }
  // The entry has to be there before the recursion below: when a.h includes b.h and b.h includes
  // a.h, the second visit to a.h finds it and returns, where otherwise the calls would never end.
  seen.insert(header, std::nullopt);  // a cycle reaches nothing new
  std::optional<QString> found;
  for (const auto& [line, include] : includesOf(testsDir + u'/' + header)) {
    if (isWidgetInclude(include, headers)) {
      found = include;
      break;
    }
    const QString name = include.mid(1, include.size() - 2);
    // Only quoted names that exist under the tests folder are followed. Headers from elsewhere are
    // judged by their name alone.
    if (include.startsWith(u'"') && QFileInfo::exists(testsDir + u'/' + name)) {
      if (const auto deeper = widgetIncludeThrough(testsDir, name, headers, seen)) {
        // Each level puts its header in front, so the result reads as a path, such as "support/b.h
        // -> <QWidget>".
        found = name + QStringLiteral(" -> ") + *deeper;
        break;
      }
    }
  }
  seen.insert(header, found);
  return found;
}

}  // namespace

bool testFileMayDraw(const QString& file) {
  return inUiFolder(file) || file.startsWith(QLatin1String("support/")) || file.startsWith(QLatin1String("host/"));
}

bool isWidgetInclude(const QString& include, const WidgetHeaders& headers) {
  const QString name = include.mid(1, include.size() - 2);
  // The include must still have its brackets or quotes, since they decide the test: angle brackets
  // are looked up among Qt's headers, quoted names are judged by folder.
  if (include.startsWith(u'<')) {
    static const QRegularExpression widgetModule(QStringLiteral("^Qt[A-Za-z]*Widgets(/|$)"));
    if (widgetModule.match(name).hasMatch()) {
      return true;
    }
    // A bare name such as <QPushButton> does not tell its module, so it counts as a widget header
    // when a file of that name exists in one of the widget modules' folders.
    for (const QString& dir : headers.qtWidgetDirs) {
      if (QFileInfo::exists(dir + u'/' + name)) {
        return true;
      }
    }
    return false;
  }
  return name.startsWith(QLatin1String("host/")) || inWidgetFolder(name, headers.widgetFolders) || inUiFolder(name);
}

QStringList widgetIncludeProblemsUnder(const QString& testsDir, const WidgetHeaders& headers) {
  QStringList problems;
  QHash<QString, std::optional<QString>> seen;
  QDirIterator it(testsDir, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString file = path.mid(testsDir.size() + 1);
    if (testFileMayDraw(file)) {
      continue;
    }
    for (const auto& [line, include] : includesOf(path)) {
      const QString name = include.mid(1, include.size() - 2);
      std::optional<QString> why;
      // The direct case goes first, so a test header in a ui/ folder is reported as a widget
      // header itself and is not searched for what it includes.
      if (isWidgetInclude(include, headers)) {
        why = QStringLiteral("a widget header");
      } else if (include.startsWith(u'"') && QFileInfo::exists(testsDir + u'/' + name)) {
        if (const auto through = widgetIncludeThrough(testsDir, name, headers, seen)) {
          why = QStringLiteral("reaches %1").arg(*through);
        }
      }
      if (why) {
        problems.append(QStringLiteral("%1:%2: %3 (%4; widget tests go in a ui/ folder)").arg(file).arg(line).arg(include, *why));
      }
    }
  }
  problems.sort();
  return problems;
}

/*
 * Moves test data to and from disk and runs outside programs, recording a gtest failure when a
 * file won't open or a program won't start or end in time. The text functions go through the byte
 * ones as UTF-8, with no line-ending translation. After a failure the caller carries on, with
 * empty bytes or a run whose exit code is -1.
 */
#include "support/test_support.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

QByteArray readFileBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    ADD_FAILURE() << "cannot read " << path.toStdString();
    return {};
  }
  return file.readAll();
}

QString readFileText(const QString& path) { return QString::fromUtf8(readFileBytes(path)); }

void writeFileText(const QString& path, const QString& text) { writeFileBytes(path, text.toUtf8()); }

void writeFileBytes(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  // A failed ASSERT_TRUE leaves this function only; the calling test runs on.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  file.write(bytes);
}

QStringList folderEntries(const QString& path) {
  QStringList names = QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  // Sorts again by character code, case-sensitively: "B" comes before "a".
  names.sort();
  return names;
}

ToolRun runTool(const QString& program, const QStringList& arguments, const QByteArray& input, int timeoutMs) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  process.setProcessEnvironment(environment);
  process.start(program, arguments);
  ToolRun run;
  if (!process.waitForStarted(30000)) {
    ADD_FAILURE() << "could not start " << program.toStdString();
    return run;
  }
  process.write(input);
  // Signals end of input; a program reading to the end would otherwise wait until the timeout.
  process.closeWriteChannel();
  if (!process.waitForFinished(timeoutMs)) {
    process.kill();
    process.waitForFinished(5000);
    ADD_FAILURE() << program.toStdString() << " did not finish in time";
    return run;
  }
  // A crash also gives -1 but records no failure here, so the caller must check exitCode.
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.out = process.readAllStandardOutput();
  run.err = process.readAllStandardError();
  return run;
}

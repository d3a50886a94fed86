/*
 * Builds a tree of temporary-looking files with chosen name stamps and modification times, runs
 * stale_temporary_files::remove over it once and compares what is left with a table. The start
 * time of the process is the dividing line from which old and new stamps are derived. A second
 * root outside the tree, reached through links, shows that the sweep stays inside.
 */
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <utime.h>

#include "app/storage/stale_temporary_files.h"
#include "support/test_support.h"

namespace {

void writeWithTime(const QString& path, qint64 modifiedSecs) {
  // The file is written before its time is set, because writing stamps it with the current time.
  writeFileText(path, QStringLiteral("x"));
  utimbuf times{static_cast<time_t>(modifiedSecs), static_cast<time_t>(modifiedSecs)};
  ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
}

TEST(StaleTemporaryFiles, RemovesOnlyOurOwnLeftoversOlderThanTheProcess) {
  TempRoot root;
  TempRoot outside;
  const qint64 start = stale_temporary_files::processStartMicros();
  // Name stamps count microseconds but file times count seconds, so the start is divided by
  // 1000000 before an hour is taken off.
  const qint64 old = start / 1000000 - 3600;
  const QString oldStamp = QString::number(start - 3600LL * 1000000);
  const QString newStamp = QString::number(start + 1000000);
  struct Case {
    QString relative;
    qint64 modifiedSecs;
    bool removed;
  };
  // An old name stamp is not enough: the fourth file has one but was modified 60 seconds after the
  // start, so it stays.
  const std::vector<Case> cases = {
      {QStringLiteral("schedule/events.json.") + oldStamp + QStringLiteral(".tmp"), old, true},
      {QStringLiteral("notes/a b/深 /x.md.") + oldStamp + QStringLiteral(".tmp"), old, true},
      {QStringLiteral("settings/ui_state.json.") + newStamp + QStringLiteral(".tmp"), old, false},  // newer stamp
      {QStringLiteral("stickies/state.json.") + oldStamp + QStringLiteral(".tmp"), start / 1000000 + 60, false},
      {QStringLiteral("notes/draft.tmp"), old, false},
      {QStringLiteral("notes/backup.2024.tmp"), old, false},
      {QStringLiteral("notes/events.json.") + oldStamp + QStringLiteral(".tmp.keep"), old, false},
  };
  for (const Case& c : cases) {
    writeWithTime(root.file(c.relative), c.modifiedSecs);
  }
  // Links are never followed nor removed.
  const QString foreign = outside.file(QStringLiteral("a.json.") + oldStamp + QStringLiteral(".tmp"));
  writeWithTime(foreign, old);
  ASSERT_TRUE(QFile::link(outside.path(), root.file(QStringLiteral("linked"))));
  ASSERT_TRUE(QFile::link(foreign, root.file(QStringLiteral("b.json.") + oldStamp + QStringLiteral(".tmp"))));

  const QStringList removed = stale_temporary_files::remove(root.path(), start);
  EXPECT_EQ(removed.size(), 2);
  for (const Case& c : cases) {
    EXPECT_EQ(QFileInfo::exists(root.file(c.relative)), !c.removed) << c.relative.toStdString();
    EXPECT_EQ(removed.contains(root.file(c.relative)), c.removed) << c.relative.toStdString();
  }
  EXPECT_TRUE(QFileInfo::exists(foreign));
  // isSymLink looks at the link itself, whereas exists would follow it to its target.
  EXPECT_TRUE(QFileInfo(root.file(QStringLiteral("b.json.") + oldStamp + QStringLiteral(".tmp"))).isSymLink());
}

}  // namespace

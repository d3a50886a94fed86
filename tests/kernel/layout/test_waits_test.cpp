#include <QDirIterator>
#include <QRegularExpression>

#include "support/test_support.h"

namespace {

// Qt's QTRY_* macros leave a gtest test as passed when their time runs out, so a broken wait
// would hide the fault it waits for; the suite's QTRY_TRUE / QTRY_EQ fail instead.
TEST(TestWaits, NoTestWaitsWithQtsSilentMacros) {
  static const QRegularExpression silent(QStringLiteral(R"(\bQTRY_(VERIFY|COMPARE)\w*\s*\()"));
  QStringList found;
  QDirIterator it(QStringLiteral(VERDALIS_TESTS_DIR), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                  QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QStringList lines = readFileText(path).split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
      const QString code = lines[i].section(QStringLiteral("//"), 0, 0);
      if (silent.match(code).hasMatch()) found << QStringLiteral("%1:%2").arg(path).arg(i + 1);
    }
  }
  EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}

}  // namespace

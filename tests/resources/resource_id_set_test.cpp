#include <QStringList>

#include "features/resources/domain/resource_id_set.h"
#include "support/test_support.h"

namespace {

// Ids that share their length and last characters land on one key: only the full text tells
// them apart. Enough of them to wrap the table's probing around.
TEST(ResourceIdSet, AnswersByTheWholeIdEvenWhenKeysCollide) {
  QStringList members;
  for (int i = 0; i < 40; ++i) members.append(QStringLiteral("host-%1-tail").arg(QChar(u'A' + i % 26)) + QString::number(i / 26));
  members.append(QString());
  members.append(QStringLiteral("h"));
  members.append(QStringLiteral("h"));  // ids may repeat in a file
  std::vector<QStringView> views(members.begin(), members.end());
  const ResourceIdSet set(std::move(views));
  for (const QString& id : members) EXPECT_TRUE(set.contains(id)) << id.toStdString();
  const QStringList strangers = {QStringLiteral("host-Z-tail9"), QStringLiteral("hOst-A-tail0"), QStringLiteral("H"),
                                 QStringLiteral("host-A-tail"), QStringLiteral("xhost-A-tail0")};
  for (const QString& id : strangers) EXPECT_FALSE(set.contains(id)) << id.toStdString();
  const ResourceIdSet none(std::vector<QStringView>{});
  EXPECT_FALSE(none.contains(QStringLiteral("host-1")));
  EXPECT_FALSE(none.contains(QString()));
}

}  // namespace

#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <optional>

// The desktop's tray, as far as a program sees it on the session bus: the watcher that tray
// icons register with. With it on the bus the program shows its tray icon, and its menu can
// be used over the bus as the tray would.
class TestTrayWatcher : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
  Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
  Q_PROPERTY(int ProtocolVersion READ protocolVersion)
  Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)

 public:
  explicit TestTrayWatcher(QDBusConnection connection) : connection_(std::move(connection)) {}

  bool start() {
    return connection_.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                                      QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties) &&
           connection_.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
  }
  void stop() {
    connection_.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    connection_.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
  }

  bool isHostRegistered() const { return true; }
  int protocolVersion() const { return 0; }
  QStringList registeredItems() const { return items_; }
  void forgetItems() { items_.clear(); }

  // Clicks the menu entry with this label in the tray menu of the item that registered last,
  // as the tray does when the user picks it. False when there is no such entry.
  bool clickMenuEntry(const QString& label) {
    if (items_.isEmpty()) {
      return false;
    }
    const QString service = items_.last();
    const QString menuPath = QStringLiteral("/MenuBar");
    const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");
    QList<int> ids;
    for (int id = 0; id < 256; ++id) {
      ids.append(id);
    }
    QDBusMessage ask = QDBusMessage::createMethodCall(service, menuPath, menuInterface, "GetGroupProperties");
    ask << QVariant::fromValue(ids) << QStringList{QStringLiteral("label")};
    const QDBusMessage answer = connection_.call(ask, QDBus::Block, 10000);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()) {
      return false;
    }
    std::optional<int> found;
    const QDBusArgument entries = answer.arguments().first().value<QDBusArgument>();
    entries.beginArray();
    while (!entries.atEnd()) {
      int id = 0;
      QVariantMap properties;
      entries.beginStructure();
      entries >> id >> properties;
      entries.endStructure();
      if (QString(properties.value(QStringLiteral("label")).toString()).remove(u'_') == label) {
        found = id;
      }
    }
    entries.endArray();
    if (!found) {
      return false;
    }
    QDBusMessage click = QDBusMessage::createMethodCall(service, menuPath, menuInterface, "Event");
    click << *found << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(QVariant(0))) << uint(0);
    return connection_.call(click, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage;
  }

 public Q_SLOTS:
  void RegisterStatusNotifierItem(const QString& service) {
    items_.append(service);
  }
  void RegisterStatusNotifierHost(const QString&) {}

 private:
  QDBusConnection connection_;
  QStringList items_;
};

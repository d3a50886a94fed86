#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QWidget>
#include <functional>

#include "app/platform/host_channels.h"
#include "base/json_value.h"
#include "support/data_root_fixture.h"
#include "support/dialog_waits.h"
#include "support/env_guard.h"
#include "support/test_support.h"

// A temporary home for one test, so the launcher file and diagnostics never touch the real one.
struct TempHome {
  TempRoot home;
  EnvGuard homeVar{"HOME", home.path().toUtf8()};
  EnvGuard profileVar{"USERPROFILE", std::nullopt};

  QString launcherFile() const { return home.file(QStringLiteral("Library/Application Support/Orvik/launcher.json")); }
  QString path(const QString& relative) const { return home.file(relative); }
};

// The host's folder picker as a test scripts it: every pick answers the next queued answer;
// a bookmark is the Base64 of the path, as the Linux host makes it, and activating it answers
// the folder it names; a folder given as text gets its bookmark when it exists.
struct FakeDirectoryPicker {
  struct Pick {
    QString path;
    bool withBookmark = true;
    bool cancelled = false;
  };
  std::vector<Pick> picks;
  std::vector<HostMethodCall> calls;
  std::function<HostAnswer(const HostMethodCall&)> activation;

  FakeDirectoryPicker() {
    HostChannels::shared().setHostHandler(
        QStringLiteral("orvik.directoryPicker"), [this](HostMethodCall call) -> QCoro::Task<HostAnswer> {
          calls.push_back(call);
          co_return answer(call);
        });
  }
  ~FakeDirectoryPicker() { HostChannels::shared().setHostHandler(QStringLiteral("orvik.directoryPicker"), {}); }

  static QString bookmarkFor(const QString& path) { return QString::fromLatin1(path.toUtf8().toBase64()); }

  HostAnswer answer(const HostMethodCall& call) {
    if (call.method == QStringLiteral("pickDirectory")) {
      if (picks.empty()) {
        return HostAnswer::ofValue();
      }
      const Pick pick = picks.front();
      picks.erase(picks.begin());
      if (pick.cancelled) {
        return HostAnswer::ofValue();
      }
      QVariantMap map{{QStringLiteral("path"), pick.path}};
      if (pick.withBookmark) {
        map.insert(QStringLiteral("bookmarkBase64"), bookmarkFor(pick.path));
      }
      return HostAnswer::ofValue(map);
    }
    if (call.method == QStringLiteral("activateDirectoryBookmark")) {
      if (activation) {
        return activation(call);
      }
      const QString bookmark = hostTextArgument(call.arguments.value_or(QVariantMap()), QStringLiteral("bookmarkBase64"));
      return HostAnswer::ofValue(QVariantMap{
          {QStringLiteral("path"), QString::fromUtf8(QByteArray::fromBase64(bookmark.toLatin1()))}});
    }
    if (call.method == QStringLiteral("bookmarkDirectory")) {
      // As the Linux host: an existing folder given by its full path gets its bookmark.
      const QString path = hostTextArgument(call.arguments.value_or(QVariantMap()), QStringLiteral("path"));
      if (!QDir::isAbsolutePath(path) || !QFileInfo(path).isDir()) {
        return HostAnswer::ofError(QStringLiteral("not_a_folder"),
                                   QStringLiteral("No folder exists at ") + path + u'.');
      }
      return HostAnswer::ofValue(QVariantMap{{QStringLiteral("path"), QDir::cleanPath(path)},
                                             {QStringLiteral("bookmarkBase64"), bookmarkFor(QDir::cleanPath(path))}});
    }
    return HostAnswer::notImplemented();
  }
};

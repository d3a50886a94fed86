#pragma once

#include <QString>
#include <chrono>
#include <optional>

#include "app/platform/host_channels.h"

// Host side of "orvik.passwordSecureStore": one secret per data root in the desktop's secret
// service (service "orvik.passwordSecureStore", account the root path). Without a secret
// service nothing is stored: there is never a plain-text fallback. The password is never
// logged. A job that does not finish in time (a hung service, an unlock prompt left open)
// counts as a failure.
class OrvikPasswordSecureStoreChannelHandler {
 public:
  explicit OrvikPasswordSecureStoreChannelHandler(std::chrono::milliseconds timeout = std::chrono::seconds(60));

  void registerOn(HostChannels& channels);
  QCoro::Task<HostAnswer> handleMethodCall(HostMethodCall call);

  QCoro::Task<std::optional<QString>> readPassword(QString account);
  QCoro::Task<bool> savePassword(QString account, QString password);
  QCoro::Task<bool> deletePassword(QString account);

  static const QString serviceName;

 private:
  std::chrono::milliseconds timeout_;
};

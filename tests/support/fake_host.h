#pragma once

#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "app/platform/host_channels.h"

// Stands in for the host on the given channels of the process-wide registry: records every
// call and answers what the test says (nothing, by default). Removes its handlers when gone.
class FakeHost {
 public:
  struct RecordedCall {
    QString channel;
    QString method;
    std::optional<QVariantMap> arguments;
    QVariant value;  // an argument that is not a map
  };

  explicit FakeHost(QStringList channels) : channels_(std::move(channels)) {
    for (const QString& channel : channels_) {
      HostChannels::shared().setHostHandler(channel, [this, channel](HostMethodCall call) -> QCoro::Task<HostAnswer> {
        calls.push_back({channel, call.method, call.arguments, call.value});
        co_return answer(call);
      });
    }
  }
  ~FakeHost() {
    for (const QString& channel : channels_) {
      HostChannels::shared().setHostHandler(channel, {});
    }
  }
  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;

  std::vector<RecordedCall> calls;
  std::function<HostAnswer(const HostMethodCall&)> answer = [](const HostMethodCall&) { return HostAnswer::ofValue(); };

 private:
  QStringList channels_;
};

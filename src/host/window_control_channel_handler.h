#pragma once

#include <QPointer>

#include "app/platform/host_channels.h"

class MainHostWindow;

// Host side of "orvik.windowControl": hides, zooms and configures the main window.
class OrvikWindowControlChannelHandler {
 public:
  explicit OrvikWindowControlChannelHandler(MainHostWindow* window);

  void registerOn(HostChannels& channels);
  QCoro::Task<HostAnswer> handleMethodCall(HostMethodCall call);

 private:
  QPointer<MainHostWindow> window_;
};

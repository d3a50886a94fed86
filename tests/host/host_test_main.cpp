// The host tests' main: Qt WebEngine wants its scheme and shared GL contexts before the
// QApplication exists, exactly as the program's own main does.
#include <QApplication>
#include <gtest/gtest.h>

#include "host/canvas_web_view.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES")) {
    qputenv("QT_LOGGING_RULES", "qt.qpa.*=false;qt.webenginecontext.debug=false");
  }
  // No GPU where the tests run: Chromium draws in software from the start instead of probing.
  if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS")) {
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-gpu-compositing --no-first-run");
  }
  prepareCanvasWebEngine();
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

#include <QGuiApplication>
#include <gtest/gtest.h>

// Logic tests need an event loop for coroutines and queued calls, never a display; a few read
// or write PDFs with text, which needs the font database of a GUI application (offscreen).
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

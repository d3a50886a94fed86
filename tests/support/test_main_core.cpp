#include <QCoreApplication>
#include <gtest/gtest.h>

// Logic tests need an event loop for coroutines and queued calls, never a display.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

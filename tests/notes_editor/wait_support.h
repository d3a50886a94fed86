#pragma once

#include <QTest>
#include <gtest/gtest.h>

// Waits, running the event loop, until both sides are equal (five seconds at most), then
// checks them: the gtest form of QTRY_COMPARE.
#define QTRY_EQ(actual, expected)                                              \
  do {                                                                         \
    (void)QTest::qWaitFor([&] { return (actual) == (expected); }, 5000);      \
    EXPECT_EQ(actual, expected);                                               \
  } while (0)

#pragma once

#include <QTest>
#include <gtest/gtest.h>

// QTRY_EQ, the gtest form of QTRY_COMPARE, lives with the other test helpers.
#include "support/test_support.h"

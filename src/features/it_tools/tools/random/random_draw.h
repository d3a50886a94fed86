#pragma once

#include <QString>

#include "features/it_tools/domain/generator_tool_outcome.h"
#include "features/it_tools/domain/plain_random.h"

struct RandomToolRequest {
  QString min;
  QString max;
  QString count;
  QString decimals;
  bool integerMode = true;
  bool unique = false;
  bool sort = false;
};

struct RandomToolRun {
  GeneratorToolOutcome outcome;
  // Success: what the record keeps (min and max trimmed as typed, count and decimals as the
  // decimal texts of their integers).
  QString min;
  QString max;
  QString count;
  QString decimals;
};

// A decimal number as a field holds it: optional sign, digits with an optional point and
// exponent; finite only.
std::optional<double> parseRandomToolNumber(const QString& text);
// The value with exactly that many digits after the point; exponential from 1e21 on.
QString formatRandomToolDecimal(double value, int decimals);
RandomToolRun runRandomTool(const RandomToolRequest& request, PlainRandomSource& random);

/*
 * Pairs the outcome of one dice roll with its inputs rewritten as plain decimal texts, which stay
 * empty when the input is refused.
 */
#pragma once

#include <QString>

#include "features/it_tools/domain/generator_tool_outcome.h"
#include "features/it_tools/domain/plain_random.h"

struct DiceToolRun {
  GeneratorToolOutcome outcome;
  QString sides;  // success: the decimal texts of the three integers
  QString count;
  QString modifier;
};
DiceToolRun runDiceTool(const QString& sidesText, const QString& countText, const QString& modifierText,
                        PlainRandomSource& random);

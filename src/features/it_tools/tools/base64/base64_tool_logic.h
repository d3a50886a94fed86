#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

#include "features/it_tools/domain/it_tool_job_runner.h"
#include "features/it_tools/tools/base64/base64_tool_tab_state.h"

// Base64 of bytes: the standard alphabet with "=" padding, no line breaks.
QByteArray encodeBase64Bytes(QByteArrayView bytes);
// Strict reading: the standard or the URL-safe alphabet, the padding that makes the length a
// multiple of four, nothing else (no white space). Throws ItToolFormatError.
QByteArray decodeBase64Bytes(QByteArrayView text);

// The tool's two runs on a text: its UTF-8 bytes encoded, or decoded back as strict UTF-8.
// Throw ItToolFormatError.
QString encodeBase64Text(const QString& text);
QString decodeBase64Text(const QString& text);

// A run on an empty input: the tab's error and label; nothing runs.
void refuseEmptyBase64Input(Base64ToolTabState& state);
// A finished run written into the tab (now: its record's time). Returns the toast of a
// success, none for a failure.
std::optional<QString> applyBase64Run(Base64ToolTabState& state, const QString& input, bool encode,
                                      const ItToolJobOutcome<QString>& outcome, const QString& now);

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <atomic>
#include <optional>

#include "features/it_tools/domain/generator_tool_outcome.h"

// The hash tool's modes, in the order of its chips.
inline constexpr const char* kHashToolModes[] = {"md5", "sha1", "sha256", "sha512", "bcrypt-hash", "bcrypt-verify"};
// Hashing costs the tool accepts, wherever they come from (chip, runtime file).
inline constexpr int kHashToolMinCost = 4;
inline constexpr int kHashToolMaxCost = 15;
// A pasted hash above this cost would keep a worker busy for hours: refused before bcrypt runs.
inline constexpr int kHashToolMaxVerifyCost = 18;

// One of the six modes; any other text is "md5".
QString normalizedHashToolMode(const QString& mode);
bool hashToolUsesBcrypt(const QString& mode);
bool hashToolRequiresCompare(const QString& mode);
// The chip label of the mode ("MD5" for any other text).
QString hashToolModeLabel(const QString& mode);
int clampHashToolCost(int cost);

// Only a pure hexadecimal digest changes case; anything else (a bcrypt hash, verify lines) is
// shown as it is.
bool isHexDigestText(const QString& text);
QString formatHashToolOutput(const QString& digest, const QString& mode, bool uppercase);
// "$2a", "$2b" or "$2y" of a bcrypt text, else "未知"; its two cost digits, else none.
QString extractBcryptPrefix(const QString& text);
std::optional<int> extractBcryptCost(const QString& text);

// The lower-case hexadecimal digest ("md5", "sha1", "sha256", "sha512") of the text's UTF-8
// bytes. A long text is converted in slices on a helper thread while the previous slice is
// hashed; stop ends the work early (the answer is then empty).
struct HashToolDigest {
  QByteArray hex;
  qsizetype bytes = 0;  // the UTF-8 length of the text
};
HashToolDigest hashToolDigestHex(const QString& mode, QStringView text, const std::atomic<bool>* stop = nullptr);

struct HashToolRequest {
  QString mode;
  bool uppercase = false;
  QString input;    // as typed
  QString compare;  // trimmed
  int cost = 10;
};

// What can be answered at once, on the UI thread: a validation failure, or a hash to verify
// that is malformed or too costly. None when the work must run.
std::optional<GeneratorToolOutcome> precheckHashTool(const HashToolRequest& request);
// The work (digest, bcrypt hash or verification); meant for a worker thread.
GeneratorToolOutcome runHashTool(const HashToolRequest& request, const std::atomic<bool>* stop = nullptr);

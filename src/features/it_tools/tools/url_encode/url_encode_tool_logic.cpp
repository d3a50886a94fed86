/*
 * Holds the URL tool's conversions and the rules for changing its record, without touching
 * widgets. encodeUrlTool and decodeUrlTool work on UTF-8 bytes and take the mode as stored text,
 * which urlToolMode maps to an enum. The card runs them as a job between refuseBlankUrlInput,
 * which stops blank input beforehand, and applyUrlToolAction, which puts the result or the error
 * into the record.
 */
#include "features/it_tools/tools/url_encode/url_encode_tool_logic.h"

#include <array>

#include "features/it_tools/domain/it_tool_text.h"

namespace {

enum class UrlToolMode { component, full, query };

UrlToolMode urlToolMode(const QString& mode) {
  if (mode == QLatin1String("full")) return UrlToolMode::full;
  if (mode == QLatin1String("query")) return UrlToolMode::query;
  return UrlToolMode::component;
}

// The bytes each mode writes as they are.
std::array<bool, 128> urlKeptSet(const char* extra) {
  std::array<bool, 128> kept{};
  // Explicit ASCII ranges keep the result independent of the locale.
  for (int c = 0; c < 128; ++c) kept[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  for (const char* p = extra; *p; ++p) kept[static_cast<unsigned char>(*p)] = true;
  return kept;
}

// The tables are built on the first call and then shared; C++ makes that initialization of local
// statics thread-safe, which matters as encoding runs inside a job. "%" is in none of them, so
// encoding "%20" gives "%2520".
const std::array<bool, 128>& urlKept(UrlToolMode mode) {
  static const std::array<bool, 128> component = urlKeptSet("-_.!~*'()");
  static const std::array<bool, 128> full = urlKeptSet("!#$&'()*+,-./:;=?@_~");
  static const std::array<bool, 128> query = urlKeptSet("-._~");
  return mode == UrlToolMode::full ? full : mode == UrlToolMode::query ? query : component;
}

// Returns 0 to 15, or -1 for a character that is no hex digit. Both cases are accepted, although
// encoding writes upper case only.
int urlHexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

}  // namespace

QString urlToolModeLabel(const QString& mode) {
  switch (urlToolMode(mode)) {
    case UrlToolMode::full:
      return QStringLiteral("完整 URL");
    case UrlToolMode::query:
      return QStringLiteral("Query 参数");
    case UrlToolMode::component:
      break;
  }
  return QStringLiteral("URL 组件");
}

QString encodeUrlTool(const QString& text, const QString& mode) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const UrlToolMode which = urlToolMode(mode);
  const std::array<bool, 128>& kept = urlKept(which);
  const QByteArray bytes = text.toUtf8();
  QString out;
  // Only a starting guess: text with every byte escaped needs three characters per byte, and the
  // string grows as required.
  out.reserve(bytes.size() * 3 / 2);
  for (const char raw : bytes) {
    const auto byte = static_cast<unsigned char>(raw);
    // The range test must come first, since kept has 128 entries. Bytes of non-ASCII characters
    // are therefore escaped one by one: "é" is C3 A9 and becomes "%C3%A9".
    if (byte < 128 && kept[byte]) {
      out += QChar(byte);
    } else if (byte == ' ' && which == UrlToolMode::query) {
      out += u'+';
    } else {
      out += u'%';
      out += QChar(kHex[byte >> 4]);
      out += QChar(kHex[byte & 15]);
    }
  }
  return out;
}

QString decodeUrlTool(const QString& text, const QString& mode) {
  const bool plusIsBlank = urlToolMode(mode) == UrlToolMode::query;
  QByteArray bytes;
  bytes.reserve(text.size());
  const qsizetype size = text.size();
  for (qsizetype i = 0; i < size; ++i) {
    const char16_t c = text.at(i).unicode();
    if (c > 0x7f) {
      throw ItToolFormatError(QStringLiteral("第 %1 个字符 %2 不是 ASCII 字符，无法按 URL 编码解码。").arg(i + 1).arg(QString(text.at(i))));
    }
    if (c == u'%') {
      // Two more characters must follow: for "%4" the size is 2 and 0 + 2 < 2 fails, so both
      // digits become -1 and the text is refused.
      const int high = i + 2 < size ? urlHexDigit(text.at(i + 1).unicode()) : -1;
      const int low = i + 2 < size ? urlHexDigit(text.at(i + 2).unicode()) : -1;
      if (high < 0 || low < 0) {
        throw ItToolFormatError(QStringLiteral("第 %1 个字符处的 \"%\" 后面不是两位十六进制数字。").arg(i + 1));
      }
      // "%4A" gives 4 * 16 + 10 = 74, the letter "J". The loop's own step then passes the "%" and
      // i += 2 its digits.
      bytes += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      bytes += plusIsBlank && c == u'+' ? ' ' : static_cast<char>(c);
    }
  }
  // Checked once all bytes are collected, because one character may span several escapes, as in
  // "%C3%A9".
  std::optional<QString> decoded = decodeStrictUtf8(bytes);
  if (!decoded) throw ItToolFormatError(QStringLiteral("解码后的字节不是有效的 UTF-8 文本。"));
  return *decoded;
}

// Trimming serves the test only; the text that is converted keeps its outer blanks.
bool refuseBlankUrlInput(UrlToolTabState& state, const QString& input) {
  if (!input.trimmed().isEmpty()) return false;
  state.error = QStringLiteral("请输入需要处理的文本。");
  state.resultLabel = QStringLiteral("输入为空");
  return true;
}

std::optional<QString> applyUrlToolAction(UrlToolTabState& state, const QString& input, bool decode,
                                          const ItToolJobOutcome<QString>& outcome, const QString& now) {
  state.input = input;
  // A failed run keeps the previous output, adds no run and returns no label.
  if (!outcome.value) {
    state.error = outcome.error;
    state.resultLabel = decode ? QStringLiteral("解码失败") : QStringLiteral("编码失败");
    return std::nullopt;
  }
  state.output = *outcome.value;
  state.error.reset();
  state.resultLabel = decode ? QStringLiteral("解码完成") : QStringLiteral("编码完成");
  state.addRun({now, decode ? QStringLiteral("decoded") : QStringLiteral("encoded"),
                urlToolModeLabel(state.mode) + QStringLiteral(" · ") + QString::number(state.output.size()) +
                    QStringLiteral(" chars")});
  return state.resultLabel;
}

// Leaves the mode and the recorded runs as they are.
void clearUrlTool(UrlToolTabState& state) {
  state.input.clear();
  state.output.clear();
  state.error.reset();
  state.resultLabel = QStringLiteral("已清空");
}

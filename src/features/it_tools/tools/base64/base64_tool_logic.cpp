/*
 * Converts between bytes and Base64 and writes the result of a run into a tab record. The text
 * functions wrap the byte functions with UTF-8 conversion, and bad input leaves them as an
 * ItToolFormatError. The conversions touch no tab; refuseEmptyBase64Input and applyBase64Run are
 * the two places where a record changes.
 */
#include "features/it_tools/tools/base64/base64_tool_logic.h"

#include <array>

#include "features/it_tools/domain/it_tool_text.h"

namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each byte's six-bit value in either alphabet, -1 for anything else.
constexpr std::array<signed char, 256> base64DecodeTable() {
  std::array<signed char, 256> table{};
  // Zero is the value of "A", so the zero-filled table must be set to -1 before the real entries
  // go in.
  for (auto& value : table) value = -1;
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<signed char>(i);
  // These two come on top of "+" and "/", so one text may mix both alphabets.
  table[static_cast<unsigned char>('-')] = 62;
  table[static_cast<unsigned char>('_')] = 63;
  return table;
}
constexpr std::array<signed char, 256> kBase64Values = base64DecodeTable();

}  // namespace

QByteArray encodeBase64Bytes(QByteArrayView bytes) {
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const qsizetype size = bytes.size();
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters. The buffer starts
  // uninitialised, so the loop and the tail must together write every position.
  QByteArray out((size + 2) / 3 * 4, Qt::Uninitialized);
  char* o = out.data();
  qsizetype i = 0;
  for (; i + 3 <= size; i += 3) {
    const quint32 group = (quint32(in[i]) << 16) | (quint32(in[i + 1]) << 8) | quint32(in[i + 2]);
    o[0] = kBase64Alphabet[group >> 18];
    o[1] = kBase64Alphabet[(group >> 12) & 63];
    o[2] = kBase64Alphabet[(group >> 6) & 63];
    o[3] = kBase64Alphabet[group & 63];
    o += 4;
  }
  if (const qsizetype rest = size - i; rest > 0) {
    // The missing bytes count as zero bits. A single 0x4D gives the group 0x4D0000 and so "TQ==".
    const quint32 group = (quint32(in[i]) << 16) | (rest == 2 ? quint32(in[i + 1]) << 8 : 0);
    o[0] = kBase64Alphabet[group >> 18];
    o[1] = kBase64Alphabet[(group >> 12) & 63];
    o[2] = rest == 2 ? kBase64Alphabet[(group >> 6) & 63] : '=';
    o[3] = '=';
  }
  return out;
}

QByteArray decodeBase64Bytes(QByteArrayView text) {
  const qsizetype size = text.size();
  if (size % 4 != 0) {
    throw ItToolFormatError(QStringLiteral("Base64 文本长度必须是 4 的倍数（缺少填充或长度错误），当前为 %1。").arg(size));
  }
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  qsizetype padding = 0;
  // At most two trailing "=" count as padding. Eight characters with one "=" give 8 / 4 * 3 - 1 =
  // 5 bytes.
  if (size > 0 && in[size - 1] == '=') padding = (size > 1 && in[size - 2] == '=') ? 2 : 1;
  QByteArray out(size / 4 * 3 - padding, Qt::Uninitialized);
  char* o = out.data();
  const auto badCharacter = [&](qsizetype at) {
    const unsigned char c = in[at];
    const QString shown = c > 0x20 && c < 0x7f ? QString(QChar(c)) : QStringLiteral("U+%1").arg(c, 4, 16, QChar(u'0')).toUpper();
    throw ItToolFormatError(QStringLiteral("第 %1 个字符不是 Base64 字符：%2").arg(at + 1).arg(shown));
  };
  for (qsizetype i = 0; i < size; i += 4) {
    const bool last = i + 4 == size;
    const int kept = last ? 4 - static_cast<int>(padding) : 4;
    quint32 group = 0;
    for (int k = 0; k < 4; ++k) {
      if (k >= kept) {
        // Padding still shifts the group, so the real bits end up in the high bytes that are read
        // below.
        group <<= 6;
        continue;
      }
      const signed char value = kBase64Values[in[i + k]];
      // "=" has no table entry, so one that stands before the counted padding is refused here too.
      if (value < 0) badCharacter(i + k);
      group = (group << 6) | quint32(value);
    }
    o[0] = static_cast<char>(group >> 16);
    if (kept > 2) o[1] = static_cast<char>((group >> 8) & 0xff);
    if (kept > 3) o[2] = static_cast<char>(group & 0xff);
    // 4, 3 or 2 kept characters yield 3, 2 or 1 bytes, in step with the size reserved above.
    o += kept - 1;
  }
  return out;
}

QString encodeBase64Text(const QString& text) { return QString::fromLatin1(encodeBase64Bytes(text.toUtf8())); }

QString decodeBase64Text(const QString& text) {
  // A character beyond Latin-1 can be no Base64 character: name it as typed.
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text.at(i).unicode() > 0x7f) {
      throw ItToolFormatError(QStringLiteral("第 %1 个字符不是 Base64 字符：%2").arg(i + 1).arg(QString(text.at(i))));
    }
  }
  // After the check each character is one byte, so positions in the decoder's errors match the
  // typed text.
  const QByteArray bytes = decodeBase64Bytes(text.toLatin1());
  std::optional<QString> decoded = decodeStrictUtf8(bytes);
  if (!decoded) throw ItToolFormatError(QStringLiteral("解码后的内容不是有效的 UTF-8 文本。"));
  return *decoded;
}

void refuseEmptyBase64Input(Base64ToolTabState& state) {
  state.error = QStringLiteral("请输入文本。");
  state.resultLabel = QStringLiteral("未运行");
}

std::optional<QString> applyBase64Run(Base64ToolTabState& state, const QString& input, bool encode,
                                      const ItToolJobOutcome<QString>& outcome, const QString& now) {
  // A failure leaves the record's earlier input and output as they were; only the error and the
  // label change.
  if (!outcome.value) {
    state.error = outcome.error;
    state.resultLabel = encode ? QStringLiteral("编码失败") : QStringLiteral("解码失败");
    return std::nullopt;
  }
  state.input = input;
  state.output = *outcome.value;
  state.error.reset();
  state.resultLabel = encode ? QStringLiteral("编码完成") : QStringLiteral("解码完成");
  state.addRun({now, encode ? QStringLiteral("encoded") : QStringLiteral("decoded"),
                QString::number(state.output.size()) + QStringLiteral(" chars")});
  return state.resultLabel;
}

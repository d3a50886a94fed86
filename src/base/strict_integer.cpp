#include "base/strict_integer.h"

#include <limits>

std::optional<qint64> parseStrictInteger(QStringView text) {
  qsizetype at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) {
    negative = text[at] == u'-';
    ++at;
  }
  int base = 10;
  if (text.size() - at >= 2 && text[at] == u'0' && (text[at + 1] == u'x' || text[at + 1] == u'X')) {
    base = 16;
    at += 2;
  }
  if (at >= text.size()) {
    return std::nullopt;
  }
  // Gathered as a magnitude up to 2^63, so the lowest value still reads.
  const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                 : quint64(std::numeric_limits<qint64>::max());
  quint64 magnitude = 0;
  for (; at < text.size(); ++at) {
    const char16_t c = text[at].unicode();
    int digit = -1;
    if (c >= u'0' && c <= u'9') {
      digit = c - u'0';
    } else if (base == 16 && c >= u'a' && c <= u'f') {
      digit = c - u'a' + 10;
    } else if (base == 16 && c >= u'A' && c <= u'F') {
      digit = c - u'A' + 10;
    }
    if (digit < 0) {
      return std::nullopt;
    }
    if (magnitude > (limit - quint64(digit)) / quint64(base)) {
      return std::nullopt;
    }
    magnitude = magnitude * quint64(base) + quint64(digit);
  }
  if (negative) {
    return magnitude == quint64(std::numeric_limits<qint64>::max()) + 1 ? std::numeric_limits<qint64>::min()
                                                                         : -qint64(magnitude);
  }
  return qint64(magnitude);
}

/*
 * Decodes bytes as UTF-8 in one pass; a single malformed sequence discards the whole text.
 */
#include "features/it_tools/domain/it_tool_text.h"

#include <QStringDecoder>

std::optional<QString> decodeStrictUtf8(QByteArrayView bytes) {
  // Stateless makes a sequence cut off at the end an error instead of waiting for more bytes.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

/*
 * Turns JSON text into formatted or compact text, escapes and unescapes plain text, and writes the
 * outcome into a tab's state. JSON passes a depth check, the parser and a serializer in that
 * order, and bad text leaves this path as an ItToolFormatError. The conversions know nothing of
 * the tab: they return values or throw, and the apply functions later take the outcome and set
 * input, output, labels and history together. The refuse functions deal with empty input by
 * setting the error and labels.
 */
#include "features/it_tools/tools/json/json_tool_logic.h"

#include <QRegularExpression>
#include <nlohmann/json.hpp>

#include "features/it_tools/domain/it_tool_text.h"

namespace {

using OrderedJson = nlohmann::ordered_json;

// Refuses a text nested deeper than the limit, counting brackets outside strings.
void checkJsonToolDepth(std::string_view text) {
  // Runs before the parser because the serializer later calls itself once per level, and deep
  // nesting would use up the stack. Whether brackets match is left to the parser.
  int depth = 0;
  bool inString = false;
  const char* p = text.data();
  const char* const end = p + text.size();
  for (; p < end; ++p) {
    const char c = *p;
    if (inString) {
      if (c == '\\') {
        // Skips the escaped character, so the quote in "a\"[" does not end the string and the
        // bracket after it is not counted.
        ++p;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kJsonToolMaxDepth) {
        throw ItToolFormatError(QStringLiteral("JSON 嵌套超过 %1 层（第 %2 个字节），无法处理。")
                                    .arg(kJsonToolMaxDepth)
                                    .arg(p - text.data() + 1));
      }
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
}

// Counts the units the text would have as a QString, without converting it. Continuation bytes add
// nothing, and a lead byte from 0xF0 on counts twice because it becomes a surrogate pair: "aé😀"
// gives 1 + 1 + 2 = 4.
qsizetype utf16LengthOfUtf8(const std::string& text) {
  qsizetype units = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;
  }
  return units;
}

QString describeJsonStructure(const OrderedJson& value) {
  switch (value.type()) {
    case OrderedJson::value_t::object:
      return QStringLiteral("对象 / %1 个键").arg(value.size());
    case OrderedJson::value_t::array:
      return QStringLiteral("数组 / %1 项").arg(value.size());
    case OrderedJson::value_t::string:
      return QStringLiteral("字符串 / %1 个字符").arg(utf16LengthOfUtf8(value.get_ref<const std::string&>()));
    case OrderedJson::value_t::boolean:
      return QStringLiteral("布尔值");
    case OrderedJson::value_t::null:
      return QStringLiteral("null");
    // Signed, unsigned and floating-point numbers are three types in the library and share this
    // label.
    default:
      return QStringLiteral("数字");
  }
}

}  // namespace

namespace {

OrderedJson parseJsonToolText(std::string_view text) {
  checkJsonToolDepth(text);
  try {
    // The last two arguments make the parser throw on an error and treat comments as errors. The
    // ordered type keeps the keys in the order of the text.
    return OrderedJson::parse(text.data(), text.data() + text.size(), nullptr, true, false);
  } catch (const OrderedJson::exception& error) {
    // The library's text names the place and the token; its bracketed id is dropped.
    static const QRegularExpression id(QStringLiteral("^\\[json\\.exception\\.[a-z_]+\\.\\d+\\] "));
    throw ItToolFormatError(QString::fromUtf8(error.what()).remove(id));
  }
}

// Takes the serializer's UTF-8 straight into UTF-16, so a huge output is written once and
// never copied through a second buffer.
class JsonToolUtf16Sink final : public nlohmann::detail::output_adapter_protocol<char> {
 public:
  // The string is stretched to its whole reserved capacity so that writing can go through a raw
  // pointer. size_ counts the units really written, and finish() must be called to cut off the
  // rest.
  explicit JsonToolUtf16Sink(QString& out) : out_(out) { out_.resize(std::max<qsizetype>(out_.capacity(), 4096)); }
  void write_character(char c) override { write_characters(&c, 1); }
  void write_characters(const char* s, std::size_t length) override {
    // One unit per byte is always enough room, since four UTF-8 bytes become at most two UTF-16
    // units. Growing at least to double the size keeps the number of reallocations low.
    const auto needed = size_ + static_cast<qsizetype>(length);
    if (needed > out_.size()) out_.resize(std::max(needed, out_.size() * 2));
    char16_t* o = reinterpret_cast<char16_t*>(out_.data()) + size_;
    for (std::size_t i = 0; i < length; ++i) {
      const auto byte = static_cast<unsigned char>(s[i]);
      if (missing_ == 0) {
        if (byte < 0x80) {
          *o++ = byte;
          continue;
        }
        missing_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
        // Keeps the payload bits of the lead byte. missing_ and code_ are members, so a character
        // split between two calls is still put together.
        code_ = byte & (0x3F >> missing_);
        continue;
      }
      code_ = (code_ << 6) | (byte & 0x3F);
      if (--missing_ > 0) continue;
      // Above 0xFFFF a surrogate pair is needed: 0x1F600 less 0x10000 is 0xF600, whose upper bits
      // give 0xD83D and lower ten bits 0xDE00.
      if (code_ >= 0x10000) {
        *o++ = static_cast<char16_t>(0xD800 + ((code_ - 0x10000) >> 10));
        *o++ = static_cast<char16_t>(0xDC00 + ((code_ - 0x10000) & 0x3FF));
      } else {
        *o++ = static_cast<char16_t>(code_);
      }
    }
    size_ = o - reinterpret_cast<char16_t*>(out_.data());
  }
  void finish() { out_.truncate(size_); }

 private:
  QString& out_;
  qsizetype size_ = 0;
  int missing_ = 0;
  char32_t code_ = 0;
};

}  // namespace

// Uses the same indent and error handling as runJsonToolAction() but returns UTF-8; the two should
// be changed together. The label may be null if it is not wanted.
std::string serializeJsonToolText(std::string_view text, bool compact, QString* structureLabel) {
  const OrderedJson value = parseJsonToolText(text);
  if (structureLabel) *structureLabel = describeJsonStructure(value);
  return value.dump(compact ? -1 : 2, ' ', false, OrderedJson::error_handler_t::replace);
}

JsonToolResult runJsonToolAction(const QString& trimmedText, bool compact) {
  JsonToolResult result;
  // The editor's text as UTF-8 once; the parser reads those bytes in place.
  const QByteArray utf8 = trimmedText.toUtf8();
  const OrderedJson value = parseJsonToolText(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
  result.structureLabel = describeJsonStructure(value);
  // An estimate only: indenting is expected to double the length, and the sink grows if that is
  // too little.
  result.output.reserve(utf8.size() * (compact ? 1 : 2));
  auto sink = std::make_shared<JsonToolUtf16Sink>(result.output);
  nlohmann::detail::serializer<OrderedJson> writer(sink, ' ', OrderedJson::error_handler_t::replace);
  writer.dump(value, !compact, false, compact ? 0 : 2);
  sink->finish();
  return result;
}

// No quotes are put around the result: a"b becomes a\"b.
QString escapeJsonString(const QString& text) {
  QString out;
  out.reserve(text.size() + text.size() / 8);
  for (const QChar c : text) {
    switch (c.unicode()) {
      case u'\\':
        out += QLatin1String("\\\\");
        break;
      case u'"':
        out += QLatin1String("\\\"");
        break;
      case u'\n':
        out += QLatin1String("\\n");
        break;
      case u'\r':
        out += QLatin1String("\\r");
        break;
      case u'\t':
        out += QLatin1String("\\t");
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Works from left to right and takes both characters of a known escape at once, so \\n becomes a
// backslash and an n, not a line break. An unknown escape or a backslash at the very end is copied
// unchanged.
QString unescapeJsonString(const QString& text) {
  QString out;
  out.reserve(text.size());
  const qsizetype size = text.size();
  for (qsizetype i = 0; i < size; ++i) {
    const QChar c = text.at(i);
    if (c == u'\\' && i + 1 < size) {
      const char16_t next = text.at(i + 1).unicode();
      const char16_t decoded = next == u't' ? u'\t' : next == u'r' ? u'\r' : next == u'n' ? u'\n' : next == u'"' ? u'"' : next == u'\\' ? u'\\' : 0;
      if (decoded) {
        out += QChar(decoded);
        ++i;  // the escaped character is never the start of another escape
        continue;
      }
    }
    out += c;
  }
  return out;
}

// Text of spaces alone counts as empty here, whereas the escape variant below accepts it, as
// blanks can be escaped too.
bool refuseEmptyJsonInput(JsonToolTabState& state, const QString& input) {
  if (!input.trimmed().isEmpty()) return false;
  state.error = QStringLiteral("请输入 JSON 内容。");
  state.resultLabel = QStringLiteral("输入为空");
  state.structureLabel = QStringLiteral("尚未解析");
  return true;
}

bool refuseEmptyJsonEscapeInput(JsonToolTabState& state, const QString& input) {
  if (!input.isEmpty()) return false;
  state.error = QStringLiteral("请输入需要转义的文本。");
  state.resultLabel = QStringLiteral("输入为空");
  state.structureLabel = QStringLiteral("尚未处理");
  return true;
}

// On failure the previous output stays in the tab, no run is added and nullopt is returned. On
// success every action stores the output, validation included.
std::optional<QString> applyJsonToolAction(JsonToolTabState& state, const QString& input, JsonToolAction action,
                                           const ItToolJobOutcome<JsonToolResult>& outcome, const QString& now) {
  state.input = input;
  if (!outcome.value) {
    state.error = outcome.error;
    state.resultLabel = QStringLiteral("JSON 无效");
    state.structureLabel = QStringLiteral("请修正语法后重试");
    return std::nullopt;
  }
  state.output = outcome.value->output;
  state.error.reset();
  state.structureLabel = outcome.value->structureLabel;
  QString result;
  QString wording = QStringLiteral("pretty");
  switch (action) {
    case JsonToolAction::format:
      state.resultLabel = QStringLiteral("格式化完成");
      result = QStringLiteral("formatted");
      break;
    case JsonToolAction::minify:
      state.resultLabel = QStringLiteral("压缩完成");
      result = QStringLiteral("minified");
      wording = QStringLiteral("compact");
      break;
    case JsonToolAction::validate:
      state.resultLabel = QStringLiteral("JSON 有效");
      result = QStringLiteral("validated");
      break;
  }
  state.addRun({now, result, state.structureLabel + QStringLiteral(" · ") + wording + QStringLiteral(" output")});
  return state.resultLabel;
}

// The history entry gives the length of the input, not of the result, in UTF-16 units.
std::optional<QString> applyJsonEscapeAction(JsonToolTabState& state, const QString& input, bool unescape,
                                             const ItToolJobOutcome<QString>& outcome, const QString& now) {
  state.input = input;
  if (!outcome.value) {
    state.error = outcome.error;
    state.resultLabel = unescape ? QStringLiteral("去转义失败") : QStringLiteral("转义失败");
    state.structureLabel = QStringLiteral("请检查输入内容后重试");
    return std::nullopt;
  }
  state.output = *outcome.value;
  state.error.reset();
  state.resultLabel = unescape ? QStringLiteral("去转义完成") : QStringLiteral("转义完成");
  state.structureLabel = unescape ? QStringLiteral("JSON 转义序列已还原") : QStringLiteral("已转为 JSON 安全字符串");
  state.addRun({now, unescape ? QStringLiteral("unescaped") : QStringLiteral("escaped"),
                QString::number(input.size()) + QStringLiteral(" 个字符 · ") +
                    (unescape ? QStringLiteral("去转义") : QStringLiteral("转义")) + QStringLiteral("处理")});
  return state.resultLabel;
}

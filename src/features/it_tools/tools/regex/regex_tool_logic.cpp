#include "features/it_tools/tools/regex/regex_tool_logic.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <memory>

#include "features/it_tools/domain/it_tool_text.h"

namespace {

struct Pcre2CodeFree {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct Pcre2MatchDataFree {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
struct Pcre2MatchContextFree {
  void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};
struct Pcre2CompileContextFree {
  void operator()(pcre2_compile_context* context) const { pcre2_compile_context_free(context); }
};

QString pcre2Message(int code) {
  PCRE2_UCHAR16 buffer[256];
  const int length = pcre2_get_error_message(code, buffer, sizeof buffer / sizeof buffer[0]);
  return length > 0 ? QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), length) : QString::number(code);
}

std::unique_ptr<pcre2_code, Pcre2CodeFree> compileRegexTool(const QString& pattern) {
  std::unique_ptr<pcre2_compile_context, Pcre2CompileContextFree> context(pcre2_compile_context_create(nullptr));
  // Line breaks as ECMAScript's "." sees them in everyday text: CR, LF and CRLF.
  pcre2_set_newline(context.get(), PCRE2_NEWLINE_ANYCRLF);
  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  // \u, \x and \U as ECMAScript reads them; "$" only at the very end; a back reference to a
  // group that did not take part matches empty; "[]" matches nothing and "[^]" anything.
  const uint32_t options = PCRE2_ALT_BSUX | PCRE2_DOLLAR_ENDONLY | PCRE2_MATCH_UNSET_BACKREF | PCRE2_ALLOW_EMPTY_CLASS;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR16>(pattern.utf16()), static_cast<PCRE2_SIZE>(pattern.size()),
                                   options, &errorCode, &errorOffset, context.get());
  if (!code) {
    throw ItToolFormatError(QStringLiteral("第 %1 个字符处：%2").arg(errorOffset + 1).arg(pcre2Message(errorCode)),
                            "SyntaxError");
  }
  return std::unique_ptr<pcre2_code, Pcre2CodeFree>(code);
}

QString regexToolLimitMessage(int code) {
  switch (code) {
    case PCRE2_ERROR_MATCHLIMIT:
      return QStringLiteral("回溯步数超出上限，已停止（%1）。").arg(pcre2Message(code));
    case PCRE2_ERROR_DEPTHLIMIT:
      return QStringLiteral("回溯深度超出上限，已停止（%1）。").arg(pcre2Message(code));
    case PCRE2_ERROR_HEAPLIMIT:
      return QStringLiteral("匹配所需内存超出上限，已停止（%1）。").arg(pcre2Message(code));
    default:
      return pcre2Message(code);
  }
}

}  // namespace

std::vector<RegexToolMatch> findRegexToolMatches(const QString& pattern, const QString& sample,
                                                 const RegexToolLimits& limits, const std::atomic<bool>* stop) {
  const auto code = compileRegexTool(pattern);
  uint32_t groupCount = 0;
  pcre2_pattern_info(code.get(), PCRE2_INFO_CAPTURECOUNT, &groupCount);
  std::unique_ptr<pcre2_match_data, Pcre2MatchDataFree> data(pcre2_match_data_create_from_pattern(code.get(), nullptr));
  std::unique_ptr<pcre2_match_context, Pcre2MatchContextFree> context(pcre2_match_context_create(nullptr));
  pcre2_set_match_limit(context.get(), limits.matchLimit);
  pcre2_set_depth_limit(context.get(), limits.depthLimit);
  pcre2_set_heap_limit(context.get(), limits.heapLimitKib);

  const auto* subject = reinterpret_cast<PCRE2_SPTR16>(sample.utf16());
  const auto length = static_cast<PCRE2_SIZE>(sample.size());
  std::vector<RegexToolMatch> matches;
  PCRE2_SIZE offset = 0;
  while (offset <= length) {
    if (stop && stop->load(std::memory_order_relaxed)) break;
    const int rc = pcre2_match(code.get(), subject, length, offset, 0, data.get(), context.get());
    if (rc == PCRE2_ERROR_NOMATCH) break;
    if (rc < 0) throw ItToolFormatError(regexToolLimitMessage(rc), "RegexError");
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
    RegexToolMatch match;
    match.start = static_cast<qsizetype>(ovector[0]);
    match.end = static_cast<qsizetype>(ovector[1]);
    match.groups.reserve(groupCount);
    for (uint32_t j = 1; j <= groupCount; ++j) {
      if (j < static_cast<uint32_t>(rc) && ovector[2 * j] != PCRE2_UNSET) {
        match.groups.emplace_back(std::pair{static_cast<qsizetype>(ovector[2 * j]), static_cast<qsizetype>(ovector[2 * j + 1])});
      } else {
        match.groups.emplace_back(std::nullopt);
      }
    }
    matches.push_back(std::move(match));
    // A match ending before its start (\K in a lookahead) or an empty one moves on one unit.
    offset = ovector[1] > ovector[0] ? ovector[1] : ovector[0] + 1;
  }
  return matches;
}

RegexToolPreview buildRegexToolPreview(const QString& pattern, const QString& sample, const RegexToolLimits& limits,
                                       const std::atomic<bool>* stop) {
  RegexToolPreview preview;
  if (pattern.trimmed().isEmpty()) return preview;
  std::vector<RegexToolMatch> matches;
  try {
    matches = findRegexToolMatches(pattern, sample, limits, stop);
  } catch (const ItToolFormatError& error) {
    preview.kind = RegexToolPreview::Kind::failed;
    preview.error = QString::fromUtf8(error.what());
    return preview;
  }
  preview.kind = RegexToolPreview::Kind::matched;
  preview.matchCount = static_cast<qsizetype>(matches.size());
  QString out = QStringLiteral("命中数：") + QString::number(preview.matchCount) + u'\n';
  qsizetype index = 0;
  for (const RegexToolMatch& match : matches) {
    out += u'#' + QString::number(++index) + QStringLiteral(" [") + QString::number(match.start) + QStringLiteral(", ") +
           QString::number(match.end) + QStringLiteral(") ");
    out += QStringView(sample).mid(match.start, std::max<qsizetype>(0, match.end - match.start));
    out += u'\n';
    for (std::size_t j = 0; j < match.groups.size(); ++j) {
      out += QStringLiteral("  分组 ") + QString::number(j + 1) + u'：';
      if (const auto& group = match.groups[j]) out += QStringView(sample).mid(group->first, group->second - group->first);
      out += u'\n';
    }
  }
  qsizetype end = out.size();
  while (end > 0 && out.at(end - 1).isSpace()) --end;
  out.truncate(end);
  preview.output = std::move(out);
  return preview;
}

std::optional<QString> applyRegexToolPreview(RegexToolTabState& state, const QString& pattern, const QString& sample,
                                             const RegexToolPreview& preview, bool recordRun, bool showMessage,
                                             const QString& now) {
  state.pattern = pattern;
  state.input = sample;
  switch (preview.kind) {
    case RegexToolPreview::Kind::blank:
      state.output.clear();
      state.error.reset();
      state.resultLabel = sample.trimmed().isEmpty() ? QStringLiteral("等待输入") : QStringLiteral("等待正则");
      return std::nullopt;
    case RegexToolPreview::Kind::failed:
      state.output.clear();
      state.error = preview.error;
      state.resultLabel = QStringLiteral("匹配失败");
      return std::nullopt;
    case RegexToolPreview::Kind::matched:
      break;
  }
  state.output = preview.output;
  state.error.reset();
  state.resultLabel = QString::number(preview.matchCount) + QStringLiteral(" 个命中");
  if (recordRun) state.addRun({now, QStringLiteral("matched"), QString::number(preview.matchCount) + QStringLiteral(" matches")});
  if (showMessage) return state.resultLabel;
  return std::nullopt;
}

void clearRegexTool(RegexToolTabState& state) {
  state.pattern.clear();
  state.input.clear();
  state.output.clear();
  state.error.reset();
  state.resultLabel = QStringLiteral("已清空");
}

const std::vector<RegexToolExample>& regexToolExamples() {
  static const std::vector<RegexToolExample> examples{
      {QStringLiteral("手机"), QStringLiteral("\\b1[3-9]\\d{9}\\b"), QStringLiteral("13800138000\n15912345678\n18600001111")},
      {QStringLiteral("邮箱"), QStringLiteral("\\b[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}\\b"),
       QStringLiteral("amy@example.com\nbob.lee@example.com")},
      {QStringLiteral("身份证"), QStringLiteral("\\b\\d{17}[\\dXx]\\b"), QStringLiteral("11010519900307123X\n110105900307123")},
      {QStringLiteral("时间"), QStringLiteral("\\b\\d{4}-\\d{2}-\\d{2}(?:[ T]\\d{2}:\\d{2}:\\d{2})?\\b"),
       QStringLiteral("2026-04-11\n2026-04-11 09:30:45\n2026-04-11T11:20:30")},
      {QStringLiteral("IP地址"), QStringLiteral("\\b(?:\\d{1,3}\\.){3}\\d{1,3}\\b"),
       QStringLiteral("client=192.168.1.20 proxy=10.0.0.8")},
      {QStringLiteral("URL"), QStringLiteral("https?://[^\\s]+"),
       QStringLiteral("Docs: https://doc.qt.io/qt-6/\nAPI: https://www.rfc-editor.org/rfc/rfc3986")},
  };
  return examples;
}

/*
 * Runs a regular expression over a sample in a Node.js child process and turns the answer into the
 * report a tab shows. buildRegexToolPreview calls findRegexToolMatches, which sends the pattern
 * and sample over standard input, polls for a stop while waiting, and parses the offsets that come
 * back. Failures and stops travel as exceptions up to buildRegexToolPreview, which converts them
 * into preview kinds. applyRegexToolPreview then copies a finished preview into the tab state as a
 * separate step, so the search itself never touches that state.
 */
#include "features/it_tools/tools/regex/regex_tool_logic.h"

#include <QProcess>
#include <QStandardPaths>
#include <QVarLengthArray>
#include <QtEndian>

#include "base/json_value.h"
#include "features/it_tools/domain/it_tool_text.h"

namespace {

// Reads the pattern and the sample as raw UTF-16 (lone surrogates kept), searches globally with
// the match indices, and writes "E <message as JSON>" or "M <group count>" and then one line of
// offsets per match (start end, then each group's, -1 -1 for one that did not take part).
constexpr const char* kRegexToolSearchScript = R"JS(
const chunks = [];
process.stdin.on('data', (chunk) => chunks.push(chunk));
process.stdin.on('end', () => {
  const input = Buffer.concat(chunks);
  const units = input.readUInt32LE(0);
  const pattern = input.toString('utf16le', 4, 4 + 2 * units);
  const sample = input.toString('utf16le', 4 + 2 * units);
  let re;
  try {
    re = new RegExp(pattern, 'gd');
  } catch (error) {
    process.stdout.write('E ' + JSON.stringify(String(error.message)) + '\n');
    return;
  }
  const groups = new RegExp(pattern + '|').exec('').length - 1;
  const lines = ['M ' + groups];
  let m;
  while ((m = re.exec(sample)) !== null) {
    const row = [];
    for (const pair of m.indices) row.push(pair ? pair[0] + ' ' + pair[1] : '-1 -1');
    lines.push(row.join(' '));
    if (m[0].length === 0) re.lastIndex++;
  }
  process.stdout.write(lines.join('\n') + '\n');
});
)JS";

// Takes the first of the two names found on the executable search path, so "node" wins when both
// exist. An empty result means neither was found, and the caller reports that as an error.
QString regexToolEngine() {
  for (const char* name : {"node", "nodejs"}) {
    const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (!found.isEmpty()) return found;
  }
  return {};
}

// Lays out a 4-byte little-endian count of the pattern's UTF-16 units, then the pattern, then the
// sample, with no separator because the count marks the border. Pattern "a" with sample "b" gives
// 01 00 00 00, 61 00, 62 00; the script reads count 1 and starts the sample at byte 4 + 2 * 1 = 6.
QByteArray regexToolRequest(const QString& pattern, const QString& sample) {
  QByteArray request(4, Qt::Uninitialized);
  qToLittleEndian<quint32>(static_cast<quint32>(pattern.size()), request.data());
  for (const QString* text : {&pattern, &sample}) {
    // Units are copied one by one, low byte first, since a text codec could replace a lone
    // surrogate and change what is searched.
    for (const QChar unit : *text) {
      const char16_t value = unit.unicode();
      request.append(static_cast<char>(value & 0xff));
      request.append(static_cast<char>(value >> 8));
    }
  }
  return request;
}

// Parses the script's answer strictly: anything unexpected throws instead of giving a partial
// result. For pattern (a)|b on sample "ab" the lines are "M 1", "0 1 0 1" and "1 2 -1 -1": one
// group, a match [0, 1) whose group is {0, 1}, and a match [1, 2) whose group is nullopt. Without
// matches only the "M" line arrives and the list stays empty.
RegexToolMatches readRegexToolAnswer(const QByteArray& answer, qsizetype sampleSize) {
  const qsizetype firstEnd = answer.indexOf('\n');
  const QByteArrayView head = QByteArrayView(answer).first(firstEnd < 0 ? answer.size() : firstEnd);
  if (head.startsWith("E ")) {
    // JSON.stringify escapes line breaks, so even a message of several lines fits in the head
    // line.
    const QString message = QString::fromStdString(Json::parse(head.sliced(2).toByteArray().toStdString()).get<std::string>());
    throw ItToolFormatError(message, "SyntaxError");
  }
  bool ok = false;
  RegexToolMatches result;
  if (head.startsWith("M ")) result.groupCount = head.sliced(2).toLongLong(&ok);
  // ok stays false unless the head starts with "M " and a number follows. A head without its line
  // feed is refused too, as the script ends each line with one.
  if (!ok || firstEnd < 0) throw ItToolFormatError(QStringLiteral("正则引擎的回答无法读取。"), "RegexError");
  const auto offset = [&](QByteArrayView word) {
    bool number = false;
    const qsizetype value = word.toLongLong(&number);
    // Offsets count UTF-16 units, as QString does, so the sample's size is the highest valid end;
    // -1 is let through because it marks a group that took no part.
    if (!number || value < -1 || value > sampleSize) throw ItToolFormatError(QStringLiteral("正则引擎的回答无法读取。"), "RegexError");
    return value;
  };
  qsizetype lineStart = firstEnd + 1;
  while (lineStart < answer.size()) {
    qsizetype lineEnd = answer.indexOf('\n', lineStart);
    if (lineEnd < 0) lineEnd = answer.size();
    // The words are views into answer, not copies. Eight fit without a heap allocation, which
    // covers patterns of up to three groups: 2 * (3 + 1) = 8.
    QVarLengthArray<QByteArrayView, 8> words;
    // The bound includes lineEnd so that an empty last word still counts. A blank line therefore
    // yields one empty word and fails the count check below, rather than passing as a match.
    for (qsizetype at = lineStart; at <= lineEnd;) {
      qsizetype gap = answer.indexOf(' ', at);
      if (gap < 0 || gap > lineEnd) gap = lineEnd;
      words.append(QByteArrayView(answer).sliced(at, gap - at));
      at = gap + 1;
    }
    // One pair for the whole match and one for each group, so two groups need 2 * (2 + 1) = 6
    // words. This check is what makes the indexing below stay in bounds.
    if (words.size() != 2 * (result.groupCount + 1)) throw ItToolFormatError(QStringLiteral("正则引擎的回答无法读取。"), "RegexError");
    RegexToolMatch match;
    match.start = offset(words[0]);
    match.end = offset(words[1]);
    match.groups.reserve(static_cast<std::size_t>(result.groupCount));
    // Group j sits after the whole match's pair, so group 1 is read from words 2 and 3.
    for (qsizetype j = 1; j <= result.groupCount; ++j) {
      const qsizetype start = offset(words[2 * j]);
      const qsizetype end = offset(words[2 * j + 1]);
      if (start < 0) {
        match.groups.emplace_back(std::nullopt);
      } else {
        match.groups.emplace_back(std::pair{start, end});
      }
    }
    result.matches.push_back(std::move(match));
    lineStart = lineEnd + 1;
  }
  return result;
}

}  // namespace

RegexToolMatches findRegexToolMatches(const QString& pattern, const QString& sample, const RegexToolStopCheck& stopped) {
  const QString engine = regexToolEngine();
  if (engine.isEmpty()) throw ItToolFormatError(QStringLiteral("找不到正则引擎 Node.js（node），请先安装。"), "RegexError");
  QProcess process;
  // Nothing from the user's environment (NODE_OPTIONS, preloads) reaches the engine.
  process.setProcessEnvironment(QProcessEnvironment());
  // The script goes in as an argument, which leaves standard input free for the request; the
  // pattern and the sample never appear on the command line.
  process.start(engine, {QStringLiteral("--max-old-space-size=2048"), QStringLiteral("-e"),
                         QString::fromLatin1(kRegexToolSearchScript)});
  // -1 means no time limit, so false here stands for a failed start and not for a slow one.
  if (!process.waitForStarted(-1)) {
    throw ItToolFormatError(QStringLiteral("正则引擎无法启动：") + process.errorString(), "RegexError");
  }
  process.write(regexToolRequest(pattern, sample));
  // The script starts searching only at the end of its input; with the channel left open it would
  // wait forever. Data still buffered is sent before the channel closes.
  process.closeWriteChannel();
  // A short wait between looks at the stop: a stop kills the search at once, whatever it does.
  while (!process.waitForFinished(15)) {
    // waitForFinished also returns false for a process that has already ended, so the state
    // decides whether to go on waiting.
    if (process.state() == QProcess::NotRunning) break;
    // The stop check may be an empty function, which is the default argument, and calling that
    // would throw.
    if (stopped && stopped()) {
      process.kill();
      // Waits for the killed process to be gone before the exception unwinds and destroys the
      // QProcess.
      process.waitForFinished(-1);
      throw RegexToolStopped();
    }
  }
  // A pattern that does not compile is answered with an "E" line and exit code 0, so this branch
  // concerns the engine itself: a crash, or an error the script did not catch.
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    // Only the last line of the error output is kept, so the message stays short; with no error
    // output the detail is left out.
    const QString detail = QString::fromUtf8(process.readAllStandardError()).trimmed().section(u'\n', -1);
    throw ItToolFormatError(QStringLiteral("正则引擎意外退出") + (detail.isEmpty() ? QString() : QStringLiteral("：") + detail) +
                                QStringLiteral("。"),
                            "RegexError");
  }
  return readRegexToolAnswer(process.readAllStandardOutput(), sample.size());
}

RegexToolPreview buildRegexToolPreview(const QString& pattern, const QString& sample, const RegexToolStopCheck& stopped) {
  RegexToolPreview preview;
  // A pattern of nothing but whitespace starts no process and returns the default kind, blank. The
  // trimming is for this test only; the search gets the pattern as typed.
  if (pattern.trimmed().isEmpty()) return preview;
  std::vector<RegexToolMatch> matches;
  try {
    matches = findRegexToolMatches(pattern, sample, stopped).matches;
  } catch (const ItToolFormatError& error) {
    preview.kind = RegexToolPreview::Kind::failed;
    preview.error = QString::fromUtf8(error.what());
    return preview;
  } catch (const RegexToolStopped&) {
    // A stop is kept apart from a failure so that the tab shows a neutral label and no error.
    preview.kind = RegexToolPreview::Kind::stopped;
    return preview;
  }
  preview.kind = RegexToolPreview::Kind::matched;
  preview.matchCount = static_cast<qsizetype>(matches.size());
  QString out = QStringLiteral("命中数：") + QString::number(preview.matchCount) + u'\n';
  qsizetype index = 0;
  // Matches and groups are numbered from 1, offsets from 0. For (a)|b on "ab" this writes "#1 [0,
  // 1) a", "  分组 1：a", "#2 [1, 2) b" and "  分组 1：".
  for (const RegexToolMatch& match : matches) {
    out += u'#' + QString::number(++index) + QStringLiteral(" [") + QString::number(match.start) + QStringLiteral(", ") +
           QString::number(match.end) + QStringLiteral(") ");
    // A length below zero would make mid take the rest of the sample, hence the floor at 0.
    out += QStringView(sample).mid(match.start, std::max<qsizetype>(0, match.end - match.start));
    out += u'\n';
    for (std::size_t j = 0; j < match.groups.size(); ++j) {
      out += QStringLiteral("  分组 ") + QString::number(j + 1) + u'：';
      // A group that took no part prints its label with nothing after it, just like one that
      // matched an empty text.
      if (const auto& group = match.groups[j]) out += QStringView(sample).mid(group->first, group->second - group->first);
      out += u'\n';
    }
  }
  // Besides the final line feed this drops whitespace at the end of the last matched text, so the
  // offsets, not the report, give its exact length.
  qsizetype end = out.size();
  while (end > 0 && out.at(end - 1).isSpace()) --end;
  out.truncate(end);
  preview.output = std::move(out);
  return preview;
}

std::optional<QString> applyRegexToolPreview(RegexToolTabState& state, const QString& pattern, const QString& sample,
                                             const RegexToolPreview& preview, bool recordRun, bool showMessage,
                                             const QString& now) {
  // The searched pattern and sample are stored whatever the outcome, so that the record's inputs
  // belong to the result beside them.
  state.pattern = pattern;
  state.input = sample;
  switch (preview.kind) {
    case RegexToolPreview::Kind::blank:
      state.output.clear();
      state.error.reset();
      // An empty sample is named first: with both fields blank the label asks for input, and only
      // with a sample present does it ask for the pattern.
      state.resultLabel = sample.trimmed().isEmpty() ? QStringLiteral("等待输入") : QStringLiteral("等待正则");
      return std::nullopt;
    case RegexToolPreview::Kind::failed:
      state.output.clear();
      state.error = preview.error;
      state.resultLabel = QStringLiteral("匹配失败");
      return std::nullopt;
    case RegexToolPreview::Kind::stopped:
      state.output.clear();
      state.error.reset();
      state.resultLabel = QStringLiteral("已停止");
      return std::nullopt;
    case RegexToolPreview::Kind::matched:
      break;
  }
  state.output = preview.output;
  state.error.reset();
  state.resultLabel = QString::number(preview.matchCount) + QStringLiteral(" 个命中");
  // Blank, failed and stopped previews have returned by now, so only a completed search is
  // recorded or gives a toast; one with 0 matches counts as completed.
  if (recordRun) state.addRun({now, QStringLiteral("matched"), QString::number(preview.matchCount) + QStringLiteral(" matches")});
  if (showMessage) return state.resultLabel;
  return std::nullopt;
}

// Empties the texts and the error but leaves the recorded runs alone.
void clearRegexTool(RegexToolTabState& state) {
  state.pattern.clear();
  state.input.clear();
  state.output.clear();
  state.error.reset();
  state.resultLabel = QStringLiteral("已清空");
}

// Built once on the first call and kept until the program ends, so callers may hold the reference.
// The identity card pattern wants 17 digits plus a digit or X, so of its two sample lines only the
// first, 18 characters long, matches; the 15-digit one does not.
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

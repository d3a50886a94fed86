/*
 * Sends a request typed as text and turns the answer into a readable report. The parse functions
 * split the text into URL, headers and body; sendHttpRequest checks and encodes these before
 * anything goes out, then runs one reply per hop and follows redirects itself. While a reply runs,
 * its signals, the phase timers and the stop token wake one coroutine loop, which reads a shared
 * phase variable to learn how the wait ended. The finished body then goes to a pool thread, where
 * httpBodyReport formats it.
 */
#include "features/it_tools/tools/http/http_request.h"

#include <algorithm>
#include <cctype>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTimer>
#include <QUrl>
#include <memory>

#include "base/json_value.h"
#include "features/it_tools/domain/it_tool_job_runner.h"

const QStringList& httpToolMethods() {
  static const QStringList methods = {QStringLiteral("GET"), QStringLiteral("POST"), QStringLiteral("PUT"),
                                      QStringLiteral("PATCH"), QStringLiteral("DELETE")};
  return methods;
}

// Splits at the first colon, so a value may hold colons itself. Lines without a colon, or with
// nothing before it, are skipped. A repeated name keeps its first place and takes the last value:
// "A: 1", "B: 2", "A: 3" give A=3, B=2. Names are compared exactly here; sendHttpRequest merges
// those that differ only in case.
HttpHeaderLines parseHttpHeaderLines(const QString& text) {
  HttpHeaderLines lines;
  for (const QString& raw : text.split(u'\n')) {
    const QString line = raw.trimmed();
    const qsizetype colon = line.indexOf(u':');
    if (line.isEmpty() || colon <= 0) continue;
    const QString name = line.left(colon).trimmed();
    const QString value = line.mid(colon + 1).trimmed();
    auto same = std::find_if(lines.begin(), lines.end(), [&](const auto& entry) { return entry.first == name; });
    if (same != lines.end()) {
      same->second = value;
    } else {
      lines.emplace_back(name, value);
    }
  }
  return lines;
}

// Besides the exact names, any name that contains "token", "secret" or "api-key" counts, so
// "X-Csrf-Token" is sensitive too.
bool isSensitiveHttpHeader(const QString& name) {
  const QString key = name.trimmed().toLower();
  static const QStringList exact = {QStringLiteral("authorization"), QStringLiteral("cookie"), QStringLiteral("set-cookie"),
                                    QStringLiteral("proxy-authorization"), QStringLiteral("x-api-key")};
  return exact.contains(key) || key.contains(QStringLiteral("token")) || key.contains(QStringLiteral("secret")) ||
         key.contains(QStringLiteral("api-key"));
}

QString maskHttpHeaderValue(const QString& name, const QString& value) {
  // An empty value is shown as it is, so the report still tells an empty header from a hidden one.
  if (!isSensitiveHttpHeader(name) || value.trimmed().isEmpty()) return value;
  return QStringLiteral("[hidden]");
}

// Groups values under the lower-case name in order of first appearance. Masking is applied to each
// value before joining, so two cookies appear as "set-cookie: [hidden], [hidden]".
QString formatHttpHeadersForDisplay(const QList<std::pair<QByteArray, QByteArray>>& headers) {
  std::vector<std::pair<QString, QStringList>> grouped;
  for (const auto& [rawName, rawValue] : headers) {
    const QString name = QString::fromLatin1(rawName).toLower();
    auto group = std::find_if(grouped.begin(), grouped.end(), [&](const auto& entry) { return entry.first == name; });
    if (group == grouped.end()) {
      grouped.emplace_back(name, QStringList());
      // emplace_back may move the vector's storage, which makes the old iterator invalid, so it is
      // taken again.
      group = grouped.end() - 1;
    }
    // The client joins repeated Set-Cookie lines with line feeds.
    for (const QByteArray& value : rawValue.split('\n')) {
      group->second.append(maskHttpHeaderValue(name, QString::fromLatin1(value)));
    }
  }
  QStringList lines;
  for (const auto& [name, values] : grouped) lines.append(name + QStringLiteral(": ") + values.join(QStringLiteral(", ")));
  return lines.join(u'\n');
}

namespace {

QString httpWithoutTrailingSpace(QString text) {
  qsizetype end = text.size();
  while (end > 0 && text.at(end - 1).isSpace()) --end;
  text.truncate(end);
  return text;
}

// The body re-indented as UTF-8 when it is JSON (nested no deeper than the program reads).
std::optional<std::string> prettyHttpJson(const QByteArray& utf8) {
  // Text that does not parse gives nullopt, which callers treat as "show the body as plain text".
  const std::optional<Json> parsed = parseJson(utf8);
  if (!parsed) return std::nullopt;
  // With the replace handler, broken UTF-8 inside a string is written as a replacement character;
  // the strict default would throw.
  return parsed->dump(2, ' ', false, Json::error_handler_t::replace);
}

// Everything of the report before the body text.
QString httpReportHead(qint64 milliseconds, int status, const QString& reason, const QString& headerText) {
  // Trimming drops the blank left by an empty reason, so the line reads "HTTP 200".
  QString head = httpWithoutTrailingSpace(QStringLiteral("HTTP %1 %2").arg(status).arg(reason));
  head += QStringLiteral("\nTime: %1 ms").arg(milliseconds);
  if (!headerText.isEmpty()) head += QStringLiteral("\n\nHeaders\n") + headerText;
  head += QStringLiteral("\n\nBody\n");
  return head;
}

}  // namespace

QString tryPrettyJson(const QString& text) {
  const std::optional<std::string> pretty = prettyHttpJson(text.toUtf8());
  return pretty ? QString::fromStdString(*pretty) : text;
}

QString formatHttpResponse(qint64 milliseconds, int status, const QString& reason, const QString& headerText,
                           const QString& bodyText) {
  const QString body = httpWithoutTrailingSpace(bodyText);
  return httpReportHead(milliseconds, status, reason, headerText) + (body.isEmpty() ? QStringLiteral("(empty body)") : body);
}

HttpTemplateFill parseHttpTemplate(const QString& text) {
  static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  const QStringList lines = text.split(lineBreak);
  HttpTemplateFill fill;
  QString method = QStringLiteral("GET");
  qsizetype start = 0;
  if (!lines.isEmpty()) {
    const QStringList parts = lines.front().trimmed().split(blanks, Qt::SkipEmptyParts);
    // A first line with fewer than two words is no request line; start then stays 0 and the loop
    // below reads that line as a header or body line.
    if (parts.size() >= 2) {
      method = parts.front().toUpper();
      fill.url = parts.mid(1).join(u' ');
      start = 1;
    }
  }
  QStringList headerLines;
  QStringList bodyLines;
  bool inBody = false;
  for (qsizetype i = start; i < lines.size(); ++i) {
    const QString& line = lines.at(i);
    if (!inBody) {
      const QString trimmed = line.trimmed();
      if (trimmed.isEmpty()) {
        // Blank lines ahead of the first header are skipped; only one after a header opens the
        // body.
        if (!headerLines.isEmpty()) inBody = true;
        continue;
      }
      const qsizetype colon = line.indexOf(u':');
      // A line that begins with a brace or bracket is taken as JSON although it may contain a
      // colon, so a body can follow the headers without a blank line.
      if (colon > 0 && !trimmed.startsWith(u'{') && !trimmed.startsWith(u'[')) {
        headerLines.append(httpWithoutTrailingSpace(line));
        continue;
      }
    }
    bodyLines.append(line);
    // Once a line belongs to the body, all later ones do, even those that look like headers.
    inBody = true;
  }
  // An unlisted method leaves fill.method at its initial value.
  if (httpToolMethods().contains(method)) fill.method = method;
  fill.headers = headerLines.join(u'\n');
  fill.body = bodyLines.join(u'\n').trimmed();
  return fill;
}

std::optional<QString> httpUrlRejection(const QString& urlText) {
  if (urlText.isEmpty()) return QStringLiteral("请输入请求 URL。");
  const QUrl url(urlText, QUrl::StrictMode);
  if (!url.isValid() || url.scheme().isEmpty()) return QStringLiteral("URL 格式无效。");
  return std::nullopt;
}

QString httpRunHost(const QString& urlText) {
  const QUrl url(urlText, QUrl::StrictMode);
  if (url.isValid() && !url.host().isEmpty()) return url.host();
  // Without a usable host the typed text itself is returned, so its password has to be masked
  // first.
  return scrubHttpPassword(urlText, urlText);
}

// Replaces the password of urlText wherever it occurs in text. The URL is read tolerantly so that
// a password is also found in one that strict parsing rejects.
QString scrubHttpPassword(const QString& text, const QString& urlText) {
  const QUrl url(urlText, QUrl::TolerantMode);
  if (!url.isValid() || url.password().isEmpty()) return text;
  QString out = text;
  // A message may quote the password in encoded or decoded form: for "p%40ss" both that text and
  // "p@ss" must be replaced.
  const QString spellings[] = {url.password(QUrl::FullyEncoded), url.password(QUrl::FullyDecoded),
                               url.password(QUrl::PrettyDecoded)};
  for (const QString& spelling : spellings) {
    if (!spelling.isEmpty()) out.replace(spelling, QStringLiteral("***"));
  }
  return out;
}

namespace {

// Accepts ASCII only, so converting an accepted name to Latin-1 loses nothing.
bool isHttpTokenChar(QChar c) {
  static const QString extra = QStringLiteral("!#$%&'*+-.^_`|~");
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || extra.contains(c);
}

// Header names and values go on the wire as typed or not at all. A value is never quoted in an
// error: it may be a credential.
QByteArray httpHeaderBytes(const QString& name, const QString& value, QByteArray& valueBytes) {
  if (name.isEmpty() || !std::all_of(name.begin(), name.end(), isHttpTokenChar)) {
    throw ItToolNetworkError(QStringLiteral("FormatException: Invalid HTTP header field name: ") + name);
  }
  bool latin1 = true;
  for (const QChar c : value) {
    // Control characters other than tab are refused; a carriage return or line feed inside a value
    // could end the header line early.
    if ((c.unicode() < 0x20 && c != u'\t') || c.unicode() == 0x7F) {
      throw ItToolNetworkError(QStringLiteral("FormatException: Invalid HTTP header field value of ") + name);
    }
    if (c.unicode() > 0xFF) latin1 = false;
  }
  // One character above U+00FF switches the whole value to UTF-8; otherwise each character is sent
  // as one Latin-1 byte.
  valueBytes = latin1 ? value.toLatin1() : value.toUtf8();
  return name.toLatin1();
}

// The body in the charset its Content-Type names (ISO-8859-1 when none), checked before sending:
// the client would otherwise replace what the charset lacks without a word.
QByteArray encodeHttpBody(const QString& body, const QString& contentType) {
  static const QRegularExpression charsetParam(QStringLiteral("charset\\s*=\\s*\"?([^\";\\s]+)"),
                                               QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch match = charsetParam.match(contentType);
  const QString charset = match.hasMatch() ? match.captured(1).toLower() : QStringLiteral("iso-8859-1");
  const auto refuse = [&] {
    return ItToolNetworkError(QStringLiteral("ArgumentError: The body contains characters that %1 cannot encode").arg(charset));
  };
  if (charset == QStringLiteral("iso-8859-1") || charset == QStringLiteral("latin1") || charset == QStringLiteral("latin-1") ||
      charset == QStringLiteral("us-ascii") || charset == QStringLiteral("ascii")) {
    // The limit decides what is refused: U+00E9 passes as iso-8859-1 but not as us-ascii, and
    // U+4E2D fails for both.
    const char16_t limit = charset.contains(QStringLiteral("ascii")) ? 0x7F : 0xFF;
    for (const QChar c : body) {
      if (c.unicode() > limit) throw refuse();
    }
    return body.toLatin1();
  }
  QStringEncoder encoder(charset.toLatin1().constData(), QStringConverter::Flag::Stateless);
  if (!encoder.isValid()) throw ItToolNetworkError(QStringLiteral("ArgumentError: Unsupported charset: ") + charset);
  QByteArray bytes = encoder.encode(body);
  if (encoder.hasError()) throw refuse();
  return bytes;
}

bool isHttpCredentialHeader(const QString& name) {
  const QString key = name.toLower();
  return key == QStringLiteral("authorization") || key == QStringLiteral("cookie") ||
         key == QStringLiteral("proxy-authorization") || key == QStringLiteral("x-api-key");
}

bool sameHttpOrigin(const QUrl& a, const QUrl& b) {
  const auto port = [](const QUrl& url) { return url.port(url.scheme() == QStringLiteral("https") ? 443 : 80); };
  return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && port(a) == port(b);
}

// What a redirect may change about the next request, apart from the URL and the headers. The body
// is kept here so that it can be sent again.
struct HttpHop {
  QByteArray method;
  QByteArray body;
  bool sendBody = false;
};

// The client's own call for each standard method; others go as custom requests.
QNetworkReply* sendHttpHop(QNetworkAccessManager& client, const QNetworkRequest& request, const HttpHop& hop) {
  if (hop.method == "GET") return client.get(request);
  if (hop.method == "DELETE") return client.deleteResource(request);
  if (hop.sendBody && hop.method == "POST") return client.post(request, hop.body);
  if (hop.sendBody && hop.method == "PUT") return client.put(request, hop.body);
  return hop.sendBody ? client.sendCustomRequest(request, hop.method, hop.body) : client.sendCustomRequest(request, hop.method);
}

// What is kept of a response body: its first limit bytes; the rest is counted and dropped.
class HttpBodyKeeper {
 public:
  explicit HttpBodyKeeper(qint64 limit) : limit_(limit) {}

  void take(QIODevice& from) {
    while (from.bytesAvailable() > 0) {
      // With a limit of 10, 8 bytes kept and 5 waiting, the first pass keeps 2 and the next one
      // drops 3; the total is then 13 and wasCut is true.
      const qint64 room = limit_ - kept_.size();
      qint64 read = 0;
      if (room > 0) {
        const QByteArray chunk = from.read(std::min(room, from.bytesAvailable()));
        kept_ += chunk;
        read = chunk.size();
      } else {
        char scratch[64 * 1024];
        // The surplus must still be read: the reply's buffer is bounded, so unread bytes would
        // stall the transfer before it finishes.
        read = from.read(scratch, sizeof scratch);
      }
      // A failed or empty read ends the loop, which would otherwise spin as long as bytes are
      // reported.
      if (read <= 0) break;
      total_ += read;
    }
  }
  bool wasCut() const { return total_ > kept_.size(); }
  const QByteArray& kept() const { return kept_; }
  // The kept bytes without a character the cut split in two.
  QByteArray keptWhole() const {
    if (!wasCut()) return kept_;
    qsizetype end = kept_.size();
    qsizetype continuation = 0;
    // Steps back over UTF-8 continuation bytes (10xxxxxx). A character has at most three of them,
    // so the search is bounded.
    while (end > 0 && continuation < 3 && (static_cast<uchar>(kept_.at(end - 1)) & 0xC0) == 0x80) {
      --end;
      ++continuation;
    }
    if (end == 0) return kept_;
    const uchar lead = static_cast<uchar>(kept_.at(end - 1));
    // The lead byte tells how long the character should be. If the kept bytes end in E4 B8, one
    // continuation byte was passed and the length is 3; 3 > 2, so both bytes are dropped. With E4
    // B8 AD the character is complete and stays.
    const qsizetype length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return length > continuation + 1 ? kept_.left(end - 1) : kept_;
  }
  qint64 total() const { return total_; }
  qint64 limit() const { return limit_; }

 private:
  qint64 limit_;
  // Never grows beyond limit_, while total_ also counts the dropped bytes; wasCut relies on that
  // difference.
  QByteArray kept_;
  qint64 total_ = 0;
};

// The report of a body: the head and the body as text (re-indented when it is JSON), the note
// when it was cut; a null text when the body is not valid UTF-8.
QString httpBodyReport(const QString& head, HttpBodyKeeper body) {
  // A cut body is not tried as JSON, since its end is missing; it goes straight to the plain text
  // path.
  if (!body.wasCut()) {
    if (std::optional<std::string> pretty = prettyHttpJson(body.kept())) {
      // Releases the raw bytes before the report is built, so they are not held in memory beside
      // the formatted copies.
      body = HttpBodyKeeper(0);
      // A large body is converted once, with the report around it already in place.
      std::string report = head.toStdString();
      report.reserve(report.size() + pretty->size());
      report += *pretty;
      while (!report.empty() && std::isspace(static_cast<unsigned char>(report.back()))) report.pop_back();
      pretty.reset();
      return QString::fromStdString(report);
    }
  }
  // Stateless makes an incomplete sequence at the end an error instead of a remainder saved for a
  // next call. That is why keptWhole must first remove a character split by the cut.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
  const QString bodyText = decoder.decode(body.keptWhole());
  // A null text can only mean a decoding error, as every real report begins with a non-empty head.
  if (decoder.hasError()) return QString();
  const QString trimmed = httpWithoutTrailingSpace(bodyText);
  // When bytes were dropped the body was not empty, so the "(empty body)" text is left out even if
  // only blanks were kept.
  QString report = head + (trimmed.isEmpty() && !body.wasCut() ? QStringLiteral("(empty body)") : trimmed);
  if (body.wasCut()) report += QStringLiteral("\n\n（响应体过大，已截断：共收到 %1 字节，只保留了前 %2 字节。）").arg(body.total()).arg(body.limit());
  return report;
}

}  // namespace

// Input, environment and stop token are taken by value because the coroutine uses them after it
// has suspended, when the caller's own objects may be gone. Failures leave as exceptions; any HTTP
// status that is not a followed redirect, 404 included, is a normal result.
QCoro::Task<HttpResponseResult> sendHttpRequest(HttpRequestInput input, HttpRequestEnv env, ItToolStopToken stop) {
  const QString shownUrl = scrubHttpPassword(input.url, input.url);
  // Messages built through this helper have the URL's password masked, also where Qt's error text
  // repeats the URL.
  const auto failure = [&](const QString& text) { return ItToolNetworkError(scrubHttpPassword(text, input.url)); };
  QUrl url(input.url, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) {
    throw failure(QStringLiteral("ArgumentError: Unsupported scheme '%1' in URI %2").arg(url.scheme(), shownUrl));
  }
  if (url.host().isEmpty()) throw failure(QStringLiteral("ArgumentError: No host specified in URI ") + shownUrl);

  // Names compared without regard to case: a later line replaces an earlier one in its place.
  std::vector<std::pair<QString, QByteArray>> headers;
  QString contentType;
  for (const auto& [name, value] : parseHttpHeaderLines(input.headers)) {
    QByteArray valueBytes;
    // Called for its checks and for valueBytes; it throws on a bad name or value, so a faulty
    // header stops the request before a connection is made.
    httpHeaderBytes(name, value, valueBytes);
    auto same = std::find_if(headers.begin(), headers.end(),
                             [&](const auto& entry) { return entry.first.compare(name, Qt::CaseInsensitive) == 0; });
    if (same != headers.end()) {
      same->second = valueBytes;
    } else {
      headers.emplace_back(name, valueBytes);
    }
    if (name.compare(QStringLiteral("content-type"), Qt::CaseInsensitive) == 0) contentType = value;
  }
  HttpHop hop{input.method.toLatin1(), {}, false};
  static const QStringList withBody = {QStringLiteral("POST"), QStringLiteral("PUT"), QStringLiteral("PATCH")};
  // A body typed for GET or DELETE is not sent, and an empty one adds no content type.
  if (withBody.contains(input.method) && !input.body.isEmpty()) {
    hop.body = encodeHttpBody(input.body, contentType);
    hop.sendBody = true;
    // States the charset that encodeHttpBody falls back to when no Content-Type was typed, so the
    // declared charset matches the bytes.
    if (contentType.isEmpty()) headers.emplace_back(QStringLiteral("Content-Type"), QByteArrayLiteral("text/plain; charset=iso-8859-1"));
  }

  // One client serves all hops, so a cookie set by a redirect can be sent with the next hop, and
  // it ends with this call.
  QNetworkAccessManager client;
  // Taken once before the loop, so the reported time covers every redirect.
  const qint64 started = env.stopwatchMs();
  for (int redirects = 0;; ++redirects) {
    QNetworkRequest request(url);
    // Qt would otherwise be free to follow redirects itself, bypassing the hop limit, the refusal
    // of a downgrade and the removal of credentials below.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto& [name, value] : headers) request.setRawHeader(name.toLatin1(), value);
    std::unique_ptr<QNetworkReply> reply(sendHttpHop(client, request, hop));
    QNetworkReply* raw = reply.get();
    // The client buffers no more than this ahead of the reading below.
    raw->setReadBufferSize(1024 * 1024);
    HttpBodyKeeper body(env.bodyLimitBytes);
    // Declared after reply and body, so it is destroyed first. It is the context object of the
    // connections below, which end with it before the objects they use are gone.
    ItToolWake wake(stop);
    enum class Phase { connecting, waitingForResponse, readingBody, finished, connectTimedOut, timedOut };
    Phase phase = Phase::connecting;
    // The first ending wins. abort() below makes the reply emit finished, and without this guard a
    // timeout would be overwritten and reported as something else.
    const auto end = [&](Phase ending) {
      if (phase == Phase::finished || phase == Phase::connectTimedOut || phase == Phase::timedOut) return;
      phase = ending;
      wake.wake();
    };
    // Each timer checks the phase when it fires, so one left over from an earlier phase does
    // nothing.
    env.armTimer(raw, "connect", env.phaseMs, [&] {
      if (phase == Phase::connecting) end(Phase::connectTimedOut);
    });
    QObject::connect(raw, &QNetworkReply::requestSent, &wake, [&] {
      if (phase != Phase::connecting) return;
      phase = Phase::waitingForResponse;
      env.armTimer(raw, "response", env.phaseMs, [&] {
        if (phase == Phase::waitingForResponse) end(Phase::timedOut);
      });
    });
    // Headers may arrive while the phase is still connecting, so both earlier phases are accepted.
    // Later signals of this kind find readingBody and return, so the body timer is armed once and
    // covers the whole body.
    QObject::connect(raw, &QNetworkReply::metaDataChanged, &wake, [&] {
      if (phase != Phase::connecting && phase != Phase::waitingForResponse) return;
      phase = Phase::readingBody;
      env.armTimer(raw, "body", env.phaseMs, [&] {
        if (phase == Phase::readingBody) end(Phase::timedOut);
      });
    });
    // Reading as data arrives keeps the bounded buffer from filling up and stopping the transfer.
    QObject::connect(raw, &QNetworkReply::readyRead, &wake, [&] { body.take(*raw); });
    QObject::connect(raw, &QNetworkReply::finished, &wake, [&] { end(Phase::finished); });
    // A reply that finished before the connections were made sends no further signal, so its state
    // is checked by hand.
    if (raw->isFinished()) end(Phase::finished);
    // A wake only says that something may have changed, so the phase and the stop request are
    // tested again after each one.
    while (phase != Phase::finished && phase != Phase::connectTimedOut && phase != Phase::timedOut && !wake.stopRequested()) {
      co_await wake.next();
    }
    if (phase != Phase::finished) {
      raw->abort();
      if (phase == Phase::timedOut) throw HttpRequestTimeout();
      if (phase == Phase::connectTimedOut) throw failure(QStringLiteral("HttpException: Connection timed out, uri = ") + shownUrl);
      // Neither timeout applies here, so the stop request ended the wait. abort() may have set the
      // phase to finished meanwhile, which does not matter any more.
      throw failure(QString::fromUtf8(kItToolCancelledText));
    }
    const QVariant statusAttribute = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without a status no HTTP answer arrived at all, as after a failed name lookup or a refused
    // connection.
    if (!statusAttribute.isValid()) {
      throw failure(QStringLiteral("HttpException: ") + raw->errorString() + QStringLiteral(", uri = ") + shownUrl);
    }
    const int status = statusAttribute.toInt();
    const QByteArray location = raw->rawHeader("Location");
    // A redirect status without a Location header cannot be followed and is reported like any
    // other answer.
    if ((status == 301 || status == 302 || status == 303 || status == 307 || status == 308) && !location.isEmpty()) {
      // With a limit of 5, five redirects are followed and a sixth one throws.
      if (redirects >= env.maxRedirects) throw failure(QStringLiteral("RedirectException: Redirect limit exceeded, uri = ") + shownUrl);
      const QUrl next = url.resolved(QUrl::fromEncoded(location));
      const QString nextScheme = next.scheme().toLower();
      if (!next.isValid() || (nextScheme != QStringLiteral("http") && nextScheme != QStringLiteral("https")) ||
          (url.scheme().toLower() == QStringLiteral("https") && nextScheme == QStringLiteral("http"))) {
        throw failure(QStringLiteral("RedirectException: Redirect refused (https to http or not HTTP), uri = ") + shownUrl);
      }
      // Credentials were typed for the origin the user named; they never follow to another.
      if (!sameHttpOrigin(url, next)) {
        // The list is changed for good, so the credentials stay away even if a later hop returns
        // to the first origin.
        std::erase_if(headers, [](const auto& entry) { return isHttpCredentialHeader(entry.first); });
      }
      // 303 turns any method into GET, while 301 and 302 do so only for POST. 307 and 308 repeat
      // the method and body unchanged, as do 301 and 302 for PUT or PATCH. Where the body is
      // dropped, its content type must go too.
      if (status == 303 || ((status == 301 || status == 302) && hop.method == "POST")) {
        hop = HttpHop{QByteArrayLiteral("GET"), {}, false};
        std::erase_if(headers, [](const auto& entry) { return entry.first.compare(QStringLiteral("content-type"), Qt::CaseInsensitive) == 0; });
      }
      url = next;
      continue;
    }
    // Collects what is still buffered when finished arrives, so the end of the body is not lost.
    body.take(*raw);
    // Measured before formatting, so the time shown is that of the exchange alone.
    const qint64 elapsed = env.stopwatchMs() - started;
    const QString head = httpReportHead(elapsed, status, raw->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString(),
                                        formatHttpHeadersForDisplay(raw->rawHeaderPairs()));
    // Head and body hold all that is needed from here on, so the reply is released before the
    // coroutine waits for the pool.
    reply.reset();
    // Decoding and re-indenting a large body is work for a pool thread, not for the UI thread.
    auto reporting = runOn(ItToolJobRunner::pool(), [head, kept = std::move(body)]() mutable {
      return httpBodyReport(head, std::move(kept));
    });
    QString report = co_await std::move(reporting);
    // httpBodyReport signals invalid UTF-8 by a null text, and it becomes an exception only here,
    // where failure can mask the URL's password.
    if (report.isNull()) throw failure(QStringLiteral("FormatException: The response body is not valid UTF-8"));
    co_return HttpResponseResult{status, elapsed, std::move(report)};
  }
}

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "features/it_tools/domain/it_tool_network.h"

inline constexpr const char* kHttpTimeoutText = "请求超时（8 秒）。";

// The five methods of the drop-down, in order.
const QStringList& httpToolMethods();

// Header lines as typed: name -> value in order of first appearance; a later line with the same
// name replaces the value in its place. Blank lines, lines without a colon and lines starting
// with one are skipped.
using HttpHeaderLines = std::vector<std::pair<QString, QString>>;
HttpHeaderLines parseHttpHeaderLines(const QString& text);

bool isSensitiveHttpHeader(const QString& name);
// "[hidden]" for a non-blank value of a sensitive header, else the value.
QString maskHttpHeaderValue(const QString& name, const QString& value);
// One line per response header in arrival order: the lower-case name, ": " and its values
// (masked) joined by ", ".
QString formatHttpHeadersForDisplay(const QList<std::pair<QByteArray, QByteArray>>& headers);

// The text re-encoded as JSON indented by two blanks (keys in their order), else unchanged.
QString tryPrettyJson(const QString& text);

// "HTTP code reason", "Time: N ms", the headers block when any, and "Body" with the body
// ("(empty body)" when blank).
QString formatHttpResponse(qint64 milliseconds, int status, const QString& reason, const QString& headerText,
                           const QString& bodyText);

// A template split into a request line, header lines and a body. method is set only when the
// request line names one of the five methods.
struct HttpTemplateFill {
  std::optional<QString> method;
  QString url;
  QString headers;
  QString body;
};
HttpTemplateFill parseHttpTemplate(const QString& text);

// Why a trimmed URL text is refused before any request: "请输入请求 URL。" or "URL 格式无效。".
std::optional<QString> httpUrlRejection(const QString& urlText);
// The URL's host for the run record, or the whole text (without a password) when it has none.
QString httpRunHost(const QString& urlText);
// text without the password of urlText's user-info (in any spelling the URL can take).
QString scrubHttpPassword(const QString& text, const QString& urlText);

struct HttpRequestInput {
  QString method;
  QString url;  // trimmed
  QString headers;
  QString body;
};

struct HttpResponseResult {
  int status = 0;
  qint64 milliseconds = 0;
  QString response;  // the formatted report, trailing white space removed
};

struct HttpRequestEnv {
  ItToolArmTimer armTimer = realItToolTimer();
  std::function<qint64()> stopwatchMs = itToolStopwatchMillis;
  int phaseMs = 8000;  // connecting, the response, the body
  int maxRedirects = 5;
  // What is kept of a body; the rest is counted, dropped and the report says it was cut.
  qint64 bodyLimitBytes = 10 * 1024 * 1024;
};

// One of the two waits for the server ran out.
class HttpRequestTimeout : public ItToolNetworkError {
 public:
  HttpRequestTimeout() : ItToolNetworkError(QString::fromUtf8(kHttpTimeoutText)) {}
};

// Sends the request and reads the answer (at most bodyLimitBytes of its body are kept), awaiting
// the client on the calling thread; a stop ends it at once. Redirects: at most maxRedirects, never from https to http, and
// credentials (Authorization, Cookie, Proxy-Authorization, X-Api-Key) are dropped once the
// origin changes; TLS errors are never ignored. Throws HttpRequestTimeout or ItToolNetworkError
// (its text never holds the URL's password, a header value or the body).
QCoro::Task<HttpResponseResult> sendHttpRequest(HttpRequestInput input, HttpRequestEnv env, ItToolStopToken stop);

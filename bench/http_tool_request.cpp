#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <benchmark/benchmark.h>

#include "../tests/support/local_http_server.h"
#include "base/json_value.h"
#include "features/it_tools/tools/http/http_request.h"

// A GET of a 50 MB JSON body from a local server through the HTTP tool (client, strict reading,
// re-indenting with the key order kept, the report), beside the floor: a bare client GET of the
// same body, parsed as ordered_json and dumped with two-space indentation.
namespace {

QByteArray fiftyMegabytesOfJson() {
  QByteArray body;
  body.reserve(52 * 1024 * 1024);
  body += '[';
  for (int i = 0; body.size() < 50 * 1024 * 1024; ++i) {
    if (i) body += ',';
    body += "{\"id\":" + QByteArray::number(i) + ",\"name\":\"item-" + QByteArray::number(i) +
            "\",\"tags\":[\"a\",\"b\"],\"value\":1.5,\"ok\":true}";
  }
  body += ']';
  return body;
}

LocalHttpServer& httpBenchServer() {
  static LocalHttpServer* const server = new LocalHttpServer(fiftyMegabytesOfJson());
  return *server;
}

void BM_HttpToolGet(benchmark::State& state) {
  LocalHttpServer& server = httpBenchServer();
  const HttpRequestInput input{QStringLiteral("GET"), server.url(QStringLiteral("/big.json")), {}, {}};
  HttpRequestEnv env;
  env.bodyLimitBytes = 64 * 1024 * 1024;  // the whole body, as the floor reads it
  for (auto _ : state) {
    auto sending = sendHttpRequest(input, env, ItToolStopToken());
    const HttpResponseResult result = QCoro::waitFor(std::move(sending));
    benchmark::DoNotOptimize(result.response.size());
  }
}

void BM_HttpToolGetFloor(benchmark::State& state) {
  LocalHttpServer& server = httpBenchServer();
  const QUrl url(server.url(QStringLiteral("/big.json")));
  for (auto _ : state) {
    QNetworkAccessManager client;
    std::unique_ptr<QNetworkReply> reply(client.get(QNetworkRequest(url)));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) loop.exec();
    const QByteArray body = reply->readAll();
    const std::string pretty = Json::parse(body.constBegin(), body.constEnd()).dump(2);
    benchmark::DoNotOptimize(pretty.size());
  }
}

}  // namespace

BENCHMARK(BM_HttpToolGetFloor)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_HttpToolGet)->Unit(benchmark::kMillisecond)->Iterations(5);

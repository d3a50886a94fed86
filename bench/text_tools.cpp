#include <benchmark/benchmark.h>

#include <QString>
#include <nlohmann/json.hpp>
#include <string>

#include "features/it_tools/tools/base64/base64_tool_logic.h"
#include "features/it_tools/tools/json/json_tool_logic.h"

// The text tools on huge input, each beside its floor: formatting a 50 MB JSON document through
// the tool (text in, text out) next to a bare ordered_json parse and dump(2), and Base64 of
// 100 MB through the tool's encoder next to a plain table-driven loop.
namespace {

constexpr std::size_t kJsonBytes = 50u * 1024 * 1024;
constexpr std::size_t kBase64Bytes = 100u * 1024 * 1024;

const std::string& jsonDocument() {
  static const std::string text = [] {
    std::string out = "[";
    for (int i = 0; out.size() < kJsonBytes; ++i) {
      out += R"({"id":)" + std::to_string(i) + R"(,"name":"条目-)" + std::to_string(i) +
             R"(","price":)" + std::to_string(i % 1000) + R"(.25,"tags":["a","b"],"ok":true,"owner":{"team":"平台","n":null}},)";
    }
    out += "0]";
    return out;
  }();
  return text;
}

const QString& jsonDocumentText() {
  static const QString text = QString::fromStdString(jsonDocument());
  return text;
}

const std::string& base64Input() {
  static const std::string bytes = [] {
    std::string out(kBase64Bytes, '\0');
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>((i * 131 + 7) & 0xff);
    return out;
  }();
  return bytes;
}

void JsonFloor_ParseDump2(benchmark::State& state) {
  const std::string& text = jsonDocument();
  for (auto _ : state) {
    const nlohmann::ordered_json value = nlohmann::ordered_json::parse(text);
    std::string out = value.dump(2);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(JsonFloor_ParseDump2)->Unit(benchmark::kMillisecond)->Iterations(3);

void JsonTool_Format(benchmark::State& state) {
  const QString& text = jsonDocumentText();
  for (auto _ : state) {
    JsonToolResult result = runJsonToolAction(text, false);
    benchmark::DoNotOptimize(result.output.constData());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * jsonDocument().size()));
}
BENCHMARK(JsonTool_Format)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same on UTF-8 bytes, without the editor text's conversions.
void JsonTool_FormatBytes(benchmark::State& state) {
  const std::string& text = jsonDocument();
  for (auto _ : state) {
    std::string out = serializeJsonToolText(text, false);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(JsonTool_FormatBytes)->Unit(benchmark::kMillisecond)->Iterations(3);

void Base64Floor_TableLoop(benchmark::State& state) {
  static constexpr char kTable[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const std::string& bytes = base64Input();
  for (auto _ : state) {
    std::string out;
    out.resize((bytes.size() + 2) / 3 * 4);
    std::size_t o = 0;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
      const auto a = static_cast<unsigned char>(bytes[i]);
      const auto b = static_cast<unsigned char>(bytes[i + 1]);
      const auto c = static_cast<unsigned char>(bytes[i + 2]);
      out[o++] = kTable[a >> 2];
      out[o++] = kTable[((a & 3) << 4) | (b >> 4)];
      out[o++] = kTable[((b & 15) << 2) | (c >> 6)];
      out[o++] = kTable[c & 63];
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(Base64Floor_TableLoop)->Unit(benchmark::kMillisecond)->Iterations(5);

void Base64Tool_Encode(benchmark::State& state) {
  const std::string& bytes = base64Input();
  for (auto _ : state) {
    QByteArray out = encodeBase64Bytes(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(Base64Tool_Encode)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

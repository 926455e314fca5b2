// Parsing a 1 MB document with the engine's XML reader and with tinyxml2 (reference only).
#include "RetainMemory.h"
#include "TiXml.h"

#include <benchmark/benchmark.h>
#include <tinyxml2.h>

#include <cstring>
#include <ctime>
#include <string>

namespace {


// Thread CPU seconds: the machine may be shared, so wall time would measure the neighbours.
double CpuSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// About 1 MB shaped like the engine's documents: localisation entries with entities, sprite
// descriptions with numeric attributes, comments and nesting.
const std::string& Document()
{
    static const std::string text = [] {
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<resources>\n";
        for (int i = 0; xml.size() < (1u << 20); ++i) {
            xml += "  <!-- group " + std::to_string(i) + " -->\n  <group id=\"" + std::to_string(i) + "\">\n";
            xml += "    <string key=\"Key_" + std::to_string(i) + "\" lang=\"en\">Welcome back, player &amp; friend!&br;"
                   "Your rating grew by " + std::to_string(i % 97) + " points.</string>\n";
            xml += "    <string key=\"Ru_" + std::to_string(i) + "\" lang=\"ru\">\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, "
                   "\xD0\xB8\xD0\xB3\xD1\x80\xD0\xBE\xD0\xBA &lt;" + std::to_string(i) + "&gt;</string>\n";
            xml += "    <sprite n=\"button_" + std::to_string(i) + "~2x.png\" x=\"" + std::to_string(i * 7 % 2048) + "\" y=\""
                   + std::to_string(i * 13 % 2048) + "\" w=\"64\" h=\"48\" r=\"no\"/>\n";
            xml += "  </group>\n";
        }
        xml += "</resources>\n";
        return xml;
    }();
    return text;
}

double ParseOurs(const std::string& xml)
{
    const double start = CpuSeconds();
    char* buffer = new char[xml.size() + 1];
    std::memcpy(buffer, xml.data(), xml.size());
    TiXmlDocument document;
    const bool ok = document.LoadFromData(buffer, xml.size());
    benchmark::DoNotOptimize(ok);
    const double seconds = CpuSeconds() - start;
    if (!ok || document.RootElement() == nullptr)
        std::abort();
    return seconds;
}

double ParseTinyXml2(const std::string& xml)
{
    const double start = CpuSeconds();
    tinyxml2::XMLDocument document;
    const tinyxml2::XMLError error = document.Parse(xml.data(), xml.size());
    benchmark::DoNotOptimize(error);
    const double seconds = CpuSeconds() - start;
    if (error != tinyxml2::XML_SUCCESS || document.RootElement() == nullptr)
        std::abort();
    return seconds;
}

void BM_XmlParseOurs(benchmark::State& state)
{
    const std::string& xml = Document();
    for (auto _ : state)
        ParseOurs(xml);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
}

void BM_XmlParseTinyXml2(benchmark::State& state)
{
    const std::string& xml = Document();
    for (auto _ : state)
        ParseTinyXml2(xml);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
}

// Both readers in turn on the same document, in CPU time; "ratio" is ours over tinyxml2 (the goal
// is at most 1.5).
void BM_XmlParseRatio(benchmark::State& state)
{
    const std::string& xml = Document();
    double ours = 0.0;
    double reference = 0.0;
    for (auto _ : state) {
        ours += ParseOurs(xml);
        reference += ParseTinyXml2(xml);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = 1000.0 * ours / n;
    state.counters["tinyxml2_ms"] = 1000.0 * reference / n;
    state.counters["ratio"] = ours / reference;
    state.counters["doc_MB"] = static_cast<double>(xml.size()) / (1024.0 * 1024.0);
}

} // namespace

BENCHMARK(BM_XmlParseOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlParseTinyXml2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlParseRatio)->Unit(benchmark::kMillisecond)->MinTime(2.0);

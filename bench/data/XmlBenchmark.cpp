// What the game pays for reading XML, with the engine's reader and with tinyxml2 (reference only),
// on the allocator as the game runs it (no tuning): a cold first parse in a fresh process, a
// repeated parse in one process, and the memory the parsed document holds. Then documents of a
// hostile shape: one element with very many attributes, very many sibling elements.
#include "TiXml.h"
#include "TiXmlPool.h"

#include <benchmark/benchmark.h>
#include <tinyxml2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <malloc.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Thread CPU seconds: the machine may be shared, so wall time would measure the neighbours.
double CpuSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// Bytes of the heap in use now, with what our reader's pool holds: its blocks in a fresh process
// (what the process pays), else the objects alive in them (blocks kept from an earlier document
// would hide the cost).
bool g_freshProcess = false;

double HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    const size_t pool = g_freshProcess ? TiXmlPool::GetHeldBytes() : TiXmlPool::GetUsedBytes();
    return static_cast<double>(info.uordblks + info.hblkhd + pool);
}

// About 1 MB shaped like the engine's documents: localisation entries with entities, sprite
// descriptions with numeric attributes, comments and nesting.
std::string MakeDocument()
{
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
}

const std::string& Document()
{
    static const std::string text = MakeDocument();
    return text;
}

// One element with `count` attributes (about 11 bytes each, as in the hostile pack list found).
std::string ManyAttributes(int count)
{
    std::string xml = "<packlist";
    for (int i = 0; i < count; ++i)
        xml += " a" + std::to_string(i) + "=\"" + std::to_string(i % 100) + "\"";
    return xml + "/>";
}

// `count` sibling elements with one attribute each.
std::string ManySiblings(int count)
{
    std::string xml = "<packlist>";
    for (int i = 0; i < count; ++i)
        xml += "<pack n=\"" + std::to_string(i % 100) + "\"/>";
    return xml + "</packlist>";
}

// One parse with each reader, the time and what the document holds when it is done. The text is
// handed over as the game hands it: ours gets a buffer it owns, tinyxml2 copies it.
struct Parse {
    double seconds = 0.0;
    double bytes = 0.0;
};

Parse ParseOurs(const std::string& xml)
{
    Parse result;
    const double heap = HeapInUse();
    const double start = CpuSeconds();
    {
        char* buffer = new char[xml.size() + 1];
        std::memcpy(buffer, xml.data(), xml.size());
        TiXmlDocument document;
        const bool ok = document.LoadFromData(buffer, xml.size());
        benchmark::DoNotOptimize(ok);
        result.seconds = CpuSeconds() - start;
        result.bytes = HeapInUse() - heap;
        if (!ok || document.RootElement() == nullptr)
            std::abort();
    }
    return result;
}

Parse ParseTinyXml2(const std::string& xml)
{
    Parse result;
    const double heap = HeapInUse();
    const double start = CpuSeconds();
    {
        tinyxml2::XMLDocument document;
        const tinyxml2::XMLError error = document.Parse(xml.data(), xml.size());
        benchmark::DoNotOptimize(error);
        result.seconds = CpuSeconds() - start;
        result.bytes = HeapInUse() - heap;
        if (error != tinyxml2::XML_SUCCESS || document.RootElement() == nullptr)
            std::abort();
    }
    return result;
}

constexpr double kMiB = 1024.0 * 1024.0;

// Parsed again and again in one process: what a second document costs once the first is gone.
// Each reader on its own, so neither inherits the other's heap.
void RepeatedParse(benchmark::State& state, Parse (*parse)(const std::string&))
{
    const std::string& xml = Document();
    double seconds = 0.0;
    for (auto _ : state)
        seconds += parse(xml).seconds;
    state.counters["cpu_ms"] = 1000.0 * seconds / static_cast<double>(state.iterations());
}

void BM_XmlRepeatedParseOurs(benchmark::State& state)
{
    RepeatedParse(state, &ParseOurs);
}

void BM_XmlRepeatedParseTinyXml2(benchmark::State& state)
{
    RepeatedParse(state, &ParseTinyXml2);
}

// Both readers in turn in one process, as the earlier figures were taken: each one's heap is then
// shaped by the other's too.
void BM_XmlRepeatedParseInTurn(benchmark::State& state)
{
    const std::string& xml = Document();
    double ours = 0.0, reference = 0.0;
    for (auto _ : state) {
        ours += ParseOurs(xml).seconds;
        reference += ParseTinyXml2(xml).seconds;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = 1000.0 * ours / n;
    state.counters["tinyxml2_ms"] = 1000.0 * reference / n;
    state.counters["ratio"] = ours / reference;
}

// The first parse of a fresh process, as at the game's start: a child process of this program
// per reader and round ("--cold-parse=ours|tinyxml2"), each reporting its one parse.
bool ColdParse(const char* reader, Parse& parse)
{
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return false;
    self[length] = '\0';
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::string flag = std::string("--cold-parse=") + reader;
    char* argv[] = {self, flag.data(), nullptr};
    pid_t child = 0;
    const bool spawned = posix_spawn(&child, self, &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    char answer[128] = {};
    size_t got = 0;
    while (spawned && got < sizeof answer - 1) {
        const ssize_t n = read(pipeFds[0], answer + got, sizeof answer - 1 - got);
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    close(pipeFds[0]);
    int status = 0;
    if (!spawned || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    return std::sscanf(answer, "%lf %lf", &parse.seconds, &parse.bytes) == 2;
}

void BM_XmlColdParse(benchmark::State& state)
{
    Parse ours, reference;
    for (auto _ : state) {
        Parse a, b;
        if (!ColdParse("ours", a) || !ColdParse("tinyxml2", b)) {
            state.SkipWithError("the child process failed");
            return;
        }
        ours.seconds += a.seconds;
        reference.seconds += b.seconds;
        ours.bytes = a.bytes;
        reference.bytes = b.bytes;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = 1000.0 * ours.seconds / n;
    state.counters["tinyxml2_ms"] = 1000.0 * reference.seconds / n;
    state.counters["ratio"] = ours.seconds / reference.seconds;
    state.counters["ours_MiB"] = ours.bytes / kMiB;
    state.counters["tinyxml2_MiB"] = reference.bytes / kMiB;
    state.counters["mem_ratio"] = ours.bytes / reference.bytes;
}

// Hostile shapes: time and memory of one parse by each reader; the argument is the count (three
// of them, so that growth shows). tinyxml2 finds duplicate attributes by a walk (quadratic): it
// reads only the siblings.
void HostileShape(benchmark::State& state, std::string (*make)(int), bool withReference)
{
    const std::string xml = make(static_cast<int>(state.range(0)));
    Parse ours, reference;
    for (auto _ : state) {
        const Parse a = ParseOurs(xml);
        const Parse b = withReference ? ParseTinyXml2(xml) : Parse();
        ours.seconds += a.seconds;
        reference.seconds += b.seconds;
        ours.bytes = a.bytes;
        reference.bytes = b.bytes;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["doc_MB"] = static_cast<double>(xml.size()) / 1e6;
    state.counters["ours_ms"] = 1000.0 * ours.seconds / n;
    state.counters["tinyxml2_ms"] = 1000.0 * reference.seconds / n;
    state.counters["ours_MiB"] = ours.bytes / kMiB;
    state.counters["tinyxml2_MiB"] = reference.bytes / kMiB;
}

void BM_XmlManyAttributes(benchmark::State& state)
{
    HostileShape(state, &ManyAttributes, false);
}

void BM_XmlManySiblings(benchmark::State& state)
{
    HostileShape(state, &ManySiblings, true);
}

} // namespace

BENCHMARK(BM_XmlColdParse)->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_XmlRepeatedParseOurs)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_XmlRepeatedParseTinyXml2)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_XmlRepeatedParseInTurn)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_XmlManyAttributes)->Arg(50000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_XmlManySiblings)->Arg(50000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The benchmark program's own entry: a child started by BM_XmlColdParse makes the document, parses
// it once and prints the CPU seconds and the bytes the document holds.
int main(int argc, char** argv)
{
    if (argc == 2 && std::strncmp(argv[1], "--cold-parse=", 13) == 0) {
        g_freshProcess = true;
        const std::string xml = MakeDocument();
        const bool ours = std::strcmp(argv[1] + 13, "ours") == 0;
        const Parse parse = ours ? ParseOurs(xml) : ParseTinyXml2(xml);
        std::printf("%.9f %.0f\n", parse.seconds, parse.bytes);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

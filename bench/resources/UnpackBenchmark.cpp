// Unpacking a 20 MB pack: our zip reader against the `unzip` command on the same archive.
#include "PackBuilder.h"
#include "QNZipArchive.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Builds one archive the first time a benchmark asks for it, then unpacks it again and again, in
// process or through a child process. Both benchmarks share the Fixture, which owns the scratch
// folder and removes it when the program ends. Every iteration unpacks into a newly emptied
// folder, prepared while the timer is paused. Throughput is reported from the size of the files
// before packing, so the two results compare directly.
extern char** environ;

namespace
{
namespace fs = std::filesystem;

struct Fixture
{
    fs::path root;
    std::string zip;
    // Sum of the file sizes before packing: 40 files of 524,288 bytes make 20,971,520.
    uint64_t bytes = 0;

    Fixture()
    {
        // The process id keeps two runs at the same time out of each other's folders.
        root = fs::temp_directory_path() / ("velmora-bench-unpack-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "pack");
        // Like real packs: images that barely compress, texts and tables that compress well.
        std::mt19937 random(7);
        for (int i = 0; i < 40; ++i)
        {
            std::string data(512 * 1024, '\0');
            // Even files are random bytes. Odd ones repeat a 30-character line with 0 or 1 added
            // to each character, so '<' stays or becomes '='; they compress well but not to almost
            // nothing.
            if (i % 2 == 0)
                for (char& c : data)
                    c = static_cast<char>(random());
            else
                for (size_t j = 0; j < data.size(); ++j)
                    data[j] = "<text name=\"key\">value</text>\n"[j % 30] + static_cast<char>(random() % 2);
            // The temporary stream closes at the end of the statement, so the file is complete
            // before Build reads it.
            std::ofstream(root / "pack" / ("file_" + std::to_string(i) + ".bin"), std::ios::binary) << data;
            bytes += data.size();
        }
        packbuilder::Options options;
        options.mirror = (root / "mirror").string();
        options.suffixes = {"~2x~ar169~phone"};
        options.packs = {{"bench", (root / "pack").string()}};
        std::vector<packbuilder::Pack> packs;
        std::string error;
        if (!packbuilder::Build(options, packs, error))
            throw std::runtime_error(error);
        zip = (root / "mirror/v1/bench.zip").string();
    }
    ~Fixture() { fs::remove_all(root); }

    std::string FreshDestination(const char* name) const
    {
        const fs::path out = root / name;
        fs::remove_all(out);
        fs::create_directories(out);
        return out.string() + "/";
    }
};

Fixture& Shared()
{
    // Built on the first call, which both benchmarks make ahead of their timed loop, so the
    // building is not measured.
    static Fixture fixture;
    return fixture;
}

void BM_UnpackOurs(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state)
    {
        state.PauseTiming();
        const std::string out = f.FreshDestination("ours");
        state.ResumeTiming();
        // Read as soon as UnzipFile returns, so only a callback made during the call counts as
        // success.
        bool ok = false;
        UnzipFile(f.zip, out, [&](_QNZipArchive*) { ok = true; }, nullptr);
        if (!ok)
            state.SkipWithError("unpack failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.bytes));
}

// The kernel adds a child to this total only once it has ended and been waited for. The total
// keeps growing, so callers subtract an earlier reading.
double ChildCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The CPU column of this one counts only the benchmark process; "unzip_cpu_ms" is the command's own
// CPU time per unpack, comparable with the CPU column of BM_UnpackOurs on a loaded machine.
void BM_UnpackUnzipCommand(benchmark::State& state)
{
    Fixture& f = Shared();
    const double cpuBefore = ChildCpuSeconds();
    for (auto _ : state)
    {
        state.PauseTiming();
        const std::string out = f.FreshDestination("unzip");
        state.ResumeTiming();
        // -o overwrites without asking, so the command cannot stop at a prompt.
        const char* argv[] = {"unzip", "-qq", "-o", f.zip.c_str(), "-d", out.c_str(), nullptr};
        pid_t pid;
        int status = 0;
        // waitpid keeps the whole unpacking inside the timed part and also lets the child's CPU
        // time reach ChildCpuSeconds.
        if (posix_spawnp(&pid, "unzip", nullptr, nullptr, const_cast<char**>(argv), environ) != 0 ||
            waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("unzip failed");
    }
    state.counters["unzip_cpu_ms"] = (ChildCpuSeconds() - cpuBefore) * 1000.0 / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.bytes));
}

BENCHMARK(BM_UnpackOurs)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_UnpackUnzipCommand)->Unit(benchmark::kMillisecond)->MinTime(2.0);
} // namespace

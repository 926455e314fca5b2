// Runs one asset step through the build's asset cache (AssetCache.h), or writes a tool's identity.
//
//   velmora_cached [--cache DIR] [--root TAG=DIR]... [--tool ID]... [--in FILE]... [--in-folder DIR]...
//                  --out FILE... -- COMMAND ARG...
//     Copies the outputs from the cache when an entry has the step's key, else runs COMMAND and
//     stores them. The key covers COMMAND and its arguments (each root's path replaced by its tag),
//     the outputs' names, the bytes of the inputs and the contents of the tools' identity files.
//
//   velmora_cached identify --out ID [--root TAG=DIR]... [--program PATH [--version-arg ARG]...]
//                           [--source FILE]... [--include-dir DIR]... [--file PATH]...
//     Writes what makes a tool: a program's version answer and the digests of its executable and
//     the shared libraries it loads; the digests of a tool's own sources and of the headers they
//     include ("#include "name"", found beside the includer or in the include folders); and those of
//     further files. The file is left untouched when its contents stay the same, so the steps that
//     key on it stay done.
#include "AssetCache.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

int Usage()
{
    std::fprintf(stderr,
                 "usage: velmora_cached [--cache DIR] [--root TAG=DIR]... [--tool ID]... [--in FILE]... "
                 "[--in-folder DIR]... --out FILE... -- COMMAND ARG...\n"
                 "       velmora_cached identify --out ID [--root TAG=DIR]... [--program PATH [--version-arg ARG]...] "
                 "[--source FILE]... [--include-dir DIR]... [--file PATH]...\n");
    return 2;
}

// The libraries the dynamic loader maps for a program, from ldd's "name => /path (address)" lines.
std::vector<std::string> SharedLibraries(const std::string& program)
{
    std::string listing;
    std::vector<std::string> libraries;
    if (assetcache::Spawn({"ldd", program}, &listing, true) != 0)
        return libraries;  // not a dynamic executable: its own bytes are all there is
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line))
    {
        std::size_t start = line.find("=> ");
        start = start == std::string::npos ? line.find_first_not_of(" \t") : start + 3;
        const std::size_t end = line.find(" (", start);
        if (start != std::string::npos && end != std::string::npos && line[start] == '/')
            libraries.push_back(line.substr(start, end - start));
    }
    return libraries;
}

// The names in a file's `#include "name"` lines.
std::vector<std::string> QuotedIncludes(const std::string& path)
{
    std::vector<std::string> names;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line))
    {
        std::size_t at = line.find_first_not_of(" \t");
        if (at == std::string::npos || line[at] != '#')
            continue;
        at = line.find_first_not_of(" \t", at + 1);
        if (at == std::string::npos || line.compare(at, 7, "include") != 0)
            continue;
        at = line.find_first_not_of(" \t", at + 7);
        const std::size_t end = at == std::string::npos || line[at] != '"' ? std::string::npos : line.find('"', at + 1);
        if (end != std::string::npos)
            names.push_back(line.substr(at + 1, end - at - 1));
    }
    return names;
}

// The sources and every header they reach through quoted includes, each once, sources first.
std::vector<std::string> WithIncludes(const std::vector<std::string>& sources, const std::vector<std::string>& folders)
{
    std::vector<std::string> files;
    std::set<std::string> seen;
    std::vector<std::string> pending(sources.rbegin(), sources.rend());
    while (!pending.empty())
    {
        const std::string file = pending.back();
        pending.pop_back();
        if (!seen.insert(file).second)
            continue;
        files.push_back(file);
        for (const std::string& name : QuotedIncludes(file))
        {
            std::vector<fs::path> places{fs::path(file).parent_path() / name};
            for (const std::string& folder : folders)
                places.push_back(fs::path(folder) / name);
            std::error_code ec;
            for (const fs::path& place : places)
                if (fs::is_regular_file(place, ec))
                {
                    pending.push_back(place.lexically_normal().string());
                    break;
                }
        }
    }
    return files;
}

int Identify(int argc, char** argv)
{
    assetcache::Step paths;  // --out and --root only
    std::string program;
    std::vector<std::string> versionArgs, files, sources, includeDirs;
    for (int i = 2; i < argc;)
    {
        const std::string arg = argv[i];
        if (arg == "--out" || arg == "--root")
        {
            if (!assetcache::ParseOption(argc, argv, i, paths))
                return Usage();
        }
        else if (i + 1 < argc && arg == "--program")
            program = argv[i + 1], i += 2;
        else if (i + 1 < argc && arg == "--version-arg")
            versionArgs.push_back(argv[i + 1]), i += 2;
        else if (i + 1 < argc && arg == "--file")
            files.push_back(argv[i + 1]), i += 2;
        else if (i + 1 < argc && arg == "--source")
            sources.push_back(argv[i + 1]), i += 2;
        else if (i + 1 < argc && arg == "--include-dir")
            includeDirs.push_back(argv[i + 1]), i += 2;
        else
            return Usage();
    }
    if (paths.outputs.size() != 1 || (program.empty() && files.empty() && sources.empty()))
        return Usage();
    std::ostringstream identity;
    auto addFile = [&](const std::string& path) {
        const std::string hex = assetcache::HashFile(path);
        if (hex.empty())
        {
            std::fprintf(stderr, "velmora_cached: cannot read %s\n", path.c_str());
            return false;
        }
        identity << "file " << assetcache::Normalise(path, paths.roots) << " " << hex << "\n";
        return true;
    };
    if (!program.empty())
    {
        identity << "program " << assetcache::Normalise(program, paths.roots) << "\n";
        if (!versionArgs.empty())
        {
            std::vector<std::string> command{program};
            command.insert(command.end(), versionArgs.begin(), versionArgs.end());
            std::string answer;
            if (assetcache::Spawn(command, &answer) != 0)
            {
                std::fprintf(stderr, "velmora_cached: %s does not answer its version\n", program.c_str());
                return 1;
            }
            identity << "version " << answer << "\n";
        }
        if (!addFile(program))
            return 1;
        for (const std::string& library : SharedLibraries(program))
            if (!addFile(library))
                return 1;
    }
    for (const std::string& file : WithIncludes(sources, includeDirs))
        if (!addFile(file))
            return 1;
    for (const std::string& file : files)
        if (!addFile(file))
            return 1;

    const std::string& out = paths.outputs.front();
    std::ifstream old(out, std::ios::binary);
    std::ostringstream oldText;
    oldText << old.rdbuf();
    if (old && oldText.str() == identity.str())
        return 0;
    const std::string temporary = out + ".new";
    std::ofstream file(temporary, std::ios::binary);
    file << identity.str();
    file.close();
    if (!file || std::rename(temporary.c_str(), out.c_str()) != 0)
    {
        std::fprintf(stderr, "velmora_cached: cannot write %s\n", out.c_str());
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "identify") == 0)
        return Identify(argc, argv);
    assetcache::Step step;
    int i = 1;
    while (i < argc && std::strcmp(argv[i], "--") != 0)
        if (!assetcache::ParseOption(argc, argv, i, step))
            return Usage();
    if (i + 1 >= argc || step.outputs.empty())
        return Usage();
    for (++i; i < argc; ++i)
        step.words.push_back(argv[i]);
    return assetcache::Run(step, "velmora_cached", [&] { return assetcache::Spawn(step.words); });
}

#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// The build's asset cache: a step's outputs stored under a key made from everything that shapes
// them (its command and settings, the bytes of its inputs, the identities of the tools it runs),
// so another build folder of the same sources copies them instead of making them again.
//
// An entry is a folder <cache>/v1/<2 hex>/<key> holding the outputs as "0", "1", ... and a manifest
// of their sizes and SHA-256 digests. It is written in a temporary folder and renamed into place,
// so a reader sees a whole entry or none; two builds storing the same key leave one of them. A
// copy that does not match the manifest is thrown away and the step made again.
namespace assetcache
{
// SHA-256, streamed; Hex() ends it.
class Digest
{
public:
    Digest();
    ~Digest();
    Digest(const Digest&) = delete;
    Digest& operator=(const Digest&) = delete;

    void Add(const void* bytes, std::size_t size);
    // A tagged, length-framed piece, so that no two different sequences of pieces hash alike.
    void AddPiece(char tag, const std::string& text);
    // The file's bytes as one piece; false when it cannot be read.
    bool AddFile(char tag, const std::string& path);
    std::string Hex();

private:
    void* _context;
};

// SHA-256 of a file's bytes as hex; empty when it cannot be read.
std::string HashFile(const std::string& path);

// The cache folder: `given` when not empty, else $VELMORA_BUILD_CACHE, else
// $XDG_CACHE_HOME/velmora-build, else ~/.cache/velmora-build.
std::string Folder(const std::string& given);

// Replaces each root's path inside `text` by its tag, longest root first, where the path ends at a
// name boundary: two build folders of one tree, or two clones, then key alike.
std::string Normalise(const std::string& text, const std::vector<std::pair<std::string, std::string>>& roots);

struct Step
{
    std::string cache;                                       // given folder, "" for the default
    std::vector<std::pair<std::string, std::string>> roots;  // tag, path
    std::vector<std::string> tools;                          // identity files (see velmora_cached identify)
    std::vector<std::string> inputs;                         // files keyed by their bytes
    std::vector<std::string> inputFolders;                   // every regular file in them, by name and bytes
    std::vector<std::string> outputs;
    std::vector<std::string> words;                          // the command and its settings
};

// Reads one of --cache DIR, --root TAG=DIR, --tool FILE, --in FILE, --in-folder DIR, --out FILE at
// argv[i] into `step` and moves i past it; false when argv[i] is none of them.
bool ParseOption(int argc, char** argv, int& i, Step& step);

// The step's key as hex; empty, with a message, when an input or a tool identity cannot be read.
std::string Key(const Step& step, std::string& error);

// Copies the entry's files to the outputs after checking each against the manifest; every output
// is written beside itself and renamed over it once all are good. False when there is no entry or
// it is damaged (then it is removed).
bool Fetch(const std::string& cache, const std::string& key, const std::vector<std::string>& outputs);

// Stores the outputs as the key's entry. Another build's entry of the same key, stored first, stays.
bool Store(const std::string& cache, const std::string& key, const std::vector<std::string>& outputs,
           std::string& error);

// Fetches the step's outputs, or runs `make` and stores them when it succeeded and made every one.
// Returns make's exit status (0 on a hit). Without a usable cache folder it only runs `make`.
int Run(const Step& step, const char* program, const std::function<int()>& make);

// Runs a program (found on the PATH when the name has no slash) without a shell and waits: its exit
// status, 128 + the signal that ended it, or 127 when it could not start. With `out`, its standard
// output is collected there instead of passed through; `quiet` drops its standard error.
int Spawn(const std::vector<std::string>& argv, std::string* out = nullptr, bool quiet = false);
}  // namespace assetcache

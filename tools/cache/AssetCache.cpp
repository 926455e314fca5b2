/*
 * Keeps the outputs of build steps in a folder, under a SHA-256 key of what went into the step,
 * and brings them back instead of running it again. Run ties it together: Key hashes the step,
 * Fetch tries the entry, and on a miss the step is made and Store saves its outputs. An entry is a
 * folder with the outputs as numbered files and a manifest of their sizes and digests, in the
 * order of the step's output list. Builds may share the cache at the same time, so entries and
 * outputs are prepared under temporary names and renamed into place.
 */
#include "AssetCache.h"

#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace assetcache
{
namespace fs = std::filesystem;

namespace
{
// Goes into each key and is the first line of a manifest, so changing it leaves the old entries
// unused.
constexpr const char* kFormat = "velmora-build-cache 1";

EVP_MD_CTX* Context(void* context)
{
    return static_cast<EVP_MD_CTX*>(context);
}

// A key starting "3fa9" lands in v1/3f/3fa9..., which spreads the entries over many folders.
fs::path EntryPath(const std::string& cache, const std::string& key)
{
    return fs::path(cache) / "v1" / key.substr(0, 2) / key;
}

// Under the same "v1" as the entries, so that moving a folder between the two is a plain rename.
fs::path TemporaryFolder(const std::string& cache)
{
    return fs::path(cache) / "v1" / "tmp";
}

// The process id keeps concurrent builds on one machine apart, the counter the calls within one
// process: 812.1, then 812.2.
std::string Unique()
{
    static std::atomic<int> count{0};
    return std::to_string(::getpid()) + "." + std::to_string(++count);
}

// Fetch needs the two failures apart: an entry that cannot be read is damaged, while a failed
// write says nothing about the entry.
enum class Copied
{
    kDone,
    kReadFailed,
    kWriteFailed,
};

// Copies `from` to `to`, giving the bytes' size and digest.
Copied CopyHashing(const std::string& from, const std::string& to, std::uint64_t& size, std::string& hex)
{
    std::FILE* in = std::fopen(from.c_str(), "rb");
    if (!in)
        return Copied::kReadFailed;
    std::FILE* out = std::fopen(to.c_str(), "wb");
    if (!out)
    {
        std::fclose(in);
        return Copied::kWriteFailed;
    }
    // The digest is taken from the same bytes that are written, in one pass, so it describes what
    // was copied even if the source changes later.
    Digest digest;
    std::vector<char> buffer(1 << 16);
    size = 0;
    Copied result = Copied::kDone;
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), in)) > 0)
    {
        digest.Add(buffer.data(), got);
        size += got;
        if (std::fwrite(buffer.data(), 1, got, out) != got)
        {
            result = Copied::kWriteFailed;
            break;
        }
    }
    if (result == Copied::kDone && std::ferror(in))
        result = Copied::kReadFailed;
    std::fclose(in);
    // Buffered bytes may fail to be written only at the close. An earlier failure keeps its own
    // result.
    if (std::fclose(out) != 0 && result == Copied::kDone)
        result = Copied::kWriteFailed;
    hex = digest.Hex();
    return result;
}

// Moves a damaged entry out of the way first, so that no reader meets it half removed.
void Evict(const std::string& cache, const fs::path& entry)
{
    std::error_code ec;
    fs::create_directories(TemporaryFolder(cache), ec);
    const fs::path doomed = TemporaryFolder(cache) / ("evicted." + entry.filename().string() + "." + Unique());
    fs::rename(entry, doomed, ec);
    // If the rename failed, the entry is not ours to remove: another process may have moved it
    // already.
    if (!ec)
        fs::remove_all(doomed, ec);
}

// Tells Normalise whether a path goes on after a root, as "/w/ab" does after "/w/a".
bool NameCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
}
}  // namespace

Digest::Digest()
    : _context(EVP_MD_CTX_new())
{
    if (!_context || EVP_DigestInit_ex(Context(_context), EVP_sha256(), nullptr) != 1)
        throw std::bad_alloc();
}

Digest::~Digest()
{
    EVP_MD_CTX_free(Context(_context));
}

void Digest::Add(const void* bytes, std::size_t size)
{
    if (size > 0)
        EVP_DigestUpdate(Context(_context), bytes, size);
}

// The tag and length keep neighbouring pieces apart: "ab", "c" gives "w2:abw1:c", while "a", "bc"
// gives "w1:aw2:bc". Without them both would hash the same.
void Digest::AddPiece(char tag, const std::string& text)
{
    const std::string head = std::string(1, tag) + std::to_string(text.size()) + ":";
    Add(head.data(), head.size());
    Add(text.data(), text.size());
}

// Frames the file as AddPiece frames a text, without holding it in memory. After a false the
// digest may have taken in part of the file and must be dropped, as Key does.
bool Digest::AddFile(char tag, const std::string& path)
{
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    std::FILE* in = ec ? nullptr : std::fopen(path.c_str(), "rb");
    if (!in)
        return false;
    const std::string head = std::string(1, tag) + std::to_string(size) + ":";
    Add(head.data(), head.size());
    std::vector<char> buffer(1 << 16);
    std::uintmax_t total = 0;
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), in)) > 0)
    {
        Add(buffer.data(), got);
        total += got;
    }
    // The size was hashed ahead of the bytes, so a file that grew or shrank while being read is
    // refused.
    const bool ok = !std::ferror(in) && total == size;
    std::fclose(in);
    return ok;
}

// Finishes the digest, so it is called once, after the last Add. SHA-256 gives 32 bytes, hence 64
// characters; a byte of 175 becomes "af".
std::string Digest::Hex()
{
    unsigned char bytes[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestFinal_ex(Context(_context), bytes, &size);
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < size; ++i)
    {
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 15];
    }
    return hex;
}

// Hashes the bare bytes, without the tag and length of AddFile, so the result can be compared with
// the digests CopyHashing puts in a manifest. The empty string of a failed read matches none of
// them.
std::string HashFile(const std::string& path)
{
    Digest digest;
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in)
        return {};
    std::vector<char> buffer(1 << 16);
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), in)) > 0)
        digest.Add(buffer.data(), got);
    const bool ok = !std::ferror(in);
    std::fclose(in);
    return ok ? digest.Hex() : std::string();
}

// The given folder wins, then the variables in this order. A relative XDG_CACHE_HOME is passed
// over. An empty result makes Run work without a cache.
std::string Folder(const std::string& given)
{
    if (!given.empty())
        return given;
    const char* own = std::getenv("VELMORA_BUILD_CACHE");
    if (own && *own)
        return own;
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && *xdg == '/')
        return std::string(xdg) + "/velmora-build";
    const char* home = std::getenv("HOME");
    if (home && *home)
        return std::string(home) + "/.cache/velmora-build";
    return {};
}

// Replaces the root paths in a text by their names, so that the same step in another checkout gets
// the same key.
std::string Normalise(const std::string& text, const std::vector<std::pair<std::string, std::string>>& roots)
{
    std::vector<const std::pair<std::string, std::string>*> longestFirst;
    for (const auto& root : roots)
        if (!root.second.empty())
            longestFirst.push_back(&root);
    // With A=/w and B=/w/build, "/w/build/x" must become "B/x"; trying the shorter root first
    // would give "A/build/x".
    std::stable_sort(longestFirst.begin(), longestFirst.end(),
                     [](const auto* a, const auto* b) { return a->second.size() > b->second.size(); });
    std::string out;
    for (std::size_t i = 0; i < text.size();)
    {
        bool replaced = false;
        for (const auto* root : longestFirst)
        {
            const std::string& path = root->second;
            const std::size_t end = i + path.size();
            // A root matches only where its last name ends: "/w/a" is replaced in "/w/a/x" but not
            // in "/w/ab".
            if (text.compare(i, path.size(), path) == 0 && (end == text.size() || !NameCharacter(text[end])))
            {
                out += root->first;
                i = end;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            out += text[i++];
    }
    return out;
}

// Takes one option and its value and moves `i` past both. On false neither `i` nor the step has
// changed, so the caller can still look at the argument. A root is split at its first "=", so its
// path may contain more of them.
bool ParseOption(int argc, char** argv, int& i, Step& step)
{
    const std::string option = argv[i];
    if (i + 1 >= argc)
        return false;
    const std::string value = argv[i + 1];
    if (option == "--cache")
        step.cache = value;
    else if (option == "--root" && value.find('=') != std::string::npos)
        step.roots.emplace_back(value.substr(0, value.find('=')), value.substr(value.find('=') + 1));
    else if (option == "--tool")
        step.tools.push_back(value);
    else if (option == "--in")
        step.inputs.push_back(value);
    else if (option == "--in-folder")
        step.inputFolders.push_back(value);
    else if (option == "--out")
        step.outputs.push_back(value);
    else
        return false;
    i += 2;
    return true;
}

// Gives an empty string and a message when something cannot be read. The pieces go in as the step
// lists them, so reordering words, inputs or outputs gives another key.
std::string Key(const Step& step, std::string& error)
{
    Digest digest;
    digest.AddPiece('v', kFormat);
    for (const std::string& word : step.words)
        digest.AddPiece('w', Normalise(word, step.roots));
    // Only a tool's content counts, not its path, unlike the inputs below.
    for (const std::string& tool : step.tools)
        if (!digest.AddFile('t', tool))
        {
            error = "cannot read the tool identity " + tool;
            return {};
        }
    for (const std::string& input : step.inputs)
    {
        digest.AddPiece('i', Normalise(input, step.roots));
        if (!digest.AddFile('f', input))
        {
            error = "cannot read " + input;
            return {};
        }
    }
    // Takes the regular files directly in the folder, not those of its subfolders. Their names are
    // hashed too, so a renamed, added or removed file changes the key.
    for (const std::string& folder : step.inputFolders)
    {
        std::error_code ec;
        std::vector<fs::path> files;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec))
            if (entry.is_regular_file())
                files.push_back(entry.path());
        if (ec)
        {
            error = "cannot list " + folder;
            return {};
        }
        // A directory is listed in no set order; unsorted, the same files could give different
        // keys.
        std::sort(files.begin(), files.end());
        digest.AddPiece('d', Normalise(folder, step.roots));
        for (const fs::path& file : files)
        {
            digest.AddPiece('n', file.filename().string());
            if (!digest.AddFile('f', file.string()))
            {
                error = "cannot read " + file.string();
                return {};
            }
        }
    }
    for (const std::string& output : step.outputs)
        digest.AddPiece('o', Normalise(output, step.roots));
    return digest.Hex();
}

// True only when all outputs are in place with the entry's bytes. On false the step has to be
// made, and a damaged entry has been moved away where that was possible. Moving it matters:
// Store's rename cannot replace a folder with files in it and would take the damaged entry for
// another build's.
bool Fetch(const std::string& cache, const std::string& key, const std::vector<std::string>& outputs)
{
    const fs::path entry = EntryPath(cache, key);
    std::ifstream manifest(entry / "manifest");
    if (!manifest)
    {
        // Entries come whole, by a rename: one without its manifest has been damaged since.
        std::error_code ec;
        if (fs::exists(entry, ec))
            Evict(cache, entry);
        return false;
    }
    std::string format;
    std::getline(manifest, format);
    std::vector<std::pair<std::uint64_t, std::string>> expected;
    std::uint64_t size = 0;
    std::string hex;
    while (manifest >> size >> hex)
        expected.emplace_back(size, hex);
    if (format != kFormat || expected.size() != outputs.size())
    {
        Evict(cache, entry);
        return false;
    }
    // Each output is written beside itself ("" when it holds the entry's bytes already: left as it is,
    // so that what depends on it stays done).
    std::vector<std::string> written;
    bool damaged = false, good = true;
    for (std::size_t i = 0; i < outputs.size() && good; ++i)
    {
        std::error_code ec;
        // The size is compared first, as it spares reading a file that cannot match.
        if (fs::file_size(outputs[i], ec) == expected[i].first && !ec && HashFile(outputs[i]) == expected[i].second)
        {
            written.emplace_back();
            continue;
        }
        const fs::path parent = fs::path(outputs[i]).parent_path();
        if (!parent.empty())
            fs::create_directories(parent, ec);
        // In the output's own folder, so the rename below stays within one file system.
        const std::string temporary = outputs[i] + ".cached." + Unique();
        written.push_back(temporary);
        const Copied copied = CopyHashing((entry / std::to_string(i)).string(), temporary, size, hex);
        // Bytes that cannot be read or differ from the manifest condemn the entry. A failed write,
        // such as on a full disk, leaves it for the next build.
        damaged = copied == Copied::kReadFailed ||
                  (copied == Copied::kDone && (size != expected[i].first || hex != expected[i].second));
        good = copied == Copied::kDone && !damaged;
    }
    // Starts only once all copies have been checked, so a damaged third file leaves the first two
    // outputs as they were. With the second of three already right, `written` holds a name, "" and
    // a name.
    for (std::size_t i = 0; i < written.size() && good; ++i)
        good = written[i].empty() || std::rename(written[i].c_str(), outputs[i].c_str()) == 0;
    // Names already renamed no longer exist, so removing them does nothing.
    if (!good)
        for (const std::string& temporary : written)
            if (!temporary.empty())
                std::remove(temporary.c_str());
    if (damaged)
        Evict(cache, entry);
    return good;
}

// Builds the entry in a folder of its own and shows it to readers by a single rename. True also
// when another build's entry is already there.
bool Store(const std::string& cache, const std::string& key, const std::vector<std::string>& outputs,
           std::string& error)
{
    std::error_code ec;
    fs::create_directories(TemporaryFolder(cache), ec);
    // mkdtemp writes the real name over the X's in place, so `pattern` holds the folder's path
    // afterwards.
    std::string pattern = (TemporaryFolder(cache) / (key + ".XXXXXX")).string();
    if (ec || !::mkdtemp(pattern.data()))
    {
        error = "cannot write in " + TemporaryFolder(cache).string();
        return false;
    }
    const fs::path folder = pattern;
    std::ostringstream manifest;
    manifest << kFormat << "\n";
    bool ok = true;
    for (std::size_t i = 0; i < outputs.size() && ok; ++i)
    {
        std::uint64_t size = 0;
        std::string hex;
        // The output's index is its file name, and Fetch looks it up by the same index; the
        // outputs' own names are not stored.
        ok = CopyHashing(outputs[i], (folder / std::to_string(i)).string(), size, hex) == Copied::kDone;
        manifest << size << " " << hex << "\n";
        if (!ok)
            error = "cannot copy " + outputs[i] + " into " + folder.string();
    }
    if (ok)
    {
        std::ofstream file(folder / "manifest", std::ios::binary);
        file << manifest.str();
        // Closed before the check, so that an error in flushing shows in the stream's state.
        file.close();
        ok = static_cast<bool>(file);
        if (!ok)
            error = "cannot write " + (folder / "manifest").string();
    }
    const fs::path entry = EntryPath(cache, key);
    if (ok)
    {
        fs::create_directories(entry.parent_path(), ec);
        if (std::rename(folder.c_str(), entry.c_str()) == 0)
            return true;
        // Another build stored the same key first: its entry stays, ours goes.
        ok = errno == EEXIST || errno == ENOTEMPTY;
        if (!ok)
            error = "cannot rename " + folder.string() + " to " + entry.string() + ": " + std::strerror(errno);
    }
    // Reached after a failure or when another build came first; our own folder is removed in both
    // cases.
    fs::remove_all(folder, ec);
    return ok;
}

// Gives 0 when the outputs are there, from the cache or freshly made, the step's own status when
// it fails, and 1 when the key cannot be computed or an output is missing.
int Run(const Step& step, const char* program, const std::function<int()>& make)
{
    const std::string cache = Folder(step.cache);
    std::string key;
    if (!cache.empty())
    {
        std::string error;
        // Taken before the step runs, so the key stands for the inputs as they were at the start.
        // An unreadable input ends the run here, without making the step.
        key = Key(step, error);
        if (key.empty())
        {
            std::fprintf(stderr, "%s: %s\n", program, error.c_str());
            return 1;
        }
        if (Fetch(cache, key, step.outputs))
            return 0;
    }
    for (const std::string& output : step.outputs)
    {
        std::error_code ec;
        const fs::path parent = fs::path(output).parent_path();
        if (!parent.empty())
            fs::create_directories(parent, ec);
    }
    const int status = make();
    if (status != 0)
        return status;
    // Checked with or without a cache, and before Store, so an incomplete result is not saved.
    for (const std::string& output : step.outputs)
    {
        std::error_code ec;
        if (!fs::is_regular_file(output, ec))
        {
            std::fprintf(stderr, "%s: the step did not make %s\n", program, output.c_str());
            return 1;
        }
    }
    // The outputs are made by now, so a cache that cannot be written costs a warning and not the
    // build.
    std::string error;
    if (!key.empty() && !Store(cache, key, step.outputs, error))
        std::fprintf(stderr, "%s: warning: not cached: %s\n", program, error.c_str());
    return 0;
}

// Runs a program and waits for it, giving its exit status, 127 when it cannot be started or waited
// for, or 128 plus the signal that ended it: signal 9 gives 137. Its standard output is appended
// to `out` when given, and is otherwise the caller's own.
int Spawn(const std::vector<std::string>& argv, std::string* out, bool quiet)
{
    if (argv.empty())
        return 127;
    std::vector<char*> args;
    // These point into `argv`, which outlives the call; the cast only meets the signature of
    // posix_spawnp.
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    int pipeEnds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (out)
    {
        // Close-on-exec keeps the pipe's own ends out of the child; the copy made by dup2 as its
        // standard output stays open.
        if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        {
            posix_spawn_file_actions_destroy(&actions);
            return 127;
        }
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    }
    if (quiet)
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int started = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Our write end has to be closed first, or the reads would never meet the end of the output.
    // The pipe is emptied before the wait below: a child blocked on a full pipe would never exit.
    if (out)
    {
        ::close(pipeEnds[1]);
        char buffer[4096];
        ssize_t got = 0;
        while (started == 0 && ((got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)))
            if (got > 0)
                out->append(buffer, static_cast<std::size_t>(got));
        ::close(pipeEnds[0]);
    }
    // posix_spawnp returns the error number itself, so the message is made from `started` and not
    // from errno.
    if (started != 0)
    {
        std::fprintf(stderr, "cannot start %s: %s\n", argv[0].c_str(), std::strerror(started));
        return 127;
    }
    int status = 0;
    // A signal may interrupt the wait; trying again keeps the child's status from being lost.
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return 127;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 127;
}
}  // namespace assetcache

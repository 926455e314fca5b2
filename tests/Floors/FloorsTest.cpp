// The build's floors, read from the source tree itself: Platform and the engine at the bottom, the
// game above them, the application root (App) on top. A file includes nothing that stands on a
// floor above its own, and a library links no library of a floor above its own. Headers are
// included by their name alone (each folder is an include path), so a name is looked up where it
// lives under SourceCode.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSource = fs::path(VELMORA_SOURCE_DIR) / "SourceCode";

enum class Floor { Platform, Engine, Game, App, Main };

const char* Name(Floor floor)
{
    switch (floor) {
    case Floor::Platform: return "Platform";
    case Floor::Engine: return "Engine";
    case Floor::Game: return "Game";
    case Floor::App: return "App";
    case Floor::Main: return "main";
    }
    return "?";
}

// A folder's floor by the first folder under SourceCode; main.cpp stands above all.
Floor FloorOf(const fs::path& folder)
{
    const fs::path relative = folder.lexically_relative(kSource);
    const std::string top = relative.empty() || relative == "." ? "" : relative.begin()->string();
    if (top == "Platform")
        return Floor::Platform;
    if (top == "Engine")
        return Floor::Engine;
    if (top == "Game")
        return Floor::Game;
    if (top == "App")
        return Floor::App;
    return Floor::Main;
}

// What a floor must not reach: the engine and the platform know nothing of the game or the root,
// and the game nothing of the root. (The platform and the engine call each other.)
bool Forbidden(Floor from, Floor to)
{
    switch (from) {
    case Floor::Platform:
    case Floor::Engine: return to == Floor::Game || to == Floor::App;
    case Floor::Game: return to == Floor::App;
    default: return false;
    }
}

std::string Relative(const fs::path& path)
{
    return path.lexically_relative(kSource.parent_path()).generic_string();
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Include
{
    fs::path file;
    int line = 0;
    std::string name;  // as written between the quotes
};

struct Library
{
    std::string name;
    fs::path folder;
    std::vector<std::string> deps;
};

// Every source file, header and library under SourceCode.
struct Tree
{
    Tree()
    {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kSource)) {
            if (!entry.is_regular_file())
                continue;
            const fs::path& path = entry.path();
            const std::string extension = path.extension().string();
            if (extension == ".h")
                headers[path.filename().string()].push_back(path.parent_path());
            if (extension == ".h" || extension == ".cpp" || extension == ".c")
                ReadIncludes(path);
            else if (path.filename() == "CMakeLists.txt")
                ReadLibrary(path);
        }
    }

    void ReadIncludes(const fs::path& path)
    {
        std::istringstream text(ReadAll(path));
        int number = 0;
        for (std::string line; std::getline(text, line);) {
            ++number;
            const size_t hash = line.find_first_not_of(" \t");
            if (hash == std::string::npos || line[hash] != '#')
                continue;
            const size_t word = line.find_first_not_of(" \t", hash + 1);
            if (word == std::string::npos || line.compare(word, 7, "include") != 0)
                continue;
            const size_t open = line.find('"', word + 7);
            const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
            if (close != std::string::npos)
                includes.push_back({path, number, line.substr(open + 1, close - open - 1)});
        }
    }

    // velmora_library(<name> [DEPS <targets...>]), comments left out and generator expressions
    // that name a target taken as that target.
    void ReadLibrary(const fs::path& path)
    {
        std::istringstream text(ReadAll(path));
        std::string code;
        for (std::string line; std::getline(text, line);)
            code += line.substr(0, line.find('#')) + "\n";
        const size_t call = code.find("velmora_library(");
        if (call == std::string::npos)
            return;
        const size_t start = call + std::string("velmora_library(").size();
        std::istringstream words(code.substr(start, code.find(')', start) - start));
        Library library{"", path.parent_path(), {}};
        words >> library.name;
        const std::string prefix = "$<TARGET_NAME_IF_EXISTS:";
        for (std::string word; words >> word;) {
            if (word == "DEPS")
                continue;
            if (word.rfind(prefix, 0) == 0 && word.back() == '>')
                word = word.substr(prefix.size(), word.size() - prefix.size() - 1);
            library.deps.push_back(word);
        }
        libraries[library.name] = library;
    }

    std::map<std::string, std::vector<fs::path>> headers;  // by name, the folders holding one
    std::vector<Include> includes;
    std::map<std::string, Library> libraries;
};

const Tree& SourceTree()
{
    static const Tree tree;
    return tree;
}

TEST(Floors, TheTreeHoldsEveryFloor)
{
    const Tree& tree = SourceTree();
    std::set<Floor> files, libraries;
    for (const Include& include : tree.includes)
        files.insert(FloorOf(include.file.parent_path()));
    for (const auto& [name, library] : tree.libraries)
        libraries.insert(FloorOf(library.folder));
    for (Floor floor : {Floor::Platform, Floor::Engine, Floor::Game, Floor::App}) {
        EXPECT_TRUE(files.count(floor)) << "no file on the floor " << Name(floor) << " includes anything";
        EXPECT_TRUE(libraries.count(floor)) << "no library on the floor " << Name(floor);
    }
}

TEST(Floors, AHeaderNameLivesInOneFolder)
{
    for (const auto& [name, folders] : SourceTree().headers) {
        std::string where;
        for (const fs::path& folder : folders)
            where += " " + Relative(folder);
        EXPECT_EQ(folders.size(), 1u) << name << " lives in" << where;
    }
}

TEST(Floors, NoFileIncludesAHeaderOfAFloorAboveIt)
{
    const Tree& tree = SourceTree();
    std::vector<std::string> wrong;
    for (const Include& include : tree.includes) {
        const auto found = tree.headers.find(fs::path(include.name).filename().string());
        if (found == tree.headers.end())
            continue;  // a system or generated header
        const Floor from = FloorOf(include.file.parent_path());
        for (const fs::path& folder : found->second)
            if (Forbidden(from, FloorOf(folder)))
                wrong.push_back(Relative(include.file) + ":" + std::to_string(include.line) + " (" + Name(from) +
                                ") includes " + include.name + " of " + Relative(folder));
    }
    std::string list;
    for (const std::string& line : wrong)
        list += "\n  " + line;
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " include lines reach a floor above their own:" << list;
}

TEST(Floors, NoLibraryLinksALibraryOfAFloorAboveIt)
{
    const Tree& tree = SourceTree();
    std::vector<std::string> wrong;
    for (const auto& [name, library] : tree.libraries) {
        const Floor from = FloorOf(library.folder);
        for (const std::string& dep : library.deps) {
            const auto target = tree.libraries.find(dep);
            if (target != tree.libraries.end() && Forbidden(from, FloorOf(target->second.folder)))
                wrong.push_back(name + " (" + Relative(library.folder) + ") links " + dep + " (" +
                                Relative(target->second.folder) + ")");
        }
    }
    std::string list;
    for (const std::string& line : wrong)
        list += "\n  " + line;
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " libraries link a floor above their own:" << list;
}

}  // namespace

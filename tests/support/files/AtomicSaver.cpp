// Saves a file again and again with the bytes it holds, through the atomic file, until it is
// killed: the process a test ends with SIGKILL in the middle of a save.
//
//   atomic_saver PATH

#include "QNAtomicFile.h"

#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    std::ifstream file(argv[1], std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (!file)
        return 1;
    while (_QNAtomicFile::WriteWhole(argv[1], bytes.data(), bytes.size())) {
    }
    return 1;
}

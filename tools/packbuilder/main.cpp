/*
 * Turns the command line into one Options value, checks it, and hands it to Build, which does the
 * packing. Exit status is 0 on success, 1 when Build fails and 2 for a bad command line.
 */
#include "PackBuilder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
int Usage()
{
    std::fprintf(stderr,
                 "usage: packbuilder --version N --mirror DIR [--assets DIR] [--suffix S]... [--zip-only | --zipped]\n"
                 "                   name=folder...\n"
                 "  Zips every folder as the pack <name> into DIR/vN/, writes the pack lists there (and, with\n"
                 "  --assets, copies the files and the lists into the packaged assets) and DIR/version_<n>.txt.\n"
                 "  Without --suffix, lists are written for every device class. --zip-only writes the zips alone;\n"
                 "  --zipped takes the zips a --zip-only run left in DIR/vN/ and writes the rest.\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    packbuilder::Options options;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // An option that needs a value but comes last matches no branch below, so it ends in
        // Usage().
        const bool hasValue = i + 1 < argc;
        // A pack argument splits at its first "=", so "ui=art/a=b" gives the name "ui" and the
        // folder "art/a=b".
        if (arg == "--version" && hasValue)
            options.version = std::atoi(argv[++i]);
        else if (arg == "--mirror" && hasValue)
            options.mirror = argv[++i];
        else if (arg == "--assets" && hasValue)
            options.assets = argv[++i];
        else if (arg == "--suffix" && hasValue)
            options.suffixes.push_back(argv[++i]);
        else if (arg == "--zip-only")
            options.zipOnly = true;
        else if (arg == "--zipped")
            options.zipped = true;
        else if (arg.find('=') != std::string::npos && arg[0] != '-')
            options.packs.emplace_back(arg.substr(0, arg.find('=')), arg.substr(arg.find('=') + 1));
        else
            return Usage();
    }
    // atoi yields 0 for text without a leading number, so "--version abc" is rejected here too.
    if (options.mirror.empty() || options.version < 1 || options.packs.empty() || (options.zipOnly && options.zipped))
        return Usage();
    // Filled in after parsing, because any --suffix replaces the full set instead of adding to it.
    if (options.suffixes.empty())
        options.suffixes = packbuilder::AllDeviceSuffixes();
    std::vector<packbuilder::Pack> packs;
    std::string error;
    if (!packbuilder::Build(options, packs, error))
    {
        std::fprintf(stderr, "packbuilder: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// Rewrites PNG files in place with unfiltered rows (PngRepack.h): velmora_pngrepack FILE...
#include "PngRepack.h"

int main(int argc, char** argv)
{
    bool ok = true;
    for (int i = 1; i < argc; ++i)
        ok = pngrepack::Rewrite(argv[i]) != pngrepack::Result::kFailed && ok;
    return ok ? 0 : 1;
}

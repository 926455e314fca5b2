#include <cstdio>

int main()
{
    std::fprintf(stderr, "velmora: the drawing view is not built yet; nothing to show.\n");
    return 1;
}

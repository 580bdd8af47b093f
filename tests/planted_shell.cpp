// A stand-in for cmd.exe, planted in the tool's folder by a case under Wine:
// it only says that it ran, which the real command processor never says.

#include <cstdio>

int main()
{
    std::fputs("a planted cmd.exe ran\n", stdout);
    return 0;
}

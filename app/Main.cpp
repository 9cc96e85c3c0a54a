// vorn-demo's entry point: the Windows GUI entry on Windows, main elsewhere; both run DemoMain
// with the program's own module as the instance.
#include "app/Entry.h"

#ifdef _WIN32
#include <cstdlib>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    return DemoMain(instance, __argc, __argv);
}
#else
int main(int argc, char** argv) {
    return DemoMain(GetModuleHandleA(nullptr), argc, argv);
}
#endif

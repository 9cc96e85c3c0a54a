// vorn-demo's entry point: the Windows GUI entry on Windows, main elsewhere; both run ViewerMain
// with the program's own module as the instance.
#include "viewer/ViewerEntry.h"

#ifdef _WIN32
#include <cstdlib>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    return ViewerMain(instance, __argc, __argv);
}
#else
int main(int argc, char** argv) {
    return ViewerMain(GetModuleHandleA(nullptr), argc, argv);
}
#endif

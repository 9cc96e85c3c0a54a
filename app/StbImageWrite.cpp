// stb_image_write's implementation, alone in a file so that the warnings switched off for it
// (app/CMakeLists.txt) are its own: every file of ours is compiled with warnings on. Nothing else
// belongs here; app/Screenshot.cpp includes the header for the declarations.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

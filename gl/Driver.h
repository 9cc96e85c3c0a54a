// OpenGL driver loading: the driver library chosen by driver index, the binding of the core part
// of the entry-point table (OpenGL 1.1, WGL, pixel format and swap), the driver names, and two
// probes (accelerated pixel format, Glide board) that touch neither the binding state nor the
// table. It does not create contexts (gl/Context.h) or detect extensions (gl/Extensions.h).
#pragma once

#include "gl/EntryPoints.h"

#include <cstdint>

// Binding state, process-wide, zero at start.
extern HMODULE driverModule; // the loaded driver library, or null
extern int32_t driverLoaded; // 1 once the table is bound; cleared by FreeGLDriver
extern int32_t driverIndex;  // driver index of the last successful load; 0 before any

// Loads the driver library of the index (0 to 3) and binds the table; 1 when bound (or already
// bound, whatever index is asked for), 0 when the library does not load, when GDI32 is not
// loaded (index 0; the table is then left partly bound) or for an index outside 0 to 3. A missing
// function shows one "ERROR" box, leaves its slot null and does not fail the load.
int32_t LoadGLDriver(int32_t index);
// Releases the driver library; does nothing unless loaded. The table keeps its stale values and
// must not be called until the next load.
void FreeGLDriver();
// GetProcAddress of name in module; on failure shows the "ERROR" box and returns null.
FARPROC BindEntryPoint(HMODULE module, const char* name);

const char* GetGLDriverName(int32_t index); // the display name; "" for an index outside 0 to 3
const char* GetCurrentGLDriverName();       // GetGLDriverName(driverIndex)
int32_t     GetGLDriverIndex();             // driverIndex

// 1 when the library's own pixel-format functions offer the screen an accelerated format (the
// driver's own, or generic accelerated); 0 otherwise, also when the library does not load.
int32_t IsAcceleratedDriver(const char* libraryFile);
// 1 when "glide2x.dll" loads and reports at least one board.
int32_t HasGlideBoard();

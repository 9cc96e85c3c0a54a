// The OpenGL 1.1 scalar types, written from the published table of GL types.
// It declares no functions and no constants (gl/EntryPoints.h and gl/gen/GLEnums.h do).
#pragma once

#include "platform/win32_subset.h"

typedef unsigned int   GLenum;
typedef unsigned char  GLboolean;
typedef unsigned int   GLbitfield;
typedef void           GLvoid;
typedef signed char    GLbyte;
typedef short          GLshort;
typedef int            GLint;
typedef unsigned char  GLubyte;
typedef unsigned short GLushort;
typedef unsigned int   GLuint;
typedef int            GLsizei;
typedef float          GLfloat;
typedef float          GLclampf;
typedef double         GLdouble;
typedef double         GLclampd;

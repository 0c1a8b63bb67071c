// Shader programs from GLSL ES source. The GL context must be current.
#pragma once

#include <GLES3/gl3.h>

namespace engine {

// Compiles and links a vertex and a fragment shader. Throws std::runtime_error with the driver's
// log when either fails to compile or the program fails to link.
GLuint BuildProgram(const char* vertexSource, const char* fragmentSource);

}  // namespace engine

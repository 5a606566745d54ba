# Turns the renderer's GLSL files into one C++ header of string constants, so the program
# carries its shaders and needs no file at run time. A line `#include "NAME.glsl"` is
# replaced by that file of the same folder (one level: an included file includes nothing).
# The version and precision lines are not in the files: the renderer puts the dialect's
# own before each body when it compiles.
#
#   cmake -DDIR=shader_folder -DOUT=header -P embed_shaders.cmake
file(GLOB files RELATIVE "${DIR}" "${DIR}/*.glsl")
list(SORT files)
set(body "// Made by cmake/embed_shaders.cmake from ${DIR}: edit the .glsl files, not this.\n")
string(APPEND body "#pragma once\n#include <string_view>\n\nnamespace eng::embedded {\n\n")
string(APPEND body "struct ShaderFile {\n  std::string_view name, text;\n};\n\n")
string(APPEND body "inline constexpr ShaderFile kShaderFiles[] = {\n")
foreach(f IN LISTS files)
  file(READ "${DIR}/${f}" text)
  string(REGEX MATCHALL "#include \"[^\"]+\"" includes "${text}")
  foreach(inc IN LISTS includes)
    string(REGEX REPLACE "#include \"([^\"]+)\"" "\\1" name "${inc}")
    if(NOT EXISTS "${DIR}/${name}")
      message(FATAL_ERROR "${f}: includes ${name}, which is not in ${DIR}")
    endif()
    file(READ "${DIR}/${name}" part)
    string(REPLACE "${inc}\n" "${part}" text "${text}")
  endforeach()
  if(text MATCHES "\\)glsl\"")
    message(FATAL_ERROR "${f}: holds the text that ends the raw string, )glsl\"")
  endif()
  string(REGEX REPLACE "\\.glsl$" "" name "${f}")
  string(APPEND body "    {\"${name}\", R\"glsl(${text})glsl\"},\n")
endforeach()
string(APPEND body "};\n\n}  // namespace eng::embedded\n")
# Written only when it changed, so an unchanged set of shaders rebuilds nothing.
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
  if(old STREQUAL body)
    return()
  endif()
endif()
file(WRITE "${OUT}" "${body}")

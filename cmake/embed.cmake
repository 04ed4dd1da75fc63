# vavava_embed(TARGET NAME FILE): compiles FILE into TARGET as the resource
# NAME, registered before main() runs (host::FindEmbeddedResource finds it).
function(vavava_embed target name file)
  get_filename_component(path "${file}" ABSOLUTE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
  file(READ "${path}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(MAKE_C_IDENTIFIER "${name}" id)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/resource_${id}.cpp")
  file(CONFIGURE OUTPUT "${out}" @ONLY CONTENT [=[
// Generated from @path@; do not edit.
#include "vcl/resources.h"

namespace {
const unsigned char data[] = {@bytes@};
const bool registered = (host::RegisterResource("@name@", data), true);
} // namespace
]=])
  target_sources(${target} PRIVATE "${out}")
endfunction()

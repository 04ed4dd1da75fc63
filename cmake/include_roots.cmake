# vavava_include_root(TARGET PREFIX [FOLDER]): TARGET's headers are included as
# "PREFIX/name.h", from FOLDER (by default the current source folder's
# PREFIX subfolder). Each library gets an include root of its own in the
# build tree that holds only a link named PREFIX to its folder, never the
# source root, so a target sees the headers of the libraries it links and
# no others.
function(vavava_include_root target prefix)
  if(ARGC GREATER 2)
    set(folder "${ARGV2}")
  else()
    set(folder "${CMAKE_CURRENT_SOURCE_DIR}/${prefix}")
  endif()
  set(root "${PROJECT_BINARY_DIR}/include-roots/${prefix}")
  file(MAKE_DIRECTORY "${root}")
  file(CREATE_LINK "${folder}" "${root}/${prefix}" SYMBOLIC)
  target_include_directories(${target} PUBLIC "$<BUILD_INTERFACE:${root}>")
endfunction()

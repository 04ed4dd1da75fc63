# vavava_room(TARGET ROOM): TARGET's headers are included as "ROOM/name.h".
# Each room gets an include folder of its own that holds only that room, so a
# library sees the headers of the libraries it links and no others.
function(vavava_room target room)
  set(root "${PROJECT_BINARY_DIR}/rooms/${room}")
  file(MAKE_DIRECTORY "${root}")
  file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}/${room}" "${root}/${room}" SYMBOLIC)
  target_include_directories(${target} PUBLIC "$<BUILD_INTERFACE:${root}>")
endfunction()

# vavava_install_program(TARGET): installs the program TARGET in the bindir.
# A stripped install (`cmake --install --strip`, and so the package) then
# also drops the .comment and .note sections, as dh_strip does: CMake's
# strip keeps them, and they hold only the toolchain's version strings.
function(vavava_install_program target)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(NOT CMAKE_STRIP)
    return()
  endif()
  if(IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}")
    set(path "${CMAKE_INSTALL_BINDIR}")
  else()
    # The prefix is the one of the install, which --prefix may change.
    set(path "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}")
  endif()
  set(path "\$ENV{DESTDIR}${path}/$<TARGET_FILE_NAME:${target}>")
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(
        COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note \"${path}\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endfunction()

# The Windows packages, made by every Windows build beside its tests: a zip
# that runs from any folder it is unpacked to, and a per-user installer made
# with NSIS from res/vavava.nsi.in. Both are named after the project's
# version and the architecture, as Windows users know them.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(VAVAVA_WINDOWS_ARCH win64)
else()
  set(VAVAVA_WINDOWS_ARCH win32)
endif()
set(VAVAVA_PACKAGE_NAME vavava-${PROJECT_VERSION}-${VAVAVA_WINDOWS_ARCH})
set(VAVAVA_PACKAGE_STAGE ${PROJECT_BINARY_DIR}/package)
set(VAVAVA_PACKAGE_ZIP ${PROJECT_BINARY_DIR}/${VAVAVA_PACKAGE_NAME}.zip)
set(VAVAVA_INSTALLER ${PROJECT_BINARY_DIR}/${VAVAVA_PACKAGE_NAME}-setup.exe)
find_program(VAVAVA_MAKENSIS makensis REQUIRED)

file(MAKE_DIRECTORY ${VAVAVA_PACKAGE_STAGE})
# The texts with Windows' line ends, which Notepad before Windows 10 needs to
# show them as lines. Read again whenever either changes.
foreach(text README.md LICENSE)
  get_filename_component(name ${text} NAME_WE)
  file(READ ${PROJECT_SOURCE_DIR}/${text} content)
  string(REPLACE "\n" "\r\n" content "${content}")
  # Written only when it changed, so that a configure run alone rebuilds no package.
  file(WRITE ${PROJECT_BINARY_DIR}/CMakeFiles/${name}.txt "${content}")
  file(COPY_FILE ${PROJECT_BINARY_DIR}/CMakeFiles/${name}.txt ${VAVAVA_PACKAGE_STAGE}/${name}.txt
    ONLY_IF_DIFFERENT)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${text})
endforeach()

# The program as users get it: without its symbols, which are most of its size.
add_custom_command(OUTPUT ${VAVAVA_PACKAGE_STAGE}/vavava.exe
  COMMAND ${CMAKE_STRIP} -o ${VAVAVA_PACKAGE_STAGE}/vavava.exe $<TARGET_FILE:vavava>
  DEPENDS vavava VERBATIM)
set(staged ${VAVAVA_PACKAGE_STAGE}/vavava.exe ${VAVAVA_PACKAGE_STAGE}/README.txt
  ${VAVAVA_PACKAGE_STAGE}/LICENSE.txt)

add_custom_command(OUTPUT ${VAVAVA_PACKAGE_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${VAVAVA_PACKAGE_ZIP}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${VAVAVA_PACKAGE_ZIP} --format=zip
          vavava.exe README.txt LICENSE.txt
  WORKING_DIRECTORY ${VAVAVA_PACKAGE_STAGE}
  DEPENDS ${staged} VERBATIM)

configure_file(${PROJECT_SOURCE_DIR}/res/vavava.nsi.in ${PROJECT_BINARY_DIR}/res/vavava.nsi @ONLY)
# Warnings are errors: they name what the installer would do wrong.
add_custom_command(OUTPUT ${VAVAVA_INSTALLER}
  COMMAND ${VAVAVA_MAKENSIS} -V2 -WX ${PROJECT_BINARY_DIR}/res/vavava.nsi
  DEPENDS ${staged} ${PROJECT_BINARY_DIR}/res/vavava.nsi ${PROJECT_SOURCE_DIR}/res/vavava.ico VERBATIM)

add_custom_target(vavava_packages ALL DEPENDS ${VAVAVA_PACKAGE_ZIP} ${VAVAVA_INSTALLER})

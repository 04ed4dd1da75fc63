# A Debian package of what `cmake --install` puts in place, made in a build
# folder with `cpack -G DEB`. Included last, so that every target is known.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vavava)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${VAVAVA_DEBIAN_REVISION})
set(CPACK_PACKAGE_VENDOR "vavaVA developers")
set(CPACK_PACKAGE_CONTACT "vavaVA developers <vavava@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

# Debian wants the synopsis lower-case and without a full stop, and the long
# text in lines of under 80 characters (CPack indents them, not wraps them).
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer for the picture pairs of an old game")
set(description
  "vavaVA is a small, fast viewer for the pictures an old game keeps as two"
  "headerless files with one base name: a pixel file (.cg) of 176 x 80"
  "palette indices and a colour file (.cl) holding the palette. A pair opens"
  "from the command line, through the File menu, or by a drop on the window."
  "The viewer never writes a file and stores no settings.")
if(TARGET cgcl)
  list(APPEND description ""
    "The cgcl command converts pairs to and from PNG, tells why a pair cannot"
    "be shown, and makes the thumbnails that file managers show for .cg files.")
endif()
list(JOIN description "\n" CPACK_PACKAGE_DESCRIPTION)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies come from the libraries the binaries link, through dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's Wayland plugin, so that the viewer is a native client where the desktop is one;
# a Japanese font, for the names the gallery shows under its tiles.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, fonts-ipafont-gothic | fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Stripped as dh_strip strips (vavava_install_program).
set(CPACK_STRIP_FILES ON)
# Folders the installation creates get 0755 whatever the packager's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

include(CPack)

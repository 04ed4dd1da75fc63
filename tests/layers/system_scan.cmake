# Fails when a source under one of FOLDERS (a list, relative to ROOT) reaches
# the operating system itself: its headers, or the calls and types that
# only a system's own files should use. The run-time part's posix/ and
# win32/ files stand between the viewer and the system; EXCEPT names such
# folders, whose files are left out.
#   cmake -DROOT=... -DFOLDERS=app;image [-DEXCEPT=posix;win32] [-DHEADERS=...]
#         -P system_scan.cmake
cmake_minimum_required(VERSION 3.20)
# HEADERS, when given, narrows the scan to the inclusion of those headers
# (a regular expression), as for a folder that may reach the system but
# not for one thing that has its place in the run-time part.
set(word_before "(^|[^A-Za-z0-9_])")
if(DEFINED HEADERS)
  set(patterns "#[ \t]*include[ \t]*[<\"](${HEADERS})[>\"]")
else()
  set(headers "dirent\\.h|unistd\\.h|fcntl\\.h|iconv\\.h|langinfo\\.h|sys/[^>\"]*")
  set(patterns
    "#[ \t]*include[ \t]*[<\"](${headers})[>\"]"
    "${word_before}(clock_gettime|stat|lstat|fstat|access)[ \t]*\\("
    "${word_before}(timespec|struct[ \t]+stat)([^A-Za-z0-9_]|$)"
  )
endif()
set(found "")
foreach(folder IN LISTS FOLDERS)
  file(GLOB_RECURSE sources "${ROOT}/${folder}/*.cpp" "${ROOT}/${folder}/*.h")
  foreach(source IN LISTS sources)
    set(left_out FALSE)
    foreach(except IN LISTS EXCEPT)
      if(source MATCHES "/${except}/")
        set(left_out TRUE)
      endif()
    endforeach()
    if(left_out)
      continue()
    endif()
    # One list element a line: the characters that lists treat as their
    # own stand aside first.
    file(READ "${source}" text)
    string(REPLACE ";" "<semicolon>" text "${text}")
    string(REPLACE "[" "<open>" text "${text}")
    string(REPLACE "]" "<close>" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    set(number 0)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      # What a comment says is no call.
      string(REGEX REPLACE "//.*$" "" code "${line}")
      foreach(pattern IN LISTS patterns)
        if(code MATCHES "${pattern}")
          file(RELATIVE_PATH name "${ROOT}" "${source}")
          string(STRIP "${line}" shown)
          list(APPEND found "${name}:${number}: ${shown}")
          break()
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n  " lines)
  string(REPLACE "<semicolon>" ";" lines "${lines}")
  string(REPLACE "<open>" "[" lines "${lines}")
  string(REPLACE "<close>" "]" lines "${lines}")
  message(FATAL_ERROR "the operating system reached past the run-time part:\n  ${lines}")
endif()

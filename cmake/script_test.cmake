# vavava_script_test(NAME name SCRIPT file [ARGS arg...] TIMEOUT seconds
#                    [SKIP_RETURN_CODE code] [NO_LSAN_SUPPRESSIONS]
#                    [NEEDS condition...] [WHY text])
#
# A test, labelled e2e, that runs a bash script of the calling folder with
# ARGS. LeakSanitizer reads the tests' suppressions unless told not to. NEEDS
# is an if() condition: where it is false the test is not added, and WHY says
# so on a status line, or fails configuring when VAVAVA_REQUIRE_E2E is set.
option(VAVAVA_REQUIRE_E2E "Fail to configure when the end-to-end test cannot be added" OFF)
find_program(VAVAVA_BASH bash)

function(vavava_script_test)
  cmake_parse_arguments(PARSE_ARGV 0 arg "NO_LSAN_SUPPRESSIONS"
    "NAME;SCRIPT;TIMEOUT;SKIP_RETURN_CODE;WHY" "ARGS;NEEDS")
  if(arg_UNPARSED_ARGUMENTS OR NOT arg_NAME OR NOT arg_SCRIPT OR NOT arg_TIMEOUT)
    message(FATAL_ERROR "vavava_script_test needs NAME, SCRIPT and TIMEOUT, and takes no "
                        "unnamed arguments: ${ARGV}")
  endif()
  if(DEFINED arg_NEEDS)
    if(NOT DEFINED arg_WHY)
      message(FATAL_ERROR "vavava_script_test(${arg_NAME}): NEEDS without WHY")
    endif()
    if(NOT (${arg_NEEDS}))
      set(why "${arg_NAME} not added: ${arg_WHY}")
      if(VAVAVA_REQUIRE_E2E)
        message(FATAL_ERROR "${why}")
      endif()
      message(STATUS "${why}")
      return()
    endif()
  endif()

  get_filename_component(script "${arg_SCRIPT}" ABSOLUTE)
  add_test(NAME ${arg_NAME} COMMAND ${VAVAVA_BASH} ${script} ${arg_ARGS})
  set(properties TIMEOUT ${arg_TIMEOUT} LABELS e2e)
  if(DEFINED arg_SKIP_RETURN_CODE)
    list(APPEND properties SKIP_RETURN_CODE ${arg_SKIP_RETURN_CODE})
  endif()
  if(NOT arg_NO_LSAN_SUPPRESSIONS)
    list(APPEND properties
      ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp")
  endif()
  set_tests_properties(${arg_NAME} PROPERTIES ${properties})
endfunction()

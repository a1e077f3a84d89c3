# marnivo_sound_server_fixture(<fixture> DIR <dir> [START_ARGS <arg>...]
#                              [CLIENT_ENV] [RESOURCE_LOCK <lock>] [LABELS <label>...])
#
# A private sound server as a CTest fixture: the tests <fixture>_start
# (scripts/sound-server start <START_ARGS>) and <fixture>_stop (stop), the
# fixture's setup and cleanup, both run with MARNIVO_SOUND_DIR=<dir>. With
# CLIENT_ENV they also get the server's client variables PULSE_SERVER and
# PULSE_COOKIE. RESOURCE_LOCK and LABELS are set on both when given. A test
# uses the server with FIXTURES_REQUIRED <fixture> and MARNIVO_SOUND_DIR=<dir>.
function(marnivo_sound_server_fixture fixture)
  cmake_parse_arguments(PARSE_ARGV 1 _arg "CLIENT_ENV" "DIR;RESOURCE_LOCK" "START_ARGS;LABELS")
  if(NOT _arg_DIR)
    message(FATAL_ERROR "marnivo_sound_server_fixture(${fixture}): DIR is required")
  endif()
  set(_env "MARNIVO_SOUND_DIR=${_arg_DIR}")
  if(_arg_CLIENT_ENV)
    list(APPEND _env "PULSE_SERVER=unix:${_arg_DIR}/pulse/native" "PULSE_COOKIE=${_arg_DIR}/pulse/cookie")
  endif()
  set(_script ${PROJECT_SOURCE_DIR}/scripts/sound-server)
  add_test(NAME ${fixture}_start COMMAND ${_script} start ${_arg_START_ARGS})
  add_test(NAME ${fixture}_stop COMMAND ${_script} stop)
  set_tests_properties(${fixture}_start PROPERTIES FIXTURES_SETUP ${fixture})
  set_tests_properties(${fixture}_stop PROPERTIES FIXTURES_CLEANUP ${fixture})
  foreach(_test ${fixture}_start ${fixture}_stop)
    set_property(TEST ${_test} PROPERTY ENVIRONMENT ${_env})
    if(_arg_RESOURCE_LOCK)
      set_property(TEST ${_test} PROPERTY RESOURCE_LOCK ${_arg_RESOURCE_LOCK})
    endif()
    if(_arg_LABELS)
      set_property(TEST ${_test} PROPERTY LABELS ${_arg_LABELS})
    endif()
  endforeach()
endfunction()

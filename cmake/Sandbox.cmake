# Runs tests inside the end-to-end sandbox (tests/e2e/sandbox): private network, mount and PID
# namespaces where the platform hosts resolve to a local stand-in, plus with a session a fresh
# HOME/XDG tree, a private session bus with an unlocked gnome-keyring and Xvfb.
#
#   lumvo_sandbox_test(NAME name COMMAND cmd args... [WM] [NO_X] [NO_KEYRING] [TIMEOUT seconds])
#     one CTest test: `sandbox --session [--wm] ... -- cmd args...`
#   lumvo_sandbox_gtest(name sources...)
#     like lumvo_gtest, but every discovered test case runs in a sandbox and session of its own.

set(LUMVO_SANDBOX "${CMAKE_CURRENT_LIST_DIR}/../tests/e2e/sandbox")
cmake_path(NORMAL_PATH LUMVO_SANDBOX)

function(lumvo_sandbox_test)
  cmake_parse_arguments(PARSE_ARGV 0 arg "WM;NO_X;NO_KEYRING" "NAME;TIMEOUT" "COMMAND")
  if(NOT arg_NAME OR NOT arg_COMMAND)
    message(FATAL_ERROR "lumvo_sandbox_test needs NAME and COMMAND")
  endif()
  set(flags --session)
  if(arg_WM)
    list(APPEND flags --wm)
  endif()
  if(arg_NO_X)
    list(APPEND flags --no-x)
  endif()
  if(arg_NO_KEYRING)
    list(APPEND flags --no-keyring)
  endif()
  add_test(NAME ${arg_NAME} COMMAND "${LUMVO_SANDBOX}" ${flags} -- ${arg_COMMAND})
  if(arg_TIMEOUT)
    set_tests_properties(${arg_NAME} PROPERTIES TIMEOUT ${arg_TIMEOUT})
  endif()
endfunction()

function(lumvo_sandbox_gtest name)
  # gtest_discover_tests runs the binary, for discovery and for each case, behind the emulator.
  set(CMAKE_CROSSCOMPILING_EMULATOR "${LUMVO_SANDBOX};--session;--")
  lumvo_gtest(${name} ${ARGN})
endfunction()

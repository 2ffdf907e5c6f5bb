# The shell's context types that carry code of their own (SemVer). Included from
# platform/shell/CMakeLists.txt; paths are relative to this file so that it can be
# included from elsewhere too.
add_library(lumvo_shell_context STATIC "${CMAKE_CURRENT_LIST_DIR}/semver.cpp")
target_include_directories(lumvo_shell_context PUBLIC "${PROJECT_SOURCE_DIR}/platform")
target_compile_features(lumvo_shell_context PUBLIC cxx_std_23)

# GoogleTest for both builds: Debian's prebuilt library natively, Debian's
# googletest sources compiled with mingw-w64 for the Windows build (its tests
# run under Wine).
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/wine_tests.cmake)

if(WIN32)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  add_library(lstinst_gtest_main INTERFACE)
  target_link_libraries(lstinst_gtest_main INTERFACE gtest_main)
  target_link_options(lstinst_gtest_main INTERFACE -static -static-libgcc -static-libstdc++)
else()
  find_package(GTest REQUIRED)
  add_library(lstinst_gtest_main INTERFACE)
  target_link_libraries(lstinst_gtest_main INTERFACE GTest::gtest_main)
  # The native string table, compiled once for all the test programs.
  add_library(lstinst_test_string_table OBJECT ${PROJECT_SOURCE_DIR}/res/string_table_native.cpp)
  target_link_libraries(lstinst_test_string_table PRIVATE lstinst_core)
endif()

# lstinst_add_gtest(<name> <sources>... [SHARES <n>]): a test program
# registered with CTest and linked with tests/support. Natively it carries
# the Win32 layer and the native string table and exports them, as the tool
# does, so that libraries it loads find them.
# The Windows build's test programs run under Wine (tests/wine/run-exe).
# With SHARES, its tests are dealt by GoogleTest's own sharding into the
# CTest tests <name>_1 to <name>_<n>, which run side by side: every test of
# the program runs in exactly one of them, whatever the tests' names.
function(lstinst_add_gtest name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SHARES" "")
  add_executable(${name} ${arg_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE lstinst_core lstinst_test_support lstinst_gtest_main)
  if(WIN32)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/res/lstinst.rc)
    target_link_libraries(${name} PRIVATE lz32 version user32 kernel32)
    set(command ${PROJECT_SOURCE_DIR}/tests/wine/run-exe $<TARGET_FILE:${name}>)
  else()
    target_link_libraries(${name} PRIVATE lstinst_test_string_table win32layer)
    set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
    set(command ${name})
  endif()
  set(tests ${name})
  if(arg_SHARES)
    set(tests)
    foreach(k RANGE 1 ${arg_SHARES})
      math(EXPR index "${k} - 1")
      add_test(NAME ${name}_${k} COMMAND ${command})
      set_property(TEST ${name}_${k} APPEND PROPERTY ENVIRONMENT
        GTEST_TOTAL_SHARDS=${arg_SHARES} GTEST_SHARD_INDEX=${index})
      list(APPEND tests ${name}_${k})
    endforeach()
  else()
    add_test(NAME ${name} COMMAND ${command})
  endif()
  if(WIN32)
    lstinst_wine_test(${tests})
  endif()
endfunction()

# Tests that run Windows programs under Wine. Each such test gets a 32-bit
# prefix of its own, <build>/wine-prefixes/<test>, so that the tests run side
# by side (a prefix's drive links and system directory are shared state).
# Every prefix is a copy of one template prefix made once per build with
# wineboot by the test wine_prefix_template, which the others require;
# tests/wine/prefix.sh makes them, under a lock, on first use, and keeps them
# for the next run.
include_guard(GLOBAL)

set(LSTINST_WINE_PREFIXES ${CMAKE_BINARY_DIR}/wine-prefixes)
set(LSTINST_WINE_PREFIX_SH ${PROJECT_SOURCE_DIR}/tests/wine/prefix.sh)

# lstinst_wine_test(<test>...): the tests run under Wine, each in its prefix.
function(lstinst_wine_test)
  get_property(have_template GLOBAL PROPERTY lstinst_wine_template_test)
  if(NOT have_template)
    set_property(GLOBAL PROPERTY lstinst_wine_template_test ON)
    add_test(NAME wine_prefix_template
      COMMAND sh -c ". \"$1\" && lstinst_make_wine_prefix \"$2\"" sh
              ${LSTINST_WINE_PREFIX_SH} ${LSTINST_WINE_PREFIXES}/template)
    set_tests_properties(wine_prefix_template PROPERTIES
      FIXTURES_SETUP lstinst_wine_template TIMEOUT 600)
  endif()
  foreach(test IN LISTS ARGN)
    set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED lstinst_wine_template)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
      LSTINST_TEST_WINEPREFIX=${LSTINST_WINE_PREFIXES}/${test}
      LSTINST_WINE_TEMPLATE=${LSTINST_WINE_PREFIXES}/template)
  endforeach()
endfunction()

# lstinst_wine_shares(<name> <shares> <command>...): the command, which takes
# --shard K/N, as the tests <name>_1 to <name>_<shares>, side by side, each
# in its prefix; given a high cost, so that CTest starts them first.
function(lstinst_wine_shares name shares)
  foreach(k RANGE 1 ${shares})
    add_test(NAME ${name}_${k} COMMAND ${ARGN} --shard ${k}/${shares})
    set_tests_properties(${name}_${k} PROPERTIES TIMEOUT 900 COST 100)
    lstinst_wine_test(${name}_${k})
  endforeach()
endfunction()

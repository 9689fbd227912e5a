# qv_add_fuzzer(name SOURCES ... LIBS ... [RUNS n] [CORPUS dir...] [MAX_LEN bytes]):
# a libFuzzer target over a parser of outside bytes, plus a ctest (label
# "fuzz") that runs it over n inputs (default 20000) of up to MAX_LEN bytes
# (default 4096; longer seeds are cut) with a fixed seed, starting from the
# committed seed corpora in the dirs (relative to the calling folder) when given.
#
# SOURCES holds the fuzz entry point and the parser sources under test: they
# are compiled into the target with coverage instrumentation, while LIBS
# (the layers below the parser) stay uninstrumented. The target needs clang;
# with another compiler the fuzzer is skipped.
set(QV_FUZZ_RUNNER ${CMAKE_CURRENT_LIST_DIR}/QvFuzzRun.cmake)
set(QV_FUZZ_SANITIZE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)

function(qv_add_fuzzer name)
  cmake_parse_arguments(F "" "RUNS;MAX_LEN" "SOURCES;LIBS;CORPUS" ${ARGN})
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(STATUS "Fuzz target ${name} skipped: it needs clang")
    return()
  endif()
  if(NOT F_RUNS)
    set(F_RUNS 20000)
  endif()
  if(NOT F_MAX_LEN)
    set(F_MAX_LEN 4096)
  endif()
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE ${QV_FUZZ_SANITIZE})
  target_link_options(${name} PRIVATE ${QV_FUZZ_SANITIZE})
  target_link_libraries(${name} PRIVATE ${F_LIBS})

  # Joined by '|': a ';' would split the argument.
  list(TRANSFORM F_CORPUS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  list(JOIN F_CORPUS "|" corpus)
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND}
      -DFUZZER=$<TARGET_FILE:${name}>
      -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/${name}.work
      -DRUNS=${F_RUNS}
      -DMAX_LEN=${F_MAX_LEN}
      -DCORPUS=${corpus}
      -P ${QV_FUZZ_RUNNER})
  qv_test_timeout(300 timeout)
  # Qt draws its hash seed anew in each process unless told one, and the
  # property-list reader files keys by it: a fixed seed keeps what a run's
  # inputs cover, and so the inputs it goes on to, the same from run to run.
  set_tests_properties(${name} PROPERTIES
    LABELS fuzz
    TIMEOUT ${timeout}
    ENVIRONMENT "TZ=UTC;LC_ALL=C.UTF-8;QT_QPA_PLATFORM=offscreen;QT_HASH_SEED=0;ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1")
endfunction()

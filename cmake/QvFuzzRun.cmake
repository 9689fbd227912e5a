# Runs one fuzz target for ctest: cmake -DFUZZER=... -DWORK_DIR=... -DRUNS=n
# -DMAX_LEN=bytes [-DCORPUS=dir|dir...] -P QvFuzzRun.cmake. libFuzzer writes the
# inputs it finds into its first corpus folder, so that is a fresh work
# folder on every run: the committed seed corpus stays untouched and every
# run starts from the same inputs with the same seed. Each run takes a folder of its own beside
# WORK_DIR (runs of the suite may overlap in one build tree) and removes it
# when the run passes.
execute_process(COMMAND mktemp -d ${WORK_DIR}.XXXXXX OUTPUT_VARIABLE WORK_DIR OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "cannot make a work folder beside ${WORK_DIR}")
endif()
file(MAKE_DIRECTORY ${WORK_DIR}/corpus)
set(dirs ${WORK_DIR}/corpus)
if(CORPUS)
  string(REPLACE "|" ";" seeds "${CORPUS}")
  list(APPEND dirs ${seeds})
endif()
execute_process(
  COMMAND ${FUZZER} -runs=${RUNS} -seed=1 -max_len=${MAX_LEN} -timeout=20
          -artifact_prefix=${WORK_DIR}/ -print_final_stats=1 ${dirs}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed (${rc}); the failing input is in ${WORK_DIR}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})

# Writes the checksum ccache hashes for a precompiled header in place of the
# header file, which names the build folder:
#   cmake -DCOMPILER=... "-DARGS=flags" -DHEADER=... -DOUTPUT=... -P QvPchSum.cmake
# It is the checksum of the header set's preprocessed text without line
# markers: it changes whenever the headers or the macros that shape them do,
# and is the same in every checkout.
execute_process(COMMAND ${COMPILER} ${ARGS} -E -P -x c++-header ${HEADER}
                OUTPUT_VARIABLE text RESULT_VARIABLE rc ERROR_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot preprocess ${HEADER}")
endif()
string(SHA256 sum "${text}")
file(WRITE ${OUTPUT} "${sum}\n")

# Runs one fuzz target for a bounded time, starting from the seeds kept in the
# repository. New inputs and failing ones go to a scratch folder in the build
# tree, never into the seeds. Any failing input fails the test.
#   cmake -DTARGET=... -DSEEDS=... -DSCRATCH=... -DSECONDS=... -DRUNS=... -DMAX_LEN=... -P run_fuzz.cmake
file(MAKE_DIRECTORY ${SCRATCH}/corpus ${SCRATCH}/findings)
execute_process(
  COMMAND ${TARGET} ${SCRATCH}/corpus ${SEEDS}
    -max_total_time=${SECONDS} -runs=${RUNS} -max_len=${MAX_LEN} -timeout=10
    -artifact_prefix=${SCRATCH}/findings/
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TARGET} failed (${result}); the failing input is in ${SCRATCH}/findings/")
endif()

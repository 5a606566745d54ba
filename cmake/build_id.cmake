# Writes OUT, the build's identity as the game's recordings carry it: the source commit
# (with "+changes" when files tracked by git differ from it) and what was fixed when the
# build was configured (compiler, flags, physics library, processor). Run at every build,
# so a new commit is seen without configuring again; the file is rewritten only when its
# text changes, so an unchanged tree rebuilds nothing.
set(commit "unknown")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} rev-parse --short=12 HEAD
    OUTPUT_VARIABLE head OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
  if(NOT failed AND NOT head STREQUAL "")
    set(commit "${head}")
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} status --porcelain --untracked-files=no
      OUTPUT_VARIABLE changes OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT changes STREQUAL "")
      string(APPEND commit "+changes")
    endif()
  endif()
endif()
set(text "// Written by cmake/build_id.cmake at build time.
#define DM_BUILD_COMMIT \"${commit}\"
#define DM_BUILD_COMPILER \"${COMPILER}\"
#define DM_BUILD_FLAGS \"${FLAGS}\"
#define DM_BUILD_PHYSICS \"${PHYSICS}\"
#define DM_BUILD_PROCESSOR \"${PROCESSOR}\"
")
set(old "")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUT} "${text}")
endif()

# The README's C program, built by one of the README's three routes against
# the library installed into a scratch prefix, run without LD_LIBRARY_PATH,
# and its printed value checked. The program, the CMake projects and the
# pkg-config command are taken from the README's section "From C, C++ and
# CUDA code" as printed.
# Run with cmake -P and -DROUTE=<pkg-config, find_package or add_subdirectory>
# -DREADME=<README.md> -DSOURCE=<source tree> -DBUILD=<its build folder>
# -DWORK=<scratch folder> -DCC=<C compiler> -DREADELF=<readelf>.
function(run step)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${step} failed (${ARGN}):\n${output}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

# The README's blocks of one language in the C section.
file(READ ${README} readme)
string(REGEX MATCH "\n## From C, C\\+\\+ and CUDA code\n.*" section "${readme}")
string(REGEX REPLACE "(.)\n## .*" "\\1" section "${section}")
# The first block of `language` whose text matches `pattern`, and how many
# blocks of that language match it (the blocks hold semicolons: no lists).
function(readme_block language pattern result count)
  set(rest "${section}")
  set(found "")
  set(n 0)
  while(rest MATCHES "```${language}\n([^`]*)```(.*)$")
    set(text "${CMAKE_MATCH_1}")
    set(rest "${CMAKE_MATCH_2}")
    if(text MATCHES "${pattern}")
      if(n EQUAL 0)
        set(found "${text}")
      endif()
      math(EXPR n "${n} + 1")
    endif()
  endwhile()
  set(${result} "${found}" PARENT_SCOPE)
  set(${count} ${n} PARENT_SCOPE)
endfunction()
readme_block(c "main" program count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one C program in the README's C section, found ${count}")
endif()

file(REMOVE_RECURSE ${WORK})
set(prefix ${WORK}/prefix)
set(project ${WORK}/first_value)
file(WRITE ${project}/first_value.c "${program}")
run("cmake --install" ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix})

if(ROUTE STREQUAL "pkg-config")
  # The command as printed, with the RPATH that the README gives for a prefix of one's own.
  readme_block(sh "pkg-config --cflags" commands count)
  string(REGEX MATCH "cc -std=c99 [^\n]*pkg-config[^\n]*" command "${commands}")
  if(NOT command)
    message(FATAL_ERROR "no pkg-config command in the README's C section")
  endif()
  string(REGEX REPLACE "^cc " "${CC} " command "${command}")
  run("the pkg-config build" ${CMAKE_COMMAND} -E chdir ${project} env PKG_CONFIG_PATH=${prefix}/lib/pkgconfig
      sh -c "${command} -Wl,-rpath,${prefix}/lib")
  set(executable ${project}/first_value)
else()
  readme_block(cmake "${ROUTE}\\(" chosen count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one CMake project with ${ROUTE} in the README's C section, found ${count}")
  endif()
  file(WRITE ${project}/CMakeLists.txt "${chosen}")
  # add_subdirectory finds the source tree beside the project, as the README places it.
  file(CREATE_LINK ${SOURCE} ${WORK}/kiv_gpu_rng SYMBOLIC)
  run("configuring the ${ROUTE} project" ${CMAKE_COMMAND} -S ${project} -B ${project}/build
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_C_COMPILER=${CC})
  run("building the ${ROUTE} project" ${CMAKE_COMMAND} --build ${project}/build -j 4)
  set(executable ${project}/build/first_value)
endif()

# Run as a user would: no library path but the program's own.
run("${executable}" ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ${executable})
# The published first output of MRG32k3a from seeds 12345, scaled by the double nearest to 1/m1.
if(NOT output MATCHES "^0\\.12701112207614923\n$")
  message(FATAL_ERROR "the ${ROUTE} build of the README's program printed:\n${output}")
endif()
if(ROUTE STREQUAL "add_subdirectory")
  # The program links the engine of its own build, not the installed one.
  run("readelf" ${READELF} -d ${executable})
  if(NOT output MATCHES "RUNPATH[^\n]*${project}/build/kiv_gpu_rng/lib")
    message(FATAL_ERROR "the add_subdirectory build does not run its own engine:\n${output}")
  endif()
endif()
file(REMOVE_RECURSE ${WORK})

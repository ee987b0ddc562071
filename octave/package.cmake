# Writes the Octave package: DESCRIPTION, COPYING, INDEX, CITATION, NEWS, in inst/ the class
# folder @Kiv_stream, and in src/ the sources of the .oct functions and of
# the class's native methods (the stream's native half among them) with the
# build script (`configure`) that `pkg install` runs; post_install.m puts the
# native methods in place, and PKG_ADD loads them when the package loads.
# Run with cmake -P and -DROOT=<source tree> -DGENERATED=<folder of the
# generated function sources> -DSTAGE=<scratch folder> -DTARBALL=<output>
# -DVERSION=<version> -DFUNCTIONS=<names> -DENGINE_SONAME=<the engine's SONAME>.
set(package ${STAGE}/kiv_gpu_rng-${VERSION})
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${package}/src)

foreach(folder IN ITEMS threads lib cpu_cuda front octave)
  file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.cc
       ${ROOT}/${folder}/*.cu)
  foreach(source IN LISTS sources)
    get_filename_component(directory ${package}/src/${source} DIRECTORY)
    file(COPY ${ROOT}/${source} DESTINATION ${directory})
  endforeach()
endforeach()
foreach(name IN LISTS FUNCTIONS)
  file(COPY ${GENERATED}/${name}.cc ${GENERATED}/${name}_help.h DESTINATION ${package}/src)
endforeach()
include(${ROOT}/front/kiv_stream_class.cmake)
kiv_stream_class_folder(${package}/inst)
kiv_stream_method_sources(${ROOT}/octave/stream_method.cc.in ${package}/src/methods)
file(MAKE_DIRECTORY ${package}/inst/+Kiv_stream)
file(COPY ${ROOT}/octave/package/post_install.m ${ROOT}/octave/package/PKG_ADD ${ROOT}/octave/kiv_doc_cache.m
     DESTINATION ${package})

string(REPLACE ";" " " KIV_PACKAGE_FUNCTIONS "${FUNCTIONS}")
string(REPLACE ";" " " KIV_PACKAGE_METHODS "${KIV_STREAM_METHODS}")
string(REPLACE ";" "\n " KIV_PACKAGE_INDEX " Kiv_stream;${FUNCTIONS};kiv_gpu_rng_info")
# The release's date and version, as CITATION.cff gives them: the same in
# every build of the release, whenever it is made.
file(STRINGS ${ROOT}/CITATION.cff KIV_PACKAGE_DATE REGEX "^date-released: [0-9]+-[0-9]+-[0-9]+$")
file(STRINGS ${ROOT}/CITATION.cff cff_version REGEX "^version: ")
string(REGEX REPLACE "^date-released: " "" KIV_PACKAGE_DATE "${KIV_PACKAGE_DATE}")
string(REGEX MATCH "^[0-9]+" KIV_PACKAGE_YEAR "${KIV_PACKAGE_DATE}")
if(NOT KIV_PACKAGE_YEAR OR NOT cff_version STREQUAL "version: ${VERSION}")
  message(FATAL_ERROR "CITATION.cff needs date-released: YYYY-MM-DD and version: ${VERSION}")
endif()
set(PROJECT_VERSION ${VERSION})
set(KIV_ENGINE_SONAME ${ENGINE_SONAME})
configure_file(${ROOT}/octave/package/configure ${package}/src/configure @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
configure_file(${ROOT}/octave/package/DESCRIPTION.in ${package}/DESCRIPTION @ONLY)
configure_file(${ROOT}/octave/package/INDEX.in ${package}/INDEX @ONLY)
configure_file(${ROOT}/octave/package/CITATION.in ${package}/CITATION @ONLY)
configure_file(${ROOT}/NEWS ${package}/NEWS COPYONLY)
configure_file(${ROOT}/LICENSE ${package}/COPYING COPYONLY)

execute_process(COMMAND ${CMAKE_COMMAND} -E tar czf ${TARBALL} kiv_gpu_rng-${VERSION} WORKING_DIRECTORY ${STAGE}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cannot write ${TARBALL}")
endif()
message(STATUS "Octave package: ${TARBALL}")

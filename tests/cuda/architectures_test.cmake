# The default CUDA architecture list against the toolkits' own lists: a fake
# nvcc answers --list-gpu-code as each toolkit does (CUDA 12.4 as its ptxas
# lists them, CUDA 12.8 and 13.0 as their nvcc does).
# Run with cmake -P and -DMODULE=<kiv_cuda_architectures.cmake> -DWORK=<scratch folder>.
cmake_minimum_required(VERSION 3.25)
include(${MODULE})

function(expect_list toolkit listed expected)
  set(fake ${WORK}/nvcc_${toolkit})
  string(REPLACE ";" "\\n" lines "${listed}")
  file(WRITE ${fake} "#!/bin/sh\n[ \"$1\" = --list-gpu-code ] || exit 1\nprintf '${lines}\\n'\n")
  file(CHMOD ${fake} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  kiv_cuda_default_architectures(chosen ${fake})
  if(NOT chosen STREQUAL "${expected}")
    message(FATAL_ERROR "CUDA ${toolkit}: got '${chosen}', expected '${expected}'")
  endif()
  message(STATUS "CUDA ${toolkit}: ${chosen}")
endfunction()

file(MAKE_DIRECTORY ${WORK})
expect_list(12.4 "sm_50;sm_52;sm_53;sm_60;sm_61;sm_62;sm_70;sm_72;sm_75;sm_80;sm_86;sm_87;sm_89;sm_90;sm_90a"
            "70-real;75-real;80-real;86-real;89-real;90")
expect_list(12.8 "sm_50;sm_52;sm_53;sm_60;sm_61;sm_62;sm_70;sm_72;sm_75;sm_80;sm_86;sm_87;sm_89;sm_90;sm_100;sm_101;sm_120"
            "70-real;75-real;80-real;86-real;89-real;90-real;100-real;120")
expect_list(13.0 "sm_75;sm_80;sm_86;sm_87;sm_88;sm_89;sm_90;sm_100;sm_110;sm_103;sm_120;sm_121"
            "75-real;80-real;86-real;89-real;90-real;100-real;120")

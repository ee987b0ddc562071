# The GPUs a CUDA build serves by default: of the architectures we want, those
# the installed toolkit can compile for, as machine code, and the newest of
# them as PTX too, which the driver compiles for GPUs newer than any listed.
# CUDA 12 still builds Volta (70) but lacks 100 and 120 before 12.8; CUDA 13
# dropped Volta. A build for one card sets CMAKE_CUDA_ARCHITECTURES itself
# (86-real, say), and this list is not consulted.
set(KIV_CUDA_WANTED_ARCHITECTURES 70 75 80 86 89 90 100 120)

# kiv_cuda_default_architectures(<out> <nvcc>): the list for <nvcc>, from
# `nvcc --list-gpu-code`; stops the configuration when the toolkit answers
# nothing, or nothing that is wanted.
function(kiv_cuda_default_architectures out nvcc)
  execute_process(COMMAND ${nvcc} --list-gpu-code RESULT_VARIABLE result OUTPUT_VARIABLE listed
                  ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "'${nvcc} --list-gpu-code' failed (${result}): ${error}\n"
                        "Set CMAKE_CUDA_ARCHITECTURES to the GPUs to build for (86-real, for one card).")
  endif()
  string(REPLACE "\n" ";" listed "${listed}")
  set(available "")
  foreach(code IN LISTS listed)
    if(code MATCHES "^sm_([0-9]+)$")  # not the family or feature variants (sm_90a, sm_100f)
      list(APPEND available ${CMAKE_MATCH_1})
    endif()
  endforeach()
  set(chosen "")
  foreach(arch IN LISTS KIV_CUDA_WANTED_ARCHITECTURES)
    if(arch IN_LIST available)
      list(APPEND chosen ${arch})
    endif()
  endforeach()
  if(NOT chosen)
    message(FATAL_ERROR "${nvcc} builds for none of the GPUs wanted (${KIV_CUDA_WANTED_ARCHITECTURES}); "
                        "it lists: ${available}.\nSet CMAKE_CUDA_ARCHITECTURES to the GPUs to build for.")
  endif()
  list(POP_BACK chosen newest)
  list(TRANSFORM chosen APPEND "-real")
  list(APPEND chosen ${newest})
  set(${out} ${chosen} PARENT_SCOPE)
endfunction()

# The nvcc that enable_language(CUDA) will take: CMAKE_CUDA_COMPILER, CUDACXX,
# nvcc on the path, or the toolkit's usual place.
function(kiv_find_nvcc out)
  if(CMAKE_CUDA_COMPILER)
    set(${out} ${CMAKE_CUDA_COMPILER} PARENT_SCOPE)
  elseif(DEFINED ENV{CUDACXX})
    set(${out} $ENV{CUDACXX} PARENT_SCOPE)
  else()
    find_program(kiv_nvcc nvcc PATHS /usr/local/cuda/bin NO_CACHE REQUIRED)
    set(${out} ${kiv_nvcc} PARENT_SCOPE)
  endif()
endfunction()

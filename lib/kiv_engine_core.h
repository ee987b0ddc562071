// Inside the engine: its lock, which every launch of the process takes, and
// the failures its parts hand back.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>

#include "kiv_engine.h"
#include "kiv_platform.h"

// Held from a launch's upload of its start state to the end of its work.
std::mutex& kiv_engine_lock();

struct kiv_engine_outcome {
  int code = KIV_ENGINE_DONE;
  std::string text;
  bool failed() const { return code != KIV_ENGINE_DONE; }
};

std::string kiv_engine_out_of_memory_message(std::size_t bytes, const char* what);
// A device failure, the runtime's last error cleared so that the next
// launch's check does not see it; an allocation's is out of memory when
// there was no room.
kiv_engine_outcome kiv_engine_device_failure(const std::string& what, cudaError_t error);
kiv_engine_outcome kiv_engine_allocation_failure(std::size_t bytes, const char* what, cudaError_t error);

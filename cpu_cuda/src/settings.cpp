/*
 * Reads the CPU_CUDA_* environment variables, afresh on each call, and turns their text into typed
 * settings. The getters for workers and switches fall back quietly on malformed text, while the
 * parsers for thread order and injected failure return false and leave the choice to their caller.
 * setting_problem() runs the same checks over the variables in a fixed order and words a message
 * for the first bad one, so what it accepts and what the getters honour stay in step. An empty
 * variable counts as unset throughout.
 */
#include "cpu_cuda/settings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include <unistd.h>  // environ

#include "detail/settings.h"

namespace cpu_cuda::detail {
namespace {

struct named_call {
  const char* name;
  testing::runtime_call call;
  cudaError_t usual_failure;
};
// Looked up by name in parse_failure() and listed in setting_problem()'s message, so a new row
// reaches both. usual_failure applies when the setting names no error.
constexpr named_call calls[] = {
    {"malloc", testing::runtime_call::malloc, cudaErrorMemoryAllocation},
    {"free", testing::runtime_call::free, cudaErrorInvalidDevicePointer},
    {"memcpy", testing::runtime_call::memcpy, cudaErrorInvalidValue},
    {"memcpy_to_symbol", testing::runtime_call::memcpy_to_symbol, cudaErrorInvalidSymbol},
    {"memcpy_from_symbol", testing::runtime_call::memcpy_from_symbol, cudaErrorInvalidSymbol},
    {"host_register", testing::runtime_call::host_register, cudaErrorMemoryAllocation},
    {"host_alloc", testing::runtime_call::host_alloc, cudaErrorMemoryAllocation},
    {"stream", testing::runtime_call::stream, cudaErrorInvalidResourceHandle},
    {"memcpy_async", testing::runtime_call::memcpy_async, cudaErrorInvalidValue},
    {"event", testing::runtime_call::event, cudaErrorInvalidResourceHandle},
    {"launch", testing::runtime_call::launch, cudaErrorLaunchFailure},
};

struct named_error {
  const char* name;
  cudaError_t error;
};
constexpr named_error errors[] = {
    {"invalid_value", cudaErrorInvalidValue},
    {"out_of_memory", cudaErrorMemoryAllocation},
    {"invalid_configuration", cudaErrorInvalidConfiguration},
    {"no_kernel_image", cudaErrorNoKernelImageForDevice},
    {"illegal_address", cudaErrorIllegalAddress},
    {"launch_failure", cudaErrorLaunchFailure},
};

// A whole decimal number with nothing around it.
bool parse_count(const char* begin, const char* end, unsigned long long& count) {
  // No digits is a refusal, which is why "malloc:" and "shuffled:" are malformed.
  if (begin == end) return false;
  count = 0;
  for (const char* c = begin; c != end; ++c) {
    // The bound is tested before multiplying, so count * 10 + 9 cannot wrap. The largest number
    // accepted is 18446744073709551609.
    if (*c < '0' || *c > '9' || count > (~0ull - 9) / 10) return false;
    count = count * 10 + static_cast<unsigned long long>(*c - '0');
  }
  return true;
}

bool equals(const char* begin, const char* end, const char* name) {
  // The range need not end at a terminator, so lengths are compared first; strncmp alone would let
  // "mem" match "memcpy".
  return static_cast<std::size_t>(end - begin) == std::strlen(name) && std::strncmp(begin, name, end - begin) == 0;
}

bool well_formed_switch(const char* value) {
  return value == nullptr || *value == '\0' || std::strcmp(value, "0") == 0 || std::strcmp(value, "1") == 0;
}

std::string problem(const char* name, const char* value, const char* accepted) {
  return std::string(name) + " is '" + value + "'; expected " + accepted;
}

}  // namespace

int workers_setting() {
  const char* value = std::getenv("CPU_CUDA_WORKERS");
  unsigned long long workers = 0;
  // 0 stands for unset, malformed and out of range alike; setting_problem() tells unset from the
  // others by looking at the text itself.
  if (value == nullptr || !parse_count(value, value + std::strlen(value), workers)) return 0;
  return workers >= 1 && workers <= max_workers ? static_cast<int>(workers) : 0;
}

bool switch_setting(const char* name, bool default_value) {
  const char* value = std::getenv(name);
  // Null passes well_formed_switch(), so it is tested separately here. Past this line the value is
  // exactly "0" or "1".
  if (value == nullptr || !well_formed_switch(value) || *value == '\0') return default_value;
  return *value == '1';
}

bool parse_order(const char* value, order_setting& setting) {
  if (value == nullptr || *value == '\0' || std::strcmp(value, "index") == 0) {
    setting = {};
    return true;
  }
  if (std::strcmp(value, "reversed") == 0) {
    setting = {thread_order::reversed, 0};
    return true;
  }
  // sizeof counts the terminator, hence the - 1: nine characters are compared, and "shuffled:42"
  // leaves "42" as the seed. On a false return the setting is untouched.
  const char prefix[] = "shuffled:";
  if (std::strncmp(value, prefix, sizeof prefix - 1) != 0) return false;
  const char* digits = value + sizeof prefix - 1;
  unsigned long long seed = 0;
  if (!parse_count(digits, digits + std::strlen(digits), seed)) return false;
  setting = {thread_order::shuffled, seed};
  return true;
}

bool parse_failure(const char* value, failure_setting& setting) {
  setting = {};
  if (value == nullptr || *value == '\0') return true;
  const char* end = value + std::strlen(value);
  const char* equal_sign = std::strchr(value, '=');
  // The colon is sought only before the equal sign. "memcpy:2=illegal_address" splits into the
  // name "memcpy", the count 2 and the error "illegal_address"; without a colon, std::find returns
  // name_end and the name fills the whole range.
  const char* name_end = equal_sign != nullptr ? equal_sign : end;
  const char* colon = std::find(value, name_end, ':');
  const named_call* call = std::find_if(std::begin(calls), std::end(calls),
                                        [&](const named_call& c) { return equals(value, colon, c.name); });
  if (call == std::end(calls)) return false;
  setting.call = call->call;
  setting.error = call->usual_failure;
  if (colon != name_end && !parse_count(colon + 1, name_end, setting.calls_to_pass)) return false;
  if (equal_sign != nullptr) {
    const named_error* error = std::find_if(std::begin(errors), std::end(errors),
                                            [&](const named_error& e) { return equals(equal_sign + 1, end, e.name); });
    if (error == std::end(errors)) return false;
    setting.error = error->error;
  }
  // Armed last, once every part has parsed. A refused text may already have filled in the call and
  // its error.
  setting.armed = true;
  return true;
}

// Whether the environment holds any CPU_CUDA_* variable: one pass, where
// reading each setting would take one for each (every fill asks).
bool any_setting() {
  constexpr char prefix[] = "CPU_CUDA_";
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    if ((*entry)[0] == prefix[0] && std::strncmp(*entry, prefix, sizeof prefix - 1) == 0) return true;
  }
  return false;
}

}  // namespace cpu_cuda::detail

std::string cpu_cuda::setting_problem() {
  using namespace cpu_cuda::detail;
  if (!any_setting()) return {};
  // The message spells out the upper bound that workers_setting() takes from max_workers, so the
  // two have to change together.
  if (const char* value = std::getenv("CPU_CUDA_WORKERS"); value != nullptr && *value != '\0' && workers_setting() == 0) {
    return problem("CPU_CUDA_WORKERS", value, "a whole number from 1 to 4096");
  }
  for (const char* name : {"CPU_CUDA_LANES", "CPU_CUDA_DISCRETE", "CPU_CUDA_HOLD_ASYNC"}) {
    const char* value = std::getenv(name);
    if (!well_formed_switch(value)) return problem(name, value, "0 or 1");
  }
  order_setting order;
  // A null value parses as the default order, so a refused value is never null and can go into the
  // message. The same holds for the switches above and the failure below.
  if (const char* value = std::getenv("CPU_CUDA_THREAD_ORDER"); !parse_order(value, order)) {
    return problem("CPU_CUDA_THREAD_ORDER", value, "index, reversed or shuffled:<seed>");
  }
  failure_setting failure;
  if (const char* value = std::getenv("CPU_CUDA_FAIL"); !parse_failure(value, failure)) {
    std::string accepted = "NAME[:N][=ERROR], NAME one of";
    for (const named_call& call : calls) accepted += std::string(" ") + call.name;
    accepted += ", N a whole number, ERROR one of";
    for (const named_error& error : errors) accepted += std::string(" ") + error.name;
    return problem("CPU_CUDA_FAIL", value, accepted.c_str());
  }
  return {};
}

/*
 * Carries a decoded request to the engine and brings its outcome back as a refusal.
 * kiv_front_generate() copies seeds, offset and sizes into a plan, has the engine fill the
 * caller's buffer, and translates the status. A stop callback travels in the plan, and
 * kiv_front_interrupt supplies one that turns a thrown exception into a return value.
 */
#include "kiv_engine.h"
#include "kiv_front_args.h"

namespace {

// The five-argument functions' offsets: bit 63 is ignored, so that 2^63 + k
// gives the matrix of k.
constexpr unsigned long long offset_bits = (1ull << 63) - 1;

template <typename T>
constexpr int element_of() {
  return sizeof(T) == sizeof(float) ? KIV_ENGINE_FLOAT : KIV_ENGINE_DOUBLE;
}

}  // namespace

std::string kiv_front_out_of_memory_message(std::size_t bytes, const char* what) {
  return std::string("cannot allocate ") + std::to_string(bytes) + " bytes " + what;
}

int kiv_front_interrupt::requested(void* self) {
  auto& interrupt = *static_cast<kiv_front_interrupt*>(self);
  try {
    interrupt.ask_();
  } catch (...) {
    // Kept for rethrow(); the 1 tells the engine to stop.
    interrupt.caught_ = std::current_exception();
    return 1;
  }
  return 0;
}

kiv_front_refusal kiv_front_engine_refusal(const kiv_engine_status& status) {
  switch (status.code) {
    // An empty refusal has a null mnemonic, which callers read as success.
    case KIV_ENGINE_DONE: return {};
    case KIV_ENGINE_OUT_OF_MEMORY: return {"outOfMemory", status.text};
    case KIV_ENGINE_SETTING: return {"setting", status.text};
    case KIV_ENGINE_INTERRUPTED: return {"interrupted", status.text};
    // Codes without a case of their own are reported as device failures.
    default: return {"device", status.text};
  }
}

template <typename T>
kiv_front_refusal kiv_front_generate(const kiv_front_request& request, int distribution, T* result,
                                     const kiv_front_stop& stop) {
  kiv_engine_plan plan{};
  for (int w = 0; w < 3; ++w) {
    plan.seed1[w] = request.seed1[w];
    plan.seed2[w] = request.seed2[w];
  }
  // An offset of 2^63 + 5 becomes 5 here.
  plan.offset = request.offset & offset_bits;
  plan.layout = KIV_ENGINE_DIRECT;
  plan.distribution = distribution;
  plan.element = element_of<T>();
  plan.nb = kiv_front_blocks;
  plan.nt = kiv_front_threads;
  plan.np = request.np;
  plan.stop_requested = stop.requested;
  plan.stop_context = stop.context;
  kiv_engine_status status;
  kiv_engine_fill(&plan, result, &status);
  return kiv_front_engine_refusal(status);
}

// The template's body is visible only here, so other element types would not link.
template kiv_front_refusal kiv_front_generate<float>(const kiv_front_request&, int, float*, const kiv_front_stop&);
template kiv_front_refusal kiv_front_generate<double>(const kiv_front_request&, int, double*, const kiv_front_stop&);

// Included again for each instruction set, as the lane kernels are.
#ifndef KIV_LANES_TARGET_ONCE
#define KIV_LANES_TARGET_ONCE
#include "kiv_lanes_target.h"
#include "kiv_lanes_targets.h"  // before Highway's headers
#endif

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "kiv_lanes_target.cpp"
#include <hwy/foreach_target.h>

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace kiv_lanes_target {
namespace HWY_NAMESPACE {
const char* Name() { return hwy::TargetName(HWY_TARGET); }
}  // namespace HWY_NAMESPACE
}  // namespace kiv_lanes_target
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kiv_lanes_target {
HWY_EXPORT(Name);

// Dispatched from inside the namespace of the export, as the lane kernels are.
const char* name() { return HWY_DYNAMIC_DISPATCH(Name)(); }
}  // namespace kiv_lanes_target

const char* kiv_lanes_target_name() { return kiv_lanes_target::name(); }
#endif

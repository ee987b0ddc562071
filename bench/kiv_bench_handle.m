classdef kiv_bench_handle < handle
  % A handle object with one plain property: the baseline of a property assignment.
  properties
    Value = 1;
  end
end

function [P1, P2] = mrg32k3a_power_reference (spacing_log2, times)
  % [P1, P2] = mrg32k3a_power_reference (e, t): both components' step
  % matrices raised to the power 2^e * t (t a uint64), exactly: e squarings,
  % then repeated squaring over the bits of t.
  m1 = 4294967087;
  m2 = 4294944443;
  A1 = [0 1 0; 0 0 1; m1 - 810728, 1403580, 0];
  A2 = [0 1 0; 0 0 1; m2 - 1370589, 0, 527612];
  for k = 1:spacing_log2
    A1 = mrg32k3a_mulmod (A1, A1, m1);
    A2 = mrg32k3a_mulmod (A2, A2, m2);
  endfor
  P1 = eye (3);
  P2 = eye (3);
  e = uint64 (times);
  while (e > 0)
    if (bitand (e, uint64 (1)))
      P1 = mrg32k3a_mulmod (P1, A1, m1);
      P2 = mrg32k3a_mulmod (P2, A2, m2);
    endif
    A1 = mrg32k3a_mulmod (A1, A1, m1);
    A2 = mrg32k3a_mulmod (A2, A2, m2);
    e = bitshift (e, -1);
  endwhile
endfunction

function z = mrg32k3a_reference (s1, s2, count)
  % z = mrg32k3a_reference (s1, s2, count): the first count combined outputs
  % of MRG32k3a from the states s1 and s2 (word 1 the oldest), by the
  % textbook recurrence in exact double arithmetic: every product is below
  % 2^53. An independent reference for the MEX files' tests.
  m1 = 4294967087;
  m2 = 4294944443;
  z = zeros (count, 1);
  for k = 1:count
    p1 = mod (1403580 * s1(2) - 810728 * s1(1), m1);
    p2 = mod (527612 * s2(3) - 1370589 * s2(1), m2);
    s1 = [s1(2), s1(3), p1];
    s2 = [s2(2), s2(3), p2];
    if (p1 > p2)
      z(k) = p1 - p2;
    else
      z(k) = p1 - p2 + m1;
    endif
  endfor
endfunction

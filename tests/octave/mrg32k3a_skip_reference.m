function z = mrg32k3a_skip_reference (s1, s2, offset, count)
  % z = mrg32k3a_skip_reference (s1, s2, offset, count): the combined outputs
  % at sequence positions offset .. offset + count - 1 of MRG32k3a from the
  % states s1 and s2, for any uint64 offset: the step matrices raised to
  % the power offset exactly (mrg32k3a_power_reference), independent of the
  % generator's own base-8 tables.
  m1 = 4294967087;
  m2 = 4294944443;
  [P1, P2] = mrg32k3a_power_reference (0, offset);
  v1 = mrg32k3a_mulmod (P1, s1(:), m1)';
  v2 = mrg32k3a_mulmod (P2, s2(:), m2)';
  z = mrg32k3a_reference (v1, v2, count);
endfunction

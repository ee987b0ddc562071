function z = mrg32k3a_skip_reference (s1, s2, offset, count)
  % z = mrg32k3a_skip_reference (s1, s2, offset, count): the combined outputs
  % at sequence positions offset .. offset + count - 1 of MRG32k3a from the
  % states s1 and s2, for any uint64 offset below 2^63. The step matrices are
  % raised to the power offset by repeated squaring over the offset's bits,
  % with products split into 16-bit halves so that every double stays
  % exact: independent of the generator's own base-8 tables.
  m1 = 4294967087;
  m2 = 4294944443;
  A1 = [0 1 0; 0 0 1; m1 - 810728, 1403580, 0];
  A2 = [0 1 0; 0 0 1; m2 - 1370589, 0, 527612];
  P1 = eye (3);
  P2 = eye (3);
  e = uint64 (offset);
  while (e > 0)
    if (bitand (e, uint64 (1)))
      P1 = mulmod (P1, A1, m1);
      P2 = mulmod (P2, A2, m2);
    endif
    A1 = mulmod (A1, A1, m1);
    A2 = mulmod (A2, A2, m2);
    e = bitshift (e, -1);
  endwhile
  v1 = mulmod (P1, s1(:), m1)';
  v2 = mulmod (P2, s2(:), m2)';
  z = mrg32k3a_reference (v1, v2, count);
endfunction

function C = mulmod (A, B, m)
  % (A * B) mod m for matrices of residues below 2^32, exactly.
  C = zeros (rows (A), columns (B));
  for i = 1:rows (A)
    for j = 1:columns (B)
      s = 0;
      for k = 1:columns (A)
        s = mod (s + prodmod (A(i, k), B(k, j), m), m);
      endfor
      C(i, j) = s;
    endfor
  endfor
endfunction

function p = prodmod (a, b, m)
  hi = floor (b / 65536);
  lo = b - hi * 65536;
  p = mod (mod (a * hi, m) * 65536 + a * lo, m);  # each term below 2^49
endfunction

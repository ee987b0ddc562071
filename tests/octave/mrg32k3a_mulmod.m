function C = mrg32k3a_mulmod (A, B, m)
  % C = mrg32k3a_mulmod (A, B, m): (A * B) mod m for matrices of residues
  % below 2^32, exactly: products split into 16-bit halves keep every
  % double exact.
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

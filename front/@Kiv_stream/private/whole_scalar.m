function whole = whole_scalar (value, low, high)
  % Whether value is one real number, of any numeric class, that is whole
  % and from low to high (high may be Inf: the number is finite either way).
  whole = isnumeric (value) && isscalar (value) && isreal (value) && isfinite (value) && ...
          value >= low && value <= high && value == floor (value);
end

function replace = replacement_flag (caller, name, value)
  % A sampling function's replacement flag, true or false (or 1 or 0), as
  % a logical.
  if (~(islogical (value) || isnumeric (value)) || ~isscalar (value) || ~(value == 0 || value == 1))
    error ('Kiv_stream:replacement', '%s: %s must be true or false, got %s', caller, name, value_text (value));
  end
  replace = logical (value);
end

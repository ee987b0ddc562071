function text = value_text (value)
  % A value as a refusal's message shows it: a real number as itself,
  % anything else by its size and class.
  if ((isnumeric (value) || islogical (value)) && isscalar (value) && isreal (value))
    text = num2str (double (value));
  else
    dims = sprintf ('%d-by-', size (value));
    text = sprintf ('a %s %s', dims(1:end - 4), class (value));
  end
end

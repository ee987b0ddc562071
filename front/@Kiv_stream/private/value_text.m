function text = value_text (value)
  % A value as a refusal's message shows it: a real number or a logical
  % as itself, anything else by its size and class.
  if (islogical (value) && isscalar (value))
    names = {'false', 'true'};
    text = names{value + 1};
  elseif (isnumeric (value) && isscalar (value) && isreal (value))
    text = num2str (double (value));
  else
    dims = sprintf ('%d-by-', size (value));
    complex_text = '';
    if (isnumeric (value) && ~isreal (value))
      complex_text = 'complex ';
    end
    text = sprintf ('a %s %s%s', dims(1:end - 4), complex_text, class (value));
  end
end

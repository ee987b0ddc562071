function idx = sample_indices (s, caller, n, k, replace, w)
  % The k indices (a k-by-1 double column) of randsample and datasample,
  % sampled from 1 to n with or without replacement, weighted by w (empty:
  % none), each by its documented rule. Every check comes first: the one
  % draw at the end moves the stream, and is itself refused whole or done.
  if (~whole_scalar (k, 0, Inf))
    error ('Kiv_stream:sampleSize', '%s: k, the number of values to sample, must be a whole number from 0 up, got %s', ...
           caller, value_text (k));
  end
  k = double (k);
  weighted = ~isempty (w);
  if (weighted)
    w = checked_weights (caller, w, n);
  end
  if (~replace && weighted && k > nnz (w))
    error ('Kiv_stream:sampleSize', '%s: cannot take k = %d values without replacement from %d of positive weight', ...
           caller, k, nnz (w));
  elseif (~replace && k > n)
    error ('Kiv_stream:sampleSize', '%s: cannot take k = %d values without replacement from %d', caller, k, n);
  elseif (n == 0 && k > 0)
    error ('Kiv_stream:sampleSize', '%s: k = %d, but there is nothing to sample from (n = 0)', caller, k);
  end

  if (k == 0)
    idx = zeros (0, 1);
  elseif (~weighted && ~replace)
    idx = randperm (s, n, k).';
  elseif (~weighted)
    idx = randi (s, n, k, 1);
  elseif (replace)
    idx = weighted_picks (w, rand (s, k, 1));
  else
    % One draw after another, each from the weights not yet drawn.
    u = rand (s, k, 1);
    idx = zeros (k, 1);
    for j = 1:k
      idx(j) = weighted_picks (w, u(j));
      w(idx(j)) = 0;
    end
  end
end

function w = checked_weights (caller, w, n)
  % The weights as a double column, once they are n real numbers, finite,
  % none negative, with a positive sum that a double holds.
  if (~(isnumeric (w) || islogical (w)) || ~isreal (w))
    error ('Kiv_stream:weights', '%s: the weights must be real numbers, got %s', caller, value_text (w));
  end
  if (~isvector (w) || numel (w) ~= n)
    dims = sprintf ('%d-by-', size (w));
    error ('Kiv_stream:weights', '%s: expected a vector of %d weights, one for each value to sample from, got %d (%s)', ...
           caller, n, numel (w), dims(1:end - 4));
  end
  w = double (w(:));
  bad = find (~isfinite (w), 1);
  if (~isempty (bad))
    error ('Kiv_stream:weights', '%s: the weights must be finite, but weight %d is %s', caller, bad, num2str (w(bad)));
  end
  bad = find (w < 0, 1);
  if (~isempty (bad))
    error ('Kiv_stream:weights', '%s: the weights must not be negative, but weight %d is %s', caller, bad, ...
           num2str (w(bad)));
  end
  sums = cumsum (w);   % the sums the rule compares with
  total = sums(end);
  if (total == 0)
    error ('Kiv_stream:weights', '%s: the weights are all zero; at least one must be positive', caller);
  elseif (~isfinite (total))
    error ('Kiv_stream:weights', '%s: the weights'' sum overflows a double; scale them down', caller);
  end
end

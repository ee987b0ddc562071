function picks = weighted_picks (w, u)
  % For each uniform value u(j) in (0, 1], the first index i with w(i) > 0
  % and c(i) >= u(j) * c(end), where c = cumsum (w) (w a double column with
  % a positive, finite sum): index i takes the u in (c(i-1), c(i)] / c(end),
  % a tie the lower index, and a zero weight none.
  c = cumsum (w);
  if (isscalar (u))
    picks = find (w > 0 & c >= u * c(end), 1);
    return;
  end
  % For many u at once, the same search as a bisection of all of them
  % together over the sums of the positive weights, which never fall: the first
  % sum >= v lies in [low, high], and the last sum, c(end), is >= every v.
  positive = find (w > 0);
  sums = c(positive);
  v = u(:) * c(end);
  low = ones (numel (v), 1);
  high = numel (sums) * ones (numel (v), 1);
  while (any (low < high))
    middle = floor ((low + high) / 2);
    at_or_below = sums(middle) >= v;   % then the first such sum is at middle or below
    high(at_or_below) = middle(at_or_below);
    low(~at_or_below) = middle(~at_or_below) + 1;
  end
  picks = positive(low);
end

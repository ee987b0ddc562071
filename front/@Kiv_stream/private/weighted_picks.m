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
  % For many u at once, without a search for each: count, for each
  % v = u * c(end), the sums c of positive weights below it, with v and
  % those sums sorted together, v first where they are equal (sort keeps
  % the order of equal elements) so that an equal sum is not counted.
  positive = find (w > 0);
  sums = c(positive);
  v = u(:) * c(end);
  [~, order] = sort ([v; sums]);
  sums_so_far = cumsum (order > numel (v));
  at_v = order <= numel (v);
  below = zeros (numel (v), 1);
  below(order(at_v)) = sums_so_far(at_v);
  picks = positive(below + 1);
end

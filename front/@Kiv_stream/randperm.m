function Y = randperm (s, varargin)
  if (~isa (s, 'Kiv_stream'))  % randperm (3, s) comes here too
    Kiv_stream_native ('misplaced', 'randperm');
  end
  [Y, s.Place] = Kiv_stream_native ('randperm', s.Words, s.Place, varargin{:});
end

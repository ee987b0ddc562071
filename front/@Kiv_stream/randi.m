function Y = randi (s, varargin)
  if (~isa (s, 'Kiv_stream'))  % randi (3, s) comes here too
    Kiv_stream_native ('misplaced', 'randi');
  end
  [Y, s.Place] = Kiv_stream_native ('randi', s.Words, s.Place, varargin{:});
end

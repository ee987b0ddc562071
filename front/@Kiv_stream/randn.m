function Y = randn (s, varargin)
  if (~isa (s, 'Kiv_stream'))  % randn (3, s) comes here too
    Kiv_stream_native ('misplaced', 'randn');
  end
  [Y, s.Place] = Kiv_stream_native ('randn', s.Words, s.Place, varargin{:});
end

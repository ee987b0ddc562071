function Y = rand (s, varargin)
  if (~isa (s, 'Kiv_stream'))  % rand (3, s) comes here too
    Kiv_stream_native ('misplaced', 'rand');
  end
  [Y, s.Place] = Kiv_stream_native ('rand', s.Words, s.Place, varargin{:});
end

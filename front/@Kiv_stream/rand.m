function Y = rand (s, varargin)
  if (~isa (s, 'Kiv_stream'))  % rand (3, s) comes here too
    Kiv_stream_native ('misplaced', 'rand');
  end
  [Y, s.Words(15:16)] = Kiv_stream_native ('rand', s.Words(1:14), s.Words(15:16), varargin{:});
end

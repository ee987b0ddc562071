function Y = randn (s, varargin)
  if (~isa (s, 'Kiv_stream'))  % randn (3, s) comes here too
    Kiv_stream_native ('misplaced', 'randn');
  end
  [Y, s.Words(15:16)] = Kiv_stream_native ('randn', s.Words(1:14), s.Words(15:16), varargin{:});
end

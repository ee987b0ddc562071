function Y = randi (s, varargin)
  if (~isa (s, 'Kiv_stream'))  % randi (3, s) comes here too
    Kiv_stream_native ('misplaced', 'randi');
  end
  [Y, s.Words(15:16)] = Kiv_stream_native ('randi', s.Words(1:14), s.Words(15:16), varargin{:});
end

function Y = randperm (s, varargin)
  if (~isa (s, 'Kiv_stream'))  % randperm (3, s) comes here too
    Kiv_stream_native ('misplaced', 'randperm');
  end
  [Y, s.Words(15:16)] = Kiv_stream_native ('randperm', s.Words(1:14), s.Words(15:16), varargin{:});
end

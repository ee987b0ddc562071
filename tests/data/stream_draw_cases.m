function cases = stream_draw_cases ()
  % The recorded draws: every operation and class, sizes from one value to
  % several pieces of a fill, and streams, substreams and positions at
  % their edges. Each case sets s and Y.
  a = "s = Kiv_stream ([1 2 3], [4 5 6]";
  cases = {
    "s = Kiv_stream (); Y = rand (s);"
    "s = Kiv_stream (); Y = randn (s);"
    "s = Kiv_stream (); Y = randi (s, 10);"
    [a "); Y = rand (s, 1, 7);"]
    [a "); Y = rand (s, 3, 4, 2, 'single');"]
    [a "); Y = rand (s, [2 5], 'like', single (1));"]
    [a ", 'StreamIndex', 3, 'Substream', 2); s.Position = 5; Y = rand (s, 1, 9);"]
    [a ", 'StreamIndex', uint64 (2)^63, 'Substream', 2^51); Y = rand (s, 4, 1);"]
    [a ", 'Substream', 4); s.Position = uint64 (2)^63 - 3; Y = rand (s, 2, 3);"]
    [a "); s.Position = intmax ('uint64') - 40; Y = rand (s, 1, 40);"]
    [a ", 'Substream', 7); Y = rand (s, 1000, 1000);"]
    [a ", 'Substream', 7); Y = rand (s, 1, 2^20 + 3, 'single');"]
    [a "); Y = randn (s, 1, 7);"]
    [a "); Y = randn (s, 2, 3, 'single');"]
    [a "); s.Position = 7; Y = randn (s, 1, 6);"]
    [a ", 'StreamIndex', 2, 'Substream', 3); s.Position = 2^40 + 1; Y = randn (s, 5, 'single');"]
    [a "); s.Position = intmax ('uint64') - 12; Y = randn (s, 1, 11);"]
    [a ", 'Substream', 9); Y = randn (s, 1, 2^20 + 1);"]
    [a ", 'Substream', 9); Y = randn (s, 777, 555, 'single');"]
    [a "); rand (s, 1, 3); randn (s, 1, 5); Y = randn (s, 1, 4);"]
    [a "); Y = randi (s, [-5 5], 1, 12);"]
    [a "); Y = randi (s, 6, 3, 3, 'single');"]
    [a "); Y = randi (s, [-128 127], 1, 20, 'int8');"]
    [a "); Y = randi (s, 255, 1, 20, 'uint8');"]
    [a "); Y = randi (s, [-32768 32767], 1, 20, 'int16');"]
    [a "); Y = randi (s, [0 65535], 1, 20, 'uint16');"]
    [a "); Y = randi (s, [-2^31 2^31 - 210], 1, 20, 'int32');"]
    [a "); Y = randi (s, [0 4294967086], 1, 20, 'uint32');"]
    [a "); Y = randi (s, [-2^62 -2^62 + 2^31], 1, 20, 'int64');"]
    [a "); Y = randi (s, uint64 ([2^60 2^60 + 1000]), 1, 20, 'uint64');"]
    [a "); Y = randi (s, [-2^30, 2^30], 1, 3000);"]
    [a ", 'Substream', 5); Y = randi (s, [-2^30, 2^30], 1, 2^20 + 5, 'int32');"]
    [a ", 'Substream', 5); Y = randi (s, 100, 1, 2^21, 'uint8');"]
    [a "); Y = randi (s, 1, 1, 5);"]
    [a "); s.Position = intmax ('uint64') - 9; Y = randi (s, 3, 1, 4);"]
    [a "); Y = randi (s, 10, 2, 'like', int16 (1));"]
  };
endfunction

function [digest, position] = stream_draw_digest (code)
  % Runs one recorded case and digests its draw: the class, the size, and
  % the bytes (in hex up to 16 elements, else their MD5); and the stream's
  % Position after it.
  eval (code);
  bytes = typecast (Y(:)', "uint8");
  if (numel (Y) <= 16)
    text = sprintf ("%02x", bytes);
  else
    text = ["md5:" hash("md5", char (bytes))];
  endif
  digest = sprintf ("%s %s %s", class (Y), mat2str (size (Y)), text);
  position = sprintf ("%02x", typecast (s.Position, "uint8")(end:-1:1));  # in hex: exact above 2^53
endfunction

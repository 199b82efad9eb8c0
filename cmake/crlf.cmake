# cmake -DIN=FILE -DOUT=FILE -P crlf.cmake: copies a text file with its line
# ends made CR LF, as Notepad on older Windows needs them.
file(READ "${IN}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUT}" "${text}")

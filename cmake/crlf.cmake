# cmake -DIN=FILE -DOUT=FILE [-DBOM=ON] -P crlf.cmake: copies a text file with its line
# ends made CR LF, as Notepad on older Windows needs them. BOM=ON starts it with
# the UTF-8 byte-order mark, without which Notepad on a Chinese Windows reads
# UTF-8 as GBK.
file(READ "${IN}" text)
string(ASCII 239 187 191 utf8_bom)
string(REGEX REPLACE "^${utf8_bom}" "" text "${text}")
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
if(BOM)
  string(PREPEND text "${utf8_bom}")
endif()
file(WRITE "${OUT}" "${text}")

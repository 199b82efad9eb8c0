#!/bin/sh
# Finishes an MSI that wixl built from bytally.wxs: the database gets the
# Simplified Chinese code page, the Chinese texts take the place of their
# ASCII stand-ins (wixl drops any other text), and the HKMU rows get the
# root -1 that means "per machine or per user, as installed".
# Usage: packaging/windows/finish-msi.sh MSI
set -eu
MSI=$(realpath "$1")
IDT=$(mktemp -d)
trap 'rm -rf "$IDT"' EXIT
printf '\r\n\r\n936\t_ForceCodepage\r\n' >"$IDT/_ForceCodepage.idt"
(cd "$IDT" && msibuild "$MSI" -i _ForceCodepage.idt)
msibuild "$MSI" -q "UPDATE \`File\` SET \`FileName\`='README~1.TXT|自述文件.txt' WHERE \`File\`='ReadMe'"
msibuild "$MSI" -q "UPDATE \`Registry\` SET \`Value\`='用 Bytally 校验' WHERE \`Value\`='VERB'"
msibuild "$MSI" -q "UPDATE \`Shortcut\` SET \`Description\`='文件字节校验和' WHERE \`Description\`='DESCRIPTION'"
msibuild "$MSI" -q "UPDATE \`Registry\` SET \`Root\`=-1 WHERE \`Root\`=4"
# What came out, for the caller to check: the stand-ins must be gone.
for table in File Registry Shortcut; do
  if msiinfo export "$MSI" "$table" | grep -q -E "README\.txt|VERB|DESCRIPTION"; then
    echo "finish-msi.sh: $table still holds a stand-in" >&2
    exit 1
  fi
done

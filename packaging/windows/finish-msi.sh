#!/bin/sh
# Finishes an MSI that wixl built from bytally.wxs: the database gets the
# Simplified Chinese code page, the Chinese texts take the place of their
# ASCII stand-ins (wixl drops any other text), and the HKMU rows get the
# root -1 that means "per machine or per user, as installed". The upgrade
# row takes in the package's own version too, which wixl cannot write, so a
# rebuild of the same version replaces the installed one instead of
# installing beside it; InstallLocation's action runs at once, not deferred.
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
msibuild "$MSI" -q "UPDATE \`Property\` SET \`Value\`='Bytally 文件字节校验和' WHERE \`Property\`='ProductName'"
msibuild "$MSI" -q "UPDATE \`LaunchCondition\` SET \`Description\`='已安装较新版本的 Bytally，不能换成这个较旧的版本。确需此版本时，请先在“程序和功能”中卸载 Bytally。' WHERE \`Description\`='NEWER_INSTALLED'"
# 51: sets a property, in the immediate sequence (wixl writes 2099, deferred).
SET_PROPERTY_AT_ONCE=51
msibuild "$MSI" -q "UPDATE \`CustomAction\` SET \`Type\`=$SET_PROPERTY_AT_ONCE WHERE \`Action\`='SetInstallLocation'"
# 768: both VersionMin and VersionMax inclusive; the Upgrade table's columns are all
# its key, so the row is written anew rather than changed.
UPGRADE_INCLUSIVE=768
property() { msiinfo export "$MSI" Property | tr -d '\r' | awk -F '\t' -v name="$1" '$1 == name { print $2 }'; }
UPGRADE_CODE=$(property UpgradeCode)
VERSION=$(property ProductVersion)
msibuild "$MSI" -q "DELETE FROM \`Upgrade\` WHERE \`ActionProperty\`='WIX_UPGRADE_DETECTED'"
# The x86 packages up to 2.2 had an upgrade code of their own: they are replaced as well.
X86_UPGRADE_CODE_UP_TO_2_2='{3977CA46-6C00-4798-A1C8-5198843358DE}'
for code in "$UPGRADE_CODE" "$X86_UPGRADE_CODE_UP_TO_2_2"; do
  msibuild "$MSI" -q "INSERT INTO \`Upgrade\` (\`UpgradeCode\`,\`VersionMin\`,\`VersionMax\`,\`Attributes\`,\`ActionProperty\`) VALUES ('$code','0.0.0','$VERSION',$UPGRADE_INCLUSIVE,'WIX_UPGRADE_DETECTED')"
done
# The package's language is Chinese; msibuild writes the summary's strings in
# UTF-8 whatever its code page, so they stay ASCII.
PLATFORM=$(msiinfo suminfo "$MSI" | sed -n 's/^Template: \([^;]*\);.*/\1/p')
msibuild "$MSI" -s "Bytally $VERSION" "Bytally" "$PLATFORM;2052"
# What came out, for the caller to check: the stand-ins must be gone.
for table in File Registry Shortcut LaunchCondition; do
  if msiinfo export "$MSI" "$table" | grep -q -E "README\.txt|VERB|DESCRIPTION|NEWER_INSTALLED"; then
    echo "finish-msi.sh: $table still holds a stand-in" >&2
    exit 1
  fi
done

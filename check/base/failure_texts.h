#pragma once

#include <array>

#include "check/base/language.h"

// Why a file could not be checked or a record saved, in both languages: the
// first of a pair for a file to check, "...Report" for a report.
namespace bytally::texts {

inline constexpr Bilingual kMissing{u"文件不存在", u"No such file or directory"};
inline constexpr Bilingual kMissingReport{u"文件夹不存在", u"No such directory"};
inline constexpr Bilingual kNoAccess{u"没有访问权限", u"Permission denied"};
inline constexpr Bilingual kNotRegularFile{u"不是普通文件", u"Not a regular file"};
inline constexpr Bilingual kHeldByOther{u"文件正被其他程序写入", u"Another program is writing the file"};
inline constexpr Bilingual kHeldByOtherReport{u"报告文件正被其他程序写入", u"Another program is writing the report"};
inline constexpr Bilingual kChangedWhileReading{u"读取时文件被改动", u"The file changed while it was read"};
inline constexpr Bilingual kNotEncodable{u"路径无法按系统代码页写入记录",
                                         u"The path can't be written in the system's code page"};
inline constexpr Bilingual kNameHasLineBreak{u"文件名含有换行符，无法写入记录",
                                             u"The file name holds a line break and can't be recorded"};
inline constexpr Bilingual kIsTheCheckedFile{u"这是被校验的文件本身", u"This is the file being checked"};
inline constexpr Bilingual kNotText{u"不是文本文件", u"Not a text file"};
inline constexpr Bilingual kNotUndone{u"记录未写完整，且无法撤回",
                                      u"The record was not written whole and could not be taken back"};
inline constexpr Bilingual kDanglingLink{u"是指向不存在文件的符号链接",
                                         u"A symbolic link to a file that does not exist"};
inline constexpr Bilingual kPathTooLong{u"路径过长，记录将无法再次校验", u"The path is too long to be checked again"};
inline constexpr Bilingual kLockUnsupported{u"报告所在的文件系统不支持文件锁",
                                            u"The report's file system does not support file locks"};
inline constexpr Bilingual kLockHeld{
    u"报告文件正被其他程序写入（锁文件存在），请等它写完再保存",
    u"Another program is writing the report (its lock file exists): save again once it has finished"};
inline constexpr Bilingual kLockLeft{u"报告文件被锁住：若没有其他程序在写入，请删除此锁文件",
                                     u"The report is locked: if no other program is writing it, remove this lock file"};
inline constexpr Bilingual kRecordDamaged{u"记录写入后被其他程序改写：报告不受其他计算机写入的保护",
                                          u"A record was written over by another writer after it went in: the report "
                                          u"is not protected against other machines"};
inline constexpr Bilingual kLockGuardLeft{
    u"报告的锁无法接管：若没有其他程序在写入，请删除此文件",
    u"The report's lock can't be taken over: if no other program is writing it, remove this file"};
// Who holds a lock, as its file says: the process, its host and its system.
inline constexpr Bilingual kLockHolder{u"锁文件记录的持有者：进程 ", u"it names process "};
inline constexpr Bilingual kLockHolderHost{u"，主机 ", u" on host "};
inline constexpr Bilingual kLockHolderSystem{u"，系统 ", u", system "};
inline constexpr Bilingual kLockNotRemoved{
    u"记录已写入，但锁文件未能删除，请删除此锁文件",
    u"The records were written, but the lock file could not be removed: remove it"};
inline constexpr Bilingual kLockNotMade{u"无法创建锁文件：", u"The lock file can't be made: "};
inline constexpr Bilingual kStopped{u"读取已停止", u"The read was stopped"};

// Every two-language text above, for the test that each has both languages.
inline constexpr std::array kFailureBilinguals{
    &kMissing,
    &kMissingReport,
    &kNoAccess,
    &kNotRegularFile,
    &kHeldByOther,
    &kHeldByOtherReport,
    &kChangedWhileReading,
    &kNotEncodable,
    &kNameHasLineBreak,
    &kIsTheCheckedFile,
    &kNotText,
    &kNotUndone,
    &kDanglingLink,
    &kPathTooLong,
    &kLockUnsupported,
    &kLockHeld,
    &kLockLeft,
    &kLockGuardLeft,
    &kRecordDamaged,
    &kLockHolder,
    &kLockHolderHost,
    &kLockHolderSystem,
    &kLockNotRemoved,
    &kLockNotMade,
    &kStopped,
};

}  // namespace bytally::texts

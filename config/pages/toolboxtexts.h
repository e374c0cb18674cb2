#pragma once
// The texts of the configuration window's controls (language section
// "Control_ToolBox"), with the built-in Chinese defaults.

#include <array>

#include "kit/langtexts.h"

namespace tarrivo::config {

inline constexpr const char* kToolboxTextSection = "Control_ToolBox";
// Messages and texts put together at run time.
inline constexpr const char* kToolboxTipSection = "Tips_ToolBox";
extern const std::array<kit::ControlText, 135> kToolboxTexts;

// Messages, captions and run-time texts of the window (section Tips_ToolBox).
namespace toolboxwords {
// manual settlement done (%1 the connection)
inline constexpr kit::WordText SettleDone{"722", "已对连接“%1”进行了人工结算话费。"};
// schedule row without a program or address
inline constexpr kit::WordText NoProgram{"723", "请预定要自动运行的程序或网址！"};
// a dial-time window that is there already
inline constexpr kit::WordText SameTimeWindow{"724", "已存在相同的时间限制计划！"};
// caption of notices
inline constexpr kit::WordText NoteCaption{"725", "注意"};
// caption of warnings
inline constexpr kit::WordText AttentionCaption{"726", "注意！"};
// caption of information notices
inline constexpr kit::WordText InfoCaption{"727", "信息！"};
// caption of errors
inline constexpr kit::WordText ErrorCaption{"728", "错误"};
// backup export refused: the record interval is no number
inline constexpr kit::WordText BackupNotANumber{"729", "“%1”不是一个整数，配置没有导出。"};
// title of the folder chooser
inline constexpr kit::WordText ChooseFolder{"730", "请选择文件夹"};
// LAN page: this machine is a client
inline constexpr kit::WordText LanClient{"731", "本机为客户机"};
// LAN page: this machine dials for the LAN
inline constexpr kit::WordText LanServer{"732", "本机为拨号服务器"};
// schedule: the row for every connection (stored as the Chinese text)
inline constexpr kit::WordText AllConnections{"733", "所有连接"};
// file type name of .fbk files
inline constexpr kit::WordText BackupFiles{"734", "备份文件"};
// backup import refused (%1 file, %2 where)
inline constexpr kit::WordText BackupRefused{"735", "“%1”不是可用的备份文件（%2），没有导入任何配置。"};
// backup export done (%1 the file)
inline constexpr kit::WordText BackupWritten{"736", "配置已导出到“%1”。"};
// backup export failed (%1 the file)
inline constexpr kit::WordText BackupNotWritten{"737", "配置无法写入“%1”。"};
// backup import done (%1 the file)
inline constexpr kit::WordText BackupImported{"738", "已从“%1”导入配置，关闭窗口时保存。"};
// edition in the window title
inline constexpr kit::WordText Deluxe{"739", " 豪华版"};
// where a backup file is refused (%1 the line)
inline constexpr kit::WordText BackupLine{"740", "第%1行"};
// a save that could not write every value (%1 the values, each on a line of its own)
inline constexpr kit::WordText NotSaved{"741", "下列设置没有保存：%1"};
}  // namespace toolboxwords

inline constexpr std::array<const kit::WordText*, 20> kToolboxWords = {
    &toolboxwords::SettleDone,       &toolboxwords::NoProgram,        &toolboxwords::SameTimeWindow,
    &toolboxwords::NoteCaption,      &toolboxwords::AttentionCaption, &toolboxwords::InfoCaption,
    &toolboxwords::ErrorCaption,     &toolboxwords::BackupNotANumber, &toolboxwords::ChooseFolder,
    &toolboxwords::LanClient,        &toolboxwords::LanServer,        &toolboxwords::AllConnections,
    &toolboxwords::BackupFiles,      &toolboxwords::BackupRefused,    &toolboxwords::BackupWritten,
    &toolboxwords::BackupNotWritten, &toolboxwords::BackupImported,   &toolboxwords::Deluxe,
    &toolboxwords::BackupLine,       &toolboxwords::NotSaved,
};

}  // namespace tarrivo::config

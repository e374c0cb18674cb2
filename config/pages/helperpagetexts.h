#pragma once
// The texts of the helper pages (network optimisation, web favourites with
// the bookmark properties dialog, web filter): control texts in section
// "Control_ToolBox" (keys 700 to 795), messages, hints and texts put
// together at run time in section "Tips_ToolBox" (keys 700 to 721), each
// with its built-in Chinese text.

#include <array>
#include <span>

#include "kit/langtexts.h"

namespace tarrivo::config {

// Section "Control_ToolBox", applied by the window once the language is
// loaded: the optimisation page's boxes and the rows of its two hidden check
// lists; the favourites page; the web filter page and its popup list. The
// properties dialog applies its own table when it opens.
std::span<const kit::ControlText> NetOptimisePageTexts();
std::span<const kit::ControlText> FavouritePageTexts();
std::span<const kit::ControlText> UrlPropTexts();
std::span<const kit::ControlText> WebFilterPageTexts();

// Section "Tips_ToolBox".
namespace helperwords {
inline constexpr kit::WordText ReportCaption{"700", "优化报告"};
inline constexpr kit::WordText ReportDone{"701", "优化设置已写入模拟的注册表和系统盘，本机系统没有任何改变。"};
// The report's second line when no connection kind was tuned.
inline constexpr kit::WordText ReportNoSpeed{"702", "但未能进行网速优化，原因可能是没有选择网络相关优化选项！"};
// The root of the category tree.
inline constexpr kit::WordText FavouritesRoot{"703", "ＩＥ收藏夹"};
inline constexpr kit::WordText NoticeCaption{"704", "注意"};
inline constexpr kit::WordText SaveFailed{"705", "书签文件不能保存！"};
inline constexpr kit::WordText ErrorCaption{"706", "错误！"};
inline constexpr kit::WordText CheckStopped{"707", "网址检测已停止"};
inline constexpr kit::WordText NoBookmarkFile{"708", "没有找到地址簿，不能导出！"};
inline constexpr kit::WordText ExportFailedCaption{"709", "导出失败"};
// %1: the address of the favourite that could not be written.
inline constexpr kit::WordText FavouriteFailed{"710", "收藏夹记录不能识别%1"};
inline constexpr kit::WordText FavouritesExported{"711", "地址簿所有文件均已导出到IE浏览器收藏夹中！"};
inline constexpr kit::WordText ExportDoneCaption{"712", "导出成功"};
// %1: the path of the bookmarks page.
inline constexpr kit::WordText HtmlFailed{"713", "书签网页不能写入：%1"};
inline constexpr kit::WordText HtmlWritten{"714", "书签网页已导出：%1"};
// The site check's hint line per answer; %1: the host.
inline constexpr kit::WordText SiteReachable{"715", "网站有效:%1"};
inline constexpr kit::WordText SiteMissing{"716", "网址不存在:%1"};
inline constexpr kit::WordText SiteFailed{"717", "访问失败:%1"};
inline constexpr kit::WordText SiteInvalid{"718", "网站无效:%1"};
inline constexpr kit::WordText SiteError{"719", "访问错误:%1"};
// A damaged bookmark file, after its name: %1 records skipped, %1 bytes left
// over (joined by "; " when both).
inline constexpr kit::WordText DamagedRecords{"720", "跳过了%1条损坏的记录（长度超出字段或含有控制字符）"};
inline constexpr kit::WordText TailBytes{"721", "最后一条完整记录之后的%1个字节被忽略"};
}  // namespace helperwords

inline constexpr std::array<const kit::WordText*, 22> kHelperWords = {
    &helperwords::ReportCaption,       &helperwords::ReportDone,      &helperwords::ReportNoSpeed,
    &helperwords::FavouritesRoot,      &helperwords::NoticeCaption,   &helperwords::SaveFailed,
    &helperwords::ErrorCaption,        &helperwords::CheckStopped,    &helperwords::NoBookmarkFile,
    &helperwords::ExportFailedCaption, &helperwords::FavouriteFailed, &helperwords::FavouritesExported,
    &helperwords::ExportDoneCaption,   &helperwords::HtmlFailed,      &helperwords::HtmlWritten,
    &helperwords::SiteReachable,       &helperwords::SiteMissing,     &helperwords::SiteFailed,
    &helperwords::SiteInvalid,         &helperwords::SiteError,       &helperwords::DamagedRecords,
    &helperwords::TailBytes,
};

}  // namespace tarrivo::config

/*
 * Holds the built-in texts of four configuration pages as constant tables. Each row ties a key of
 * the language file's section to a control's object name, the role the text fills and its Chinese
 * default. A name with "[n]" addresses the n-th part of one control by position, such as a row of
 * a check list or a column of a list view. Each accessor returns its whole table as a span over a
 * static array, so the rows stay valid for the program's lifetime and keep the order written here.
 */
#include "config/pages/helperpagetexts.h"

namespace tarrivo::config {

namespace {

using kit::TextRole;

// Section "Control_ToolBox": key, control, role, built-in (Chinese) text.
// The rows of the two check lists keep the item texts they are built with
// when the file lacks their key; the separators ("-") have none.
constexpr kit::ControlText kNetTexts[] = {
    {"700", "gbKind", TextRole::Caption, "上网方式"},
    {"701", "rbtnADSL", TextRole::Caption, "ADSL(pppoe方式)"},
    {"702", "rbtnCM", TextRole::Caption, "CM/DSL(长城宽带)"},
    {"703", "rbtnMODEM", TextRole::Caption, "普通MODEM"},
    {"704", "lblMODEMspeed", TextRole::Caption, "MODEM的速率(kbit/s)"},
    {"705", "chkOptimizeSpeed", TextRole::Caption, "仅优化上网速度"},
    {"706", "chkOptimizeInternet", TextRole::Caption, "优化Internet连网性能"},
    {"707", "chkOptimize", TextRole::Caption, "自动优化Windows启动性能"},
    {"708", "chkAutoLogin", TextRole::Caption, "设置开机时自动登录Windows以加快启动速度"},
    {"709", "lblDefaultDomainName", TextRole::Caption, "默认域名"},
    {"710", "lblDefaultUserName", TextRole::Caption, "默认用户"},
    {"711", "lblDefaultPassword", TextRole::Caption, "默认密码"},
    {"712", "btnNetOptimize", TextRole::Caption, "开始优化"},
    {"713", "lblNetOptiNote", TextRole::Caption,
     "本页的优化只写入本程序模拟的注册表和模拟的系统盘（程序目录下的 drive_c），本机系统不会有任何改变。"},
    {"720", "clstNetOptimize[0]"},
    {"721", "clstNetOptimize[1]"},
    {"723", "clstNetOptimize[3]"},
    {"724", "clstNetOptimize[4]"},
    {"726", "clstNetOptimize[6]"},
    {"727", "clstNetOptimize[7]"},
    {"728", "clstNetOptimize[8]"},
    {"729", "clstNetOptimize[9]"},
    {"730", "clstNetOptimize[10]"},
    {"731", "clstNetOptimize[11]"},
    {"732", "clstNetOptimize[12]"},
    {"733", "clstNetOptimize[13]"},
    {"734", "clstNetOptimize[14]"},
    {"740", "clstStartup[0]"},
    {"741", "clstStartup[1]"},
    {"742", "clstStartup[2]"},
    {"743", "clstStartup[3]"},
    {"744", "clstStartup[4]"},
    {"745", "clstStartup[5]"},
    {"746", "clstStartup[6]"},
    {"747", "clstStartup[7]"},
    {"748", "clstStartup[8]"},
    {"749", "clstStartup[9]"},
    {"750", "clstStartup[10]"},
    {"751", "clstStartup[11]"},
};

// One control may take more than one row: btnCheckIEsite gets its caption from key 769 and its
// hint from key 770.
constexpr kit::ControlText kFavouriteTexts[] = {
    {"760", "lvBookMark[0]", TextRole::Caption, "类别"},
    {"761", "lvBookMark[1]", TextRole::Caption, "标题"},
    {"762", "lvBookMark[2]", TextRole::Caption, "协议"},
    {"763", "lvBookMark[3]", TextRole::Caption, "地址"},
    {"764", "lvBookMark[4]", TextRole::Caption, "网址检测"},
    {"765", "chkAllsite", TextRole::Caption, "全选"},
    {"766", "VelquorButton2", TextRole::Caption, "打开书签文件"},
    {"767", "VelquorButton3", TextRole::Caption, "保存书签文件"},
    {"768", "VelquorButton4", TextRole::Caption, "删除书签记录"},
    {"769", "btnCheckIEsite", TextRole::Caption, "网址有效性检测"},
    {"770", "btnCheckIEsite", TextRole::Hint, "该功能帮助你检测网址地址是否有效."},
    {"771", "btnStopCheck", TextRole::Caption, "停止检测"},
    {"772", "VelquorButton1", TextRole::Caption, "导出到IE收藏夹"},
    {"773", "btnExportHtml", TextRole::Caption, "导出为书签网页"},
};

// The first row gives the caption of the properties form itself; the others give the captions of
// its labels.
constexpr kit::ControlText kUrlPropTexts[] = {
    {"780", "frmURLprop", TextRole::Caption, "书签属性"}, {"781", "lblURLName", TextRole::Caption, "标题"},
    {"782", "lblURLAddr", TextRole::Caption, "地址"},     {"783", "lblURLKind", TextRole::Caption, "类型"},
    {"784", "lblURLhead", TextRole::Caption, "协议"},
};

// As with lvBookMark above, lvPopups[0] and lvPopups[1] take their caption texts by position.
constexpr kit::ControlText kFilterTexts[] = {
    {"790", "chkIEpopup", TextRole::Caption, "自动关闭IE弹出窗口"},
    {"791", "chkRealTimeIE", TextRole::Caption, "实时监测IE标题、网址和内容，并过滤相关网页"},
    {"792", "lvPopups[0]", TextRole::Caption, "弹出窗口标题"},
    {"793", "lvPopups[1]", TextRole::Caption, "弹出窗口网址"},
    {"794", "dxButton47", TextRole::Caption, "删除"},
    {"795", "lblShowPopups", TextRole::Caption, "以下网址的弹出窗口不关闭："},
};

}  // namespace

// The network table has no row for clstNetOptimize[2] or clstNetOptimize[5] (keys 722 and 725 are
// absent), so nothing here replaces the texts those rows were built with.
std::span<const kit::ControlText> NetOptimisePageTexts() { return kNetTexts; }
std::span<const kit::ControlText> FavouritePageTexts() { return kFavouriteTexts; }
std::span<const kit::ControlText> UrlPropTexts() { return kUrlPropTexts; }
std::span<const kit::ControlText> WebFilterPageTexts() { return kFilterTexts; }

}  // namespace tarrivo::config

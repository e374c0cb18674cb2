#pragma once
// The texts of the account, tariff and telephone tariff pages: control texts
// in section "Control_ToolBox" (keys 500 to 614), messages and texts put
// together at run time in section "Tips_ToolBox" (keys 500 to 515), each
// with its built-in Chinese text. One key may serve several controls that
// show the same words ("上一步", "返回", the unit names ...).

#include <array>
#include <span>

#include "config/pages/toolboxtexts.h"
#include "kit/langtexts.h"

namespace tarrivo::config {

// Applied by the tariff pages (tariff and telephone wizards, holidays,
// account properties) and by the telephone tariff pages.
std::span<const kit::ControlText> TariffPageTexts();
std::span<const kit::ControlText> PhonePageTexts();

namespace tariffwords {
inline constexpr kit::WordText BagsFull{"500", "注意:本包月制最多只准容纳3种不同计费标准!"};
inline constexpr kit::WordText BagsFullCaption{"501", "超出最大容量"};
inline constexpr kit::WordText FluxFull{"502", "最大记录数为10条,不能再加入新的记录!"};
inline constexpr kit::WordText FluxFullCaption{"503", "超过最大记录数!"};
// Two windows with the same end and percent would be one registry value.
inline constexpr kit::WordText SameWindow{"504", "已有一个结束时间和折扣都相同的优惠时段，不能再加入!"};
inline constexpr kit::WordText SameWindowCaption{"505", "注意！"};
// The saved notice outside code page 936; under 936 it is always Chinese.
inline constexpr kit::WordText Saved{"506", "The Configure of this connection has saved!"};
inline constexpr kit::WordText SavedCaption{"507", "Saving"};
inline constexpr const char* kSavedChinese = "本连接的计费配置已被保存!";
inline constexpr const char* kSavedCaptionChinese = "保存提示！";
inline constexpr kit::WordText SettleCaption{"508", "信息！"};
inline constexpr kit::WordText Yes{"509", "是"};
inline constexpr kit::WordText No{"510", "否"};
// The finish page's summary: "<511>: <connection>", and the settlement.
inline constexpr kit::WordText ConnectionName{"511", "拨号连接名称"};
inline constexpr kit::WordText AutoSettleDay{"512", "自动结算日为当月%1日"};
inline constexpr kit::WordText ManualSettle{"513", "人工结算话费"};
// The chart of a traffic tariff.
inline constexpr kit::WordText FluxChart{"514", "计费标准: 按流量计费!"};
// A count and its unit name (the timer label, the chart's unit cells).
inline constexpr kit::WordText CountWithUnit{"515", "%1%2"};
}  // namespace tariffwords

inline constexpr std::array<const kit::WordText*, 16> kTariffWords = {
    &tariffwords::BagsFull,
    &tariffwords::BagsFullCaption,
    &tariffwords::FluxFull,
    &tariffwords::FluxFullCaption,
    &tariffwords::SameWindow,
    &tariffwords::SameWindowCaption,
    &tariffwords::Saved,
    &tariffwords::SavedCaption,
    &tariffwords::SettleCaption,
    &tariffwords::Yes,
    &tariffwords::No,
    &tariffwords::ConnectionName,
    &tariffwords::AutoSettleDay,
    &tariffwords::ManualSettle,
    &tariffwords::FluxChart,
    &tariffwords::CountWithUnit,
};

}  // namespace tarrivo::config

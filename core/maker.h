#pragma once
// The maker's addresses: home page, help on the web, the mailboxes. The
// monitor's menus and the configuration program's about page link to them.

namespace tarrivo::core {

inline constexpr const char* kMakerHomePage = "http://www.orvane.example/";
inline constexpr const char* kMakerHelpPage = "http://www.orvane.example/help/";
inline constexpr const char* kMakerMail = "mailto:support@orvane.example";
inline constexpr const char* kMakerEnquiryMail = "mailto:info@orvane.example";

}  // namespace tarrivo::core

// RunnerUsage: the forms of the runner's own commands, as `help` lists
// them and as a failure for a wrong argument quotes them ("... (usage:
// tap-tag N)"), so the two never tell different stories. RunnerSession's
// commandHelp() lists kForms in this order.
//
// Thread safety: constants.
#pragma once

#include <string_view>

namespace talvenor::runner_usage {

inline constexpr std::string_view kScreen = "screen | dump";
inline constexpr std::string_view kTap = "tap TEXT";
inline constexpr std::string_view kTapTag = "tap-tag N";
inline constexpr std::string_view kType = "type N TEXT";
inline constexpr std::string_view kSwipe = "swipe left|right|up|down";
inline constexpr std::string_view kDrag = "drag DX DY [VX VY]";
inline constexpr std::string_view kBack = "back";
inline constexpr std::string_view kAlert = "alert TITLE";
inline constexpr std::string_view kNotify = "notify JSON";
inline constexpr std::string_view kOpenUrl = "open-url URL [SOURCE]";
inline constexpr std::string_view kWait = "wait SECONDS";
inline constexpr std::string_view kWaitFor = "wait-for TEXT";
inline constexpr std::string_view kAdvance = "advance SECONDS";
inline constexpr std::string_view kClock = "clock HH:MM[:SS]";
inline constexpr std::string_view kEndMovie = "end-movie";
inline constexpr std::string_view kDownloadBank = "download-bank ID";
inline constexpr std::string_view kOpenPaper = "open paper BANK PAPER online|download [MODULE]";
inline constexpr std::string_view kOpenBank = "open bank BANK online|download";
inline constexpr std::string_view kOpenTiles = "open tiles BANK online|download";
inline constexpr std::string_view kOpenList = "open list wrong|favourites|results BANK online|download";
inline constexpr std::string_view kOpenScreens = "open search | open older-home";
inline constexpr std::string_view kOpenAccountScreens = "open login|register|three-login|about|help|terms";
inline constexpr std::string_view kOpen =
    "open paper|bank|tiles|list|search|older-home|login|register|three-login|about|help|terms ...";
inline constexpr std::string_view kPhoto = "photo add [SECONDS_AGO]";
inline constexpr std::string_view kPicker = "picker pick N|cancel";
inline constexpr std::string_view kSdkPimPage = "sdk pim page URL [TITLE]";
inline constexpr std::string_view kSdkPimLogin = "sdk pim login | sdk pim web-login [browser]";
inline constexpr std::string_view kSdkPimAvatarScreen = "sdk pim avatar-screen PICTURE [NICK]";
inline constexpr std::string_view kSdkPimApi =
    "sdk pim albums | avatar [PICTURE] | story | invite | challenge pk|brag | gift request|freegift";
inline constexpr std::string_view kSdkTribu = "sdk tribu login|user";
inline constexpr std::string_view kSdkChirp = "sdk chirp login";
inline constexpr std::string_view kSdkTribuRest =
    "sdk tribu-rest login USER PASSWORD | call METHOD | authorize | widget NAME | publish-photo";
inline constexpr std::string_view kSdkTribuPay = "sdk tribu-pay submit AMOUNT | orders";
inline constexpr std::string_view kSdkIraveziChirp = "sdk iravezi-chirp authorize | call [oauth1|oauth2]";
inline constexpr std::string_view kSdkPim =
    "sdk pim page|login|web-login|avatar-screen|albums|avatar|story|invite|challenge|gift ...";
inline constexpr std::string_view kSdk = "sdk pim|tribu|chirp|tribu-rest|tribu-pay|iravezi-chirp ...";
inline constexpr std::string_view kRelaunch = "relaunch";
inline constexpr std::string_view kHelp = "help";
inline constexpr std::string_view kQuit = "quit | exit";

// Every form, in the order help lists them.
inline constexpr std::string_view kForms[] = {
    kScreen,
    kTap,
    kTapTag,
    kType,
    kSwipe,
    kDrag,
    kBack,
    kAlert,
    kNotify,
    kOpenUrl,
    kWait,
    kWaitFor,
    kAdvance,
    kClock,
    kEndMovie,
    kDownloadBank,
    kOpenPaper,
    kOpenBank,
    kOpenTiles,
    kOpenList,
    kOpenScreens,
    kOpenAccountScreens,
    kPhoto,
    kPicker,
    kSdkPimPage,
    kSdkPimLogin,
    kSdkPimAvatarScreen,
    kSdkPimApi,
    kSdkTribu,
    kSdkChirp,
    kSdkTribuRest,
    kSdkTribuPay,
    kSdkIraveziChirp,
    kRelaunch,
    kHelp,
    kQuit,
};

}  // namespace talvenor::runner_usage

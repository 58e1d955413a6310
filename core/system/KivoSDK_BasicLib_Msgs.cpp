/*
 * Answers the engine's system requests, one handler class per request, each reporting through the
 * commiter it is given. A handler that takes JSON parameters first passes msg to
 * kivo::argumentValue and simply returns when that yields nothing; it then reads single keys with
 * the small helpers below and ends in commitCallbackMsg or commitFail. The three link requests
 * share one body steered by a table row, and sys/info looks its answer up in a table of functions.
 * Where the outcome arrives later, the callback captures the commiter by copy and replies from
 * there.
 */
#include "core/system/KivoSDK_BasicLib_Msgs.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <limits>

#include "core/components/KivoSDK_ComponentMgr.h"
#include "core/listeners/KivoSDK_Event_Analytic_Listener.h"
#include "core/routing/KivoSDK_ResultCodes.h"
#include "core/system/KivoSDK_BasicLib_Msg_sys_screenRecord.h"
#include "core/system/KivoSDK_SystemShareUtil.h"
#include "core/tools/KivoSDK_Tool.h"
#include "core/tools/KivoSDK_Tool_GCD.h"
#include "core/tools/KivoSDK_Tool_SysInfo.h"
#include "core/tools/KivoSDK_ViewTool.h"
#include "platform/foundation/AppEnvironment.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/ProcessExit.h"
#include "platform/foundation/UrlData.h"
#include "platform/storekit/StoreReview.h"
#include "platform/uikit/AlternateIcons.h"
#include "platform/uikit/ApplicationSettings.h"
#include "platform/uikit/UrlOpener.h"

// A handler needs its line here as well as its place in the registerDealers list of
// KivoSDK_DeviceSys_Cp::b_InitData, since the handlers are created by class name.
KIVO_REGISTER_CLASS(KivoSDK_BasicLib_Msg_sys_version)
KIVO_REGISTER_CLASS(KivoSDK_BasicLib_Msg_sys_info)
KIVO_REGISTER_CLASS(KivoSDK_BasicLib_Msg_sys_appStore)
KIVO_REGISTER_CLASS(KivoSDK_BasicLib_Msg_sys_vibrator)
KIVO_REGISTER_CLASS(KivoSDK_BasicLib_Msg_sys_kivoAdfrom)
KIVO_REGISTER_CLASS(KivoSDK_BasicLib_Msg_kivo_initSDK)
KIVO_REGISTER_CLASS(KivoSDK_BasicLib_Msg_kivo_componentInfo)
KIVO_REGISTER_CLASS(KivoSDK_BasicLib_Msg_sys_appReview)
KIVO_REGISTER_CLASS(KivoSDK_BasicLib_Msg_sys_openUrl)
KIVO_REGISTER_CLASS(KivoSDK_BasicLib_Msg_sys_appQuit)
KIVO_REGISTER_CLASS(KivoSDK_BasicLib_Msg_sys_share)
KIVO_REGISTER_CLASS(KivoSDK_BasicLib_Msg_sys_openSettings)
KIVO_REGISTER_CLASS(KivoSDK_BasicLib_Msg_sys_updateIcon)
KIVO_REGISTER_CLASS(KivoSDK_BasicLib_Msg_kivo_sdkTrace)

using kivo::CommiterPtr;
using kivo::Json;
using kivo::OptText;

namespace {

// Failure codes of the system messages.
constexpr int kNoComponentCode = 20101;  // sys/version: no component under the tag
constexpr int kUnknownTagCode = 20102;   // sys/info: a tag it does not know
constexpr int kOpenFailCode = 20103;     // sys/openUrl, sys/openSettings
constexpr int kShareFailCode = 20104;    // sys/share

std::optional<Json> parameter(const std::optional<Json>& params, const char* key) {
    return KivoSDK_Tool::getValueFromDicWithDic(params, key);
}

// The parameter as a text, when it is one and not blank.
OptText filledText(const std::optional<Json>& params, const char* key) {
    auto value = parameter(params, key);
    // The dereference below relies on isEmpty being true for an absent value, so this check has to
    // stay first.
    if (KivoSDK_Tool::isEmpty(value)) return std::nullopt;
    return value->get<std::string>();
}

std::string exceptionReason(const std::exception& e) {
    return e.what();
}

}  // namespace

// ---- sys/version ----

void KivoSDK_BasicLib_Msg_sys_version::p_dealMsgWithSubOrder(const OptText&, const OptText& msg,
                                                             const CommiterPtr& commiter) {
    auto params = kivo::argumentValue(msg, commiter);
    if (!params) return;
    // Declared ahead of the try because both are needed after it: version for the answer, tagValue
    // for the failure text.
    std::shared_ptr<KivoSDK_Common_BasicVersion> version;
    std::optional<Json> tagValue;
    try {
        tagValue = parameter(params, "tag");
        // A tag that is missing or not a text leaves this empty, and the lookup then decides; it
        // is not a failure of its own here.
        OptText tag;
        if (tagValue && tagValue->is_string()) tag = tagValue->get<std::string>();
        version = KivoSDK_ComponentMgr::getComponentVersionWithComponentTag(tag);
    } catch (const std::exception& e) {
        return commiter->commitFail(kivo::kResultException, exceptionReason(e));
    }
    // The failure text repeats the tag as it was received, whatever its JSON type, and not the
    // text form used for the lookup.
    if (!version)
        return commiter->commitFail(kNoComponentCode,
                                    "无对应组件版本信息内容 -- " + kivo::describe(tagValue));
    // The four numbers go out as decimal texts, not as JSON numbers, so a major version of 2 is
    // sent as "2".
    commiter->commitCallbackMsg(KivoSDK_Tool::getJsonStrWithDic(Json{
        {"majorV", kivo::decimal(version->getMajorVersion())},
        {"minorV", kivo::decimal(version->getMinorVersion())},
        {"buildV", kivo::decimal(version->getBuildVersion())},
        {"fixV", kivo::decimal(version->getFixVersion())},
    }));
}

// ---- sys/info ----

namespace {

// One answerable tag and the function that computes its text. The plain function pointer admits
// static functions and lambdas without captures only.
struct InfoRow {
    const char* tag;
    std::string (*answer)();
};

// Stands in the table for tags that are recognised but carry no value: the engine gets a
// successful empty answer instead of kUnknownTagCode.
std::string noValue() {
    return "";
}

// Only the function of the requested row runs, at the time of the request, so the usage figures
// and the recording state are read afresh for every question. A new fact needs just a new row.
const InfoRow kInfoRows[] = {
    {"lan", [] { return KivoSDK_Tool::isEntiyWithKey(KivoSDK_Tool_SysInfo::getSysDefaultLanguageCode()); }},
    {"country",
     [] { return KivoSDK_Tool::isEntiyWithKey(KivoSDK_Tool_SysInfo::getSysDefaultCountryCode()); }},
    {"model", KivoSDK_Tool_SysInfo::getMachineModel},
    {"version", KivoSDK_Tool_SysInfo::getSysVersion},
    {"resolution", KivoSDK_Tool_SysInfo::getScreenResolution},
    {"mac_address", noValue},
    {"cpu_numCores", noValue},
    {"cpu_maxFreq", noValue},
    {"cpu_minFreq", noValue},
    {"cpu_usage", [] { return kivo::formatFixed(KivoSDK_Tool_SysInfo::getCpuUsage()); }},
    {"memory_usage", [] { return kivo::formatFixed(KivoSDK_Tool_SysInfo::getUsedMemory()); }},
    {"device_id", KivoSDK_Tool_SysInfo::getUUID},
    {"app_version", [] { return KivoSDK_Tool::isEntiyWithKey(KivoSDK_Tool_SysInfo::getAppVersion()); }},
    {"screen_record_status",
     [] {
         // Runs on each such request, before the state is read, so initData has to bear being
         // called repeatedly.
         KivoSDK_BasicLib_Msg_sys_screenRecord::ShareInstance().initData();
         // Answers "1" while the screen is being recorded and "0" otherwise.
         return kivo::decimal(KivoSDK_ViewTool::isScreenRecording() ? 1 : 0);
     }},
};

// Finds the row by exact, case-sensitive comparison: "lan" matches, "Lan" does not. A missing tag,
// a tag that is not a text and an unknown tag all give nullptr, which the caller turns into one
// failure code. The returned pointer stays valid because the table has static lifetime.
const InfoRow* infoRow(const std::optional<Json>& tag) {
    // The type test must precede get_ref, which throws when the JSON value is not a string.
    if (!tag || !tag->is_string()) return nullptr;
    for (const InfoRow& row : kInfoRows) {
        if (tag->get_ref<const std::string&>() == row.tag) return &row;
    }
    return nullptr;
}

}  // namespace

void KivoSDK_BasicLib_Msg_sys_info::p_dealMsgWithSubOrder(const OptText&, const OptText& msg,
                                                          const CommiterPtr& commiter) {
    auto params = kivo::argumentValue(msg, commiter);
    if (!params) return;
    std::string answer;
    try {
        const InfoRow* row = infoRow(parameter(params, "tag"));
        // The failure text is the request's own parameter text, so the engine sees what it sent.
        if (!row) return commiter->commitFail(kUnknownTagCode, msg);
        answer = row->answer();
    } catch (const std::exception& e) {
        return commiter->commitFail(kivo::kResultException, exceptionReason(e));
    }
    // Sent after the try block, so an exception raised while replying is not caught above and
    // answered a second time.
    commiter->commitCallbackMsg(answer);
}

// ---- sys/kivoAdfrom ----

std::string KivoSDK_BasicLib_Msg_sys_kivoAdfrom::getAdfrom() {
    return "ios";
}

std::string KivoSDK_BasicLib_Msg_sys_kivoAdfrom::getAdfrom2() {
    return getAdfrom() + "_" + kivo::orNull(KivoSDK_Tool_SysInfo::getBundleid());
}

void KivoSDK_BasicLib_Msg_sys_kivoAdfrom::p_dealMsgWithSubOrder(const OptText&, const OptText&,
                                                                const CommiterPtr& commiter) {
    commiter->commitCallbackMsg(
        KivoSDK_Tool::getJsonStrWithDic(Json{{"adfrom", getAdfrom()}, {"adfrom2", getAdfrom2()}}));
}

// ---- sys/appStore, sys/openUrl, sys/openSettings ----

namespace {

// The rows list their values in the field order of Row: key, success text, code and text for an
// empty link, code and text for a link that did not open. They must have static lifetime, as the
// handlers keep references to them. In this row both failures carry the same code, so only the
// texts tell them apart.
const kivo::OpenLinkDealer::Row kAppStoreRow{
    "app_store_url",         "打开App Store成功",
    kivo::kResultMissingArg, "参数不可为空",
    kivo::kResultMissingArg, "参数未按规定拼接--参考：itms-apps://apps.apple.com/app/id1234567890"};
// An empty link and one that does not open are answered identically here.
const kivo::OpenLinkDealer::Row kOpenUrlRow{"url",          "打开成功",    kOpenFailCode,
                                            "链接打开失败", kOpenFailCode, "链接打开失败"};
// Without a key the parameter branch is skipped, so the 0 and the nullptr for an empty link are
// never read.
const kivo::OpenLinkDealer::Row kOpenSettingsRow{nullptr, "打开设备设置成功", 0,
                                                 nullptr, kOpenFailCode,      "打开设备设置失败"};

}  // namespace

KivoSDK_BasicLib_Msg_sys_appStore::KivoSDK_BasicLib_Msg_sys_appStore() : OpenLinkDealer(kAppStoreRow) {}
KivoSDK_BasicLib_Msg_sys_openUrl::KivoSDK_BasicLib_Msg_sys_openUrl() : OpenLinkDealer(kOpenUrlRow) {}
KivoSDK_BasicLib_Msg_sys_openSettings::KivoSDK_BasicLib_Msg_sys_openSettings()
    : OpenLinkDealer(kOpenSettingsRow) {}

// The whole behaviour of the three link handlers, whose own classes add only a row and their order
// names. Exactly one link is opened per request, and the reply waits for the result of opening it.
void kivo::OpenLinkDealer::p_dealMsgWithSubOrder(const OptText&, const OptText& msg,
                                                 const CommiterPtr& commiter) {
    // Stays in force only for a row without a key; otherwise the link from the parameters replaces
    // it or the request fails first.
    std::string url = UIApplicationOpenSettingsURLString;
    if (row_.urlKey) {
        auto params = kivo::argumentValue(msg, commiter);
        if (!params) return;
        OptText given = filledText(params, row_.urlKey);
        if (!given) return commiter->commitFail(row_.emptyCode, row_.emptyText);
        url = std::move(*given);
    }
    // The callback refers to the static row and not to this handler, so it does not depend on the
    // handler still existing when the result arrives.
    const Row& row = row_;
    KivoSDK_ViewTool::jumpOtherAppWithUrlStr(url, [commiter, &row](bool opened) {
        if (opened) {
            commiter->commitCallbackMsg(row.successText);
        } else {
            commiter->commitFail(row.failCode, row.failText);
        }
    });
}

// ---- sys/vibrator, sys/appReview, sys/appQuit ----

void KivoSDK_BasicLib_Msg_sys_vibrator::p_dealMsgWithSubOrder(const OptText&, const OptText&,
                                                              const CommiterPtr& commiter) {
    // No result is looked at, so the success text follows unconditionally.
    KivoSDK_Tool_SysInfo::setShortVibrator();
    commiter->commitCallbackMsg(std::string("开启系统短震成功"));
}

void KivoSDK_BasicLib_Msg_sys_appReview::p_dealMsgWithSubOrder(const OptText&, const OptText&,
                                                               const CommiterPtr& commiter) {
    // Nothing comes back from the request here, so the reply says only that it was made. The
    // system decides by itself whether a prompt appears.
    kivo::StoreReview::shared().requestReview();
    commiter->commitCallbackMsg(std::string("默认已经弹窗成功"));
}

void KivoSDK_BasicLib_Msg_sys_appQuit::p_dealMsgWithSubOrder(const OptText&, const OptText&,
                                                             const CommiterPtr&) {
    kivo::exitProcess(0);
}

// ---- kivo/initSDK, kivo/componentInfo ----

void KivoSDK_BasicLib_Msg_kivo_initSDK::p_dealMsgWithSubOrder(const OptText&, const OptText&,
                                                              const CommiterPtr& commiter) {
    KivoSDK_ComponentMgr::initThirdSDK();
    // The partner clients start asynchronously and report on their own; the engine only learns
    // that the start was requested.
    KivoSDK_Tool_GCD::addDelayTask(2.0f, [commiter] {
        // The text is fixed: a partner client that failed to start in the meantime does not change
        // this reply.
        commiter->commitCallbackMsg(
            std::string("初始化SDK默认成功（初始化为异步），具体请检查Unity平台全局错误是否会对应的值"));
    });
}

void KivoSDK_BasicLib_Msg_kivo_componentInfo::p_dealMsgWithSubOrder(const OptText&, const OptText&,
                                                                    const CommiterPtr& commiter) {
    const Json list = KivoSDK_ComponentMgr::getComponentInfo();
    // An empty list counts as a failure too, reported with kResultException although nothing was
    // thrown.
    if (!list.is_array() || list.empty()) {
        return commiter->commitFail(kivo::kResultException,
                                    "消息处理失败，平台各个组件未开始初始化或者初始化失败。请联系");
    }
    commiter->commitCallbackMsg(KivoSDK_Tool::getJsonStrWithDic(Json{{"component", list}}));
}

// ---- kivo/sdkTrace ----

namespace {

int clampedCode(double value) {
    if (value >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// The event code of a number or of a text that is a number as a whole (blanks around allowed),
// its fraction dropped; nothing for anything else.
std::optional<int> stepCode(const std::optional<Json>& step) {
    if (!step) return std::nullopt;
    if (step->is_number()) return clampedCode(step->get<double>());
    if (!step->is_string()) return std::nullopt;
    const std::string& text = step->get_ref<const std::string&>();
    const size_t first = text.find_first_not_of(" \t");
    // A text of nothing but spaces and tabs has no first character to start from. Past this point
    // find_last_not_of is sure to find something, so the end computed from it is valid.
    if (first == std::string::npos) return std::nullopt;
    const char* begin = text.data() + first;
    const char* end = text.data() + text.find_last_not_of(" \t") + 1;
    // std::from_chars accepts a leading minus but no plus, so the plus is stepped over by hand.
    if (*begin == '+') ++begin;
    double value = 0;
    auto r = std::from_chars(begin, end, value);
    // The number must reach the end of the trimmed text. " +12.9 " is read as 12.9 and gives 12,
    // while "12abc" stops at the a and is refused. A value too large for a double sets ec, and
    // "inf" and "nan", which from_chars does accept, are stopped by the isfinite test before they
    // could reach the cast.
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(value)) return std::nullopt;
    return clampedCode(value);
}

}  // namespace

void KivoSDK_BasicLib_Msg_kivo_sdkTrace::p_dealMsgWithSubOrder(const OptText&, const OptText& msg,
                                                               const CommiterPtr& commiter) {
    auto params = kivo::argumentValue(msg, commiter);
    if (!params) return;
    auto code = stepCode(parameter(params, "step"));
    // A missing step and one that cannot be read as a number end in the same failure, and no event
    // is posted.
    if (!code) return commiter->commitFail(kivo::kResultMissingArg, "节点参数为空");
    // Any value goes: a text as it is, anything else written as the event bus writes values.
    auto extend = parameter(params, "extend");
    // Stays empty when extend is missing or a JSON null; the event is posted all the same.
    OptText extendText;
    if (extend && !extend->is_null()) extendText = kivo::describe(*extend);
    KivoSDK_Event_Analytic_Listener::sendKivoSDKEventAnalyticNotification(*code, extendText);
}

// ---- sys/updateIcon ----

void KivoSDK_BasicLib_Msg_sys_updateIcon::p_dealMsgWithSubOrder(const OptText&, const OptText& msg,
                                                                const CommiterPtr& commiter) {
    try {
        // The parameter text is handed over as it came, without argumentValue, so it is a bare
        // icon name and not JSON. A failure can arrive in two ways, as an error in the callback or
        // as an exception from the call itself; both use kResultException and differ in the text.
        kivo::AlternateIcons::shared().setAlternateIconName(msg, [commiter](const OptText& error) {
            if (error) {
                commiter->commitFail(kivo::kResultException, "change_icon error" + *error);
            } else {
                commiter->commitCallbackMsg(std::string("change_icon suc"));
            }
        });
    } catch (const std::exception& e) {
        commiter->commitFail(kivo::kResultException, "change_icon exception" + exceptionReason(e));
    }
}

// ---- sys/share ----

namespace {

constexpr double kImageDownloadTimeoutSeconds = 15.0;

// Takes an optional path so that the result of a resource lookup can be passed straight in. A
// missing path and an unreadable file both give nothing, which lets shareImage go on to its next
// source.
std::optional<kivo::UIImage> imageFromFile(const std::optional<std::string>& path) {
    if (!path) return std::nullopt;
    auto contents = kivo::readWholeFile(*path);
    if (!contents) return std::nullopt;
    return kivo::UIImage::imageWithData(std::vector<uint8_t>(contents->begin(), contents->end()));
}

// The first that works: Base64 image data, an image of the bundle named by a plain file name, an
// image downloaded from an http address (blocking the calling thread).
std::optional<kivo::UIImage> shareImage(const std::string& path) {
    if (auto image = KivoSDK_ViewTool::convertToImageByBase64String(path)) return image;
    // The ending is looked for anywhere in the text, so a web link to a .png file enters here as
    // well; when the bundle yields no image for it, control falls through to the download below.
    if (path.find(".jpg") != std::string::npos || path.find(".png") != std::string::npos) {
        if (auto image = imageFromFile(kivo::Bundle::pathForResource(path, ""))) return image;
    }
    // Matches https links too, since they contain the same four letters.
    if (path.find("http") != std::string::npos) {
        if (auto data = kivo::dataWithContentsOfURL(path, kImageDownloadTimeoutSeconds)) {
            return kivo::UIImage::imageWithData(std::move(*data));
        }
    }
    return std::nullopt;
}

}  // namespace

void KivoSDK_BasicLib_Msg_sys_share::p_dealMsgWithSubOrder(const OptText&, const OptText& msg,
                                                           const CommiterPtr& commiter) {
    auto params = kivo::argumentValue(msg, commiter);
    if (!params) return;
    // Filled in the fixed order title, link, image; each part is optional, but at least one must
    // remain.
    std::vector<kivo::ShareItem> items;
    try {
        if (OptText title = filledText(params, "title")) items.push_back(kivo::ShareItem::textItem(*title));
        if (OptText url = filledText(params, "url")) {
            // A malformed link fails the whole request, even when a title has already been
            // collected.
            if (!kivo::isValidUrlText(*url))
                return commiter->commitFail(kShareFailCode, "系统分享异常，invalid URL " + *url);
            items.push_back(kivo::ShareItem::urlItem(*url));
        }
        if (OptText path = filledText(params, "img_path")) {
            // An image that cannot be obtained is left out without a failure, and the sheet is
            // shown with the remaining items.
            if (auto image = shareImage(*path))
                items.push_back(kivo::ShareItem::imageItem(std::move(*image)));
        }
        // Also reached when img_path was given but no image came of it and there was neither title
        // nor link.
        if (items.empty()) return commiter->commitFail(kivo::kResultMissingArg, "参数为空，请确认");
        // When there is no current view controller, shareWithController calls the callback at once
        // as not completed, so the request is still answered.
        KivoSDK_SystemShareUtil::shareWithController(
            KivoSDK_ViewTool::getCurrentVC(), std::move(items),
            [commiter](const OptText&, bool completed, const std::vector<kivo::ShareItem>&,
                       const OptText& error) {
                if (completed) {
                    commiter->commitCallbackMsg(std::string("系统分享操作成功"));
                } else {
                    // A sheet closed without sharing arrives here as well; with no error given,
                    // the reason reads "(null)".
                    commiter->commitFail(kShareFailCode, "系统分享操作失败，reason:" + kivo::orNull(error));
                }
            });
    } catch (const std::exception& e) {
        commiter->commitFail(kShareFailCode, "系统分享异常，" + exceptionReason(e));
    }
}
